#include "platform/dll_search.h"

namespace lumivane {

namespace {

// Not in the MinGW headers: the process mitigation of Windows 11 and Windows Server 2022 that
// lets the process follow only junctions made by an administrator or the system.
constexpr int kProcessRedirectionTrustPolicy = 16;
constexpr DWORD kEnforceRedirectionTrust = 0x1;

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetProcessMitigationPolicyFunction = BOOL(WINAPI*)(int, PVOID, SIZE_T);

template <typename Function>
Function KernelFunction(const char* name) {
  FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

void RestrictLibrarySearch() {
  if (const auto setDefault =
          KernelFunction<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories"))
    (void)setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  else
    (void)SetDllDirectoryW(L"");  // at least not the current folder
  // The programs this one starts inherit its current folder, often the one it was started from;
  // in the system folder no search of theirs looks into that.
  wchar_t systemFolder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) (void)SetCurrentDirectoryW(systemFolder);
  // Fails harmlessly where the system does not know the policy.
  if (const auto setPolicy =
          KernelFunction<SetProcessMitigationPolicyFunction>("SetProcessMitigationPolicy")) {
    DWORD flags = kEnforceRedirectionTrust;
    (void)setPolicy(kProcessRedirectionTrustPolicy, &flags, sizeof flags);
  }
}

}  // namespace lumivane
