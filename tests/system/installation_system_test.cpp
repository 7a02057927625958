// The built installer run in the prefix: its command line, and the product's files it installs.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "engine/installation_log.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/installer_process.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"
#include "tests/ui/gui_driver.h"
// Made by the build from the payload tree.
#include "payload_files.h"
#include "ui/wizard_ids.h"

using namespace lumivane;

namespace {

// The files an archive of the payload puts below |folder|, in archive order, as the build took
// them from the payload tree.
std::vector<std::wstring> ArchiveFiles(const std::wstring& resource, const std::wstring& folder) {
  std::vector<std::wstring> files;
  for (const std::wstring& name : PayloadFiles().at(resource))
    files.push_back(PathParts(folder).Append(name).Join());
  return files;
}

// Runs the installer with |arguments|, which must open the wizard, closes the wizard's window as
// soon as it appears and returns the exit code; nothing when no window came or it did not end.
std::optional<DWORD> RunWizardAndClose(const std::wstring& arguments) {
  gui::DrivenProcess installer;
  if (!installer.Start(InstallerPath(), arguments)) return std::nullopt;
  const HWND window = installer.WaitForWindow(WizardIds::kWindowClass, 60000);
  if (!window) return std::nullopt;
  PostMessageW(window, WM_CLOSE, 0, 0);
  return installer.WaitForExit(60000);
}

TEST(CommandLine, AnythingButTheExactWordRunsTheWizardAndInstallsNothing) {
  // The installers started here inherit the temporary folder.
  RedirectedTempFolder temp;
  const std::wstring report = temp.Path() + L"Lumivane X4 Installation.txt";
  const std::wstring log = InstallationLogPath();
  // The platform skips the blanks after the program name; a quoted blank stays.
  for (const wchar_t* arguments :
       {L"", L"/Quiet", L"\" /quiet\"", L"/quiet /norestart", L"/quiet "}) {
    DeleteFileW(log.c_str());
    EXPECT_EQ(RunWizardAndClose(arguments), std::optional<DWORD>(0)) << arguments;
    EXPECT_FALSE(PathExists(log)) << arguments;
    EXPECT_FALSE(PathExists(report)) << arguments;
  }
}

TEST(QuietInstallation, InstallsTheProductsFilesAndRecordsThemInTheLog) {
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);

  const std::wstring programFiles = ProgramFiles64();
  const std::wstring programData = CommonAppData();
  const std::vector<std::wstring> productFiles =
      ArchiveFiles(L"ZIP_FILE_PROGRAMFILES", programFiles);
  const std::vector<std::wstring> dataFiles = ArchiveFiles(L"ZIP_FILE_PROGRAMDATA", programData);
  ASSERT_FALSE(productFiles.empty());
  ASSERT_FALSE(dataFiles.empty());
  for (const auto* files : {&productFiles, &dataFiles})
    for (const std::wstring& file : *files) EXPECT_TRUE(PathExists(file)) << file;

  const std::vector<std::wstring> logged = ReadInstallationLog(InstallationLogPath());
  ASSERT_GE(logged.size(), productFiles.size() + dataFiles.size());
  std::vector<std::wstring> expected = productFiles;
  expected.insert(expected.end(), dataFiles.begin(), dataFiles.end());
  EXPECT_EQ(std::vector<std::wstring>(logged.begin(), logged.begin() + expected.size()), expected);
  std::set<std::wstring> unique(expected.begin(), expected.end());
  for (size_t i = expected.size(); i < logged.size(); ++i)
    EXPECT_EQ(unique.count(logged[i]), 0u) << logged[i];
  for (const std::wstring& line : logged) EXPECT_EQ(line.find(L'/'), std::wstring::npos) << line;
}

TEST(QuietInstallation, LeavesTheReportOfASuccessfulRunInTheUsersTemporaryFolder) {
  RedirectedTempFolder temp;
  const long long before = NowTicksInSeconds();
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);
  const long long after = NowTicksInSeconds();

  const QuietRunReportFile report(temp.Path() + L"Lumivane X4 Installation.txt");
  ASSERT_TRUE(report.wellFormed);
  EXPECT_EQ(report.Value(L"Exit code"), L"0 (the installation succeeded)");
  EXPECT_EQ(report.ErrorLines(), std::vector<std::wstring>{L"Errors: 0"});
  EXPECT_TRUE(RanWithin(report, before, after));
  EXPECT_EQ(report.lines.size(), 5u);
}

TEST(QuietInstallation, WritesTheServerPathRecords) {
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);
  const ProductIdentity& product = Product();
  const std::wstring expected = PathParts(ProgramFiles64())
                                    .Append(L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe")
                                    .Join();
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"Software\\Quarnel\\Lumivane X4", L"ServerPath",
                       RegistryView::Bits64),
            expected);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"Software\\Quarnel\\Lumivane X4", L"ServerPath",
                       RegistryView::Default),
            L"");
  const std::vector<std::wstring> records = EnumValueNames(
      HKEY_CURRENT_USER, product.installationKey + L"\\ServerPaths", RegistryView::Default);
  EXPECT_EQ(records, std::vector<std::wstring>{L"Lumivane X4"});
}

}  // namespace
