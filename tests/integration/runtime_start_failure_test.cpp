// The run-time step with a package that is no program at all (this test program's own
// "ZIP_FILE_REDIST" holds a text file as "vs2017/vcredist_x64.exe").

#include <gtest/gtest.h>

#include <optional>

#include "integration/runtime_components.h"
#include "platform/path_parts.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "platform/system_message.h"
#include "platform/text.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/integration/runtime_step_job.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// The run-time step followed by a stand-in for the rest of the chain, which notes whether the
// chain went on past the run-time step.
class ChainJob : public RuntimeStepJob {
 public:
  ChainJob()
      : RuntimeStepJob(
            {{L"run-time components", ::InstallRuntimeComponents, StepCondition::On64BitWindows,
              ProgressShare::Units(80), FailureRule::ReportedAndEndsChain, StopRule::GoesOn},
             {L"the rest",
              [this](InstallContext&) {
                wentOn = true;
                return StepResult::FromWindowsError(1);
              },
              StepCondition::Always, ProgressShare::Units(0), FailureRule::EndsChain,
              StopRule::EndsChain}}) {
    SetLogWriterForTesting([] {});
  }

  bool wentOn = false;
};

class UnstartablePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWow64OverrideForTesting(true);
    SetRunFolderParentsForTesting({NormalizePath(temp_.Path())});
  }
  void TearDown() override {
    SetRunFolderParentsForTesting({});
    SetWow64OverrideForTesting(std::nullopt);
  }

  RedirectedTempFolder temp_;
  EventRecorder sink_;
};

// The program that did not start is named, and the unpacked folder goes again all the same.
bool NamesThePackageProgram(const std::wstring& text) {
  const std::wstring tail = L"\\vs2017\\vcredist_x64.exe";
  return text.size() > tail.size() && EndsWith(text, tail) &&
         text.find(L"\\Lumivane X4 Setup-") != std::wstring::npos;
}

TEST_F(UnstartablePackageTest, TheStepReportsTheStartsErrorWithTheProgramAndLeavesNoFolder) {
  RuntimeStepJob job;
  EXPECT_EQ(job.InstallRuntimeComponents(&sink_), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(sink_.events, std::vector<ProgressEvent>{ProgressEvent::Error});
  EXPECT_TRUE(NamesThePackageProgram(job.CurrentText()))
      << testing::PrintToString(job.CurrentText());
  EXPECT_EQ(job.ErrorText(), SystemMessage(ERROR_BAD_EXE_FORMAT));
  EXPECT_TRUE(temp_.RunFolders().empty());
}

TEST_F(UnstartablePackageTest, TheChainEndsWithOneErrorNamingThePackageProgram) {
  ChainJob job;
  job.Run(&sink_);
  EXPECT_EQ(sink_.events,
            (std::vector<ProgressEvent>{ProgressEvent::PhaseStarted, ProgressEvent::Error}));
  EXPECT_FALSE(job.wentOn);
  EXPECT_TRUE(NamesThePackageProgram(job.CurrentText()))
      << testing::PrintToString(job.CurrentText());
  EXPECT_FALSE(job.Succeeded());
  EXPECT_TRUE(temp_.RunFolders().empty());
}

}  // namespace
