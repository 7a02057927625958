#pragma once
// Reading back a small file that the installer wrote but that someone else may have changed:
// never more than a limit, so that a huge file (a sparse one costs its owner nothing) cannot
// exhaust the installer's memory.

#include <windows.h>

#include <string>

namespace lumivane {

// What the installer reads back of a file that is small by nature (a preset, a list, a
// manifest): a few megabytes, far above any real one.
constexpr size_t kMostReadBackBytes = 4u << 20;

// What the error of a file too large to read back says (the system has no fitting message of its
// own, and Wine none at all).
extern const wchar_t kTooLargeToReadBackText[];

// Reads |file| from its current position to its end into |bytes|. Returns 0,
// ERROR_FILE_TOO_LARGE when it holds more than |limit| bytes (|bytes| is then empty), or the
// Windows error of the reading.
[[nodiscard]] DWORD ReadFileUpTo(HANDLE file, size_t limit, std::string* bytes);

}  // namespace lumivane
