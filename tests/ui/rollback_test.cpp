// Re-installations that do not reach their end, with a second installer whose Program Files
// archive changes every file of the shipped one, leaves one out and adds one: the earlier
// installation is back byte for byte afterwards, whether the quiet run ended 1603, or the run was
// killed and the next start of the wizard or of the uninstaller took it back, also when that
// takes two starts because a file was in use.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "engine/installation_log.h"
#include "engine/journal.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/installer_process.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"
#include "tests/ui/gui_driver.h"
#include "tests/ui/wizard_session.h"
// Made by the build from the payload tree.
#include "payload_files.h"

using namespace lumivane;

namespace {

using namespace wizard;

const wchar_t kUninstallEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane Software Lumivane X4";
const wchar_t kServerPathsKey[] = L"Software\\Quarnel\\Lumivane X4\\installation\\ServerPaths";
const wchar_t kHeldMember[] = L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe";
// Before the held member in the archive's order: written when the run asks about the held one.
const wchar_t kReplacedMember[] = L"Quarnel\\Corvalen\\ReadMe.txt";

std::wstring ProgramFile(const std::wstring& relative) {
  return PathParts(ProgramFiles64()).Append(relative).Join();
}

// The third argument: the second installer.
std::wstring ChangedInstallerPath() {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 3 ? WindowsPathFromArgument(arguments[3].c_str()) : L"";
}

std::vector<RegistryTreeEntry> Tree(HKEY root, const std::wstring& key, RegistryView view) {
  std::vector<RegistryTreeEntry> entries;
  (void)ReadTree(root, key, view, &entries);
  return entries;
}

// The installation as a test compares it: every file of the shipped Program Files archive (bytes
// or absence), the installation log, the uninstall entry and the server-path records.
struct Installation {
  Installation() {
    for (const std::wstring& name : PayloadFiles().at(L"ZIP_FILE_PROGRAMFILES"))
      files.push_back(Snapshot(ProgramFile(name)));
    files.push_back(Snapshot(InstallationLogPath()));
    entry = Tree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, RegistryView::Bits64);
    serverPaths = Tree(HKEY_CURRENT_USER, kServerPathsKey, RegistryView::Default);
  }
  static std::pair<std::wstring, std::optional<std::string>> Snapshot(const std::wstring& path) {
    if (!PathExists(path)) return {path, std::nullopt};
    return {path, ReadTestFile(path)};
  }
  std::vector<std::pair<std::wstring, std::optional<std::string>>> files;
  std::vector<RegistryTreeEntry> entry;
  std::vector<RegistryTreeEntry> serverPaths;
};

// |now| is |before|: each file with its bytes, none of the second installer's, the registry
// entries as they were, no journal and no backup left.
void ExpectSameInstallation(const Installation& before, const Installation& now) {
  ASSERT_EQ(before.files.size(), now.files.size());
  for (size_t i = 0; i < before.files.size(); ++i) {
    EXPECT_EQ(now.files[i].second.has_value(), before.files[i].second.has_value())
        << ToUtf8(before.files[i].first);
    if (before.files[i].second && now.files[i].second) {
      EXPECT_TRUE(*before.files[i].second == *now.files[i].second) << ToUtf8(before.files[i].first);
    }
  }
  EXPECT_FALSE(PathExists(ProgramFile(FromUtf8(CHANGED_ADDED))));
  EXPECT_TRUE(before.entry == now.entry) << "the uninstall entry changed";
  EXPECT_TRUE(before.serverPaths == now.serverPaths) << "the server-path records changed";
  EXPECT_FALSE(PathExists(JournalPath()));
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(PublisherFolderPath(L"*Backup*").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "a backup folder is left";
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// A file kept open without any sharing: it can be neither replaced nor moved.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path) {
    gui::WaitUntil([&] {
      file_.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      return file_.valid();
    });
  }
  explicit operator bool() const { return file_.valid(); }
  void Release() { file_.reset(); }

 private:
  UniqueFileHandle file_;
};

