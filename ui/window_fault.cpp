/*
 * Turns an exception into an answer the system understands, after showing its text. It must run
 * inside the catch handler, as the text is taken from the exception being handled.
 */
#include "ui/window_fault.h"

#include <string>

#include "platform/fault_text.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

// MessageBoxW runs a message loop of its own, so other windows can fault and come back here while
// it is open.
bool showingFault = false;

std::function<void(HWND, const std::wstring&)>& FaultBoxForTesting() {
  static std::function<void(HWND, const std::wstring&)> show;
  return show;
}

std::wstring TitleOf(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  return title;
}

}  // namespace

LRESULT AnswerAfterFault(HWND hwnd, UINT message) noexcept {
  // Painting again would only fail again.
  if (message == WM_PAINT) ValidateRect(hwnd, nullptr);
  if (!showingFault) {
    showingFault = true;
    try {
      const HWND owner = IsWindow(hwnd) ? GetAncestor(hwnd, GA_ROOT) : nullptr;
      const std::wstring text = CurrentExceptionText();
      if (FaultBoxForTesting())
        FaultBoxForTesting()(owner, text);
      else
        MessageBoxW(owner, text.c_str(), owner ? TitleOf(owner).c_str() : L"",
                    MB_ICONERROR | MB_OK);
    } catch (...) {
      // Not even the box could be shown; the message is still answered.
    }
    // Reached after a failed box too, so a later fault is shown again.
    showingFault = false;
  }
  switch (message) {
    case WM_NCCREATE:
    case WM_INITDIALOG:
      return FALSE;
    case WM_CREATE:
      return -1;
    default:
      return 0;
  }
}

void SetFaultBoxForTesting(std::function<void(HWND owner, const std::wstring& text)> show) {
  FaultBoxForTesting() = std::move(show);
}

}  // namespace QuarnelGui

}  // namespace lumivane
