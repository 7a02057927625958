// Installations through the wizard, driven from outside as a person would: the host selection
// with its boxes and names, the custom install page with a remembered or a chosen folder, the
// shortcut choices, the copying page with its error question (the run stopped there, or by
// closing the window, is in rollback_test.cpp), the host-running page, the completion and error
// pages, and a second installation after going back. The effects are checked on disk and in the
// registry.

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cwctype>
#include <optional>

#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "tests/support/program_files.h"
#include "tests/support/remembered_folders.h"
#include "tests/support/test_folders.h"
#include "tests/ui/gui_driver.h"
#include "tests/ui/wizard_session.h"

using namespace lumivane;

namespace {

using namespace wizard;
using WizardIds::Command;

const wchar_t kPlugin[] = L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 Photoshop x64.8bf";

bool IsChecked(HWND box) { return gui::Send(box, BM_GETCHECK).value_or(-1) == BST_CHECKED; }

// The third argument: the process stand-in that the host-running tests start under the
// product's application name.
std::wstring StandInPath() {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 3 ? WindowsPathFromArgument(arguments[3].c_str()) : L"";
}

// A copy of the process stand-in running under the name of the product's application, so that
// the host-running page comes up; ended with the owner.
class RunningProductApplication {
 public:
  RunningProductApplication() {
    const std::wstring standIn = StandInPath();
    EXPECT_FALSE(standIn.empty()) << "the test program needs the stand-in's path";
    const std::wstring application = scratch_ / L"Quarnel Lumivane X4 x64.exe";
    EXPECT_TRUE(CopyFileW(standIn.c_str(), application.c_str(), FALSE)) << GetLastError();
    const std::wstring eventName = L"lumivane-gui-test-" + std::to_wstring(GetCurrentProcessId());
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    started_ = process_.Start(application, eventName) &&
               WaitForSingleObject(ready.get(), 10000) == WAIT_OBJECT_0;
  }
  explicit operator bool() const { return started_; }
  void End() { process_.Terminate(); }

 private:
  ScratchFolder scratch_;
  gui::DrivenProcess process_;
  bool started_ = false;
};

class InstallWizard : public WizardTest {
 protected:
  // From the license through the host page, Alt+C and Custom Install... to the custom install page.
  void OpenCustomInstallPage() {
    Open(Expected().licenseTitle);
    ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
    ASSERT_TRUE(wizard_.Press(Alt('c')));
    const HWND custom = wizard_.CustomButton();
    ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowVisible(custom) && IsWindowEnabled(custom); }));
    gui::Click(custom);
    ASSERT_TRUE(wizard_.WaitForTitle(Expected().customTitle)) << wizard_.Title();
  }

  HWND HostList() const { return wizard_.PageControl(L"SysListView32", kHostListId); }

  // The list's item that shows |name|; -1 when none does.
  int HostItem(const std::wstring& name) const {
    const HWND list = HostList();
    for (int i = 0; i < gui::ListItemCount(list); ++i)
      if (gui::ListItemText(wizard_.Process(), list, i) == name) return i;
    return -1;
  }

  // Clicks Next until the completion page, answering nothing on the way.
  void InstallToCompletion() {
    ASSERT_TRUE(wizard_.NextUntil(Expected().completeTitle))
        << "stopped on " << testing::PrintToString(wizard_.Title());
  }

  // Waits for the file-error question of the copying page.
  std::optional<gui::MessageBoxView> WaitForErrorQuestion() {
    std::optional<gui::MessageBoxView> box = gui::WaitForMessageBox(wizard_.Process(), 60000);
    if (!box) return box;
    EXPECT_EQ(box->caption, Expected().installationTitle);
    EXPECT_EQ(box->owner, wizard_.Window());
    EXPECT_EQ(box->text.rfind(Expected().fileError, 0), 0u) << testing::PrintToString(box->text);
    const std::wstring& question = Expected().continueQuestion;
    EXPECT_TRUE(box->text.size() >= question.size() &&
                box->text.compare(box->text.size() - question.size(), question.size(), question) ==
                    0)
        << testing::PrintToString(box->text);
    EXPECT_TRUE(box->HasButton(IDYES));
    EXPECT_TRUE(box->HasButton(IDNO));
    return box;
  }

  // Answers Yes to |question| and to every further question until the error page shows.
  bool AnswerYesUntilTheErrorPage(gui::MessageBoxView& question) {
    if (!question.Press(IDYES)) return false;
    return gui::WaitUntil(
        [&] {
          if (wizard_.Title() == Expected().errorTitle) return true;
          if (std::optional<gui::MessageBoxView> more =
                  gui::WaitForMessageBox(wizard_.Process(), 50);
              more && more->window != question.window)
            more->Press(IDYES);
          return false;
        },
        120000);
  }
};

