#include "engine/member_pipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <unordered_map>

#include "platform/exclusive_lock.h"
#include "platform/fault_seam.h"
#include "platform/fault_text.h"

namespace lumivane {

namespace {

// Past this many workers an extraction measured no faster (under Wine the handle closes and first
// file accesses of all threads pass one at a time), while each worker costs its stack, its
// inflate state and its buffer: about 1 MB of the peak memory.
constexpr int kMostWorkers = 8;
// The caller takes the outcomes in archive order, so a member that takes long (a large one) holds
// back the workers that are as far ahead of it as they may be. With two members per worker they
// waited for it 2-4 % of their time; with eight they go on meanwhile. The byte budget still bounds
// the look-ahead where the members are large.
constexpr int kMembersAheadPerWorker = 8;
constexpr unsigned long long kBytesAhead = 32ull << 20;
constexpr unsigned long long kPumpEveryBytes = 4ull << 20;
constexpr long long kPumpEveryMilliseconds = 100;

std::optional<PipelineLimits>& LimitsForTesting() {
  static std::optional<PipelineLimits> limits;
  return limits;
}

// A name's components as Windows compares them: upper case, without trailing dots and spaces,
// without empty and "." components.
std::vector<std::wstring> ComparableComponents(const std::wstring& name) {
  // Upper case maps character by character: the whole name at once, the separators unchanged.
  std::wstring upper(name.size(), L'\0');
  const bool mapped =
      !name.empty() &&
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.c_str(), static_cast<int>(name.size()),
                   &upper[0], static_cast<int>(upper.size())) == static_cast<int>(name.size());
  const std::wstring& text = mapped ? upper : name;
  std::vector<std::wstring> components;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = text.size();
    size_t last = end;
    while (last > start && (text[last - 1] == L'.' || text[last - 1] == L' ')) --last;
    if (last > start) components.push_back(text.substr(start, last - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

PipelineLimits ExtractionLimits() {
  if (LimitsForTesting()) return *LimitsForTesting();
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  const int processors = static_cast<int>(system.dwNumberOfProcessors);
  PipelineLimits limits;
  // Under a fault plan one worker keeps the order of the counted calls the same in every run.
  limits.workers = IsFaultPlanActive() ? 1 : std::clamp(processors, 1, kMostWorkers);
  // With 8 processors and no fault plan this gives 8 workers and 16 members ahead.
  limits.membersAhead = kMembersAheadPerWorker * limits.workers;
  limits.bytesAhead = kBytesAhead;
  return limits;
}

void SetExtractionLimitsForTesting(std::optional<PipelineLimits> limits) {
  LimitsForTesting() = limits;
}

void ForEachOnWorkers(int count, int workers, const std::function<void(int index)>& work,
                      const std::function<void()>& pump) {
  if (count <= 0) return;
  std::atomic<int> next{0};
  // The first exception of any thread is carried over to this one; after it no index starts.
  SRWLOCK faultLock = SRWLOCK_INIT;
  std::exception_ptr fault;
  const auto noteFault = [&] {
    next = count;
    ExclusiveLock held(&faultLock);
    if (!fault) fault = std::current_exception();
  };
  const auto run = [&] {
    try {
      for (int index = next++; index < count; index = next++) work(index);
    } catch (...) {
      noteFault();
    }
  };
  PooledThreads helpers;
  // A helper that cannot be started leaves its share to the others, or to this thread.
  const auto startHelper = [&helpers](std::function<void()> body) {
    try {
      helpers.Start(std::move(body));
      return true;
    } catch (...) {
      return false;
    }
  };
  if (!pump) {
    for (int helper = 1; helper < std::min(workers, count); ++helper)
      if (!startHelper(run)) break;
    run();
  } else {
    // This thread only waits, pumping, until every helper has run out of indices.
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE finished = CONDITION_VARIABLE_INIT;
    const int helperCount = std::clamp(workers, 1, count);
    int running = 0;
    for (int helper = 0; helper < helperCount; ++helper) {
      ExclusiveLock starting(&lock);
      const bool started = startHelper([&] {
        run();
        ExclusiveLock held(&lock);
        --running;
        WakeAllConditionVariable(&finished);
      });
      if (!started) break;
      ++running;
    }
    if (helpers.Count() == 0) run();
    ExclusiveLock held(&lock);
    bool pumping = true;
    while (running > 0) {
      held.WaitUntil(&finished, static_cast<DWORD>(kPumpEveryMilliseconds),
                     [&] { return running == 0; });
      if (running == 0 || !pumping) continue;
      held.Unlock();
      // The helpers use this frame: they are waited for even when the pump fails.
      try {
        pump();
      } catch (...) {
        noteFault();
        pumping = false;
      }
      held.Lock();
    }
  }
  helpers.Join();
  if (fault) std::rethrow_exception(fault);
}

std::vector<int> CollidingPredecessors(const std::vector<std::wstring>& names,
                                       const std::vector<bool>& folders) {
  std::vector<int> after(names.size(), -1);
  std::unordered_map<std::wstring, int> lastWithPath;  // any member at that path
  std::unordered_map<std::wstring, int> lastFileAt;    // a file member at that path
  std::unordered_map<std::wstring, int> lastBelow;     // a member somewhere below that path
  for (size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::wstring> components = ComparableComponents(names[i]);
    if (components.empty()) continue;
    int& waitFor = after[i];
    std::wstring path;
    for (size_t c = 0; c + 1 < components.size(); ++c) {
      path += components[c];
      if (auto file = lastFileAt.find(path); file != lastFileAt.end())
        waitFor = std::max(waitFor, file->second);
      path += L'\\';
    }
    path += components.back();
    if (auto same = lastWithPath.find(path); same != lastWithPath.end())
      waitFor = std::max(waitFor, same->second);
    if (!folders[i]) {
      if (auto below = lastBelow.find(path); below != lastBelow.end())
        waitFor = std::max(waitFor, below->second);
    }

    const int index = static_cast<int>(i);
    lastWithPath[path] = index;
    if (!folders[i]) lastFileAt[path] = index;
    std::wstring parent;
    for (size_t c = 0; c + 1 < components.size(); ++c) {
      parent += components[c];
      lastBelow[parent] = index;
      parent += L'\\';
    }
  }
  return after;
}

MemberPipeline::MemberPipeline(std::vector<PlannedMember> members, const PipelineLimits& limits,
                               Work work)
    : members_(std::move(members)),
      limits_(limits),
      work_(std::move(work)),
      outcomes_(members_.size()),
      count_(static_cast<int>(members_.size())),
      end_(count_) {
  const int workers = std::clamp(limits_.workers, 1, std::max(count_, 1));
  try {
    for (int worker = 0; worker < workers; ++worker, ++workers_)
      threads_.Start([this, worker] { RunWorker(worker); });
  } catch (...) {
    // No destructor runs for a pipeline that was not made: the started workers end here.
    StopWorkers();
    throw;
  }
}

MemberPipeline::~MemberPipeline() { StopWorkers(); }

void MemberPipeline::StopWorkers() {
  {
    ExclusiveLock lock(&lock_);
    end_ = std::min(end_, nextToStart_);
  }
  WakeAllConditionVariable(&changed_);
  threads_.Join();
}

// Called under the lock. With taken_ 5 and 4 members ahead, member 8 may start and 9 may not. A
// member above the byte budget starts once nothing is ahead; without that exception it would never
// start and Take would wait for it forever.
bool MemberPipeline::MayStart(int index) const {
  if (index >= taken_ + std::max(limits_.membersAhead, 1)) return false;
  const bool nothingAhead = nextToStart_ == taken_;
  return nothingAhead ||
         bytesAhead_ + members_[static_cast<size_t>(index)].size <= limits_.bytesAhead;
}

void MemberPipeline::RunWorker(int worker) {
  const std::function<void(DWORD)> written = [this](DWORD bytes) { Written(bytes); };
  ExclusiveLock lock(&lock_);
  for (;;) {
    lock.WaitUntil(&changed_, [this] { return nextToStart_ >= end_ || MayStart(nextToStart_); });
    if (nextToStart_ >= end_) return;
    // Claimed under the lock, so members start in order and each goes to one worker. Its bytes
    // count from here on, even while it still waits for earlier members.
    const int index = nextToStart_++;
    const PlannedMember& member = members_[static_cast<size_t>(index)];
    bytesAhead_ += member.size;
    maxMembersAhead_ = std::max(maxMembersAhead_, nextToStart_ - taken_);
    maxBytesAhead_ = std::max(maxBytesAhead_, bytesAhead_);
    // With |after| 3 this waits until donePrefix_ is 4; -1 passes at once. It cannot wait in a
    // circle, as long as |after| is below the member's own index: those members were all claimed
    // before.
    lock.WaitUntil(&changed_, [this, &member] { return donePrefix_ > member.after; });

    // The work runs without the lock, so that others can go on, and because Written takes the same
    // lock, which a thread must not take twice.
    lock.Unlock();
    MemberOutcome outcome = GuardedWork(worker, index, written);
    lock.Lock();

    // Outcomes may arrive out of order: with 0 and 2 done the prefix is 1, and when 1 arrives it
    // jumps to 3.
    outcomes_[static_cast<size_t>(index)] = std::move(outcome);
    while (donePrefix_ < count_ && outcomes_[static_cast<size_t>(donePrefix_)]) ++donePrefix_;
    WakeAllConditionVariable(&changed_);
  }
}

MemberOutcome MemberPipeline::GuardedWork(int worker, int index,
                                          const std::function<void(DWORD)>& written) {
  // An exception would end the program here, at the start of the thread: it becomes the
  // member's failure instead, like a write that failed.
  try {
    return work_(worker, index, written);
  } catch (...) {
    MemberOutcome outcome;
    outcome.result = ZipResult::WriteError;
    outcome.fault = CurrentExceptionText();
    return outcome;
  }
}

MemberOutcome MemberPipeline::Take(int index, const std::function<void()>& pump) {
  ExclusiveLock lock(&lock_);
  // A call out of turn is refused without waiting. An index at or past the end that StopStarting
  // returned must not be asked for, as its outcome never comes.
  if (index != taken_ || index >= count_) return {ZipResult::FaultyArguments, 0};
  const auto ready = [this, index] { return outcomes_[static_cast<size_t>(index)].has_value(); };
  if (!pump) {
    lock.WaitUntil(&changed_, ready);
  } else {
    auto lastPump = std::chrono::steady_clock::now();
    unsigned long long writtenAtPump = written_;
    while (!ready()) {
      const auto sincePump = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - lastPump)
                                 .count();
      if (written_ - writtenAtPump < kPumpEveryBytes && sincePump < kPumpEveryMilliseconds) {
        // Sleeps for the rest of the interval only: 30 ms after the last pump, at most 70 ms more.
        // The test above keeps the remainder positive.
        lock.WaitUntil(&changed_, static_cast<DWORD>(kPumpEveryMilliseconds - sincePump),
                       [&] { return ready() || written_ - writtenAtPump >= kPumpEveryBytes; });
        continue;
      }
      // Bytes written during the pump count towards the next one, whereas the time starts anew
      // when the pump returns.
      writtenAtPump = written_;
      lock.Unlock();
      pump();
      lock.Lock();
      lastPump = std::chrono::steady_clock::now();
    }
  }
  // Frees one place and the member's bytes in the look-ahead, which may let a worker start; hence
  // the wake-up below.
  ++taken_;
  bytesAhead_ -= members_[static_cast<size_t>(index)].size;
  const MemberOutcome outcome = *outcomes_[static_cast<size_t>(index)];
  lock.Unlock();
  WakeAllConditionVariable(&changed_);
  return outcome;
}

int MemberPipeline::StopStarting(int needed) {
  ExclusiveLock lock(&lock_);
  // The end only ever moves down, and never below what is already claimed. With 6 claimed of 20,
  // |needed| 4 gives 6 and |needed| 9 gives 9; a later 12 leaves it at 9.
  end_ = std::min(end_, std::max(nextToStart_, std::min(needed, count_)));
  return end_;
}

void MemberPipeline::Written(unsigned long long bytes) {
  bool notify = false;
  {
    ExclusiveLock lock(&lock_);
    // Wakes the waiting threads only when the total crosses a multiple of 4 MB, not for every
    // piece: going from 3.9 to 4.1 MB does, from 4.1 to 4.3 MB does not.
    notify = (written_ + bytes) / kPumpEveryBytes != written_ / kPumpEveryBytes;
    written_ += bytes;
  }
  if (notify) WakeAllConditionVariable(&changed_);
}

int MemberPipeline::MaxMembersAhead() const {
  ExclusiveLock lock(&lock_);
  return maxMembersAhead_;
}

unsigned long long MemberPipeline::MaxBytesAhead() const {
  ExclusiveLock lock(&lock_);
  return maxBytesAhead_;
}

}  // namespace lumivane
