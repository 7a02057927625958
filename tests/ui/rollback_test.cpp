// Re-installations that do not reach their end, with a second installer whose Program Files
// archive changes every file of the shipped one, leaves one out and adds one: the earlier
// installation is back byte for byte afterwards (below Program Files and ProgramData's maker
// folder, the uninstall entry, the server-path records, the log), whether the quiet run ended
// 1603, the wizard was stopped by No to its error question or by closing its window while files
// were copied, or the run was killed and the next start of the wizard or of the uninstaller took
// it back, also when that takes two starts because a file was in use.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/installation_log.h"
#include "engine/journal.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/installer_process.h"
#include "tests/support/program_files.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"
#include "tests/ui/gui_driver.h"
#include "tests/ui/wizard_session.h"

using namespace lumivane;

namespace {

using namespace wizard;

const wchar_t kUninstallEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane Software Lumivane X4";
const wchar_t kServerPathsKey[] = L"Software\\Quarnel\\Lumivane X4\\installation\\ServerPaths";
// Before the product's program in the archive's order: written when the run asks about that one.
const wchar_t kReplacedMember[] = L"Quarnel\\Corvalen\\ReadMe.txt";

// The second installer, and the same with many files more, whose copying lasts: the third and
// the fourth argument.
std::wstring Argument(size_t index) {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > index ? WindowsPathFromArgument(arguments[index].c_str()) : L"";
}
std::wstring ChangedInstallerPath() { return Argument(3); }
std::wstring LongCopyInstallerPath() { return Argument(4); }

std::wstring ProgramDataFile(const std::wstring& relative) {
  return PathParts(CommonAppData()).Append(relative).Join();
}

std::vector<RegistryTreeEntry> Tree(HKEY root, const std::wstring& key, RegistryView view) {
  std::vector<RegistryTreeEntry> entries;
  (void)ReadTree(root, key, view, &entries);
  return entries;
}

using Contents = std::map<std::wstring, std::optional<std::string>>;

// The installation as a test compares it: everything below the Program Files folders of the maker
// and of the publisher (the log among it) and below ProgramData's maker folder, the uninstall
// entry and the server-path records.
struct Installation {
  Contents programFiles = FolderContents(ProgramFile(L"Quarnel"));
  Contents publisher = FolderContents(ProgramFile(L"Lumivane Software"));
  Contents programData = FolderContents(ProgramDataFile(L"Quarnel"));
  std::vector<RegistryTreeEntry> entry =
      Tree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, RegistryView::Bits64);
  std::vector<RegistryTreeEntry> serverPaths =
      Tree(HKEY_CURRENT_USER, kServerPathsKey, RegistryView::Default);
};

// |now| is |before|: each file with its bytes, none of the second installer's, the registry
// entries as they were, no journal and no backup left.
void ExpectSameInstallation(const Installation& before, const Installation& now) {
  ASSERT_FALSE(before.programFiles.empty()) << "no earlier installation to compare with";
  ASSERT_TRUE(PathExists(InstallationLogPath())) << "no earlier log";
  ExpectSameFolderContents(before.programFiles, now.programFiles);
  ExpectSameFolderContents(before.publisher, now.publisher);
  ExpectSameFolderContents(before.programData, now.programData);
  EXPECT_TRUE(before.entry == now.entry) << "the uninstall entry changed";
  EXPECT_TRUE(before.serverPaths == now.serverPaths) << "the server-path records changed";
  EXPECT_FALSE(PathExists(JournalPath()));
}

class Rollback : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_FALSE(LongCopyInstallerPath().empty()) << "the test needs the second installers";
    ASSERT_EQ(RunInstaller(L"/quiet"), 0u) << "the first installation failed";
    ASSERT_TRUE(PathExists(ProgramFile(FromUtf8(CHANGED_LEFT_OUT))));
  }

  // Starts the second installer's wizard with the product's program held, walks it to the
  // copying, and kills it while it asks about the held file: the run is left half done.
  void KillTheSecondInstallationHalfWay() {
    const std::string earlier = ReadTestFile(ProgramFile(kReplacedMember));
    HeldFile held(ProductProgram());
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
  // What the later steps change as well: the editor list is made anew, the identifier made.
  WriteTestFile(ProgramDataFile(L"Quarnel\\Lumivane X4\\ExternalEditors.csv"), "edited\n");
  ASSERT_TRUE(DeleteFileW(ProgramDataFile(L"Quarnel\\entityresolver.guid").c_str()));
  const Installation before;
  HeldFile held(ProductProgram());
  ASSERT_TRUE(held);
  EXPECT_EQ(RunProgram(ChangedInstallerPath(), L"/quiet"),
            static_cast<DWORD>(ERROR_INSTALL_FAILURE));
  held.Release();
  ExpectSameInstallation(before, Installation());
}