// ---- The host selection page -----------------------------------------------------------------

using HostSelection = InstallWizard;

TEST_F(HostSelection, ListsEveryDiscoveredHostTicked) {
  const SeededPhotoshop first(L"950.0", L"Lumivane Test Photoshop A");
  const SeededPhotoshop second(L"960.0", L"Lumivane Test Photoshop B");
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  const HWND list = HostList();
  ASSERT_TRUE(list) << "no host list on the page shown";
  for (const SeededPhotoshop* host : {&first, &second}) {
    const int item = HostItem(host->DisplayName());
    ASSERT_GE(item, 0) << testing::PrintToString(host->DisplayName());
    EXPECT_TRUE(gui::IsListItemTicked(list, item));
  }
  const HWND editors = wizard_.PageControl(L"Button", kExternalEditorsBoxId);
  ASSERT_TRUE(editors);
  EXPECT_EQ(gui::Text(editors), Expected().configureEditors);
  EXPECT_TRUE(IsChecked(editors));
  EXPECT_TRUE(IsWindowEnabled(wizard_.NextButton()));
  EXPECT_FALSE(IsWindowVisible(wizard_.CustomButton()));
  wizard_.SavePicture(L"host-selection-page");
}

TEST_F(HostSelection, TheInstallationServesTheTickedHostsOnly) {
  const SeededPhotoshop unticked(L"950.0", L"Lumivane Test Photoshop A");
  const SeededPhotoshop ticked(L"960.0", L"Lumivane Test Photoshop B");
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  const HWND list = HostList();
  ASSERT_TRUE(list);
  const int first = HostItem(unticked.DisplayName());
  const int second = HostItem(ticked.DisplayName());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);

  ASSERT_TRUE(gui::ClickListItem(wizard_.Process(), list, first));
  ASSERT_TRUE(gui::WaitUntil([&] { return !gui::IsListItemTicked(list, first); }))
      << "clicking the box did not untick the host";
  // Clicking a name flips its box too: twice gives the host back.
  ASSERT_TRUE(gui::ClickListItem(wizard_.Process(), list, second, true));
  ASSERT_TRUE(gui::WaitUntil([&] { return !gui::IsListItemTicked(list, second); }))
      << "clicking the name did not untick the host";
  ASSERT_TRUE(gui::ClickListItem(wizard_.Process(), list, second, true));
  ASSERT_TRUE(gui::WaitUntil([&] { return gui::IsListItemTicked(list, second); }))
      << "clicking the name did not tick the host";
  EXPECT_FALSE(gui::IsListItemTicked(list, first));

  InstallToCompletion();
  EXPECT_TRUE(PathExists(ticked.PluginFolder() + L"\\" + kPlugin));
  EXPECT_FALSE(PathExists(unticked.PluginFolder() + L"\\" + kPlugin));
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));
}

TEST_F(HostSelection, AltCUnticksEveryHostAndEnablesCustomInstallUntilOneIsTicked) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  const HWND list = HostList();
  const HWND custom = wizard_.CustomButton();
  const int item = HostItem(photoshop.DisplayName());
  ASSERT_GE(item, 0);
  ASSERT_TRUE(wizard_.Press(Alt('c')));
  ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowVisible(custom) && IsWindowEnabled(custom); }))
      << "Custom Install... is not shown enabled";
  for (int i = 0; i < gui::ListItemCount(list); ++i)
    EXPECT_FALSE(gui::IsListItemTicked(list, i)) << "item " << i;
  ASSERT_TRUE(gui::ClickListItem(wizard_.Process(), list, item));
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindowEnabled(custom); }))
      << "a ticked host left Custom Install... enabled";
  EXPECT_TRUE(IsWindowVisible(custom));
}

