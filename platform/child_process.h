#pragma once
// Starting a program as a child of this process, as the tests and the benchmarks start the
// installer. Header only, so that the benchmarks' one-file drivers can use it too.

#include <windows.h>

#include <string>

#include "platform/unique_handles.h"

namespace lumivane {

// Starts |program| with the command line of its quoted path and |arguments| (when not empty), as
// the user of |token| when one is given. Returns the owner of its process handle; an empty owner
// when it does not start, with the Windows error in GetLastError.
inline UniqueHandle StartProgram(const std::wstring& program, const std::wstring& arguments,
                                 HANDLE token = nullptr) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started =
      token ? CreateProcessAsUserW(token, program.c_str(), commandLine.data(), nullptr, nullptr,
                                   FALSE, 0, nullptr, nullptr, &startup, &process)
            : CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process);
  if (!started) return UniqueHandle();
  UniqueHandle thread(process.hThread);
  return UniqueHandle(process.hProcess);
}

}  // namespace lumivane
