#pragma once
// A file that only grows: each piece is written at its end at once, so that what was appended
// survives the end of the process, and Flush() makes it survive the end of the machine's power as
// well. For records that must be on disk before the change they describe.

#include <windows.h>

#include <string>

#include "platform/unique_handles.h"

namespace lumivane {

class AppendOnlyFile {
 public:
  AppendOnlyFile() = default;

  // Creates the new file |path| (none may exist: ERROR_FILE_EXISTS), shared for reading only.
  [[nodiscard]] static DWORD CreateNew(const std::wstring& path, AppendOnlyFile* file);
  // Opens the existing file |path| to append to it, shared for reading only.
  [[nodiscard]] static DWORD OpenExisting(const std::wstring& path, AppendOnlyFile* file);

  bool IsOpen() const { return file_.valid(); }
  // Writes |bytes| at the end. Returns 0 or the Windows error.
  [[nodiscard]] DWORD Append(const std::string& bytes);
  // Writes what was appended through to the disk. Returns 0 or the Windows error.
  [[nodiscard]] DWORD Flush();
  void Close() { file_.reset(); }

 private:
  UniqueFileHandle file_;
};

// The whole content of the file |path|. Returns 0, ERROR_FILE_NOT_FOUND or another Windows error.
[[nodiscard]] DWORD ReadWholeFile(const std::wstring& path, std::string* bytes);

// Deletes the file |path| in a folder that only administrators can change. Returns 0 (also when
// it was not there) or the Windows error.
[[nodiscard]] DWORD DeleteProtectedFile(const std::wstring& path);

}  // namespace lumivane