// ---- The custom install page -----------------------------------------------------------------

using CustomInstall = InstallWizard;

TEST_F(CustomInstall, ARememberedFolderIsTickedShownAndInstalledInto) {
  const SeededPhotoshop photoshop;
  const ScratchFolder folder;
  const ScopedRememberedFolders remembered(folder.Path());
  ASSERT_NO_FATAL_FAILURE(OpenCustomInstallPage());

  const HWND box = wizard_.PageControl(L"Button", kCustomBoxId);
  const HWND label = wizard_.PageControl(L"Static", kFolderLabelId);
  const HWND browse = wizard_.PageControl(L"Button", kBrowseButtonId);
  ASSERT_TRUE(box && label && browse);
  EXPECT_EQ(gui::Text(box), Expected().installTo);
  EXPECT_EQ(gui::Text(browse), Expected().browse);
  EXPECT_TRUE(IsChecked(box));
  EXPECT_EQ(gui::Text(label), folder.Path());
  EXPECT_TRUE(IsWindowEnabled(browse));
  EXPECT_TRUE(IsWindowEnabled(wizard_.NextButton()));
  wizard_.SavePicture(L"custom-install-page");

  InstallToCompletion();
  EXPECT_TRUE(PathExists(folder / kPlugin));
  EXPECT_FALSE(PathExists(photoshop.PluginFolder() + L"\\" + kPlugin))
      << "the host page's selection was served as well";
  EXPECT_EQ(ScopedRememberedFolders::Read(kRemembered64), folder.Path());
}

TEST_F(CustomInstall, UntickingTheBoxDisablesBrowseTheFolderAndNext) {
  const ScratchFolder folder;
  const ScopedRememberedFolders remembered(folder.Path());
  const SeededPhotoshop photoshop;
  ASSERT_NO_FATAL_FAILURE(OpenCustomInstallPage());
  const HWND box = wizard_.PageControl(L"Button", kCustomBoxId);
  ASSERT_TRUE(box && IsChecked(box));
  gui::Click(box);
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsChecked(box); }));
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindowEnabled(wizard_.NextButton()); }));
  EXPECT_FALSE(IsWindowEnabled(wizard_.PageControl(L"Button", kBrowseButtonId)));
  EXPECT_FALSE(IsWindowEnabled(wizard_.PageControl(L"Static", kFolderLabelId)));
  gui::Click(box);
  EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(wizard_.NextButton()) != FALSE; }));
}

// The folder dialog's answers: a folder picked there is used; a cancel changes nothing.
TEST_F(CustomInstall, TheFolderDialogsChoiceIsUsedAndACancelKeepsTheFolder) {
  const SeededPhotoshop photoshop;
  const ScopedRememberedFolders remembered(L"");
  // A folder right below the drive, so that the dialog's tree reaches it in a few steps.
  const std::wstring chosen = PathParts(ProgramFiles64()).Components().front() +
                              L"\\Lumivane Test Plug-ins " + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(chosen.c_str(), nullptr);
  struct Cleanup {
    std::wstring folder;
    ~Cleanup() { RemoveTree(folder); }
  } cleanup{chosen};

  ASSERT_NO_FATAL_FAILURE(OpenCustomInstallPage());
  const HWND box = wizard_.PageControl(L"Button", kCustomBoxId);
  const HWND label = wizard_.PageControl(L"Static", kFolderLabelId);
  const HWND browse = wizard_.PageControl(L"Button", kBrowseButtonId);
  ASSERT_TRUE(box && label && browse);
  EXPECT_FALSE(IsChecked(box)) << "ticked without a remembered folder";
  EXPECT_FALSE(IsWindowEnabled(wizard_.NextButton()));
  gui::Click(box);
  ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(browse) != FALSE; }));
  EXPECT_FALSE(IsWindowEnabled(wizard_.NextButton())) << "Next without a folder";

  gui::Click(browse);
  std::optional<gui::MessageBoxView> dialog = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(dialog) << "Browse... showed no folder dialog";
  EXPECT_EQ(dialog->owner, wizard_.Window());
  ASSERT_TRUE(ChooseInFolderDialog(wizard_.Process(), *dialog, chosen));
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(dialog->window); }));
  ASSERT_TRUE(gui::WaitUntil([&] {
    return _wcsicmp(gui::Text(label).c_str(), chosen.c_str()) == 0;
  })) << testing::PrintToString(gui::Text(label));
  EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(wizard_.NextButton()) != FALSE; }));

  gui::Click(browse);
  dialog = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->Press(IDCANCEL));
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(dialog->window); }));
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  // The keyboard is back on Browse..., where it was when the dialog opened.
  EXPECT_TRUE(gui::WaitUntil([&] { return gui::FocusedWindow(wizard_.Window()) == browse; }))
      << "the focus is on a "
      << testing::PrintToString(gui::ClassName(gui::FocusedWindow(wizard_.Window())));
  EXPECT_EQ(_wcsicmp(gui::Text(label).c_str(), chosen.c_str()), 0)
      << "a cancel changed the folder to " << testing::PrintToString(gui::Text(label));
  EXPECT_TRUE(IsChecked(box));
  EXPECT_TRUE(IsWindowEnabled(wizard_.NextButton())) << "a cancel lost the folder";

  InstallToCompletion();
  EXPECT_TRUE(PathExists(chosen + L"\\" + kPlugin));
}

