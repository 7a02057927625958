/*
 * Checks which command line selects the quiet run, and that such a run on 32-bit Windows ends with
 * its own exit code and a fresh report. The second test pretends to be on 32-bit Windows through
 * an override and sends the report to a redirected temporary folder.
 */
#include "app/quiet_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "app/quiet_run_report.h"
#include "engine/install_model.h"
#include "platform/system_facts.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

TEST(QuietCommandLine, OnlyTheExactWordSelectsTheQuietRun) {
  EXPECT_TRUE(IsQuietCommandLine(L"/quiet"));
  for (const wchar_t* other :
       {L"", L"/Quiet", L"/QUIET", L" /quiet", L"/quiet ", L"/quiet /x", L"-quiet", L"quiet"})
    EXPECT_FALSE(IsQuietCommandLine(other)) << other;
  EXPECT_FALSE(IsQuietCommandLine(nullptr));
}

TEST(QuietRun, RefusesThirtyTwoBitWindowsWithoutInstallingAndSaysSo) {
  RedirectedTempFolder temp;
  const std::wstring reportPath = QuietRunReportPath();
  // A report claiming success is put in place first, so a run that wrote nothing would be noticed.
  WriteTestFile(reportPath,
                "\xEF\xBB\xBF"
                "Exit code: 0 (the installation succeeded)\r\n");
  SetWow64OverrideForTesting(false);
  InstallModel model;
  const long long before = NowTicksInSeconds();
  EXPECT_EQ(RunQuietInstallation(model), ERROR_INSTALL_PLATFORM_UNSUPPORTED);
  const long long after = NowTicksInSeconds();
  // The override is process-wide and is lifted before the first ASSERT, which could leave the test
  // early.
  SetWow64OverrideForTesting(std::nullopt);

  // The earlier run's report is replaced.
  const QuietRunReportFile report(reportPath);
  ASSERT_TRUE(report.wellFormed);
  EXPECT_EQ(report.Value(L"Exit code"),
            L"1633 (nothing was installed: the product needs 64-bit Windows)");
  EXPECT_EQ(report.ErrorLines(), std::vector<std::wstring>{L"Errors: 0"});
  EXPECT_TRUE(RanWithin(report, before, after));
  for (const std::wstring& line : report.lines)
    EXPECT_EQ(line.find(L"ended before its last step"), std::wstring::npos) << line;
}

}  // namespace
