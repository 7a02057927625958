// The product's uninstaller, carried in the payload and registered as the uninstall command:
// "<Program Files>\Lumivane Software\Lumivane X4 Uninstaller.exe" "Lumivane X4" [/quiet].
// Its exit codes are those of RunUninstaller.

#include <windows.h>

#include "integration/removal_program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return static_cast<int>(RunUninstaller(GetCommandLineW()));
}
