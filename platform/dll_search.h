#pragma once
// Where the installer's programs take their libraries from. They run elevated and start from
// folders that others can write to (a Downloads folder), so a library of a common name planted
// beside them must never be loaded: every library comes from the system folder.

#include <windows.h>

namespace lumivane {

// Makes the system folder the only place the process loads libraries from by name
// (SetDefaultDllDirectories where the system offers it), makes the system folder the current
// folder, and asks the system, where it offers that, to follow only links that an administrator
// or the system made. Called first thing, before any library but kernel32 and the C run-time is
// loaded.
void RestrictLibrarySearch();

// Loads the system library |name| (a file name, no folder) from the system folder only. Returns
// null with the Windows error in GetLastError when it cannot be loaded from there.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace lumivane
