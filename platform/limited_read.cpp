/*
 * Reads a file in pieces of at most 16 KB into a byte string and gives up once more than the limit
 * has come, even where the size asked for beforehand looked small enough or could not be had.
 */
#include "platform/limited_read.h"

#include <algorithm>

#include "platform/system_calls.h"

namespace lumivane {

const wchar_t kTooLargeToReadBackText[] =
    L"The file is larger than 4 MB, which no file of its kind reaches; it was left as it is.";

DWORD ReadFileUpTo(HANDLE file, size_t limit, std::string* bytes) {
  bytes->clear();
  LARGE_INTEGER size{};
  if (sys::GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) > limit)
    return ERROR_FILE_TOO_LARGE;
  // The file may grow while it is read: one byte beyond the limit tells.
  char buffer[16384];
  for (;;) {
    // With a limit of 10 and 10 bytes held, 10 + 1 - 10 = 1 byte is still asked for, so a read of
    // 0 bytes means the end of the file and not an empty request.
    const size_t wanted = std::min(sizeof buffer, limit + 1 - bytes->size());
    DWORD read = 0;
    if (!sys::ReadFile(file, buffer, static_cast<DWORD>(wanted), &read, nullptr)) {
      const DWORD error = GetLastError();
      bytes->clear();
      return error;
    }
    if (read == 0) return 0;
    bytes->append(buffer, read);
    if (bytes->size() > limit) {
      bytes->clear();
      return ERROR_FILE_TOO_LARGE;
    }
  }
}

}  // namespace lumivane
