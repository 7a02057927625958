#pragma once
// Names that screen readers announce for the wizard's controls that show no text of their own
// (the host list, the progress bar, the pictures) or whose text is not a name (the license).

#include <windows.h>

#include <string>

namespace lumivane {

namespace QuarnelGui {

// Gives |control| the accessible name |name|: as its Microsoft Active Accessibility name
// property where the system's property service is present, and, except for rich edit controls
// (whose window text is what they show), as its window text, which accessibility reads as the
// name of a control that does not show it.
void SetAccessibleName(HWND control, const std::wstring& name);

}  // namespace QuarnelGui

}  // namespace lumivane
