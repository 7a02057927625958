#include "platform/system_facts.h"

#include <windows.h>

#include "platform/dynamic_function.h"

namespace lumivane {

namespace {

std::optional<bool> wow64Override;

}  // namespace

bool IsWow64() {
  if (wow64Override) return *wow64Override;
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto isWow64Process = LookUpFunction<IsWow64ProcessFunction>(L"kernel32", "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

void SetWow64OverrideForTesting(std::optional<bool> isWow64) { wow64Override = isWow64; }

}  // namespace lumivane
