#pragma once
// When the wizard follows the system's colours instead of those of its texts and pictures.

#include <windows.h>

namespace lumivane {

namespace QuarnelGui {

// True for a colour that dark text cannot be read on.
bool IsDarkColour(COLORREF colour);

// True when texts must be shown in the system's colours: a high-contrast theme is on, or the
// system's window or dialog colour is dark, where the dark colours the page texts name would not
// show.
bool UsesSystemColours();

}  // namespace QuarnelGui

}  // namespace lumivane