// ---- The shortcut page -----------------------------------------------------------------------

using Shortcuts = InstallWizard;

TEST_F(Shortcuts, AnUntickedShortcutIsNotMade) {
  const std::wstring desktop =
      SpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Lumivane X4.lnk";
  const std::wstring startMenu =
      SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\Lumivane Software\\Lumivane X4.lnk";
  DeleteFileW(desktop.c_str());
  DeleteFileW(startMenu.c_str());
  Open(Expected().licenseTitle);
  // Without a host the shortcuts come right after the license.
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  const HWND desktopBox = wizard_.PageControl(L"Button", kDesktopBoxId);
  const HWND startMenuBox = wizard_.PageControl(L"Button", kStartMenuBoxId);
  ASSERT_TRUE(desktopBox && startMenuBox);
  EXPECT_EQ(gui::Text(desktopBox), Expected().desktopShortcut);
  EXPECT_EQ(gui::Text(startMenuBox), Expected().startMenuShortcut);
  EXPECT_TRUE(IsChecked(desktopBox));
  EXPECT_TRUE(IsChecked(startMenuBox));
  // Windows 7 and later have no Quick Launch box.
  EXPECT_FALSE(wizard_.PageControl(L"Button", kQuickLaunchBoxId));
  wizard_.SavePicture(L"shortcuts-page");

  gui::Click(desktopBox);
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsChecked(desktopBox); }));
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  InstallToCompletion();
  EXPECT_FALSE(PathExists(desktop)) << "the unticked desktop shortcut was made";
  EXPECT_TRUE(PathExists(startMenu));
}

// ---- Copying, completion and the error page --------------------------------------------------

using Copying = InstallWizard;

TEST_F(Copying, TheCompletionPageSaysReadyAndBackThenNextInstallsAgain) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  InstallToCompletion();
  EXPECT_EQ(gui::Text(wizard_.NextButton()), Expected().finish);
  EXPECT_EQ(gui::Text(wizard_.BackButton()), Expected().back);
  EXPECT_TRUE(IsWindowEnabled(wizard_.BackButton()));
  const HWND ready = wizard_.PageControl(L"Static", kCompletionCaptionId);
  ASSERT_TRUE(ready);
  EXPECT_EQ(gui::Text(ready), Expected().ready);
  const HWND picture = gui::FindDescendant(wizard_.Page(), kPictureClass, kPictureId);
  ASSERT_TRUE(picture) << "no picture on the completion page";
  RECT size{};
  GetClientRect(picture, &size);
  EXPECT_EQ(size.right, 200);
  EXPECT_EQ(size.bottom, 200);
  wizard_.SavePicture(L"completion-page");
  EXPECT_TRUE(PathExists(ProductProgram()));
  EXPECT_TRUE(PathExists(photoshop.PluginFolder() + L"\\" + kPlugin));

  // Going back and through again installs once more.
  ASSERT_TRUE(DeleteFileW(ProductProgram().c_str()));
  ASSERT_TRUE(DeleteFileW((photoshop.PluginFolder() + L"\\" + kPlugin).c_str()));
  gui::Click(wizard_.BackButton());
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().hostTitle)) << wizard_.Title();
  InstallToCompletion();
  EXPECT_TRUE(PathExists(ProductProgram())) << "the second installation did not run";
  EXPECT_TRUE(PathExists(photoshop.PluginFolder() + L"\\" + kPlugin));

  gui::Click(wizard_.NextButton());
  EXPECT_EQ(wizard_.Process().WaitForExit(), std::optional<DWORD>(0));
}

