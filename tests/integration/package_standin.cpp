// Stands in for the run-time package in the run-time step's tests: it appends its command line and
// CR LF, in UTF-16, to "package stand-in.log" in the temporary folder, then exits with
// ERROR_INSTALL_FAILURE, as a package that refuses to install would.

#include <windows.h>

#include <string>

#include "platform/unique_handles.h"

using namespace lumivane;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return ERROR_INSTALL_FAILURE;
  const std::wstring path = std::wstring(folder, length) + L"package stand-in.log";
  UniqueFileHandle log(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) return ERROR_INSTALL_FAILURE;
  const std::wstring line = std::wstring(GetCommandLineW()) + L"\r\n";
  DWORD written = 0;
  WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written,
            nullptr);
  return ERROR_INSTALL_FAILURE;
}
