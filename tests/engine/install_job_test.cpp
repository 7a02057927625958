#include "engine/install_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/install_context.h"
#include "engine/install_model.h"
#include "engine/journal.h"
#include "engine/payload_steps.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "platform/system_message.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_chain.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// The installer's chain whose steps only record that they ran and answer what the test asks of
// them; the job around it records the writing of the log.
class ChainProbe {
 public:
  std::vector<std::string> ran;
  std::map<std::string, StepResult> results;
  std::string stopDuring;   // the step during which the sink's stop request arrives
  std::string errorDuring;  // the step that raises an error event itself
  std::string throwDuring;  // the step that runs out of memory
  std::string asideDuring;  // the step that puts |aside| beside the run
  std::function<void()> aside;
  std::string leaveDuring;    // the step that leaves work to the end of the steps
  StepResult leftResult;      // which the work gives when it is finished
  InstallJob* job = nullptr;  // the job that runs the chain, which the sink asks to stop

  InstallChain Chain() {
    return RecordingChain([this](const std::string& name, InstallContext& context) {
      ran.push_back(name);
      if (name == stopDuring) job->RequestStop();
      if (name == errorDuring) context.Raise(ProgressEvent::Error);
      if (name == leaveDuring)
        context.FinishAfterTheSteps([this, name](InstallContext&) {
          ran.push_back("finishing " + name);
          return leftResult;
        });
      if (name == throwDuring) throw std::bad_alloc();
      if (name == asideDuring) context.RunAside(aside);
      return results.count(name) ? results[name] : StepResult();
    });
  }
};

// A job that runs |probe|'s chain and notes the writing of the log in what ran.
class ChainProbeJob : public InstallJob {
 public:
  // The base receives the chain before probe.job is set. That is early enough, because the steps
  // use the pointer only once Run() calls them.
  ChainProbeJob(InstallModel* model, ChainProbe& probe) : InstallJob(model, probe.Chain()) {
    probe.job = this;
    // Replaces the real writing of the log. The entry is expected last in every run, also after a
    // failure, a stop or an exception.
    SetLogWriterForTesting([&probe] { probe.ran.push_back("log"); });
  }
};

class RecordingSink : public IInstallProgressEventSink {
 public:
  explicit RecordingSink(InstallJob* job) : job_(job) {}
  void OnProgress(ProgressEvent event) override {
    events.push_back(event);
    if (event == ProgressEvent::PhaseStarted) phaseText = job_->PhaseText();
    if (event == ProgressEvent::Error) errorItems.push_back(job_->CurrentText());
    if (event == ProgressEvent::Error && stopOnError) job_->RequestStop();
  }
  std::vector<ProgressEvent> events;
  std::vector<std::wstring> errorItems;  // the item of each Error event
  std::wstring phaseText;
  bool stopOnError = false;

 private:
  InstallJob* job_;
};

const std::vector<std::string> kFullChain = {
    "pending file operations", "host discovery",     "run-time components", "program files",
    "Lightroom module",        "settings component", "file associations",   "program data",
    "installation identifier", "external editors",   "cached manifests",    "shortcuts",
    "uninstall entry"};

// Includes |last| itself: "program files" gives the first three names. A name that is not in the
// chain gives the whole chain.
std::vector<std::string> ChainUpTo(const std::string& last) {
  std::vector<std::string> chain;
  for (const std::string& step : kFullChain) {
    chain.push_back(step);
    if (step == last) break;
  }
  return chain;
}

// Takes the chain by value, so appending leaves kFullChain as it is.
std::vector<std::string> With(std::vector<std::string> chain,
                              const std::vector<std::string>& more) {
  chain.insert(chain.end(), more.begin(), more.end());
  return chain;
}

class InstallJobChain : public testing::Test {
 protected:
  // GoogleTest constructs the fixture, and with it the job, before SetUp. The override still
  // counts because the job looks at the kind of Windows when it runs, not when it is built.
  void SetUp() override { SetWow64OverrideForTesting(true); }
  void TearDown() override { SetWow64OverrideForTesting(std::nullopt); }

