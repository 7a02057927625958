#pragma once
// GDI+ for the wizard's pictures, started once and left running until the process ends.

namespace lumivane {

namespace QuarnelGui {

// Starts GDI+ (version 1) on the first call; later calls do nothing.
void StartGdiplus();

}  // namespace QuarnelGui

}  // namespace lumivane
