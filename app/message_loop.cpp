#include "app/message_loop.h"

#include <algorithm>

namespace {

template <typename Handle>
void AppendOnce(std::vector<Handle>& list, Handle handle) {
  if (std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
}

}  // namespace

void MessageLoop::AddAcceleratorTable(HACCEL table) { AppendOnce(acceleratorTables_, table); }

void MessageLoop::AddDialogWindow(HWND window) { AppendOnce(dialogWindows_, window); }

bool MessageLoop::IsDialogMessageForAny(MSG& message) const {
  // Offered to every dialog window in turn; the last answer counts.
  bool consumed = false;
  for (HWND window : dialogWindows_) consumed = IsDialogMessageW(window, &message) != FALSE;
  return consumed;
}

void MessageLoop::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    bool translated = false;
    for (HACCEL table : acceleratorTables_)
      for (HWND window : dialogWindows_)
        if (TranslateAcceleratorW(window, table, &message)) translated = true;
    if (!translated && !IsDialogMessageForAny(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void MessageLoop::PumpPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return;
    if (got == 0) {
      // The quit message is Run's, further out: posted during a pump (the window closed, or the
      // wizard ended while the installation was finishing), it must still end the program.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    bool translated = false;
    for (HACCEL table : acceleratorTables_)
      translated = TranslateAcceleratorW(message.hwnd, table, &message) != FALSE;
    if (!translated && !IsDialogMessageForAny(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}
