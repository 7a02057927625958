#include "ui/text_fit.h"

#include <algorithm>

#include "ui/dpi.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

// Beside a check box's text: the box and the gap after it, and room for the focus frame, in
// pixels at 96 DPI.
constexpr int kCheckBoxRoom = 20;
// Above and below the text's lines, for the focus frame.
constexpr int kCheckBoxLineRoom = 4;

}  // namespace

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

SIZE MeasureText(HFONT font, const std::wstring& text, int width) {
  SIZE size{0, 0};
  const HDC context = GetDC(nullptr);
  if (!context) return size;
  const HGDIOBJ previous = SelectObject(context, font);
  RECT bounds{0, 0, width, 0};
  const UINT format =
      DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : static_cast<UINT>(DT_SINGLELINE));
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds, format);
  SelectObject(context, previous);
  ReleaseDC(nullptr, context);
  size.cx = bounds.right - bounds.left;
  size.cy = bounds.bottom - bounds.top;
  return size;
}

void FitCheckBoxToText(HWND box, int minWidth, int maxWidth, int minHeight, int dpi) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  const std::wstring text = WindowText(box);
  const int room = ScaleToDpi(kCheckBoxRoom, dpi);
  const SIZE line = MeasureText(font, text);
  int width = std::clamp(static_cast<int>(line.cx) + room, minWidth, std::max(minWidth, maxWidth));
  int height = minHeight;
  LONG style = GetWindowLongW(box, GWL_STYLE) & ~BS_MULTILINE;
  if (line.cx + room > width) {
    // Too long for one line within the room: the text wraps, and the box is as high as its lines.
    const SIZE lines = MeasureText(font, text, width - room);
    height = std::max(minHeight, static_cast<int>(lines.cy) + ScaleToDpi(kCheckBoxLineRoom, dpi));
    style |= BS_MULTILINE;
  }
  SetWindowLongW(box, GWL_STYLE, style);
  SetWindowPos(box, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace QuarnelGui

}  // namespace lumivane
