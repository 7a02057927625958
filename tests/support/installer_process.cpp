#include "tests/support/installer_process.h"

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/unique_handles.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

std::wstring InstallerPath() {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 1 ? WindowsPathFromArgument(arguments[1].c_str()) : std::wstring();
}

DWORD RunProgram(const std::wstring& program, const std::wstring& arguments,
                 DWORD timeoutMilliseconds) {
  const UniqueHandle processHandle = StartProgram(program, arguments);
  if (!processHandle) return 0xFFFFFFFF;
  if (WaitForSingleObject(processHandle.get(), timeoutMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(processHandle.get(), 1);
    return 0xFFFFFFFE;
  }
  DWORD exitCode = 0xFFFFFFFD;
  GetExitCodeProcess(processHandle.get(), &exitCode);
  return exitCode;
}

DWORD RunInstaller(const std::wstring& arguments) { return RunProgram(InstallerPath(), arguments); }
