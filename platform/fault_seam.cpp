#include "platform/fault_seam.h"

#include <cwchar>
#include <cwctype>

#if LUMIVANE_FAULT_SEAM
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/unique_handles.h"
#endif

namespace lumivane {

bool ParseFaultPlan(const std::wstring& text, FaultPlan* plan) {
  static const struct {
    const wchar_t* name;
    DWORD error;
  } kNamedErrors[] = {{L"access-denied", ERROR_ACCESS_DENIED},
                      {L"sharing-violation", ERROR_SHARING_VIOLATION},
                      {L"disk-full", ERROR_DISK_FULL},
                      {L"path-not-found", ERROR_PATH_NOT_FOUND},
                      {L"out-of-memory", ERROR_NOT_ENOUGH_MEMORY}};
  FaultPlan parsed;
  size_t at = 0;
  if (at == text.size() || !std::iswdigit(text[at])) return false;
  while (at < text.size() && std::iswdigit(text[at]))
    parsed.call = parsed.call * 10 + static_cast<unsigned long long>(text[at++] - L'0');
  if (at < text.size() && text[at] == L'+') {
    parsed.persistent = true;
    ++at;
  }
  if (at == text.size()) {
    *plan = parsed;
    return parsed.call == 0;  // only counting needs no error
  }
  if (text[at++] != L':' || at == text.size()) return false;
  const std::wstring error = text.substr(at);
  bool named = false;
  for (const auto& entry : kNamedErrors) {
    if (error == entry.name) {
      parsed.error = entry.error;
      named = true;
    }
  }
  if (!named) {
    wchar_t* end = nullptr;
    const unsigned long code = std::wcstoul(error.c_str(), &end, 10);
    if (!end || *end || code == 0) return false;
    parsed.error = static_cast<DWORD>(code);
  }
  *plan = parsed;
  return true;
}

#if LUMIVANE_FAULT_SEAM

namespace {

// The plan in force. |active| is read without the lock by every counted call.
struct Seam {
  std::atomic<bool> active{false};
  std::atomic<unsigned long long> calls{0};
  std::atomic<unsigned long long> failed{0};
  std::mutex lock;
  FaultPlan plan;
  std::wstring firstFailed;
  std::wstring recordPath;
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

std::wstring EnvironmentText(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// Written with the raw calls: the record is the seam's own, not a call of the program.
void WriteRecord() {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> hold(seam.lock);
  char text[512];
  std::string name;
  for (wchar_t c : seam.firstFailed) name += static_cast<char>(c);
  const int length = std::snprintf(text, sizeof text, "calls %llu\nfailed %llu\nfirst %s\n",
                                   seam.calls.load(), seam.failed.load(), name.c_str());
  const UniqueFileHandle file(::CreateFileW(seam.recordPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  // A record that cannot be written shows as a missing or short record to the test that reads it.
  DWORD written = 0;
  (void)::WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr);
}

// The plan of the environment, taken up once, before the first call is counted.
void TakeUpEnvironmentPlan() {
  static const bool takenUp = [] {
    const std::wstring text = EnvironmentText(L"LUMIVANE_FAULT_PLAN");
    FaultPlan plan;
    if (text.empty() || !ParseFaultPlan(text, &plan)) return true;
    Seam& seam = TheSeam();
    {
      std::lock_guard<std::mutex> hold(seam.lock);
      seam.plan = plan;
      seam.recordPath = EnvironmentText(L"LUMIVANE_FAULT_RECORD");
    }
    seam.active = true;
    if (!seam.recordPath.empty()) std::atexit(WriteRecord);
    return true;
  }();
  (void)takenUp;
}

}  // namespace

bool IsFaultSeamBuilt() { return true; }

bool IsFaultPlanActive() {
  TakeUpEnvironmentPlan();
  return TheSeam().active;
}

void SetFaultPlanForTesting(const FaultPlan& plan) {
  TakeUpEnvironmentPlan();
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> hold(seam.lock);
  seam.plan = plan;
  seam.calls = 0;
  seam.failed = 0;
  seam.firstFailed.clear();
  seam.active = true;
}

void ClearFaultPlanForTesting() {
  TakeUpEnvironmentPlan();
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> hold(seam.lock);
  seam.active = false;
  seam.plan = FaultPlan();
}

unsigned long long CountedCalls() { return TheSeam().calls; }
unsigned long long FailedCalls() { return TheSeam().failed; }

std::wstring FirstFailedCall() {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> hold(seam.lock);
  return seam.firstFailed;
}

DWORD CountSystemCall(const char* name) {
  TakeUpEnvironmentPlan();
  Seam& seam = TheSeam();
  if (!seam.active) return 0;
  const unsigned long long number = ++seam.calls;
  std::lock_guard<std::mutex> hold(seam.lock);
  const FaultPlan& plan = seam.plan;
  if (plan.call == 0 || number < plan.call || (number > plan.call && !plan.persistent)) return 0;
  if (seam.failed++ == 0)
    for (const char* c = name; *c; ++c) seam.firstFailed += static_cast<wchar_t>(*c);
  return plan.error;
}

#else

bool IsFaultSeamBuilt() { return false; }
bool IsFaultPlanActive() { return false; }
void SetFaultPlanForTesting(const FaultPlan&) {}
void ClearFaultPlanForTesting() {}
unsigned long long CountedCalls() { return 0; }
unsigned long long FailedCalls() { return 0; }
std::wstring FirstFailedCall() { return {}; }

#endif

}  // namespace lumivane