class Rollback : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_FALSE(ChangedInstallerPath().empty()) << "the test needs the second installer's path";
    ASSERT_EQ(RunInstaller(L"/quiet"), 0u) << "the first installation failed";
    ASSERT_TRUE(PathExists(ProgramFile(FromUtf8(CHANGED_LEFT_OUT))));
  }

  // Starts the second installer's wizard with the product's program held, walks it to the
  // copying, and kills it while it asks about the held file: the run is left half done.
  void KillTheSecondInstallationHalfWay() {
    const std::string earlier = ReadTestFile(ProgramFile(kReplacedMember));
    HeldFile held(ProgramFile(kHeldMember));
    ASSERT_TRUE(held);
    ASSERT_TRUE(wizard_.OpenProgram(ChangedInstallerPath()));
    ASSERT_TRUE(wizard_.WaitForTitle(Expected().licenseTitle)) << wizard_.Title();
    ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
    gui::Click(wizard_.NextButton());
    ASSERT_TRUE(gui::WaitForMessageBox(wizard_.Process(), 60000)) << "no question";
    wizard_.Process().Terminate();
    ASSERT_TRUE(wizard_.Process().WaitForExit(30000));
    held.Release();
    ASSERT_TRUE(PathExists(JournalPath())) << "the killed run left no journal";
    ASSERT_NE(ReadTestFile(ProgramFile(kReplacedMember)), earlier)
        << "nothing of the second installation was written";
  }

  // Starts the shipped installer's wizard and closes it at its first page.
  void StartTheWizardAndCloseIt() {
    ASSERT_TRUE(wizard_.Open());
    ASSERT_TRUE(wizard_.WaitForTitle(Expected().licenseTitle)) << wizard_.Title();
    EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));
  }
};

TEST_F(Rollback, AQuietReinstallationThatEnds1603LeavesTheEarlierInstallation) {
  const Installation before;
  HeldFile held(ProgramFile(kHeldMember));
  ASSERT_TRUE(held);
  EXPECT_EQ(RunProgram(ChangedInstallerPath(), L"/quiet"),
            static_cast<DWORD>(ERROR_INSTALL_FAILURE));
  held.Release();
  ExpectSameInstallation(before, Installation());
}

TEST_F(Rollback, AKilledReinstallationIsTakenBackByTheNextStartOfTheWizard) {
  const Installation before;
  KillTheSecondInstallationHalfWay();
  if (HasFatalFailure()) return;
  StartTheWizardAndCloseIt();
  ExpectSameInstallation(before, Installation());
}

TEST_F(Rollback, AKilledReinstallationIsTakenBackByTheUninstallerBeforeItRemoves) {
  const std::vector<std::wstring> logged = ReadInstallationLog(InstallationLogPath());
  const std::wstring uninstaller = PublisherFolderPath(L"Lumivane X4 Uninstaller.exe");
  // A copy of the first installation's uninstaller: a running program's own file could not be
  // put back.
  const ScratchFolder scratch;
  const std::wstring copy = scratch / L"Lumivane X4 Uninstaller.exe";
  ASSERT_TRUE(CopyFileW(uninstaller.c_str(), copy.c_str(), FALSE));
  KillTheSecondInstallationHalfWay();
  if (HasFatalFailure()) return;
  EXPECT_EQ(RunProgram(copy, L"\"Lumivane X4\" /quiet"), 0u);
  // The earlier installation's log named what to remove: nothing of either is left.
  for (const std::wstring& file : logged) {
    if (file != uninstaller) {
      EXPECT_FALSE(PathExists(file)) << ToUtf8(file);
    }
  }
  EXPECT_FALSE(PathExists(ProgramFile(FromUtf8(CHANGED_ADDED))));
  EXPECT_FALSE(PathExists(JournalPath()));
}

TEST_F(Rollback, ARollbackThatCannotFinishKeepsTheJournalEnds1603AndTheNextStartFinishesIt) {
  const Installation before;
  KillTheSecondInstallationHalfWay();
  if (HasFatalFailure()) return;
  {
    // The second installation's file in use: the quiet run can take nothing back, installs
    // nothing, and says so.
    HeldFile held(ProgramFile(kReplacedMember));
    ASSERT_TRUE(held);
    EXPECT_EQ(RunInstaller(L"/quiet"), static_cast<DWORD>(ERROR_INSTALL_FAILURE));
    EXPECT_TRUE(PathExists(JournalPath()));
    const QuietRunReportFile report(
        PathParts(TempFolder()).Append(L"Lumivane X4 Installation.txt").Join());
    bool named = false;
    for (const std::wstring& line : report.lines)
      named = named || line.find(ProgramFile(kReplacedMember)) != std::wstring::npos;
    EXPECT_TRUE(named) << "the report does not name the file that could not be restored";
  }
  StartTheWizardAndCloseIt();
  ExpectSameInstallation(before, Installation());
}

}  // namespace
