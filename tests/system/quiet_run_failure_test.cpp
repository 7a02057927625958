// The quiet run reports a failed installation to whoever started it. This program carries no
// payload, so the installation fails at its first archive.

#include <gtest/gtest.h>
#include <windows.h>

#include "app/quiet_run.h"
#include "engine/install_model.h"
#include "platform/system_facts.h"

namespace {

TEST(QuietRun, AFailedInstallationExitsWithInstallFailure) {
  ASSERT_TRUE(IsWow64());
  InstallModel model;
  EXPECT_EQ(RunQuietInstallation(model), ERROR_INSTALL_FAILURE);
}

}  // namespace
