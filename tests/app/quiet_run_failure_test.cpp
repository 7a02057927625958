// The quiet run reports a failed installation to whoever started it, and names the failures that
// the chain went on after. This program carries no payload, so the installer's own chain fails at
// its first step, the run-time components, whose archive is missing.

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "app/quiet_run.h"
#include "app/quiet_run_report.h"
#include "engine/install_job.h"
#include "engine/install_model.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/recording_chain.h"

using namespace lumivane;

namespace {

TEST(QuietRun, AFailedInstallationExitsWithInstallFailureAndSaysWhereItFailed) {
  ASSERT_TRUE(IsWow64());
  RedirectedTempFolder temp;
  InstallModel model;
  const long long before = NowTicksInSeconds();
  EXPECT_EQ(RunQuietInstallation(model), ERROR_INSTALL_FAILURE);
  const long long after = NowTicksInSeconds();

  const QuietRunReportFile report(temp.Path() + L"Lumivane X4 Installation.txt");
  ASSERT_TRUE(report.wellFormed);
  EXPECT_EQ(report.Value(L"Exit code"), L"1603 (the installation failed)");
  const std::wstring step = LoadResourceString(254);
  ASSERT_FALSE(step.empty());
  // This program carries no payload: the run-time package's archive is missing.
  std::wstring detail = InstallJob::SystemErrorText(ERROR_RESOURCE_TYPE_NOT_FOUND);
  while (!detail.empty() &&
         (detail.back() == L'\n' || detail.back() == L'\r' || detail.back() == L' '))
    detail.pop_back();
  ASSERT_FALSE(detail.empty());
  EXPECT_EQ(report.ErrorLines(),
            (std::vector<std::wstring>{L"Errors: 1", L"Error: " + step, L"  " + detail}));
  EXPECT_EQ(report.Value(L"The installation ended before its last step, at"), step);
  EXPECT_TRUE(RanWithin(report, before, after));
}

TEST(QuietRun, AFailureThatTheChainIgnoresIsNamedInTheReportWithItsStep) {
  ASSERT_TRUE(IsWow64());
  RedirectedTempFolder temp;
  InstallModel model;
  const InstallChain chain = RecordingChain([](const std::string& step, InstallContext&) {
    return StepResult::FromWindowsError(step == "shortcuts" ? ERROR_ACCESS_DENIED : 0);
  });
  (void)RunQuietInstallation(model, chain);

  const QuietRunReportFile report(temp.Path() + L"Lumivane X4 Installation.txt");
  ASSERT_TRUE(report.wellFormed);
  EXPECT_EQ(report.Value(L"Ignored failure of the step"), L"shortcuts");
  const std::wstring detail = InstallJob::SystemErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(detail.empty());
  EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), L"  " + detail),
            report.lines.end());
  EXPECT_FALSE(report.Value(L"The installation ended before its last step, at"))
      << "the chain went on";
}

// The quiet run shows no window, and its steps run in the multithreaded apartment, which sets up
// no window system.
TEST(QuietRun, TheStepsRunInTheMultithreadedApartment) {
  ASSERT_TRUE(IsWow64());
  RedirectedTempFolder temp;
  InstallModel model;
  // A thread in the multithreaded apartment cannot enter a single-threaded one.
  HRESULT singleThreaded = S_OK;
  const InstallChain chain = RecordingChain([&](const std::string& step, InstallContext&) {
    if (step == "shortcuts") {
      singleThreaded = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      if (SUCCEEDED(singleThreaded)) CoUninitialize();
    }
    return StepResult();
  });
  EXPECT_EQ(RunQuietInstallation(model, chain), 0);
  EXPECT_EQ(singleThreaded, RPC_E_CHANGED_MODE);
}

}  // namespace
