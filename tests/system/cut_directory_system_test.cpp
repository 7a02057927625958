// An installer whose ProgramData archive has a central directory that ends before its last entry,
// while the archive still counts every member: the quiet run reports the archive as failed, and
// as the first installation of the machine it leaves nothing behind, not even the Program Files
// archive that went in whole before: no product file, no uninstall entry, no installation log.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/installation_log.h"
#include "engine/journal.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/installer_process.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"
// Made by the build from the payload tree.
#include "payload_files.h"

using namespace lumivane;

namespace {

const wchar_t kUninstallEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane Software Lumivane X4";

TEST(CutCentralDirectory, ReportsTheArchiveAndAFailedFirstInstallationLeavesNothing) {
  const std::wstring probe =
      PathParts(CommonAppData()).Append(L"Quarnel\\Lumivane X4\\cut-directory probe.txt").Join();
  DeleteFileW(probe.c_str());
  // A machine without an installation: no product file, no entry, no log.
  std::vector<std::wstring> programFiles;
  for (const std::wstring& name : PayloadFiles().at(L"ZIP_FILE_PROGRAMFILES")) {
    programFiles.push_back(PathParts(ProgramFiles64()).Append(name).Join());
    DeleteFileW(programFiles.back().c_str());
  }
  DeleteFileW(InstallationLogPath().c_str());
  (void)DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, RegistryView::Bits64);
  // The installer started here inherits the temporary folder.
  RedirectedTempFolder temp;

  EXPECT_EQ(RunInstaller(L"/quiet"), static_cast<DWORD>(ERROR_INSTALL_FAILURE));
  EXPECT_FALSE(PathExists(probe)) << "a member the directory still lists before the cut";
  for (const std::wstring& file : programFiles) EXPECT_FALSE(PathExists(file)) << file;
  EXPECT_FALSE(PathExists(InstallationLogPath()));
  bool entry = true;
  EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kUninstallEntryKey, RegistryView::Bits64, &entry), 0);
  EXPECT_FALSE(entry) << "an uninstall entry is left";
  EXPECT_FALSE(PathExists(JournalPath()));

  const QuietRunReportFile report(temp.Path() + L"Lumivane X4 Installation.txt");
  ASSERT_TRUE(report.wellFormed);
  EXPECT_EQ(report.Value(L"Exit code"), L"1603 (the installation failed)");
  const std::vector<std::wstring> errors = report.ErrorLines();
  ASSERT_GE(errors.size(), 2u) << testing::PrintToString(errors);
  EXPECT_EQ(errors[0], L"Errors: 1");
  EXPECT_EQ(errors[1], L"Error: ZIP_FILE_PROGRAMDATA");
  ASSERT_GE(errors.size(), 3u);
  EXPECT_EQ(errors[2], L"  Caller: there was a previous error") << "the reason below the archive";
  EXPECT_EQ(report.Value(L"The installation ended before its last step, at"),
            L"ZIP_FILE_PROGRAMDATA");
  EXPECT_NE(std::find(report.lines.begin(), report.lines.end(),
                      L"The installation was rolled back: the machine is as it was before."),
            report.lines.end());
}

}  // namespace
