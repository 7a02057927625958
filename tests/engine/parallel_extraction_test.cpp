// The extraction by several workers: what the sink sees and what the log holds are those of a
// run with one worker, and the workers stay within their look-ahead.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/install_job.h"
#include "engine/install_model.h"
#include "engine/member_pipeline.h"
#include "engine/zip_archive.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "platform/waits.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

constexpr PipelineLimits kOneWorker{1, 1, 1ull << 30};
constexpr PipelineLimits kFourWorkers{4, 8, 32ull << 20};
constexpr PipelineLimits kEightWorkers{8, 16, 32ull << 20};

struct Seen {
  ProgressEvent event;
  std::wstring currentText;
  int position;
  std::wstring errorText;  // at an Error event
  DWORD thread;
  bool operator==(const Seen& other) const {
    return event == other.event && currentText == other.currentText && position == other.position &&
           errorText == other.errorText;
  }
};

// Every file below |folder|, as paths relative to it.
void FilesBelow(const std::wstring& folder, const std::wstring& relative,
                std::map<std::wstring, unsigned long long>* files) {
  WIN32_FIND_DATAW entry;
  const std::wstring here = relative.empty() ? folder : folder + L"\\" + relative;
  HANDLE find = FindFirstFileW((here + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      FilesBelow(folder, path, files);
    else
      (*files)[path] =
          (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// One extraction into a fresh folder with the given limits; the sink records what it sees and
// may stop the job after the n-th MemberDone.
struct ExtractionRun {
  // |stopAfter| counts MemberDone events; -2 stops at the first Error event instead, as a user
  // answering No to the question after an error does.
  ExtractionRun(const wchar_t* resource, const PipelineLimits& limits, int stopAfter = -1) {
    SetExtractionLimitsForTesting(limits);
    SetWaitHookForTesting([](DWORD) {});
    struct Sink : IInstallProgressEventSink {
      ExtractionRun* run;
      int stopAfter;
      int done = 0;
      void OnProgress(ProgressEvent event) override {
        InstallJob& job = run->job;
        // Runs go into folders of their own: the error texts name it as "<destination>".
        std::wstring errorText = event == ProgressEvent::Error ? job.ErrorText() : L"";
        const std::wstring& destination = run->folder.Path();
        if (size_t at = errorText.find(destination); at != std::wstring::npos)
          errorText.replace(at, destination.size(), L"<destination>");
        run->seen.push_back(
            {event, job.CurrentText(), job.ProgressPosition(), errorText, GetCurrentThreadId()});
        if (event == ProgressEvent::MemberDone && ++done == stopAfter) job.RequestStop();
        if (event == ProgressEvent::Error && stopAfter == -2) job.RequestStop();
      }
    } sink;
    sink.run = this;
    sink.stopAfter = stopAfter;
    result = job.ExtractZipResource(resource, folder.Path(), &sink, true);
    SetWaitHookForTesting({});
    SetExtractionLimitsForTesting(std::nullopt);
    FilesBelow(folder.Path(), L"", &files);
  }
  // The log lines as paths relative to the destination.
  std::vector<std::wstring> Logged() const {
    std::vector<std::wstring> relative;
    for (const std::string& line : job.LogLines())
      relative.push_back(FromUtf8(line).substr(folder.Path().size() + 1));
    return relative;
  }

  ScratchFolder folder;
  InstallModel model;
  InstallJob job{&model};
  StepResult result = StepResult::FromWindowsError(ERROR_CANCELLED);  // until it has run
  std::vector<Seen> seen;
  std::map<std::wstring, unsigned long long> files;
};

// The members of an archive resource by their paths relative to the destination.
std::map<std::wstring, int> MemberIndices(const wchar_t* resource) {
  std::unique_ptr<ZipArchive> archive;
  std::map<std::wstring, int> indices;
  if (OpenZipResource(resource, &archive) != 0 || !archive) return indices;
  for (int i = 0; i < archive->MemberCount(); ++i) {
    std::wstring name = archive->Member(i).name;
    std::replace(name.begin(), name.end(), L'/', L'\\');
    indices[name] = i;
  }
  return indices;
}

struct Case {
  const char* what;
  const wchar_t* resource;
  int errors;  // the Error events a run raises
};

class SameAsOneWorker : public testing::TestWithParam<Case> {};

TEST_P(SameAsOneWorker, EventsTextsPositionsAndLog) {
  const ExtractionRun one(GetParam().resource, kOneWorker);
  ASSERT_EQ(one.result, StepResult());
  const int errors =
      static_cast<int>(std::count_if(one.seen.begin(), one.seen.end(), [](const Seen& s) {
        return s.event == ProgressEvent::Error;
      }));
  EXPECT_EQ(errors, GetParam().errors);
  for (const PipelineLimits& limits : {kFourWorkers, kEightWorkers, ExtractionLimits()}) {
    const ExtractionRun several(GetParam().resource, limits);
    EXPECT_EQ(several.result, StepResult());
    EXPECT_EQ(several.seen, one.seen) << limits.workers << " workers";
    EXPECT_EQ(several.Logged(), one.Logged()) << limits.workers << " workers";
    EXPECT_EQ(several.files, one.files) << limits.workers << " workers";
    EXPECT_EQ(several.job.ProgressPosition(), one.job.ProgressPosition());
    for (const Seen& s : several.seen) EXPECT_EQ(s.thread, GetCurrentThreadId());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, SameAsOneWorker,
    testing::Values(Case{"plain", L"MANY", 0}, Case{"corrupt_in_the_middle", L"MANY_CORRUPT", 1},
                    Case{"refused_names", L"ODD_NAMES", 2}, Case{"large_member", L"LARGE", 0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

TEST(ParallelExtraction, CorruptMemberIsReportedAtItsPlace) {
  const ExtractionRun run(L"MANY_CORRUPT", kEightWorkers);
  const auto error = std::find_if(run.seen.begin(), run.seen.end(),
                                  [](const Seen& s) { return s.event == ProgressEvent::Error; });
  ASSERT_NE(error, run.seen.end());
  EXPECT_EQ(error->currentText, L"set2/level0/member24.txt");
  EXPECT_EQ(error->position, 2 * 13 + 1) << "two folders with twelve files each, one folder";
  EXPECT_EQ(error->errorText,
            ZipResultText(ZipResult::Corrupt) + L"; unzipping into: <destination>");
  EXPECT_EQ(run.files.count(L"set2\\level0\\member24.txt"), 0u);
  EXPECT_EQ(run.job.LogLines().size(), 47u);
}

// A stop after the n-th member: the same events as with one worker; the members the workers had
// started are finished, and every file on disk is in the log, in archive order.
TEST(ParallelExtraction, StopAfterTheNthMemberLogsEveryFileWritten) {
  const std::map<std::wstring, int> indices = MemberIndices(L"MANY");
  ASSERT_EQ(indices.size(), 52u);
  for (int stopAfter : {1, 6, 20}) {
    const ExtractionRun one(L"MANY", kOneWorker, stopAfter);
    for (const PipelineLimits& limits : {kOneWorker, kFourWorkers, kEightWorkers}) {
      const ExtractionRun several(L"MANY", limits, stopAfter);
      const std::string context = "stop after " + std::to_string(stopAfter) + ", " +
                                  std::to_string(limits.workers) + " workers";
      EXPECT_EQ(several.seen, one.seen) << context;
      EXPECT_EQ(several.job.ProgressPosition(), stopAfter) << context;

      const std::vector<std::wstring> logged = several.Logged();
      std::set<std::wstring> onDisk;
      for (const auto& file : several.files) onDisk.insert(file.first);
      EXPECT_EQ(std::set<std::wstring>(logged.begin(), logged.end()), onDisk) << context;
      // In archive order: first every file member that was reported, then at most as many as
      // the workers may be ahead.
      std::vector<int> order;
      for (const std::wstring& line : logged) order.push_back(indices.at(line));
      EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << context;
      int reported = 0;
      for (const auto& member : indices)
        if (member.second < stopAfter && onDisk.count(member.first)) ++reported;
      const int folderMembers = stopAfter > 13 ? 2 : 1;
      EXPECT_EQ(reported, stopAfter - folderMembers) << context;
      ASSERT_GE(order.size(), static_cast<size_t>(reported)) << context;
      for (int i = 0; i < reported; ++i) EXPECT_LT(order[i], stopAfter) << context;
      EXPECT_LE(order.size(), static_cast<size_t>(reported + limits.membersAhead)) << context;
    }
  }
}

// A stop asked for at an error: the failing member is still reported to its end, nothing after
// it, and what the workers had started is finished and logged.
TEST(ParallelExtraction, StopAtAnErrorEndsAfterThatMember) {
  const ExtractionRun one(L"MANY_CORRUPT", kOneWorker, -2);
  ASSERT_GE(one.seen.size(), 3u);
  EXPECT_EQ(one.seen[one.seen.size() - 2].event, ProgressEvent::Error);
  EXPECT_EQ(one.seen.back().event, ProgressEvent::MemberDone);
  EXPECT_EQ(one.seen.back().currentText, L"set2/level0/member24.txt");
  for (const PipelineLimits& limits : {kFourWorkers, kEightWorkers}) {
    const ExtractionRun several(L"MANY_CORRUPT", limits, -2);
    EXPECT_EQ(several.seen, one.seen);
    const std::vector<std::wstring> logged = several.Logged();
    std::set<std::wstring> onDisk;
    for (const auto& file : several.files) onDisk.insert(file.first);
    EXPECT_EQ(std::set<std::wstring>(logged.begin(), logged.end()), onDisk);
    EXPECT_LE(logged.size(), 24u + static_cast<size_t>(limits.membersAhead));
  }
}

// At every event the workers are at most the allowed members and bytes ahead; a member larger
// than the byte budget is written only with nothing else ahead.
TEST(ParallelExtraction, LookAheadStaysBounded) {
  const PipelineLimits limits{4, 3, 2ull << 20};
  const std::map<std::wstring, int> indices = MemberIndices(L"LARGE");
  ScratchFolder folder;
  InstallModel model;
  InstallJob job{&model};
  struct Sink : IInstallProgressEventSink {
    const std::map<std::wstring, int>* indices;
    const ScratchFolder* folder;
    int member = -1;
    int mostAhead = 0;
    unsigned long long mostBytesAhead = 0;
    bool largeWithOthers = false;
    void OnProgress(ProgressEvent event) override {
      if (event != ProgressEvent::MemberStarting) return;
      ++member;
      std::map<std::wstring, unsigned long long> files;
      FilesBelow(folder->Path(), L"", &files);
      int ahead = 0;
      unsigned long long bytes = 0;
      bool large = false;
      for (const auto& file : files) {
        if (indices->at(file.first) <= member) continue;
        ++ahead;
        bytes += file.second;
        large = large || file.second > (1ull << 20);
      }
      mostAhead = std::max(mostAhead, ahead);
      if (!large) mostBytesAhead = std::max(mostBytesAhead, bytes);
      largeWithOthers = largeWithOthers || (large && ahead > 1);
    }
  } sink;
  sink.indices = &indices;
  sink.folder = &folder;
  SetExtractionLimitsForTesting(limits);
  ASSERT_EQ(job.ExtractZipResource(L"LARGE", folder.Path(), &sink, true), StepResult());
  SetExtractionLimitsForTesting(std::nullopt);
  EXPECT_EQ(sink.member, 24);
  EXPECT_LE(sink.mostAhead, limits.membersAhead);
  EXPECT_LE(sink.mostBytesAhead, limits.bytesAhead);
  EXPECT_FALSE(sink.largeWithOthers);
  EXPECT_EQ(ReadTestFile(folder / L"large\\large.bin").size(), 40u << 20);
}

// While the job waits for a long member it pumps on its own thread, raising no event; a stop
// asked for in the pump lets that member finish, and nothing after it is reported.
TEST(ParallelExtraction, PumpRunsOnTheJobsThreadWhileALongMemberIsWritten) {
  ScratchFolder folder;
  InstallModel model;
  InstallJob job{&model};
  struct Sink : IInstallProgressEventSink {
    InstallJob* job;
    std::vector<ProgressEvent> events;
    std::vector<std::wstring> texts;
    void OnProgress(ProgressEvent event) override {
      events.push_back(event);
      texts.push_back(job->CurrentText());
    }
  } sink;
  sink.job = &job;
  struct Pumped {
    DWORD thread;
    size_t events;
    std::wstring currentText;
  };
  std::vector<Pumped> pumped;
  job.SetPumpCallback([&] {
    pumped.push_back({GetCurrentThreadId(), sink.events.size(), job.CurrentText()});
    if (job.CurrentText() == L"large/part11.bin") job.RequestStop();
  });
  SetExtractionLimitsForTesting(PipelineLimits{4, 8, 32ull << 20});
  ASSERT_EQ(job.ExtractZipResource(L"LARGE", folder.Path(), &sink, true), StepResult());
  SetExtractionLimitsForTesting(std::nullopt);

  for (const Pumped& pump : pumped) EXPECT_EQ(pump.thread, GetCurrentThreadId());
  // The large member cannot start before the members in front of it are reported, so the job
  // waits for it, pumping, with "large/part11.bin" as its current text.
  ASSERT_FALSE(pumped.empty()) << "40 MB are written while the job waits";
  EXPECT_EQ(pumped.back().events, 24u);
  EXPECT_EQ(pumped.back().currentText, L"large/part11.bin");
  EXPECT_EQ(sink.events.size(), 26u) << "the large member is still reported, then nothing";
  EXPECT_EQ(sink.texts.back(), L"large/large.bin");
  EXPECT_EQ(job.ProgressPosition(), 13);
  std::map<std::wstring, unsigned long long> files;
  FilesBelow(folder.Path(), L"", &files);
  EXPECT_EQ(files.size(), job.LogLines().size());
  EXPECT_EQ(files.at(L"large\\large.bin"), 40ull << 20);
}

// Clearing the way for a re-install raises no event either; the job pumps meanwhile. Here a file
// that another program holds stays visible after its deletion until the pump has run.
TEST(ParallelExtraction, PumpRunsWhileTheWayIsCleared) {
  ScratchFolder folder;
  InstallModel model;
  InstallJob job{&model};
  ASSERT_EQ(job.ExtractZipResource(L"MANY", folder.Path(), nullptr, false), StepResult());
  const std::wstring held = folder / L"set0\\level0\\member0.txt";
  UniqueFileHandle holder(CreateFileW(held.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);
  UniqueHandle pumped(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  SetWaitHookForTesting([&](DWORD) {
    WaitForSingleObject(pumped.get(), 10000);
    holder.reset();
  });
  struct Sink : IInstallProgressEventSink {
    std::vector<ProgressEvent> events;
    void OnProgress(ProgressEvent event) override { events.push_back(event); }
  } sink;
  std::vector<DWORD> pumpThreads;
  size_t eventsAtFirstPump = 0;
  job.SetPumpCallback([&] {
    if (pumpThreads.empty()) eventsAtFirstPump = sink.events.size();
    pumpThreads.push_back(GetCurrentThreadId());
    SetEvent(pumped.get());
  });
  EXPECT_EQ(job.ExtractZipResource(L"MANY", folder.Path(), &sink, true), StepResult());
  SetWaitHookForTesting({});

  ASSERT_FALSE(pumpThreads.empty());
  EXPECT_EQ(eventsAtFirstPump, 0u) << "pumped before the first member";
  for (DWORD thread : pumpThreads) EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), ProgressEvent::Error), 0);
  EXPECT_EQ(sink.events.size(), 2u * 52);
  EXPECT_EQ(job.LogLines().size(), 48u);
}

}  // namespace
