#pragma once
// Small questions and changes of the file system that many steps share.

#include <windows.h>

#include <cstddef>
#include <string>

namespace lumivane {

// True when a file or folder of that path exists.
bool PathExists(const std::wstring& path);
// Whether a file or folder of that path exists, into |exists|. Returns 0, also when the path names
// nothing that is there (no such file, folder, drive, share or medium, or a name that cannot be
// one), or the Windows error of a look that failed: a path that could not be looked at is not
// missing.
[[nodiscard]] DWORD LookUpPath(const std::wstring& path, bool* exists);

// True when |path| names an existing file (not a folder).
bool IsExistingFile(const std::wstring& path);

// Clears the read-only attribute of |path| when it is set, so that it can be deleted.
void ClearReadOnly(const std::wstring& path);

// Deletes the file |path|, clearing its read-only attribute first. Returns whether it was deleted.
bool DeleteFileEvenIfReadOnly(const std::wstring& path);

// Creates the folder |folder| and the missing folders on the way to it. Returns whether the
// folder exists afterwards.
bool CreateFolderPath(const std::wstring& folder);

// Writes all |size| bytes of |data| to |file| at its position. Returns 0 or the Windows error
// (ERROR_WRITE_FAULT when the system took fewer bytes without an error).
[[nodiscard]] DWORD WriteAll(HANDLE file, const void* data, size_t size);

}  // namespace lumivane