TEST_F(Copying, AFileErrorAnsweredYesGoesOnAndEndsOnTheErrorPage) {
  HeldFile held(ProductProgram(), HeldFile::IfMissing::Made);
  ASSERT_TRUE(held);
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  gui::Click(wizard_.NextButton());
  std::optional<gui::MessageBoxView> question = WaitForErrorQuestion();
  ASSERT_TRUE(question) << "no question about the held file; title "
                        << testing::PrintToString(wizard_.Title());
  // While the question waits, the copying page shows with both buttons disabled.
  EXPECT_EQ(wizard_.Title(), Expected().progressTitle);
  EXPECT_FALSE(IsWindowEnabled(wizard_.NextButton()));
  EXPECT_FALSE(IsWindowEnabled(wizard_.BackButton()));
  EXPECT_TRUE(wizard_.PageControl(L"msctls_progress32", kProgressBarId));
  EXPECT_FALSE(gui::Text(wizard_.PageControl(L"Static", kStatusLineId)).empty());
  gui::SavePicture(nullptr, PictureFolder() + L"\\copying-page-with-question.png",
                   {wizard_.Window(), question->window});
  // Every further question is answered Yes as well.
  ASSERT_TRUE(AnswerYesUntilTheErrorPage(*question))
      << "the wizard stayed on " << testing::PrintToString(wizard_.Title());
  held.Release();

  EXPECT_EQ(gui::Text(wizard_.NextButton()), Expected().quit);
  EXPECT_EQ(gui::Text(wizard_.BackButton()), Expected().back);
  const HWND link = wizard_.PageControl(L"SysLink", kSupportLinkId);
  ASSERT_TRUE(link);
  const std::wstring text = gui::Text(link);
  EXPECT_NE(text.find(Expected().errorText), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_NE(text.find(Expected().errorLink), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_TRUE(gui::FindDescendant(wizard_.Page(), kPictureClass, kPictureId));
  wizard_.SavePicture(L"error-page");
  gui::Click(wizard_.NextButton());
  EXPECT_EQ(wizard_.Process().WaitForExit(), std::optional<DWORD>(0));
}

// The commands that start other work (the removal, the custom install offer, the bill of
// materials) do nothing while files are copied, whether typed or posted to the window.
struct BusyCase {
  const char* name;
  std::function<void(const Session&)> act;
};

class CopyingKeepsCommands : public InstallWizard, public testing::WithParamInterface<BusyCase> {};

TEST_P(CopyingKeepsCommands, AwayWhileFilesAreCopied) {
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  // The click is posted before the commands: the window takes them while it copies.
  gui::Click(wizard_.NextButton());
  GetParam().act(wizard_);
  bool asked = false;
  ASSERT_TRUE(gui::WaitUntil(
      [&] {
        if (!wizard_.Process().Windows(L"#32770").empty()) asked = true;
        return asked || wizard_.Title() == Expected().completeTitle;
      },
      120000))
      << "stopped on " << testing::PrintToString(wizard_.Title());
  ASSERT_FALSE(asked) << "a command opened a window during the copying";
  ASSERT_TRUE(wizard_.DrainKeys());
  EXPECT_TRUE(wizard_.Process().Windows(L"#32770").empty());
  EXPECT_TRUE(UninstallEntryExists()) << "the removal ran";
  EXPECT_TRUE(PathExists(ProductProgram()));
  EXPECT_FALSE(IsWindowVisible(wizard_.CustomButton()));
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));
}

