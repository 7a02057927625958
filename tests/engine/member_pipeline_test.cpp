/*
 * Checks that archive members handled by several threads still give results in archive order, that
 * thread exceptions reach the caller, and that pooled threads are reused. The pipeline tests share
 * one path: a collision step yields, for each member, the index it has to wait for, that index
 * goes into the planned members, workers run the callback, and the test thread collects outcomes
 * with ascending Take calls. Callbacks run on other threads, so what they record is kept in
 * atomics or under a mutex. Timing matters in several tests: short sleeps and spin loops hold
 * calls in flight so that a wrong overlap or an early return would show.
 */
#include "engine/member_pipeline.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/pooled_threads.h"

using namespace lumivane;

namespace {

// The three vectors run in parallel, one entry per member. An entry of after is the index of an
// earlier member, or -1 if the member waits for none.
struct CollisionCase {
  const char* what;
  std::vector<std::wstring> names;
  std::vector<bool> folders;
  std::vector<int> after;
};

class Collisions : public testing::TestWithParam<CollisionCase> {};

TEST_P(Collisions, LastEarlierMemberThatMustBeDone) {
  EXPECT_EQ(CollidingPredecessors(GetParam().names, GetParam().folders), GetParam().after);
}

// The expected value is the nearest colliding predecessor, not the first: in case_and_separators
// all three names mean one file, so the third member waits for 1 rather than 0. Members below a
// folder do not wait for the folder's own member: in independent, a/x keeps -1 although a/
// precedes it.
INSTANTIATE_TEST_SUITE_P(
    Names, Collisions,
    testing::Values(
        CollisionCase{"independent", {L"a/", L"a/x", L"a/y", L"b"}, {1, 0, 0, 0}, {-1, -1, -1, -1}},
        CollisionCase{"same_file_twice", {L"a/x", L"b", L"a/x"}, {0, 0, 0}, {-1, -1, 0}},
        CollisionCase{"case_and_separators",
                      {L"Dir\\File.TXT", L"dir/file.txt", L"DIR//./file.txt. "},
                      {0, 0, 0},
                      {-1, 0, 1}},
        CollisionCase{
            "file_where_a_folder_is_needed", {L"a", L"b", L"a/x"}, {0, 0, 0}, {-1, -1, 0}},
        CollisionCase{
            "file_over_a_folder_of_members", {L"a/x", L"a/y", L"a"}, {0, 0, 0}, {-1, -1, 1}},
        CollisionCase{"folder_member_over_a_file", {L"a", L"a/"}, {0, 1}, {-1, 0}},
        CollisionCase{"folder_members_and_their_files",
                      {L"a/", L"a/b/", L"a/b/c", L"a/"},
                      {1, 1, 0, 1},
                      {-1, -1, -1, 0}},
        CollisionCase{"refused_names_are_empty", {L"", L"", L"x"}, {0, 0, 0}, {-1, -1, -1}}),
    [](const testing::TestParamInfo<CollisionCase>& info) { return std::string(info.param.what); });

TEST(MemberPipeline, OutcomesComeInArchiveOrderFromTheWorkers) {
  const int count = 200;
  std::vector<PlannedMember> members(count, PlannedMember{1000, -1});
  // Atomics can be neither copied nor moved, so the vector gets its full size here, with all
  // counters at zero, and must not grow.
  std::vector<std::atomic<int>> ran(count);
  MemberPipeline pipeline(
      members, PipelineLimits{6, 12, 1ull << 20},
      [&](int worker, int index, const std::function<void(DWORD)>& written) {
        ++ran[index];
        written(1000);
        // The index travels back as the result, so the loop of Take calls can tell whether outcome
        // i really belongs to member i, whichever worker finished first.
        return MemberOutcome{static_cast<ZipResult>(index), static_cast<DWORD>(worker)};
      });
  EXPECT_EQ(pipeline.Workers(), 6);
  for (int i = 0; i < count; ++i) EXPECT_EQ(pipeline.Take(i).result, static_cast<ZipResult>(i));
  for (const std::atomic<int>& times : ran) EXPECT_EQ(times.load(), 1);
  EXPECT_EQ(pipeline.Take(count).result, ZipResult::FaultyArguments) << "nothing beyond the end";
}

// However slowly the caller takes, the workers are never further ahead than allowed.
TEST(MemberPipeline, WorkersStayWithinTheLookAhead) {
  // Both limits come into play: sizes cycle from 0 to 2400 in steps of 400, so five neighbours can
  // total 800 + 1200 + 1600 + 2000 + 2400 = 8000 bytes, well over 3000.
  const PipelineLimits limits{4, 5, 3000};
  std::vector<PlannedMember> members;
  for (int i = 0; i < 120; ++i)
    members.push_back({static_cast<unsigned long long>(i % 7) * 400, -1});
  members[60].size = 10000;  // larger than the budget: goes alone
  std::atomic<int> beingTaken{0};
  std::atomic<int> tooFarAhead{0};
  MemberPipeline pipeline(members, limits, [&](int, int index, const std::function<void(DWORD)>&) {
    // The counter is raised before the matching Take, so the bound is never stricter than the
    // pipeline's own. During Take(0) it is 1: index 5 is allowed, index 6 counts as too far ahead.
    if (index >= beingTaken + limits.membersAhead) ++tooFarAhead;
    return MemberOutcome{};
  });
  for (int i = 0; i < 120; ++i) {
    beingTaken = i + 1;
    (void)pipeline.Take(i);
  }
  EXPECT_EQ(tooFarAhead.load(), 0);
  EXPECT_LE(pipeline.MaxMembersAhead(), limits.membersAhead);
  // Exactly 10000 shows that member 60 was admitted despite the budget and that no other member's
  // bytes were counted along with it.
  EXPECT_EQ(pipeline.MaxBytesAhead(), 10000u) << "only the large member exceeds the budget";
}

// Members with colliding targets run one after the other, in archive order.
TEST(MemberPipeline, CollidingMembersRunInArchiveOrder) {
  std::vector<std::wstring> names;
  for (int i = 0; i < 90; ++i) names.push_back(L"target" + std::to_wstring(i % 3));
  // The three names repeat in turn, so members 0 to 2 get -1 and each later member i waits for i -
  // 3, which forms three independent chains.
  const std::vector<int> after = CollidingPredecessors(names, std::vector<bool>(90, false));
  std::vector<PlannedMember> members;
  for (int i = 0; i < 90; ++i) members.push_back({0, after[i]});
  std::mutex mutex;
  std::vector<std::vector<int>> order(3);
  std::vector<int> running(3, 0);
  int overlaps = 0;
  MemberPipeline pipeline(members, PipelineLimits{8, 16, 1ull << 20},
                          [&](int, int index, const std::function<void(DWORD)>&) {
                            {
                              std::lock_guard<std::mutex> lock(mutex);
                              // A count already above zero means another member with the same
                              // target is still between its two locked sections.
                              if (running[index % 3]++) ++overlaps;
                              order[index % 3].push_back(index);
                            }
                            // The mutex is released here on purpose. Holding it for the whole call
                            // would serialise all members and hide an overlap.
                            Sleep(0);
                            std::lock_guard<std::mutex> lock(mutex);
                            --running[index % 3];
                            return MemberOutcome{};
                          });
  for (int i = 0; i < 90; ++i) (void)pipeline.Take(i);
  EXPECT_EQ(overlaps, 0);
  for (const std::vector<int>& sequence : order)
    EXPECT_TRUE(std::is_sorted(sequence.begin(), sequence.end()));
}

// After a stop no member starts beyond those started; they all finish and can still be taken.
TEST(MemberPipeline, StopStartingFinishesWhatHasStarted) {
  std::vector<PlannedMember> members(100, PlannedMember{10, -1});
  std::vector<std::atomic<int>> ran(100);
  MemberPipeline pipeline(members, PipelineLimits{4, 8, 1ull << 20},
                          [&](int, int index, const std::function<void(DWORD)>&) {
                            ++ran[index];
                            return MemberOutcome{static_cast<ZipResult>(index), 0};
                          });
  for (int i = 0; i < 10; ++i) (void)pipeline.Take(i);
  // Members 0 to 9 have been taken, and the argument 11 keeps member 10 within the run. The
  // returned end is exclusive; with eight members allowed ahead it can be at most 18.
  const int end = pipeline.StopStarting(11);
  EXPECT_GE(end, 11);
  EXPECT_LE(end, 10 + 8);
  for (int i = 10; i < end; ++i) EXPECT_EQ(pipeline.Take(i).result, static_cast<ZipResult>(i));
  EXPECT_EQ(pipeline.StopStarting(100), end) << "a stop is not undone";
  // Reading every counter after the last Take also proves that members from the end onwards never
  // ran, not merely that they were not handed out.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i].load(), i < end ? 1 : 0) << i;
}

TEST(MemberPipeline, DefaultLimitsFollowTheProcessors) {
  const PipelineLimits limits = ExtractionLimits();
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  EXPECT_EQ(limits.workers, std::min<int>(static_cast<int>(system.dwNumberOfProcessors), 8));
  EXPECT_GE(limits.membersAhead, limits.workers);
  EXPECT_LE(limits.bytesAhead, 64ull << 20);
}

// Every index once, whatever the number of workers, with this thread working or pumping.
TEST(ForEachOnWorkers, CallsEveryIndexOnce) {
  // 40 exceeds the 25 indices, which covers the case of more workers than work.
  for (int workers : {1, 3, 16, 40}) {
    for (bool pumping : {false, true}) {
      std::vector<std::atomic<int>> calls(25);
      std::function<void()> pump;
      // An empty function means no pump, so the calling thread takes indices itself; a callable,
      // even one that does nothing, selects pumping.
      if (pumping) pump = [] {};
      ForEachOnWorkers(
          25, workers, [&](int index) { ++calls[index]; }, pump);
      for (const std::atomic<int>& count : calls) EXPECT_EQ(count.load(), 1) << workers;
    }
  }
  ForEachOnWorkers(0, 4, [](int) { ADD_FAILURE() << "no index"; });
}

// An exception of a call reaches the caller once every thread has returned, and no index starts
// after it.
TEST(ForEachOnWorkers, ThrowsTheFirstFaultOfACallOnTheCallersThread) {
  for (bool pumping : {false, true}) {
    std::atomic<int> running{0};
    std::atomic<int> started{0};
    std::function<void()> pump;
    if (pumping) pump = [] {};
    try {
      ForEachOnWorkers(
          400, 4,
          [&](int index) {
            ++started;
            ++running;
            // The throw skips the decrement below, so this call leaves running at 1 for good. That
            // is why 1, not 0, is expected afterwards; a higher value would mean a call was still
            // active when the exception arrived.
            if (index == 7) throw std::runtime_error("work");
            Sleep(1);
            --running;
          },
          pump);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "work");
    }
    EXPECT_EQ(running.load(), 1) << "every other call had returned";
    EXPECT_LT(started.load(), 400);
  }
}

