#include "tests/support/program_files.h"

#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

std::wstring ProgramFile(const std::wstring& relative) {
  return PathParts(ProgramFiles64()).Append(relative).Join();
}

std::wstring ProductProgram() {
  return ProgramFile(L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe");
}

bool UninstallEntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane "
                    L"Software Lumivane X4",
                    0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

HeldFile::HeldFile(const std::wstring& path, IfMissing ifMissing) {
  if (ifMissing == IfMissing::Made && !PathExists(path)) WriteTestFile(path, "held by the test");
  constexpr DWORD kDeadline = 15000;  // milliseconds
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file_.valid() || GetTickCount64() - start > kDeadline) return;
    Sleep(50);
  }
}
