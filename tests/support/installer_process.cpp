#include "tests/support/installer_process.h"

#include <gtest/gtest.h>

#include "platform/unique_handles.h"
#include "tests/support/test_folders.h"

std::wstring InstallerPath() {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 1 ? WindowsPathFromArgument(arguments[1].c_str()) : std::wstring();
}

namespace {

constexpr DWORD kNotStarted = 0xFFFFFFFF;
constexpr DWORD kNotEnded = 0xFFFFFFFE;
constexpr DWORD kNoWindow = 0xFFFFFFFC;

// Starts |program| with |arguments|; the process information is empty when it did not start.
PROCESS_INFORMATION StartProgram(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return {};
  return process;
}

// The exit code of |process| once it ended within |timeoutMilliseconds|; ends it otherwise.
DWORD WaitForExit(HANDLE process, DWORD timeoutMilliseconds) {
  if (WaitForSingleObject(process, timeoutMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    return kNotEnded;
  }
  DWORD exitCode = 0xFFFFFFFD;
  GetExitCodeProcess(process, &exitCode);
  return exitCode;
}

struct WizardSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchWizardWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WizardSearch*>(parameter);
  wchar_t className[64] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !GetClassNameW(window, className, 64) ||
      std::wstring(className) != L"Quarnel Installer")
    return TRUE;
  search->found = window;
  return FALSE;
}

// The wizard window of process |processId|, or null.
HWND FindWizardWindow(DWORD processId) {
  WizardSearch search{processId, nullptr};
  EnumWindows(MatchWizardWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

DWORD RunProgram(const std::wstring& program, const std::wstring& arguments,
                 DWORD timeoutMilliseconds) {
  const PROCESS_INFORMATION process = StartProgram(program, arguments);
  if (!process.hProcess) return kNotStarted;
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  return WaitForExit(processHandle.get(), timeoutMilliseconds);
}

DWORD RunWizardAndClose(const std::wstring& arguments) {
  const PROCESS_INFORMATION process = StartProgram(InstallerPath(), arguments);
  if (!process.hProcess) return kNotStarted;
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  const ULONGLONG deadline = GetTickCount64() + 60000;
  HWND window = nullptr;
  while (!(window = FindWizardWindow(process.dwProcessId)) && GetTickCount64() < deadline &&
         WaitForSingleObject(processHandle.get(), 50) == WAIT_TIMEOUT) {
  }
  if (!window) {
    (void)WaitForExit(processHandle.get(), 0);
    return kNoWindow;
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  return WaitForExit(processHandle.get(), 60000);
}

DWORD RunInstaller(const std::wstring& arguments) { return RunProgram(InstallerPath(), arguments); }