  // Declaration order matters: the job is built on the model and the probe, and the sink on the
  // job; destruction goes the other way round.
  InstallModel model;
  ChainProbe probe;
  ChainProbeJob job{&model, probe};
  RecordingSink sink{&job};
  FakeHost first, second;

  void RunJob() { job.Run(&sink); }
};

TEST_F(InstallJobChain, FullRunRaisesPhaseFirstAndFinishedLastThenWritesTheLog) {
  job.SetHosts({&first, &second});
  RunJob();
  // Two hosts give two "hosts" entries and two ticks; the twelve steps before them raise no event
  // here.
  EXPECT_EQ(probe.ran, With(kFullChain, {"hosts", "hosts", "log"}));
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Tick,
                                        ProgressEvent::Tick, ProgressEvent::Finished}));
  EXPECT_EQ(sink.phaseText, LoadResourceString(252));
  EXPECT_FALSE(sink.phaseText.empty());
  EXPECT_TRUE(job.Succeeded());
}

// A step whose failure, or a stop asked for during it, can end the chain.
struct EndingStep {
  const char* step;
  bool failureEnds;  // a failure ends the chain; else the chain goes on and keeps it
  bool raisesError;  // the job itself reports the failure
};

class InstallJobEndingStep : public InstallJobChain,
                             public testing::WithParamInterface<EndingStep> {};

TEST_P(InstallJobEndingStep, AFailureEndsTheChainWithoutFinishedOrIsKept) {
  probe.results[GetParam().step] = StepResult::FromWindowsError(5);
  job.SetHosts({&first});
  RunJob();
  // Only the settings component takes this branch: the chain runs to its end, and the failure is
  // kept with the step's name and the text of Windows error 5.
  if (!GetParam().failureEnds) {
    EXPECT_EQ(probe.ran, With(kFullChain, {"hosts", "log"}));
    ASSERT_EQ(job.IgnoredFailures().size(), 1u);
    EXPECT_EQ(job.IgnoredFailures()[0].step, FromUtf8(GetParam().step));
    EXPECT_EQ(job.IgnoredFailures()[0].text, InstallJob::SystemErrorText(5));
    return;
  }
  EXPECT_EQ(probe.ran, With(ChainUpTo(GetParam().step), {"log"}));
  std::vector<ProgressEvent> expected{ProgressEvent::PhaseStarted};
  // For the other steps the job raises nothing itself. The real program files step reports its own
  // failure, as a test below shows, but a recording step stays silent.
  if (GetParam().raisesError) expected.push_back(ProgressEvent::Error);
  EXPECT_EQ(sink.events, expected);
  // The run counts as failed even where no error event was raised.
  EXPECT_FALSE(job.Succeeded());
  EXPECT_TRUE(job.IgnoredFailures().empty());
}

TEST_F(InstallJobChain, AFailedRuntimeStepSaysWhyInItsErrorText) {
  probe.results["run-time components"] = StepResult::FromWindowsError(ERROR_ACCESS_DENIED);
  RunJob();
  EXPECT_EQ(job.ErrorText(), InstallJob::SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(job.ErrorText().empty());
}

TEST_F(InstallJobChain, ARuntimeStepWhosePackageArchiveDoesNotOpenSaysSoInItsErrorText) {
  probe.results["run-time components"] = StepResult::ArchiveDoesNotOpen();
  RunJob();
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Error}));
  // This result is made without a Windows error code, so the text is a fixed sentence and not a
  // system message.
  EXPECT_EQ(job.ErrorText(), L"Caller: there was a previous error");
}

TEST_F(InstallJobChain, ARuntimeStepThatToldOfItsFailureIsNotReportedAgain) {
  probe.errorDuring = "run-time components";
  probe.results["run-time components"] = StepResult::FromWindowsError(ERROR_ACCESS_DENIED);
  RunJob();
  EXPECT_EQ(probe.ran, With(ChainUpTo("run-time components"), {"log"}));
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Error}));
  EXPECT_FALSE(job.Succeeded());
}