void PostCommand(const Session& s, Command command) {
  PostMessageW(s.Window(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CopyingKeepsCommands,
    testing::Values(BusyCase{"AltUTyped", [](const Session& s) { ASSERT_TRUE(s.Press(Alt('u'))); }},
                    BusyCase{"AltBTyped", [](const Session& s) { ASSERT_TRUE(s.Press(Alt('b'))); }},
                    BusyCase{"Posted",
                             [](const Session& s) {
                               PostCommand(s, Command::Uninstall);
                               PostCommand(s, Command::OfferCustomInstall);
                               PostCommand(s, Command::BillOfMaterials);
                             }}),
    [](const testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

// ---- The keyboard through an installation --------------------------------------------------

using KeyboardInstall = InstallWizard;

// Tab, Space and Enter on the shortcut page start the copying; keys typed while it runs (Enter
// twice, then a letter) change nothing, and the run goes on to the completion page.
TEST_F(KeyboardInstall, KeysTypedWhileFilesAreCopiedLetTheRunReachTheCompletionPage) {
  DeleteFileW(ProductProgram().c_str());
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  for (const gui::Key key : {gui::Key{VK_TAB}, gui::Key{VK_SPACE}, kEnter})
    ASSERT_TRUE(wizard_.Press(key));
  ASSERT_TRUE(gui::WaitUntil([&] { return wizard_.Title() != Expected().shortcutsTitle; }));
  for (const gui::Key key : {kEnter, kEnter, gui::Key{'N'}}) ASSERT_TRUE(wizard_.Press(key));
  EXPECT_TRUE(wizard_.WaitForTitle(Expected().completeTitle, 120000))
      << "the run stopped on " << testing::PrintToString(wizard_.Title());
  EXPECT_TRUE(gui::Settle(wizard_.Window())) << "the window no longer answers";
  EXPECT_TRUE(PathExists(ProductProgram())) << "nothing was installed";
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));
}

// Letters typed on the host-running page leave the window answering; once the application
// ends, the wizard installs to the end.
TEST_F(KeyboardInstall, ALetterOnTheHostRunningPageLeavesTheWizardAnswering) {
  RunningProductApplication application;
  ASSERT_TRUE(application);
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  for (const gui::Key key : {gui::Key{VK_TAB}, gui::Key{VK_SPACE}, kEnter})
    ASSERT_TRUE(wizard_.Press(key));
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().installationTitle)) << wizard_.Title();
  ASSERT_TRUE(wizard_.Press({'N'}));
  // Alt+B typed after the letter shows its box once the letter has been handled.
  ASSERT_TRUE(wizard_.Press(Alt('b')));
  const std::optional<gui::MessageBoxView> box = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(box) << "the window no longer answers the keyboard";
  ASSERT_TRUE(box->Press(IDOK));
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(box->window); }));
  EXPECT_EQ(wizard_.Title(), Expected().installationTitle);
  wizard_.ExpectFocusOnAControl();
  application.End();
  InstallToCompletion();
  EXPECT_TRUE(PathExists(ProductProgram()));
}

// ---- Every page at this display's DPI, in this language ---------------------------------------

// Walks through every page of the wizard: each sits in its place, has texts that fit their
// controls in one font and accessible names for its controls, and leaves a picture in the
// picture folder.
using EveryPage = InstallWizard;

