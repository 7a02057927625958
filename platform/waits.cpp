#include "platform/waits.h"

namespace lumivane {

namespace {

std::function<void(DWORD)>& WaitHook() {
  static std::function<void(DWORD)> hook;
  return hook;
}

}  // namespace

void WaitMilliseconds(DWORD milliseconds) {
  if (WaitHook())
    WaitHook()(milliseconds);
  else
    Sleep(milliseconds);
}

void SetWaitHookForTesting(std::function<void(DWORD)> hook) { WaitHook() = std::move(hook); }

}  // namespace lumivane
