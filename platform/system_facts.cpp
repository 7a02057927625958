#include "platform/system_facts.h"

#include <windows.h>

namespace {

std::optional<bool> wow64Override;

}  // namespace

bool IsWow64() {
  if (wow64Override) return *wow64Override;
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  if (!kernel) return false;
  auto isWow64Process =
      reinterpret_cast<IsWow64ProcessFunction>(GetProcAddress(kernel, "IsWow64Process"));
  BOOL wow64 = FALSE;
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

void SetWow64OverrideForTesting(std::optional<bool> isWow64) { wow64Override = isWow64; }
