#pragma once
// The wizard's message loop: accelerator tables and dialog-like windows whose keyboard navigation
// it serves, with a blocking loop and a non-blocking pump for use during the installation.

#include <windows.h>

#include <vector>

class MessageLoop {
 public:
  void AddAcceleratorTable(HACCEL table);
  void AddDialogWindow(HWND window);

  // Handles messages until the thread receives the quit message.
  void Run();
  // Handles every message already waiting, then returns at once.
  void PumpPending();

 private:
  std::vector<HACCEL> acceleratorTables_;
  std::vector<HWND> dialogWindows_;
};
