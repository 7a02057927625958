#include "ui/keyboard_focus.h"

namespace lumivane {

namespace QuarnelGui {

bool CanTakeFocus(HWND control) {
  if (!control || !IsWindow(control) || !IsWindowEnabled(control)) return false;
  // Shown within its window: the window itself may still be on its way to the screen (it is
  // activated before it is visible).
  const HWND root = GetAncestor(control, GA_ROOT);
  for (HWND window = control; window && window != root; window = GetParent(window))
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}

HWND FirstTabStop(HWND page) {
  if (!CanTakeFocus(page)) return nullptr;
  // The tab order of a page is the z-order of its controls.
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) && CanTakeFocus(child)) return child;
  return nullptr;
}

}  // namespace QuarnelGui

}  // namespace lumivane