// A pump that throws is not called again; the exception reaches the caller after the helpers.
TEST(ForEachOnWorkers, ThrowsAFaultOfThePumpOnceTheHelpersAreDone) {
  std::atomic<bool> pumped{false};
  std::atomic<int> running{0};
  int pumps = 0;
  try {
    ForEachOnWorkers(
        8, 4,
        [&](int) {
          ++running;
          while (!pumped) Sleep(1);
          --running;
        },
        [&] {
          ++pumps;
          // This must come before the throw: the calls spin until the flag is set, and the
          // exception is passed on only after they return, so the reverse order would hang.
          pumped = true;
          throw std::runtime_error("pump");
        });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "pump");
  }
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(running.load(), 0);
}

// A member whose work throws has a write error with the exception's text as its outcome.
TEST(MemberPipeline, AnExceptionOfTheWorkIsThatMembersFailure) {
  MemberPipeline pipeline(std::vector<PlannedMember>(5), {3, 5, 1 << 20},
                          [](int, int index, const std::function<void(DWORD)>&) {
                            if (index == 2) throw std::runtime_error("broken");
                            return MemberOutcome{};
                          });
  for (int i = 0; i < 5; ++i) {
    const MemberOutcome outcome = pipeline.Take(i);
    // Only member 2 fails; the members after it still run and succeed, so one exception does not
    // end the pipeline.
    EXPECT_EQ(outcome.result, i == 2 ? ZipResult::WriteError : ZipResult::Success) << i;
    EXPECT_EQ(outcome.fault, i == 2 ? L"Unexpected fault: broken" : L"") << i;
  }
}

}  // namespace

