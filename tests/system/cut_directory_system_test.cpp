// An installer whose ProgramData archive has a central directory that ends before its last entry,
// while the archive still counts every member: the quiet run reports the archive as failed and
// installs none of its members.

#include <gtest/gtest.h>

#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "tests/support/installer_process.h"
#include "tests/support/test_folders.h"

namespace {

TEST(CutCentralDirectory, EndsWithAnErrorExitCodeAndInstallsNothingOfTheArchive) {
  const std::wstring probe =
      PathParts(CommonAppData()).Append(L"Quarnel\\Lumivane X4\\cut-directory probe.txt").Join();
  DeleteFileW(probe.c_str());
  EXPECT_EQ(RunInstaller(L"/quiet"), static_cast<DWORD>(ERROR_INSTALL_FAILURE));
  EXPECT_FALSE(PathExists(probe)) << "a member the directory still lists before the cut";
}

}  // namespace