TEST_F(EveryPage, FitsItsTextsInOneFontAndNamesItsControls) {
  const ScratchFolder folder;
  const ScopedRememberedFolders remembered(folder.Path());
  const SeededPhotoshop photoshop;
  auto look = [&](const std::wstring& page) {
    SCOPED_TRACE(testing::PrintToString(page));
    ASSERT_TRUE(gui::Settle(wizard_.Window()));
    // The page fills its scaled place beside the logo.
    RECT client{};
    GetClientRect(wizard_.Window(), &client);
    const RECT place = gui::RectIn(wizard_.Page(), wizard_.Window());
    const RECT expected{wizard_.Scaled(138), wizard_.Scaled(32), client.right,
                        client.bottom - wizard_.Scaled(40)};
    EXPECT_TRUE(EqualRect(&place, &expected))
        << place.left << "," << place.top << "-" << place.right << "," << place.bottom;
    wizard_.ExpectTextsFit();
    wizard_.ExpectOneFont();
    wizard_.ExpectAccessibleNames();
    wizard_.ExpectFocusKept();
    wizard_.SavePicture(DisplayPictureName(page, wizard_.Dpi()));
  };
  Open(Expected().licenseTitle);
  look(L"license");
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  look(L"host-selection");
  ASSERT_TRUE(wizard_.Press(Alt('c')));
  ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(wizard_.CustomButton()) != FALSE; }));
  look(L"host-selection-custom-install");
  gui::Click(wizard_.CustomButton());
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().customTitle)) << wizard_.Title();
  look(L"custom-install");
  gui::Click(wizard_.NextButton());
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().shortcutsTitle)) << wizard_.Title();
  look(L"shortcuts");

  RunningProductApplication application;
  ASSERT_TRUE(application);
  gui::Click(wizard_.NextButton());
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().installationTitle)) << wizard_.Title();
  const HWND text = wizard_.PageControl(L"RichEdit20W", kRunningTextId);
  ASSERT_TRUE(
      gui::WaitUntil([&] { return gui::Text(text).find(L"Lumivane X4") != std::wstring::npos; }));
  look(L"host-running");
  application.End();
  ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(wizard_.NextButton()) != FALSE; }));
  look(L"ready-to-proceed");
  InstallToCompletion();
  look(L"completion");
  // Finish has the focus: Enter ends the wizard.
  EXPECT_EQ(gui::FocusedWindow(wizard_.Window()), wizard_.NextButton());
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));

  // The error page, after a file the installation cannot replace.
  HeldFile held(ProductProgram(), HeldFile::IfMissing::Made);
  ASSERT_TRUE(held);
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  ASSERT_TRUE(wizard_.NextUntil(Expected().shortcutsTitle));
  gui::Click(wizard_.NextButton());
  std::optional<gui::MessageBoxView> question = WaitForErrorQuestion();
  ASSERT_TRUE(question);
  // The question holds no line of its own for a lone bracket, and the file it names has one kind
  // of separator.
  EXPECT_EQ(question->text.find(L"\n)"), std::wstring::npos)
      << testing::PrintToString(question->text);
  const std::wstring file = question->text.substr(0, question->text.find(L'\n'));
  EXPECT_EQ(file.find(L'/'), std::wstring::npos) << testing::PrintToString(file);
  {
    // The copying page behind the question: its title and texts fit as well.
    SCOPED_TRACE("copying");
    wizard_.ExpectTextsFit();
  }
  gui::SavePicture(
      nullptr,
      PictureFolder() + L"\\" + DisplayPictureName(L"error-question", wizard_.Dpi()) + L".png",
      {wizard_.Window(), question->window});
  ASSERT_TRUE(AnswerYesUntilTheErrorPage(*question)) << testing::PrintToString(wizard_.Title());
  held.Release();
  look(L"error");
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));

  OpenNotAdministrator();
  look(L"not-administrator");
}

// The frame at this display's DPI: 600 by 450 pixels at 96 DPI, and every place scaled with it.
TEST_F(EveryPage, TheFrameIsScaledToTheDisplay) {
  Open(Expected().licenseTitle);
  const HWND window = wizard_.Window();
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.right - outer.left, wizard_.Scaled(600)) << "at " << wizard_.Dpi() << " DPI";
  EXPECT_EQ(outer.bottom - outer.top, wizard_.Scaled(450)) << "at " << wizard_.Dpi() << " DPI";
  RECT client{};
  GetClientRect(window, &client);
  const LONG w = client.right;
  const LONG h = client.bottom;
  const auto s = [&](int pixels) { return static_cast<LONG>(wizard_.Scaled(pixels)); };
  const RECT next = gui::RectIn(wizard_.NextButton(), window);
  const RECT expectedNext{w - s(96), h - s(32), w - s(16), h - s(8)};
  EXPECT_TRUE(EqualRect(&next, &expectedNext))
      << next.left << "," << next.top << "-" << next.right << "," << next.bottom;
  const RECT page = gui::RectIn(wizard_.Page(), window);
  const RECT expectedPage{s(138), s(32), w, h - s(40)};
  EXPECT_TRUE(EqualRect(&page, &expectedPage))
      << page.left << "," << page.top << "-" << page.right << "," << page.bottom;
}

// ---- The host-running page -------------------------------------------------------------------

using HostRunning = InstallWizard;

