#pragma once
// The wizard's message loop: accelerator tables and dialog-like windows whose keyboard navigation
// it serves, with a blocking loop and a non-blocking pump for use during the installation.

#include <windows.h>

#include <vector>

namespace lumivane {

class MessageLoop {
 public:
  void AddAcceleratorTable(HACCEL table);
  void AddDialogWindow(HWND window);

  // Handles messages until the thread receives the quit message. A message that an accelerator
  // translated is not offered to the dialog windows: Enter on the focused Next button would
  // otherwise move the wizard twice. Enter (without Shift, Ctrl or Alt) on a focused push button
  // or link belongs to that control and reaches no accelerator: it clicks the button or opens
  // the link.
  void Run();
  // Handles every message already waiting, then returns at once. A quit message is left for Run:
  // the pump returns at it and posts it again.
  void PumpPending();

 private:
  // Enter on a focused push button or link: clicks the button, or gives the key to the link.
  // True when the message was handled so.
  static bool GiveEnterToFocusedControl(MSG& message);
  // Offers |message| to the dialog check of every dialog window; the last answer counts.
  bool IsDialogMessageForAny(MSG& message) const;

  std::vector<HACCEL> acceleratorTables_;
  std::vector<HWND> dialogWindows_;
};

}  // namespace lumivane
