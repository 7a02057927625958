// A program that begins where the installer's programs begin (app/program_start.cpp) and loads
// "version.dll" by its bare name, as Windows' own libraries load the libraries they need. It writes
// the full path of the library it got, in UTF-8, into the file its command line names, and exits
// with 0; with the Windows error when the library or the file could not be had.

#include <windows.h>

#include <string>

#include "platform/unique_handles.h"

using namespace lumivane;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  std::wstring reportPath = commandLine;
  if (reportPath.size() >= 2 && reportPath.front() == L'"' && reportPath.back() == L'"')
    reportPath = reportPath.substr(1, reportPath.size() - 2);
  const HMODULE library = LoadLibraryW(L"version.dll");
  if (!library) return static_cast<int>(GetLastError());
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(library, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return static_cast<int>(ERROR_INSUFFICIENT_BUFFER);
  char utf8[4 * MAX_PATH] = {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), utf8,
                                        sizeof utf8, nullptr, nullptr);
  UniqueFileHandle report(CreateFileW(reportPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!report) return static_cast<int>(GetLastError());
  DWORD written = 0;
  if (!WriteFile(report.get(), utf8, static_cast<DWORD>(bytes), &written, nullptr))
    return static_cast<int>(GetLastError());
  return 0;
}
