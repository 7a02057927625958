#pragma once
// The product's entry in the Windows list of installed programs, below HKEY_LOCAL_MACHINE in the
// 64-bit view on 64-bit Windows; the product's uninstaller is the program Windows starts from it.

#include <string>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;

// The entry's key name: the publisher, a blank and the product ("Lumivane Software Lumivane X4").
std::wstring UninstallEntryName();

// Program Files\Lumivane Software\Lumivane X4 Uninstaller.exe; empty without a 64-bit Program
// Files folder, so that no path relative to the current folder is ever used.
std::wstring UninstallerPath();

// The installation step: writes the entry's display name, uninstall command, publisher and icon.
// Every failed write is reported; the result is the first.
StepResult RegisterUninstallEntry(InstallContext& context);

// Deletes the uninstall entry with every value and subkey below it. Returns 0 (also when there
// is none) or the Windows error.
DWORD RemoveUninstallEntry();

}  // namespace lumivane