// A stop is stricter than a failure: the settings component, whose failure is kept, ends the chain
// here as well.
TEST_P(InstallJobEndingStep, StopRequestEndsTheChainToo) {
  // Only the run-time step's result counts; the stop is noticed after the next step.
  const std::string step = GetParam().step;
  probe.stopDuring = step;
  RunJob();
  // A stop during the run-time step gives pending file operations, run-time components, program
  // files and log; for the other steps nothing but the log follows.
  EXPECT_EQ(probe.ran,
            With(ChainUpTo(step == "run-time components" ? "program files" : step), {"log"}));
  EXPECT_EQ(sink.events, std::vector<ProgressEvent>{ProgressEvent::PhaseStarted});
}

INSTANTIATE_TEST_SUITE_P(Steps, InstallJobEndingStep,
                         testing::Values(EndingStep{"run-time components", true, true},
                                         EndingStep{"program files", true, false},
                                         EndingStep{"Lightroom module", true, false},
                                         EndingStep{"settings component", false, false},
                                         EndingStep{"program data", true, false}),
                         [](const auto& info) {
                           std::string name = info.param.step;
                           // Test names may hold only letters, digits and underscores, so
                           // "run-time components" becomes run_time_components. The cast is needed
                           // because isalnum is undefined for negative values.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(InstallJobChain, IgnoredStepResultsDoNotEndTheChain) {
  for (const char* step : {"pending file operations", "installation identifier"})
    probe.results[step] = StepResult::FromWindowsError(ERROR_ALREADY_EXISTS);
  RunJob();
  EXPECT_EQ(probe.ran, With(kFullChain, {"log"}));
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Finished}));
  // Kept with the names of their steps, in the chain's order, for whoever reports on the run.
  ASSERT_EQ(job.IgnoredFailures().size(), 2u);
  EXPECT_EQ(job.IgnoredFailures()[0].step, L"pending file operations");
  EXPECT_EQ(job.IgnoredFailures()[1].step, L"installation identifier");
  EXPECT_EQ(job.IgnoredFailures()[1].text, InstallJob::SystemErrorText(ERROR_ALREADY_EXISTS));
  // Both steps fail again, so a list carried over from the first run would hold four entries.
  RunJob();
  EXPECT_EQ(job.IgnoredFailures().size(), 2u) << "each run keeps its own";
}

