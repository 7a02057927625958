// Stand-in for Microsoft's run-time package for 64-bit programs, "vcredist_x64.exe", which the
// installer unpacks into the temporary folder and starts with " /q". The sample payload carries
// this program so that the run-time step can be exercised without Microsoft's package; a release
// payload replaces it with the real package.
//
// It shows no window and installs nothing. So that system tests can see that it was started and
// with what, it appends its full command line (UTF-8, ended by CR LF) as one line to the file
// "Lumivane vcredist stand-in.log" in the user's temporary folder. It accepts " /q" (and ignores
// any other switch) and exits with 0.

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kLogName[] = L"Lumivane vcredist stand-in.log";

std::string ToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(size - 1));
  return utf8;
}

void AppendCommandLine() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return;
  const std::wstring path = std::wstring(folder, length) + kLogName;

  // Appending access alone makes every write land at the end, even with several writers.
  HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  const std::string line = ToUtf8(GetCommandLineW()) + "\r\n";
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  AppendCommandLine();
  return 0;
}
