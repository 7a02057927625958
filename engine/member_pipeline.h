#pragma once
// The order of an extraction kept while a few worker threads write its members ahead: the
// workers take the members in archive order, at most a few members each and a few tens of megabytes
// ahead of the caller, and the caller takes the outcomes one by one in archive order, on its own
// thread. Members whose targets collide wait for the earlier ones, so that the result on disk is
// the one of writing them one after the other.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/member_writer.h"
#include "engine/pooled_threads.h"

namespace lumivane {

struct PipelineLimits {
  int workers = 1;                    // threads writing members
  int membersAhead = 1;               // started but not yet taken by the caller, at most
  unsigned long long bytesAhead = 0;  // their inflated sizes together, at most; a member
                                      // larger than that starts only when nothing is ahead
};

// The limits of extractions: workers by the processor count, capped; a test may set its own
// (std::nullopt restores the defaults).
PipelineLimits ExtractionLimits();
void SetExtractionLimitsForTesting(std::optional<PipelineLimits> limits);

// Calls |work| for every index from 0 to |count| - 1 on up to |workers| threads and returns when
// every call has returned; the calls come in no particular order. Without |pump| this thread is
// one of the workers; with it, this thread only waits and calls |pump| every 100 ms meanwhile.
// The first exception of a call ends the starting of others and is thrown again here, on this
// thread, once every thread has returned.
void ForEachOnWorkers(int count, int workers, const std::function<void(int index)>& work,
                      const std::function<void()>& pump = {});

// One planned member of the pipeline.
struct PlannedMember {
  unsigned long long size = 0;  // inflated, for the look-ahead's budget
  int after = -1;  // the member does not start before every member up to this one is done
};

// For each target (relative member names, "/" or "\" separated), the last earlier member that
// must be done before it starts: one with the same target, a file where it needs a folder, or a
// member below it when it is a file. -1 when none. Names compare as Windows compares them.
std::vector<int> CollidingPredecessors(const std::vector<std::wstring>& names,
                                       const std::vector<bool>& folders);

class MemberPipeline {
 public:
  // Does the work of member |index| on worker thread |worker| (0 to workers - 1), telling
  // |written| the size of every piece it writes (for the pump). An exception out of it becomes
  // the member's outcome: a write error with the exception's text as its fault.
  using Work = std::function<MemberOutcome(int worker, int index,
                                           const std::function<void(DWORD)>& written)>;

  // Starts the workers at once; they begin with member 0.
  MemberPipeline(std::vector<PlannedMember> members, const PipelineLimits& limits, Work work);
  MemberPipeline(const MemberPipeline&) = delete;
  MemberPipeline& operator=(const MemberPipeline&) = delete;
  // Lets the members already started finish, starts no other, and ends the workers.
  ~MemberPipeline();

  // The outcome of member |index|, which must be the next one in order, waiting for it when it
  // is not done yet. Meanwhile |pump|, when set, is called on this thread at least every 100 ms
  // and every 4 MB that the workers write.
  MemberOutcome Take(int index, const std::function<void()>& pump = {});

  // No member starts any more, except those up to |needed| - 1 that have not started yet.
  // Returns the end of the members that are or will be done: those below it may still be taken.
  int StopStarting(int needed);

  // The most members and bytes that were ever ahead of the caller, for tests.
  int MaxMembersAhead() const;
  unsigned long long MaxBytesAhead() const;
  int Workers() const { return workers_; }

 private:
  void RunWorker(int worker);
  MemberOutcome GuardedWork(int worker, int index, const std::function<void(DWORD)>& written);
  void StopWorkers();
  void Written(unsigned long long bytes);
  bool MayStart(int index) const;

  const std::vector<PlannedMember> members_;
  const PipelineLimits limits_;
  const Work work_;

  // Windows' own lock and condition: waiting on them costs no call to the Wine server, unlike
  // the events behind the threading library's.
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  PooledThreads threads_;
  int workers_ = 0;
  std::vector<std::optional<MemberOutcome>> outcomes_;
  int count_;
  int end_;  // no member from here on starts
  int nextToStart_ = 0;
  int taken_ = 0;
  int donePrefix_ = 0;  // every member below it is done
  unsigned long long bytesAhead_ = 0;
  unsigned long long written_ = 0;
  int maxMembersAhead_ = 0;
  unsigned long long maxBytesAhead_ = 0;
};

}  // namespace lumivane
