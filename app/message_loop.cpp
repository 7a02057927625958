#include "app/message_loop.h"

#include <algorithm>
#include <cwchar>

namespace lumivane {

namespace {

template <typename Handle>
void AppendOnce(std::vector<Handle>& list, Handle handle) {
  if (std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
}

bool IsHeld(int key) { return GetKeyState(key) < 0; }

bool IsLink(HWND window) {
  wchar_t name[16] = L"";
  return GetClassNameW(window, name, 16) && _wcsicmp(name, L"SysLink") == 0;
}

}  // namespace

bool MessageLoop::GiveEnterToFocusedControl(MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  if (IsHeld(VK_SHIFT) || IsHeld(VK_CONTROL) || IsHeld(VK_MENU)) return false;
  // A key message goes to the window that has the keyboard focus.
  const HWND focus = message.hwnd;
  if (!focus || focus != GetFocus()) return false;
  const LRESULT code =
      SendMessageW(focus, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&message));
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    // What a click on the button tells its parent.
    SendMessageW(GetParent(focus), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                 reinterpret_cast<LPARAM>(focus));
    return true;
  }
  if (IsLink(focus)) {
    // The link control opens its link on Enter itself.
    DispatchMessageW(&message);
    return true;
  }
  return false;
}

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
    if (GiveEnterToFocusedControl(message)) continue;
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
    if (GiveEnterToFocusedControl(message)) continue;
    bool translated = false;
    for (HACCEL table : acceleratorTables_)
      translated = TranslateAcceleratorW(message.hwnd, table, &message) != FALSE;
    if (!translated && !IsDialogMessageForAny(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace lumivane
