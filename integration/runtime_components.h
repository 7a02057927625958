#pragma once
// Microsoft's run-time package for the 64-bit product: unpacked from the payload into the
// temporary folder, run without user interface, and deleted again; and the folder deletion that
// cleans up after it.

#include <windows.h>

#include <functional>
#include <string>

// Deletes the folder |path| with everything in it; what resists deletion is scheduled for deletion
// at the next restart. Links (junctions, symbolic links) are removed themselves, before the shell
// deletes the rest, and never entered, so nothing they point to is touched; a link in the place of
// |path| is removed alone. Returns the shell delete's result code, the Windows error of a link
// that could not be removed (the shell then does not run), or 161 (ERROR_BAD_PATHNAME) without
// touching anything when |path| has fewer than 4 characters.
int DeleteFolderTree(const std::wstring& path);

// What DeleteFolderTree does with an entry that the shell's deletion left in a folder: names
// beginning with "." are skipped, a reparse point is removed as a link, the rest is deleted as a
// file or a folder.
enum class LeftoverKind { Skipped, File, Folder, Link };
LeftoverKind KindOfLeftover(const WIN32_FIND_DATAW& entry);

// Lets tests stand in for one wait on the running package: |hook| gets the process and the slice
// in milliseconds and returns what WaitForSingleObject would. An empty function restores the
// real wait.
void SetPackageWaitHookForTesting(std::function<DWORD(HANDLE process, DWORD milliseconds)> hook);
