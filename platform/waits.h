#pragma once
// The installer's deliberate waits go through here, so that tests can replace the sleeping.

#include <windows.h>

#include <functional>

namespace lumivane {

// Sleeps |milliseconds|, or hands them to the test hook when one is set.
void WaitMilliseconds(DWORD milliseconds);

// Replaces the sleep with |hook| (an empty function restores the real sleep).
void SetWaitHookForTesting(std::function<void(DWORD)> hook);

}  // namespace lumivane
