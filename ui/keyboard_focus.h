#pragma once
// Where the keyboard focus may rest: on a control that a person can see and use. A control that
// is hidden (or inside a hidden page) or disabled cannot take keys; a focus left on one reaches
// nothing, and the dialog manager's search for a mnemonic from there never ends.

#include <windows.h>

namespace lumivane {

namespace QuarnelGui {

// True when |control| is an enabled window that is shown, with every window above it up to its
// top-level window.
bool CanTakeFocus(HWND control);

// The first of |page|'s own controls, in tab order, that is a tab stop and can take the focus;
// null when there is none.
HWND FirstTabStop(HWND page);

}  // namespace QuarnelGui

}  // namespace lumivane
