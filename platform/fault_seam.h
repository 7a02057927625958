#pragma once
// Faults on demand, for the tests: in a build configured with LUMIVANE_FAULT_SEAM every system
// call that the programs make through platform/system_calls.h is counted, and a fault plan makes
// the Nth counted call, or every call from the Nth on, fail the way that call fails (FALSE with
// the thread's last error, an error code, an NTSTATUS, an HRESULT) with the plan's error. A build
// without the option counts nothing: the plan is ignored and every call goes straight through.
//
// A plan comes from a test (SetFaultPlanForTesting) or from the environment variable
// LUMIVANE_FAULT_PLAN, read at the first counted call: "N:error" fails the Nth call only,
// "N+:error" every call from the Nth on, "0" counts without failing. The error is a Windows error
// code or one of "access-denied", "sharing-violation", "disk-full", "path-not-found",
// "out-of-memory". With LUMIVANE_FAULT_RECORD naming a file, the program writes there when it ends
// how many calls it counted, how many it failed and which call failed first. While a plan is
// active, extractions use one worker, so that the same N names the same call in every run.

#include <windows.h>

#include <string>

namespace lumivane {

struct FaultPlan {
  unsigned long long call = 0;  // the first call to fail, counted from 1; 0 fails none
  bool persistent = false;      // every call from |call| on, not only that one
  DWORD error = ERROR_ACCESS_DENIED;
};

// True in a build that has the seam.
bool IsFaultSeamBuilt();

// True while a plan (from a test or the environment) is in force, failing calls or only
// counting them.
bool IsFaultPlanActive();

// Puts |plan| in force and starts the count again from 0. Without the seam, does nothing.
void SetFaultPlanForTesting(const FaultPlan& plan);
// Ends the plan in force: nothing fails, nothing is counted.
void ClearFaultPlanForTesting();

// The calls counted, and failed, since the plan was put in force; 0 without the seam.
unsigned long long CountedCalls();
unsigned long long FailedCalls();
// The name of the first call that the plan failed; empty when none failed.
std::wstring FirstFailedCall();

// Reads a plan in the form of LUMIVANE_FAULT_PLAN. Returns false for text of another form.
[[nodiscard]] bool ParseFaultPlan(const std::wstring& text, FaultPlan* plan);

#if LUMIVANE_FAULT_SEAM
// Counts one call of |name| and returns the Windows error to fail it with, or 0 to let it run.
DWORD CountSystemCall(const char* name);
#endif

}  // namespace lumivane
