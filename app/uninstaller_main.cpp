// The product's uninstaller, carried in the payload and registered as the uninstall command.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  MessageBoxW(nullptr, commandLine, L"Uninstall", MB_OK);
  return 0;
}
