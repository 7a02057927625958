#pragma once
// The product's uninstaller program, which Windows starts with the command line of the uninstall
// entry: the program's path, then the product name in quotation marks.

#include <windows.h>

namespace lumivane {

enum class UninstallerRequest {
  Refused,      // anything but the product name, optionally followed by "/quiet"
  Interactive,  // the product name alone: confirmation, removal, completion message
  Quiet,        // the product name and "/quiet": the removal without any window
};

// What the whole command line |commandLine| (program path first, as GetCommandLineW gives it)
// asks for. The product name is compared exactly.
UninstallerRequest ParseUninstallerCommandLine(const wchar_t* commandLine);

// Carries out the request of |commandLine| and returns the program's exit code: 0 after the
// removal; ERROR_INVALID_PARAMETER (87) for a refused command line, with nothing shown or changed;
// ERROR_CANCELLED (1223) when the user did not confirm; otherwise the Windows error of opening
// the installation log (ERROR_FILE_NOT_FOUND, 2, when there is none), after the removal of
// everything else.
DWORD RunUninstaller(const wchar_t* commandLine);

}  // namespace lumivane
