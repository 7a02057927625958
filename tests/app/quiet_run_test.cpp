#include "app/quiet_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "engine/install_model.h"
#include "platform/system_facts.h"

namespace {

TEST(QuietCommandLine, OnlyTheExactWordSelectsTheQuietRun) {
  EXPECT_TRUE(IsQuietCommandLine(L"/quiet"));
  for (const wchar_t* other :
       {L"", L"/Quiet", L"/QUIET", L" /quiet", L"/quiet ", L"/quiet /x", L"-quiet", L"quiet"})
    EXPECT_FALSE(IsQuietCommandLine(other)) << other;
  EXPECT_FALSE(IsQuietCommandLine(nullptr));
}

TEST(QuietRun, RefusesThirtyTwoBitWindowsWithoutInstalling) {
  SetWow64OverrideForTesting(false);
  InstallModel model;
  EXPECT_EQ(RunQuietInstallation(model), ERROR_INSTALL_PLATFORM_UNSUPPORTED);
  SetWow64OverrideForTesting(std::nullopt);
}

}  // namespace