// A call put aside goes on beside the rest of the run, which has waited for it when it returns.
TEST_F(InstallJobChain, ACallPutAsideRunsBesideTheRunAndHasReturnedWithIt) {
  const UniqueHandle logWritten(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(logWritten);
  std::atomic<bool> sawLog{false};
  std::atomic<bool> returned{false};
  probe.asideDuring = "settings component";
  probe.aside = [&] {
    sawLog = WaitForSingleObject(logWritten.get(), 10000) == WAIT_OBJECT_0;
    returned = true;
  };
  job.SetLogWriterForTesting([&] {
    probe.ran.push_back("log");
    SetEvent(logWritten.get());
  });
  RunJob();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(sawLog) << "the steps after it and the log did not wait for the call";
  EXPECT_EQ(probe.ran, With(kFullChain, {"log"}));
}

// Work that a step leaves to the end of the steps (a package that installs while the files are
// unpacked) is finished after the last step that runs, however the chain ends, and its failure
// counts as that step's.
TEST_F(InstallJobChain, WhatAStepLeavesIsFinishedAfterTheLastStepHoweverTheChainEnds) {
  using Events = std::vector<ProgressEvent>;
  const ProgressEvent phase = ProgressEvent::PhaseStarted;
  const ProgressEvent error = ProgressEvent::Error;
  const ProgressEvent finished = ProgressEvent::Finished;
  enum Ending { Nothing, Fails, Stops, Throws };
  const struct {
    const char* leftBy;
    const char* endsDuring;  // the step that fails, or is stopped, or throws
    Ending how;
    bool workFails;
    const char* lastStep;
    Events events;
  } cases[] = {
      {"run-time components", "", Nothing, false, "uninstall entry", {phase, finished}},
      {"run-time components", "program files", Fails, false, "program files", {phase}},
      {"run-time components", "program files", Stops, false, "program files", {phase}},
      {"run-time components",
       "Lightroom module",
       Throws,
       false,
       "Lightroom module",
       {phase, error}},
      {"run-time components",
       "run-time components",
       Throws,
       false,
       "run-time components",
       {phase, error}},
      // The run-time step's row: its failure is reported and ends the run without Finished.
      {"run-time components", "", Nothing, true, "uninstall entry", {phase, error}},
      // An ignored step's failure is kept, and the run finishes.
      {"settings component", "", Nothing, true, "uninstall entry", {phase, finished}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.leftBy << ", ending in " << c.endsDuring << " " << c.how
                                    << (c.workFails ? ", the work fails" : ""));
    ChainProbe probe;
    ChainProbeJob job(&model, probe);
    RecordingSink sink(&job);
    probe.leaveDuring = c.leftBy;
    probe.leftResult =
        c.workFails ? StepResult::FromWindowsError(ERROR_ACCESS_DENIED) : StepResult();
    if (c.how == Fails) probe.results[c.endsDuring] = StepResult::FromWindowsError(5);
    if (c.how == Stops) probe.stopDuring = c.endsDuring;
    if (c.how == Throws) probe.throwDuring = c.endsDuring;
    job.Run(&sink);
    EXPECT_EQ(probe.ran,
              With(ChainUpTo(c.lastStep), {"finishing " + std::string(c.leftBy), "log"}));
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(job.Succeeded(), c.events.back() == finished);
    if (c.workFails && c.events.back() == finished) {
      ASSERT_EQ(job.IgnoredFailures().size(), 1u);
      EXPECT_EQ(job.IgnoredFailures()[0].step, FromUtf8(c.leftBy));
    } else if (c.workFails) {
      EXPECT_EQ(job.ErrorText(), InstallJob::SystemErrorText(ERROR_ACCESS_DENIED));
    }
  }
}

TEST_F(InstallJobChain, StopDuringTheHostsSkipsTheRestAndStillFinishes) {
  probe.stopDuring = "hosts";
  job.SetHosts({&first, &second});
  RunJob();
  // The stop arrives during the first host. That host still gets its tick, the second is left out,
  // and unlike a stop in an earlier step the run raises Finished.
  EXPECT_EQ(probe.ran, With(kFullChain, {"hosts", "log"}));
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Tick,
                                        ProgressEvent::Finished}));
}

TEST_F(InstallJobChain, ErrorEventMakesTheRunAFailureEvenWhenItFinishes) {
  // The step raises the event but returns success, so the chain goes on to Finished; the event
  // alone makes the run a failure.
  probe.errorDuring = "external editors";
  RunJob();
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Error,
                                        ProgressEvent::Finished}));
  EXPECT_FALSE(job.Succeeded());
}

