#include "engine/install_job.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/install_model.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "tests/support/fake_host.h"

namespace {

// A job whose steps only record that they ran and answer what the test asks of them.
class ChainProbeJob : public InstallJob {
 public:
  using InstallJob::InstallJob;

  std::vector<std::string> ran;
  std::map<std::string, int> results;
  std::string stopDuring;   // the step during which the sink's stop request arrives
  std::string errorDuring;  // the step that raises an error event itself
  IInstallProgressEventSink* sink = nullptr;

  void WriteInstallationLog() const override {
    const_cast<ChainProbeJob*>(this)->ran.push_back("log");
  }

 protected:
  int Step(const std::string& name) {
    ran.push_back(name);
    if (name == stopDuring) RequestStop();
    if (name == errorDuring) Raise(sink, Error);
    return results.count(name) ? results[name] : 0;
  }
  int CancelPendingFileOperations(const std::wstring& product) override {
    EXPECT_EQ(product, L"Lumivane X4");
    return Step("cancel");
  }
  int InstallRuntimeComponents(IInstallProgressEventSink*) override { return Step("runtime"); }
  int InstallProgramFiles(IInstallProgressEventSink*) override { return Step("programfiles"); }
  int InstallLightroomModule(IInstallProgressEventSink*) override { return Step("lightroom"); }
  int RegisterSettingsComponent(IInstallProgressEventSink*) override { return Step("settings"); }
  void RegisterFileAssociations(IInstallProgressEventSink*) override { Step("associations"); }
  int InstallProgramData(IInstallProgressEventSink*) override { return Step("programdata"); }
  int WriteEntityResolverFile() override { return Step("identifier"); }
  void WriteExternalEditorList(IInstallProgressEventSink*) override { Step("editors"); }
  void RemoveCachedManifests() override { Step("manifests"); }
  void CreateShortcuts() override { Step("shortcuts"); }
  void RegisterUninstallEntry() override { Step("uninstall"); }
  void InstallIntoHost(IQuarnelHost*, IInstallProgressEventSink* s) override {
    Step("host");
    Raise(s, Tick);
  }
};

class RecordingSink : public IInstallProgressEventSink {
 public:
  explicit RecordingSink(InstallJob* job) : job_(job) {}
  void OnProgress(int event) override {
    events.push_back(event);
    if (event == PhaseStarted) phaseText = job_->PhaseText();
    if (event == Error && stopOnError) job_->RequestStop();
  }
  std::vector<int> events;
  std::wstring phaseText;
  bool stopOnError = false;

 private:
  InstallJob* job_;
};

const std::vector<std::string> kFullChain = {
    "cancel",      "runtime",    "programfiles", "lightroom", "settings",  "associations",
    "programdata", "identifier", "editors",      "manifests", "shortcuts", "uninstall"};

std::vector<std::string> ChainUpTo(const std::string& last) {
  std::vector<std::string> chain;
  for (const std::string& step : kFullChain) {
    chain.push_back(step);
    if (step == last) break;
  }
  return chain;
}

std::vector<std::string> With(std::vector<std::string> chain,
                              const std::vector<std::string>& more) {
  chain.insert(chain.end(), more.begin(), more.end());
  return chain;
}

class InstallJobChain : public testing::Test {
 protected:
  void SetUp() override { SetWow64OverrideForTesting(true); }
  void TearDown() override { SetWow64OverrideForTesting(std::nullopt); }

  InstallModel model;
  ChainProbeJob job{&model};
  RecordingSink sink{&job};
  FakeHost first, second;

