#pragma once
// Placing a window on its monitor.

#include <windows.h>

namespace lumivane {

namespace QuarnelGui {

// Moves the screen rectangle |rect| to the centre of the work area of the monitor nearest to it,
// keeping its size.
void CenterOnWorkArea(RECT* rect);

}  // namespace QuarnelGui

}  // namespace lumivane