TEST_F(InstallJobChain, AnExceptionOutOfAStepEndsTheChainAsAFailureThatSaysWhatHappened) {
  probe.throwDuring = "Lightroom module";
  job.SetHosts({&first});
  RunJob();
  EXPECT_EQ(probe.ran, With(ChainUpTo("Lightroom module"), {"log"}));
  EXPECT_EQ(sink.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Error}));
  // The job catches the std::bad_alloc and words it as the Windows message for lack of memory.
  EXPECT_EQ(job.ErrorText(), L"Unexpected fault: " + SystemMessageLine(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_FALSE(job.Succeeded());
}

// Without a Program Files folder the journal has no place: the run changes nothing, and its
// error names where that folder comes from.
TEST_F(InstallJobChain, AJournalWithoutAPlaceNamesWhereProgramFilesComesFrom) {
  job.SetRollbackRule(RollbackRule::UnfinishedRunOrError, L"");
  RunJob();
  EXPECT_EQ(probe.ran, std::vector<std::string>{});
  EXPECT_FALSE(job.Succeeded());
  EXPECT_EQ(sink.events, std::vector<ProgressEvent>{ProgressEvent::Error});
  EXPECT_EQ(sink.errorItems, std::vector<std::wstring>{kProgramFiles64Source});
}

// An earlier committed run whose backup another program still holds, which the start cannot
// finish, does not hold up the run: it is kept and names that run's journal among what it leaves.
TEST_F(InstallJobChain, AnEarlierCommittedRunWithAHeldBackupHoldsUpNothing) {
  ScratchFolder folder;
  const std::wstring journalPath = folder / L"run.journal";
  WriteTestFile(folder / L"held.dll", "held");
  UniqueFileHandle holder(CreateFileW((folder / L"held.dll").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
  ASSERT_TRUE(holder);
  {
    std::unique_ptr<RunJournal> earlier;
    HeldFolder held;
    ASSERT_EQ(RunJournal::Begin(journalPath, &earlier), 0u);
    ASSERT_EQ(HeldFolder::Open(folder.Path(), FolderCreation::OpenExisting, &held), 0u);
    ASSERT_EQ(earlier->MoveAside(held, L"held.dll"), 0u);
    ASSERT_EQ(earlier->Commit(), 0u);
  }
  job.SetRollbackRule(RollbackRule::UnfinishedRunOrError, journalPath);
  RunJob();
  EXPECT_TRUE(job.Succeeded());
  EXPECT_TRUE(sink.errorItems.empty()) << ToUtf8(sink.errorItems.front());
  ASSERT_EQ(job.Rollback().leftForNextStart.size(), 1u);
  EXPECT_EQ(job.Rollback().leftForNextStart[0].rfind(folder / L"run committed-1.journal", 0), 0u)
      << ToUtf8(job.Rollback().leftForNextStart[0]);
  holder.reset();
  EXPECT_TRUE(RecoverInterruptedRun(journalPath).leftForNextStart.empty());
}

TEST_F(InstallJobChain, On32BitWindowsTheRuntimeStepAndItsShareAreLeftOut) {
  SetWow64OverrideForTesting(false);
  job.SetHosts({&first, &second});
  EXPECT_EQ(job.ProgressTotal(), 4 * 2 + 80);
  RunJob();
  EXPECT_EQ(probe.ran[2], "program files");
}

TEST_F(InstallJobChain, ProgressTotalCountsHostsAndTheRuntimeShare) {
  // The test program carries no payload, so the archives count 0 members.
  job.SetHosts({});
  EXPECT_EQ(job.ProgressTotal(), 160);
  // A host listed twice counts twice: 160 + 3 * 4 = 172.
  job.SetHosts({&first, &second, &first});
  EXPECT_EQ(job.ProgressTotal(), 172);
}

// The folder's lookup is reported: a run without it is a failed run, and says so.
TEST(InstallJob, WithoutAProgramFilesFolderTheProgramFilesStepFailsAndUnpacksNothing) {
  SetWow64OverrideForTesting(false);  // the 64-bit Program Files query then gives nothing
  InstallModel model;
  InstallJob job(&model);
  RecordingSink sink(&job);
  InstallContext context(job, &sink);
  // Calls the real step directly, without Run(), so the events and texts below come from the step
  // and not from the chain around it.
  EXPECT_EQ(InstallProgramFiles(context), StepResult::FromWindowsError(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(sink.events, std::vector<ProgressEvent>{ProgressEvent::Error});
  EXPECT_NE(job.CurrentText().find(L"ProgramFilesDir"), std::wstring::npos) << job.CurrentText();
  EXPECT_TRUE(job.LogLines().empty());
  // A plain TEST has no TearDown, so the override is put back by hand, or later tests would see
  // 32-bit Windows. The checks above are EXPECTs, which continue after a failure and so reach this
  // line.
  SetWow64OverrideForTesting(std::nullopt);
}

TEST(InstallJob, LogLinesAreUtf8) {
  InstallModel model;
  InstallJob job(&model);
  // A hex escape takes in every hex digit that follows it; here a t and a dot end the two escapes.
  job.AddLogLine(L"C:\\Program Files\\Quarnel\\\x00C9t\x00E9.txt");
  ASSERT_EQ(job.LogLines().size(), 1u);
  // U+00C9 becomes the bytes C3 89 and U+00E9 becomes C3 A9; the ASCII characters stay single
  // bytes.
  EXPECT_EQ(job.LogLines()[0], "C:\\Program Files\\Quarnel\\\xC3\x89t\xC3\xA9.txt");
}

}  // namespace