  void RunJob() {
    job.sink = &sink;
    job.Run(&sink);
  }
};

TEST_F(InstallJobChain, FullRunRaisesPhaseFirstAndFinishedLastThenWritesTheLog) {
  job.SetHosts({&first, &second});
  RunJob();
  EXPECT_EQ(job.ran, With(kFullChain, {"host", "host", "log"}));
  EXPECT_EQ(sink.events, (std::vector<int>{PhaseStarted, Tick, Tick, Finished}));
  EXPECT_EQ(sink.phaseText, LoadString(252));
  EXPECT_FALSE(sink.phaseText.empty());
  EXPECT_TRUE(job.Succeeded());
}

struct EndingStep {
  const char* step;
  bool raisesError;  // the job itself reports the failure
};

class InstallJobEndingStep : public InstallJobChain,
                             public testing::WithParamInterface<EndingStep> {};

TEST_P(InstallJobEndingStep, FailureEndsTheChainWithoutFinished) {
  job.results[GetParam().step] = 5;
  job.SetHosts({&first});
  RunJob();
  EXPECT_EQ(job.ran, With(ChainUpTo(GetParam().step), {"log"}));
  std::vector<int> expected{PhaseStarted};
  if (GetParam().raisesError) expected.push_back(Error);
  EXPECT_EQ(sink.events, expected);
  EXPECT_FALSE(job.Succeeded());
}

TEST_F(InstallJobChain, AFailedRuntimeStepSaysWhyInItsErrorText) {
  job.results["runtime"] = ERROR_ACCESS_DENIED;
  RunJob();
  EXPECT_EQ(job.ErrorText(), InstallJob::SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(job.ErrorText().empty());
}

TEST_P(InstallJobEndingStep, StopRequestEndsTheChainToo) {
  // Only the run-time step's result counts; the stop is noticed after the next step.
  const std::string step = GetParam().step;
  job.stopDuring = step;
  RunJob();
  EXPECT_EQ(job.ran, With(ChainUpTo(step == "runtime" ? "programfiles" : step), {"log"}));
  EXPECT_EQ(sink.events, std::vector<int>{PhaseStarted});
}

INSTANTIATE_TEST_SUITE_P(Steps, InstallJobEndingStep,
                         testing::Values(EndingStep{"runtime", true},
                                         EndingStep{"programfiles", false},
                                         EndingStep{"lightroom", false},
                                         EndingStep{"settings", false},
                                         EndingStep{"programdata", false}),
                         [](const auto& info) { return std::string(info.param.step); });

TEST_F(InstallJobChain, IgnoredStepResultsDoNotEndTheChain) {
  for (const char* step : {"cancel", "identifier"}) job.results[step] = 183;
  RunJob();
  EXPECT_EQ(job.ran, With(kFullChain, {"log"}));
  EXPECT_EQ(sink.events, (std::vector<int>{PhaseStarted, Finished}));
}

TEST_F(InstallJobChain, StopDuringTheHostsSkipsTheRestAndStillFinishes) {
  job.stopDuring = "host";
  job.SetHosts({&first, &second});
  RunJob();
  EXPECT_EQ(job.ran, With(kFullChain, {"host", "log"}));
  EXPECT_EQ(sink.events, (std::vector<int>{PhaseStarted, Tick, Finished}));
}

TEST_F(InstallJobChain, ErrorEventMakesTheRunAFailureEvenWhenItFinishes) {
  job.errorDuring = "editors";
  RunJob();
  EXPECT_EQ(sink.events, (std::vector<int>{PhaseStarted, Error, Finished}));
  EXPECT_FALSE(job.Succeeded());
}

TEST_F(InstallJobChain, On32BitWindowsTheRuntimeStepAndItsShareAreLeftOut) {
  SetWow64OverrideForTesting(false);
  job.SetHosts({&first, &second});
  EXPECT_EQ(job.ProgressTotal(), 4 * 2 + 80);
  RunJob();
  EXPECT_EQ(job.ran[1], "programfiles");
}

TEST_F(InstallJobChain, ProgressTotalCountsHostsAndTheRuntimeShare) {
  // The test program carries no payload, so the archives count 0 members.
  job.SetHosts({});
  EXPECT_EQ(job.ProgressTotal(), 160);
  job.SetHosts({&first, &second, &first});
  EXPECT_EQ(job.ProgressTotal(), 172);
}

// The real program-files step, reachable for the test.
class ProgramFilesStepJob : public InstallJob {
 public:
  using InstallJob::InstallJob;
  using InstallJob::InstallProgramFiles;
};

TEST(InstallJob, WithoutAProgramFilesFolderTheProgramFilesStepFailsAndUnpacksNothing) {
  SetWow64OverrideForTesting(false);  // the 64-bit Program Files query then gives nothing
  InstallModel model;
  ProgramFilesStepJob job(&model);
  RecordingSink sink(&job);
  EXPECT_EQ(job.InstallProgramFiles(&sink), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(job.LogLines().empty());
  SetWow64OverrideForTesting(std::nullopt);
}

TEST(InstallJob, SystemErrorTextIsTheSystemsMessage) {
  const std::wstring text = InstallJob::SystemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_NE(text, L"");
  // Without the system's trailing line break: an error text goes on after it on the same line.
  EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_EQ(InstallJob::SystemErrorText(0x2A5F1234), L"");
}

TEST(InstallJob, LogLinesAreUtf8) {
  InstallModel model;
  InstallJob job(&model);
  job.AddLogLine(L"C:\\Program Files\\Quarnel\\\x00C9t\x00E9.txt");
  ASSERT_EQ(job.LogLines().size(), 1u);
  EXPECT_EQ(job.LogLines()[0], "C:\\Program Files\\Quarnel\\\xC3\x89t\xC3\xA9.txt");
}

}  // namespace
