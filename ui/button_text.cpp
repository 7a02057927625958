/*
 * Measures a control's text in its own font and widens a button that is too narrow for it.
 * SizeButtonToText relies on TextWidth, which gives 0 for empty text or when no DC is available,
 * so the requested width then stands.
 */
#include "ui/button_text.h"

#include <algorithm>
#include <string>

#include "ui/dpi.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

// Room beside a push button's text for its edges and its focus frame, at 96 DPI on each side.
constexpr int kTextMargin = 3;

}  // namespace

int TextWidth(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return 0;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // The reported length may exceed the number of characters copied, so the string is cut to the
  // real count.
  text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
  const HDC context = GetDC(control);
  if (!context) return 0;
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT bounds{};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  return bounds.right - bounds.left;
}

void SizeButtonToText(HWND button, int width, int height, int dpi) {
  const int needed = TextWidth(button) + 2 * ScaleToDpi(kTextMargin, dpi);
  const int newWidth = std::max(width, needed);
  RECT rect{};
  GetWindowRect(button, &rect);
  MapWindowPoints(nullptr, GetParent(button), reinterpret_cast<POINT*>(&rect), 2);
  // With a width of 80, text of 90 and 96 DPI, the button becomes 96 wide; a right edge at 300
  // puts its left at 204.
  SetWindowPos(button, nullptr, rect.right - newWidth, rect.top, newWidth, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace QuarnelGui

}  // namespace lumivane
