#pragma once
// Microsoft's run-time package for the 64-bit product: unpacked from the payload into the
// temporary folder, run without user interface, and deleted again; and the folder deletion that
// cleans up after it.

#include <windows.h>

#include <functional>
#include <string>

// Deletes the folder |path| with everything in it; what resists deletion is scheduled for deletion
// at the next restart. Returns the shell delete's result code, or 161 (ERROR_BAD_PATHNAME) without
// touching anything when |path| has fewer than 4 characters.
int DeleteFolderTree(const std::wstring& path);

// Lets tests stand in for one wait on the running package: |hook| gets the process and the slice
// in milliseconds and returns what WaitForSingleObject would. An empty function restores the
// real wait.
void SetPackageWaitHookForTesting(std::function<DWORD(HANDLE process, DWORD milliseconds)> hook);