// How the second installation's wizard is stopped after Next on the shortcut page.
struct WizardStop {
  const char* name;
  std::wstring (*installer)();
  bool holdsTheProgram;  // the product's program is held, so that the run asks about it
  void (*stop)(Session& wizard);
};

void AnswerNo(Session& wizard) {
  std::optional<gui::MessageBoxView> question = gui::WaitForMessageBox(wizard.Process(), 60000);
  ASSERT_TRUE(question) << "no question about the held file";
  ASSERT_TRUE(question->Press(IDNO));
}

// Closes the window once the bar has moved: the close then arrives while files are copied.
void CloseWhileCopying(Session& wizard) {
  ASSERT_TRUE(wizard.WaitForTitle(Expected().progressTitle)) << wizard.Title();
  const HWND bar = wizard.PageControl(L"msctls_progress32", kProgressBarId);
  ASSERT_TRUE(bar) << "no progress bar on the copying page";
  ASSERT_TRUE(gui::WaitUntil([&] { return gui::Send(bar, PBM_GETPOS).value_or(0) > 0; }));
  PostMessageW(wizard.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

class StoppedWizard : public Rollback, public testing::WithParamInterface<WizardStop> {};

TEST_P(StoppedWizard, EndsTheProgramAndLeavesTheEarlierInstallation) {
  const WizardStop& stop = GetParam();
  const Installation before;
  std::optional<HeldFile> held;
  if (stop.holdsTheProgram) {
    held.emplace(ProductProgram());
    ASSERT_TRUE(*held);
  }
  ASSERT_TRUE(wizard_.OpenProgram(stop.installer()));
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().licenseTitle)) << wizard_.Title();
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  gui::Click(wizard_.NextButton());
  ASSERT_NO_FATAL_FAILURE(stop.stop(wizard_));
  EXPECT_EQ(wizard_.Process().WaitForExit(60000), std::optional<DWORD>(0))
      << "the program did not end";
  held.reset();
  ExpectSameInstallation(before, Installation());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedWizard,
    testing::Values(WizardStop{"AnsweredNo", ChangedInstallerPath, true, AnswerNo},
                    WizardStop{"ClosedWhileCopying", LongCopyInstallerPath, false,
                               CloseWhileCopying}),
    [](const testing::TestParamInfo<WizardStop>& info) { return std::string(info.param.name); });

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
  // A copy of the first installation's uninstaller, which a rollback can put back.
  const ScratchFolder scratch;
  const std::wstring copy = scratch / L"Lumivane X4 Uninstaller.exe";
  ASSERT_TRUE(
      CopyFileW(PublisherFolderPath(L"Lumivane X4 Uninstaller.exe").c_str(), copy.c_str(), FALSE));
  const Installation before;
  KillTheSecondInstallationHalfWay();
  if (HasFatalFailure()) return;
  {
    // The second installation's file in use: the quiet run can take nothing back, installs
    // nothing, and says so; so does the uninstaller.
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

    // The uninstaller removes nothing then, and tells its user which file it could not restore.
    gui::DrivenProcess uninstaller;
    ASSERT_TRUE(uninstaller.Start(copy, L"\"Lumivane X4\""));
    std::optional<gui::MessageBoxView> message = gui::WaitForMessageBox(uninstaller, 60000);
    ASSERT_TRUE(message) << "the uninstaller said nothing";
    EXPECT_NE(message->text.find(ProgramFile(kReplacedMember)), std::wstring::npos)
        << testing::PrintToString(message->text);
    EXPECT_TRUE(message->Press(IDOK));
    EXPECT_EQ(uninstaller.WaitForExit(30000),
              std::optional<DWORD>(static_cast<DWORD>(ERROR_INSTALL_FAILURE)));
    EXPECT_TRUE(PathExists(JournalPath()));
  }
  StartTheWizardAndCloseIt();
  ExpectSameInstallation(before, Installation());
}

}  // namespace