// The bodies started through one object all run at once, each on a thread of its own, and the
// threads stay for the next bodies: a run starts its few threads once.
TEST(PooledThreads, RunAtOnceAndServeTheBodiesThatFollow) {
  constexpr int kBodies = 6;
  int poolThreads = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::mutex lock;
    std::vector<DWORD> threads;
    std::atomic<int> arrived{0};
    bool allAtOnce = true;
    {
      // Declared after the locals that the bodies capture by reference, so it is destroyed before
      // them.
      PooledThreads bodies;
      for (int i = 0; i < kBodies; ++i)
        bodies.Start([&] {
          ++arrived;
          // Each body waits for the others: bodies that had to wait for a thread would not all
          // arrive.
          for (int waited = 0; arrived < kBodies && waited < 10000; ++waited) Sleep(1);
          const std::lock_guard<std::mutex> held(lock);
          // The wait above gives up after 10000 rounds, so a pool with too few threads fails the
          // test here instead of hanging it.
          if (arrived < kBodies) allAtOnce = false;
          threads.push_back(GetCurrentThreadId());
        });
      EXPECT_EQ(bodies.Count(), kBodies);
      bodies.Join();
      EXPECT_EQ(bodies.Count(), 0);
      EXPECT_EQ(threads.size(), static_cast<size_t>(kBodies)) << "Join waits for every body";
    }
    EXPECT_TRUE(allAtOnce);
    // std::unique drops only adjacent duplicates, so the ids have to be sorted first.
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end()) << "a thread each";
    if (round == 0) {
      // The first round sets the baseline. PoolThreads is static and not tied to one object, hence
      // a lower bound here and an exact match in later rounds.
      poolThreads = PooledThreads::PoolThreads();
      EXPECT_GE(poolThreads, kBodies);
    } else {
      EXPECT_EQ(PooledThreads::PoolThreads(), poolThreads) << "the threads serve again";
    }
  }
}

// An object that goes without Join still waits for its bodies.
TEST(PooledThreads, TheObjectWaitsForItsBodiesWhenItGoes) {
  std::atomic<bool> returned{false};
  {
    PooledThreads bodies;
    bodies.Start([&] {
      // The delay makes it likely that the body is still running when the enclosing scope ends, so
      // a destructor that did not wait would leave the flag false.
      Sleep(50);
      returned = true;
    });
  }
  EXPECT_TRUE(returned);
}