TEST_F(HostRunning, NextIsEnabledOnceTheApplicationEnds) {
  const std::wstring standIn = StandInPath();
  ASSERT_FALSE(standIn.empty()) << "the test program needs the stand-in's path";
  const ScratchFolder scratch;
  const std::wstring application = scratch / L"Quarnel Lumivane X4 x64.exe";
  ASSERT_TRUE(CopyFileW(standIn.c_str(), application.c_str(), FALSE)) << GetLastError();
  const std::wstring eventName = L"lumivane-gui-test-" + std::to_wstring(GetCurrentProcessId());
  UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
  gui::DrivenProcess running;
  ASSERT_TRUE(running.Start(application, eventName));
  ASSERT_EQ(WaitForSingleObject(ready.get(), 10000), WAIT_OBJECT_0);

  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  gui::Click(wizard_.NextButton());
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().installationTitle)) << wizard_.Title();
  const HWND text = wizard_.PageControl(L"RichEdit20W", kRunningTextId);
  ASSERT_TRUE(text) << "no host-running text on the page shown";
  EXPECT_TRUE(gui::WaitUntil([&] {
    return gui::Text(text).find(L"Lumivane X4") != std::wstring::npos;
  })) << testing::PrintToString(gui::Text(text));
  EXPECT_EQ(gui::Text(text).find(L"%HOSTNAME%"), std::wstring::npos);
  EXPECT_FALSE(IsWindowEnabled(wizard_.NextButton()));
  wizard_.SavePicture(L"host-running-page");
  // Next stays refused while the application runs. The commands are taken in the order posted,
  // so the host page that Back leads to shows that Enter's Next has been handled: from the copying
  // it would have started there is no way back. (The keys themselves would click Back, which has
  // the focus.)
  PostCommand(wizard_, Command::EnterNext);
  PostCommand(wizard_, Command::ShiftEnterBack);
  ASSERT_TRUE(gui::WaitUntil([&] { return wizard_.Title() != Expected().installationTitle; }));
  ASSERT_EQ(wizard_.Title(), Expected().hostTitle) << "Enter left the host-running page";
  ASSERT_TRUE(wizard_.NextUntil(Expected().installationTitle, 2)) << wizard_.Title();
  ASSERT_EQ(wizard_.PageControl(L"RichEdit20W", kRunningTextId), text);
  EXPECT_FALSE(IsWindowEnabled(wizard_.NextButton()));

  const std::wstring runningText = gui::Text(text);
  running.Terminate();
  // The page looks at the process list every 750 ms.
  EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(wizard_.NextButton()) != FALSE; }))
      << "Next was not enabled after the application ended";
  EXPECT_NE(gui::Text(text), runningText) << "the page still says the application runs";
  EXPECT_EQ(gui::Text(text).find(L"%PRODUCTNAME%"), std::wstring::npos);
  InstallToCompletion();
}

// While the application runs, Back has the keyboard (Next cannot take it); once it ends, Next
// takes it, also when that happens while another window has the foreground, as when the user
// closes the application there: Enter then starts the copying.
TEST_F(HostRunning, TheKeyboardGoesToNextOnceTheApplicationEnds) {
  RunningProductApplication application;
  ASSERT_TRUE(application);
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().shortcutsTitle));
  gui::Click(wizard_.NextButton());
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().installationTitle)) << wizard_.Title();
  EXPECT_TRUE(gui::WaitUntil([&] {
    return gui::FocusedWindow(wizard_.Window()) == wizard_.BackButton();
  })) << "the focus is on a "
      << testing::PrintToString(gui::ClassName(gui::FocusedWindow(wizard_.Window())));
  {
    const gui::ForegroundWindow other;
    ASSERT_TRUE(other.Activate());
    application.End();
    ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(wizard_.NextButton()) != FALSE; }));
    ASSERT_TRUE(gui::BringToForeground(wizard_.Window()));
  }
  EXPECT_TRUE(gui::WaitUntil([&] {
    return gui::FocusedWindow(wizard_.Window()) == wizard_.NextButton();
  })) << "the focus is on a "
      << testing::PrintToString(gui::ClassName(gui::FocusedWindow(wizard_.Window())));
  ASSERT_TRUE(wizard_.Press(kEnter));
  EXPECT_TRUE(wizard_.WaitForTitle(Expected().completeTitle, 120000)) << wizard_.Title();
}

}  // namespace
