// The installer's wizard window driven from outside as a person would: its frame, buttons and
// title, the license, not-administrator and 32-bit pages, the keyboard commands, the hidden
// removal, the sizing rules and closing the window in each state. The texts follow the user
// interface language this program runs in, which is the installer's.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/installation_log.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/unique_handles.h"
#include "tests/support/installer_process.h"
#include "tests/ui/gui_driver.h"
#include "tests/ui/wizard_session.h"

using namespace lumivane;

namespace {

using namespace wizard;

// The path below HKEY_LOCAL_MACHINE, without a WOW6432Node part: UninstallEntryExists picks the
// 64-bit registry view by a flag when it opens the key.
const wchar_t kUninstallEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane Software Lumivane X4";

// A picture name with the language when it is not English, so that the runs keep theirs apart.
std::wstring PictureName(const std::wstring& page) { return page + LanguageSuffix(); }

// A send that fails yields -1, which is none of the BST_ states, so a box that cannot be asked
// counts as not ticked.
bool IsChecked(HWND box) { return gui::Send(box, BM_GETCHECK).value_or(-1) == BST_CHECKED; }

// KEY_WOW64_64KEY makes the answer independent of whether this program is built for 32 or 64 bits.
// Every failure to open the key counts as "no entry", a refused access as well as a missing key.
bool UninstallEntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The removal test looks for this file before it starts the wizard, as proof that the quiet
// installation really put the product in place.
std::wstring ProductProgram() {
  return PathParts(ProgramFiles64())
      .Append(L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe")
      .Join();
}

// True when the CTest entry that runs this program under a changed system names |condition|
// ("german", "without-rich-edit") after the installer and the picture folder: the condition must
// then be in force, so that the entry fails rather than passing on the unchanged system.
bool EntryRequires(const std::string& condition) {
  // Entry 0 is the program, 1 the installer and 2 the picture folder, so the conditions begin at
  // index 3. The size is tested first because begin() + 3 would lie beyond the end of a shorter
  // list.
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 3 &&
         std::find(arguments.begin() + 3, arguments.end(), condition) != arguments.end();
}

// ---- Texts, in English and in German -------------------------------------------------------

class WizardTexts : public WizardTest {
 protected:
  // An ASSERT_ that fails in SetUp keeps Google Test from running the test body, so a run that
  // asked for German fails here before any wizard is started. Without the "german" argument the
  // tests take whatever language is in force.
  void SetUp() override {
    if (EntryRequires("german")) {
      ASSERT_EQ(PRIMARYLANGID(GetThreadUILanguage()), LANG_GERMAN)
          << "the German session is not in force";
      // The thread's language and the table of texts are checked separately: with a table of
      // another language the comparisons below would say nothing about the German wizard.
      ASSERT_EQ(PRIMARYLANGID(Expected().language), LANG_GERMAN);
    }
    WizardTest::SetUp();
  }
};

// Nothing is clicked or typed here, so every check is about the state the wizard starts in. The
// button that is Back on later pages reads Quit, Next waits for the agreement, and Custom Install
// exists but is hidden.
TEST_F(WizardTexts, TheLicensePageIsTheFirstPage) {
  const Texts& t = Expected();
  Open(t.licenseTitle);
  EXPECT_EQ(gui::ClassName(wizard_.Window()), kWindowClass);
  EXPECT_EQ(gui::Text(wizard_.Window()), t.windowTitle);
  EXPECT_EQ(gui::Text(wizard_.BackButton()), t.quit);
  EXPECT_TRUE(IsWindowEnabled(wizard_.BackButton()));
  EXPECT_EQ(gui::Text(wizard_.NextButton()), t.next);
  EXPECT_FALSE(IsWindowEnabled(wizard_.NextButton()));
  ASSERT_TRUE(wizard_.CustomButton());
  EXPECT_EQ(gui::Text(wizard_.CustomButton()), t.customInstall);
  EXPECT_FALSE(IsWindowVisible(wizard_.CustomButton()));

  const HWND box = wizard_.PageControl(L"Button", kAgreementBoxId);
  ASSERT_TRUE(box) << "no agreement box on the page shown";
  EXPECT_EQ(gui::Text(box), t.agreement);
  // The button type is a number in the low bits and not a set of flags, so it is masked out and
  // compared whole. BS_AUTOCHECKBOX is 3 and shares bits with BS_DEFPUSHBUTTON (1) and BS_CHECKBOX
  // (2); a plain bit test would accept those too.
  EXPECT_EQ(gui::Style(box) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_FALSE(IsChecked(box));
  // This window class is registered by Msftedit.dll. MissingRichEdit below covers a system where
  // that library does not load.
  const HWND license = wizard_.PageControl(L"RichEdit50W", kLicenseTextId);
  ASSERT_TRUE(license) << "no license text on the page shown";
  EXPECT_TRUE(gui::Style(license) & ES_READONLY);
  EXPECT_TRUE(gui::Style(license) & WS_VSCROLL);
  // The limit only tells a real license from an empty or stub text; it is not the length of the
  // license and need not follow its edits.
  EXPECT_GT(gui::Text(license).size(), 1000u) << "the license text is missing";
  wizard_.SavePicture(PictureName(L"license-page"));
}

// Walks license, hosts, shortcuts and the same way back. Each click is followed by a wait for the
// next title, so that no click goes to a page that is still being replaced.
TEST_F(WizardTexts, TheHostAndShortcutPagesNameTheirButtons) {
  const Texts& t = Expected();
  // Made before Open so that the host is there whenever the installer looks for one. Without a
  // host the license leads straight to the shortcuts, and the host page would never come.
  const SeededPhotoshop photoshop;
  Open(t.licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(t.hostTitle)) << gui::Text(wizard_.TitleLabel());
  EXPECT_EQ(gui::Text(wizard_.BackButton()), t.back);
  EXPECT_EQ(gui::Text(wizard_.NextButton()), t.next);
  EXPECT_TRUE(IsWindowEnabled(wizard_.NextButton()));
  gui::Click(wizard_.NextButton());
  ASSERT_TRUE(wizard_.WaitForTitle(t.shortcutsTitle)) << gui::Text(wizard_.TitleLabel());
  EXPECT_EQ(gui::Text(wizard_.BackButton()), t.back);
  EXPECT_EQ(gui::Text(wizard_.NextButton()), t.next);
  // Back walks the same way home.
  gui::Click(wizard_.BackButton());
  ASSERT_TRUE(wizard_.WaitForTitle(t.hostTitle)) << gui::Text(wizard_.TitleLabel());
  gui::Click(wizard_.BackButton());
  EXPECT_TRUE(wizard_.WaitForTitle(t.licenseTitle));
  EXPECT_EQ(gui::Text(wizard_.BackButton()), t.quit);
  // The agreement has to outlive the walk to the other pages and back, or the user would have to
  // tick it again to go on.
  EXPECT_TRUE(IsChecked(wizard_.PageControl(L"Button", kAgreementBoxId)))
      << "the license page forgot the ticked box";
}

// Both buttons read Quit on this page, but only the one in Next's place is enabled. It is the
// default button too, which lets Enter end the program, as the NotAdministrator tests below rely
// on.
TEST_F(WizardTexts, TheNotAdministratorPageOffersOnlyToQuit) {
  const Texts& t = Expected();
  OpenNotAdministrator();
  EXPECT_EQ(gui::Text(wizard_.BackButton()), t.quit);
  EXPECT_FALSE(IsWindowEnabled(wizard_.BackButton()));
  EXPECT_EQ(gui::Text(wizard_.NextButton()), t.quit);
  EXPECT_TRUE(IsWindowEnabled(wizard_.NextButton()));
  EXPECT_TRUE(gui::IsDefaultButton(wizard_.NextButton()));
  const HWND link = wizard_.PageControl(L"SysLink", kSupportLinkId);
  ASSERT_TRUE(link) << "no support link on the page shown";
  // In a language without the text (German, French) the English text stands in.
  const std::wstring text = gui::Text(link);
  // The link control's text holds the sentence and the link together, so each part is searched for
  // in it instead of comparing the whole.
  EXPECT_NE(text.find(t.notAdminText), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_NE(text.find(t.notAdminLink), std::wstring::npos) << testing::PrintToString(text);
  // The opposite of the 32-bit error page, which has the same support link but must show a picture
  // beside it.
  EXPECT_FALSE(gui::FindDescendant(wizard_.Page(), kPictureClass, kPictureId))
      << "the not-administrator page has no picture";
  wizard_.SavePicture(PictureName(L"not-administrator-page"));
}

// Covers the question's wording, buttons and owner, and the answer No with nothing installed
// beforehand. RemovalKept below repeats the refusal with a real installation and looks at its
// files.
TEST_F(WizardTexts, AltUAsksBeforeRemovingAndNoKeepsEverything) {
  const Texts& t = Expected();
  Open(t.licenseTitle);
  ASSERT_TRUE(wizard_.Press(Alt('u')));
  const std::optional<gui::MessageBoxView> question = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(question) << "Alt+U showed no message box";
  // The caption is the same English word in every language, while the question itself comes from
  // the texts of the user's language.
  EXPECT_EQ(question->caption, L"Uninstall");
  EXPECT_EQ(question->text, t.uninstallQuestion);
  // Windows disables a message box's owner while the box is open, so this ownership is what keeps
  // the user from working the wizard behind the question.
  EXPECT_EQ(question->owner, wizard_.Window());
  EXPECT_TRUE(question->HasButton(IDYES));
  EXPECT_TRUE(question->HasButton(IDNO));
  ASSERT_TRUE(question->Press(IDNO));
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(question->window); }));
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  // "#32770" is the window class of dialogs and message boxes. A removal ends with a message box
  // of its own, so once the wizard has settled none may be there.
  EXPECT_TRUE(wizard_.Process().Windows(L"#32770").empty()) << "a removal ran after No";
  EXPECT_EQ(wizard_.Title(), t.licenseTitle);
}

// ---- The license page ------------------------------------------------------------------------

using LicensePage = WizardTest;

// The second round shows that the box can be ticked and cleared repeatedly, and that Next follows
// it each time instead of staying enabled after the first tick.
TEST_F(LicensePage, NextIsEnabledAndTheDefaultButtonOnlyWhileTheBoxIsTicked) {
  Open(Expected().licenseTitle);
  const HWND next = wizard_.NextButton();
  const HWND back = wizard_.BackButton();
  const HWND box = wizard_.PageControl(L"Button", kAgreementBoxId);
  ASSERT_TRUE(box);
  EXPECT_FALSE(IsWindowEnabled(next));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(wizard_.SetAgreement(true)) << "round " << round;
    EXPECT_TRUE(IsWindowEnabled(next));
    EXPECT_TRUE(gui::IsDefaultButton(next));
    EXPECT_FALSE(gui::IsDefaultButton(back));
    ASSERT_TRUE(wizard_.SetAgreement(false)) << "round " << round;
    EXPECT_FALSE(IsWindowEnabled(next));
  }
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
}

TEST_F(LicensePage, EnterDoesNothingUntilTheBoxIsTickedThenActsAsNext) {
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.Press(kEnter));
  // Press only types the key. Without waiting until it has been handled, the title would be read
  // too early, and the check would pass even if Enter moved on a moment later.
  ASSERT_TRUE(wizard_.DrainKeys()) << "the focus does not move with Tab";
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
  EXPECT_TRUE(wizard_.Process().IsRunning());

  // The same key with the box ticked now has to move on, which also shows that the Enter above did
  // reach the wizard and was ignored for want of the agreement.
  ASSERT_TRUE(wizard_.SetAgreement(true));
  ASSERT_TRUE(wizard_.Press(kEnter));
  // Without a host the product's shortcuts come next.
  EXPECT_TRUE(wizard_.WaitForTitle(Expected().shortcutsTitle)) << wizard_.Title();
  EXPECT_EQ(gui::Text(wizard_.BackButton()), Expected().back);
}

// One way to quit from the license page. The name becomes the last part of the test's name, so it
// must be unique and made of letters, digits and underscores.
struct QuitWay {
  const char* name;
  // Returns nothing because the ASSERT_ macros need a void function. One that fails ends only this
  // function; the test still goes on to wait for the exit.
  std::function<void(Session&)> act;
};

class LicensePageQuit : public WizardTest, public testing::WithParamInterface<QuitWay> {};

// Comparing with an optional that holds 0 refuses both another exit code and an empty result,
// which stands for no exit code at all.
TEST_P(LicensePageQuit, EndsTheProgramWithCodeZero) {
  Open(Expected().licenseTitle);
  GetParam().act(wizard_);
  EXPECT_EQ(wizard_.Process().WaitForExit(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LicensePageQuit,
    testing::Values(QuitWay{"ShiftEnter", [](Session& s) { ASSERT_TRUE(s.Press(kShiftEnter)); }},
                    QuitWay{"ShiftEnterWhenTicked",
                            [](Session& s) {
                              // Ticking enables Next, and Shift+Enter must still mean the other
                              // button and quit instead of moving on.
                              ASSERT_TRUE(s.SetAgreement(true));
                              ASSERT_TRUE(s.Press(kShiftEnter));
                            }},
                    QuitWay{"QuitButton", [](Session& s) { gui::Click(s.BackButton()); }}),
    [](const testing::TestParamInfo<QuitWay>& info) { return info.param.name; });

// ---- Keyboard --------------------------------------------------------------------------------

using Keyboard = WizardTest;

// Enter on the focused Next button is one Next, not the accelerator's and the button's click.
TEST_F(Keyboard, EnterOnTheFocusedNextButtonMovesOnePage) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.SetAgreement(true));
  // The focus has to be on Next itself: only there could one Enter be taken twice, once as the
  // keyboard command and once as a click of the focused button.
  ASSERT_TRUE(gui::TabTo(wizard_.Window(), wizard_.NextButton())) << "Tab never reached Next";
  ASSERT_TRUE(wizard_.Press(kEnter));
  // First wait for the title to change at all, then let all keys be handled, and only then
  // compare. Waiting for the host title alone would succeed in passing even if a second Next
  // followed and went on to the shortcuts.
  ASSERT_TRUE(gui::WaitUntil([&] { return wizard_.Title() != Expected().licenseTitle; }));
  ASSERT_TRUE(wizard_.DrainKeys());
  EXPECT_EQ(wizard_.Title(), Expected().hostTitle) << "Enter moved more than one page";
}

// The mirror of the test above. If the focused button took the key as a click as well, the wizard
// would go from the hosts back to the license and then, the box still being ticked, forward to the
// hosts again. Comparing after DrainKeys catches that round trip.
TEST_F(Keyboard, ShiftEnterOnTheFocusedNextButtonMovesOnePageBack) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  ASSERT_TRUE(gui::TabTo(wizard_.Window(), wizard_.NextButton())) << "Tab never reached Next";
  ASSERT_TRUE(wizard_.Press(kShiftEnter));
  ASSERT_TRUE(gui::WaitUntil([&] { return wizard_.Title() != Expected().hostTitle; }));
  ASSERT_TRUE(wizard_.DrainKeys());
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle) << "Shift+Enter also pressed Next";
}

// Unlike the two tests above, this one does not move the focus to a button first, so the keys have
// to work as commands of the whole window.
TEST_F(Keyboard, EnterAndShiftEnterWalkForwardAndBack) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.SetAgreement(true));
  ASSERT_TRUE(wizard_.Press(kEnter));
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().hostTitle)) << wizard_.Title();
  ASSERT_TRUE(wizard_.Press(kShiftEnter));
  ASSERT_TRUE(wizard_.WaitForTitle(Expected().licenseTitle)) << wizard_.Title();
  EXPECT_TRUE(wizard_.Process().IsRunning());
}

// Enter belongs to the push button or link that has the focus; elsewhere it means Next.
TEST_F(Keyboard, EnterOnTheFocusedQuitButtonQuits) {
  Open(Expected().licenseTitle);
  // With the box ticked, Enter as Next would move on.
  ASSERT_TRUE(wizard_.SetAgreement(true));
  // On the license page the Back button is the one that reads Quit.
  ASSERT_TRUE(gui::TabTo(wizard_.Window(), wizard_.BackButton())) << "Tab never reached Quit";
  ASSERT_TRUE(wizard_.Press(kEnter));
  EXPECT_EQ(wizard_.Process().WaitForExit(), std::optional<DWORD>(0));
}

// The user's browser, as the support link finds it, replaced by a command that notes the address
// it is given under HKEY_CURRENT_USER\Software\LumivaneTestBrowser; put back at the end.
class NotingBrowser {
 public:
  // The user's present choice is read in the initialiser, before the body overwrites it; read any
  // later, the destructor would put back the test's own entry. An empty string stands for "no
  // choice was set".
  NotingBrowser()
      : previousChoice_(
            ReadString(HKEY_CURRENT_USER, kChoiceKey, L"Progid", RegistryView::Default)) {
    // The command ends in /d so that the address put after it becomes the data of the value
    // Opened. With /f, reg.exe overwrites an earlier value without asking, for which there would
    // be no one to answer.
    const std::wstring command =
        L"%SystemRoot%\\system32\\reg.exe add HKCU\\Software\\LumivaneTestBrowser /v Opened /f /d";
    // The chain stops at the first write that fails. The choice is then read back, so that usable_
    // is true only when the replacement has really taken hold.
    usable_ =
        WriteString(HKEY_CLASSES_ROOT, kCommandKey, L"", command, RegistryView::Default) == 0 &&
        WriteString(HKEY_CURRENT_USER, kChoiceKey, L"Progid", L"LumivaneTestBrowser",
                    RegistryView::Default) == 0 &&
        ReadString(HKEY_CURRENT_USER, kChoiceKey, L"Progid", RegistryView::Default) ==
            L"LumivaneTestBrowser";
  }
  // A copy would restore the choice and delete the keys when it ends, while the original still
  // counts on them.
  NotingBrowser(const NotingBrowser&) = delete;
  NotingBrowser& operator=(const NotingBrowser&) = delete;
  // Runs after a half-done replacement as well, so it undoes every step without asking usable_.
  // Where there was no choice before, the value is deleted, since writing an empty one would not
  // bring back the former state. The noted address goes too, so that a later test cannot take it
  // for its own.
  ~NotingBrowser() {
    if (!previousChoice_.empty())
      (void)WriteString(HKEY_CURRENT_USER, kChoiceKey, L"Progid", previousChoice_,
                        RegistryView::Default);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kChoiceKey, L"Progid");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"LumivaneTestBrowser");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\LumivaneTestBrowser");
  }
  // False where the user's browser choice cannot be replaced (Windows guards it).
  explicit operator bool() const { return usable_; }
  // Empty until the command has run. It runs in a process of its own, so callers have to poll for
  // the result.
  std::wstring Opened() const {
    return ReadString(HKEY_CURRENT_USER, L"Software\\LumivaneTestBrowser", L"Opened",
                      RegistryView::Default);
  }

 private:
  static constexpr wchar_t kChoiceKey[] =
      L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
  // The first part must equal the Progid written under kChoiceKey, because that name is what leads
  // from the user's choice to this command. The destructor deletes the tree by the same name.
  static constexpr wchar_t kCommandKey[] = L"LumivaneTestBrowser\\Shell\\Open\\Command";
  std::wstring previousChoice_;
  bool usable_ = false;
};

TEST_F(Keyboard, EnterOnTheFocusedSupportLinkOpensItAndTheWizardStays) {
  const NotingBrowser browser;
  // Skipped before the wizard is opened: without the replacement, Enter on the link would start
  // the user's real browser.
  if (!browser) GTEST_SKIP() << "the user's browser choice cannot be replaced here";
  OpenNotAdministrator();
  const HWND link = wizard_.PageControl(L"SysLink", kSupportLinkId);
  ASSERT_TRUE(link);
  ASSERT_TRUE(gui::TabTo(wizard_.Window(), link)) << "Tab never reached the link";
  ASSERT_TRUE(wizard_.Press(kEnter));
  // Tells a session with a desktop shell from one without; the two expect opposite results from
  // the same key.
  if (GetShellWindow()) {
    EXPECT_TRUE(gui::WaitUntil([&] { return !browser.Opened().empty(); }))
        << "the browser was not asked to open the link";
    // Only the path is compared, so the test holds whatever the rest of the address looks like.
    EXPECT_NE(browser.Opened().find(L"/support"), std::wstring::npos)
        << testing::PrintToString(browser.Opened());
  } else {
    // Without a desktop shell the desktop user cannot be had, and the wizard starts nothing with
    // its own token: the browser is never asked.
    EXPECT_FALSE(gui::WaitUntil([&] { return !browser.Opened().empty(); }, 3000))
        << testing::PrintToString(browser.Opened());
  }
  EXPECT_TRUE(wizard_.Process().IsRunning()) << "Enter on the link ended the wizard";
  EXPECT_EQ(wizard_.Title(), Expected().notAdminTitle);
}

// Tab visits the page's controls, then Custom Install..., Back and Next, and comes round again.
struct TabCase {
  // A page and its expected tab stops. Both steps are functions because the windows exist only
  // once the test has started the wizard, and the controls of a page can be looked up only while
  // that page is shown.
  const char* name;
  // Chooses between Open and OpenNotAdministrator, and with it the first page that reach starts
  // from.
  bool administrator;
  std::function<bool(Session&)> reach;  // from the first page to the page
  // Called after reach; a control that is missing comes back as null, which the test refuses
  // before it compares.
  std::function<std::vector<HWND>(const Session&)> order;
};

class TabOrder : public WizardTest, public testing::WithParamInterface<TabCase> {};

// Gets to the page, collects the expected windows, lets gui::TabCycle walk the focus round once,
// and compares the two lists as circles. The number of stops is compared too, so an extra stop
// fails as surely as a missing one.
TEST_P(TabOrder, RunsInReadingOrder) {
  const SeededPhotoshop photoshop;
  if (GetParam().administrator)
    Open(Expected().licenseTitle);
  else
    OpenNotAdministrator();
  // A failed ASSERT_ inside Open returns only from Open, so the test has to stop itself before it
  // works with a wizard that did not come up.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(GetParam().reach(wizard_)) << wizard_.Title();
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  const std::vector<HWND> expected = GetParam().order(wizard_);
  for (HWND control : expected) ASSERT_TRUE(control);
  std::vector<HWND> cycle = gui::TabCycle(wizard_.Window());
  // Has to be an ASSERT_: the loop at the end indexes both lists with one counter and relies on
  // their equal length.
  ASSERT_EQ(cycle.size(), expected.size()) << "the focus visits another number of controls";
  // The walk starts where the focus is; compare from the page's first control.
  const auto first = std::find(cycle.begin(), cycle.end(), expected.front());
  ASSERT_NE(first, cycle.end()) << "Tab never reaches the page's first control";
  // Turns the cycle without changing its order. On the license page with the focus on the box, the
  // walk gives box, Back, Next, text; the text is at index 3, and after the rotation the list
  // reads text, box, Back, Next, as expected.
  std::rotate(cycle.begin(), first, cycle.end());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(cycle[i], expected[i])
        << "stop " << i << " is a " << testing::PrintToString(gui::ClassName(cycle[i]));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TabOrder,
    testing::Values(
        TabCase{"License", true, [](Session& s) { return s.SetAgreement(true); },
                [](const Session& s) {
                  // Next is among the stops because reach has ticked the box. Tab passes over
                  // disabled controls, so with the box clear only three stops would remain.
                  return std::vector<HWND>{s.PageControl(L"RichEdit50W", kLicenseTextId),
                                           s.PageControl(L"Button", kAgreementBoxId),
                                           s.BackButton(), s.NextButton()};
                }},
        TabCase{"HostSelection", true,
                [](Session& s) { return s.AcceptLicenseAndGoTo(Expected().hostTitle); },
                [](const Session& s) {
                  // Custom Install is hidden until Alt+C, and a hidden button is no tab stop; the
                  // next case has the same page with the button shown.
                  return std::vector<HWND>{s.PageControl(L"SysListView32", kHostListId),
                                           s.PageControl(L"Button", kExternalEditorsBoxId),
                                           s.BackButton(), s.NextButton()};
                }},
        TabCase{"HostSelectionWithCustomInstall", true,
                [](Session& s) {
                  // The steps depend on their order, and && stops at the first that fails. The
                  // wait at the end is needed because Press returns before the wizard has acted on
                  // Alt+C, and a button that is still disabled would be missing from the cycle.
                  return s.AcceptLicenseAndGoTo(Expected().hostTitle) && s.Press(Alt('c')) &&
                         gui::WaitUntil([&] { return IsWindowEnabled(s.CustomButton()) != FALSE; });
                },
                [](const Session& s) {
                  return std::vector<HWND>{s.PageControl(L"SysListView32", kHostListId),
                                           s.PageControl(L"Button", kExternalEditorsBoxId),
                                           s.CustomButton(), s.BackButton(), s.NextButton()};
                }},
        TabCase{"Shortcuts", true,
                [](Session& s) {
                  // With a host seeded, the host page comes between the license and the shortcuts,
                  // so it is reached by name first and then left with Next.
                  return s.AcceptLicenseAndGoTo(Expected().hostTitle) &&
                         s.NextUntil(Expected().shortcutsTitle);
                },
                [](const Session& s) {
                  return std::vector<HWND>{s.PageControl(L"Button", kDesktopBoxId),
                                           s.PageControl(L"Button", kStartMenuBoxId),
                                           s.BackButton(), s.NextButton()};
                }},
        TabCase{
            "NotAdministrator", false, [](Session&) { return true; },
            [](const Session& s) {
              // Two stops only: Back is disabled on this page and takes no focus.
              return std::vector<HWND>{s.PageControl(L"SysLink", kSupportLinkId), s.NextButton()};
            }}),
    [](const testing::TestParamInfo<TabCase>& info) { return info.param.name; });

// Space is typed without any arrow key before it, so the first host must already be the list's
// current item and not merely the first one shown. The second Space shows that the key toggles the
// tick.
TEST_F(Keyboard, TheHostListOpensOnItsFirstHostAndSpaceTicksIt) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  const HWND list = wizard_.PageControl(L"SysListView32", kHostListId);
  ASSERT_TRUE(list);
  // Waits because the title can appear before the focus has been set. Keys typed earlier could go
  // to another control.
  ASSERT_TRUE(gui::WaitUntil([&] { return gui::FocusedWindow(wizard_.Window()) == list; }))
      << "the list does not have the focus";
  ASSERT_TRUE(gui::IsListItemTicked(list, 0));
  ASSERT_TRUE(wizard_.Press({VK_SPACE}));
  EXPECT_TRUE(gui::WaitUntil([&] { return !gui::IsListItemTicked(list, 0); }))
      << "Space did not clear the first host";
  ASSERT_TRUE(wizard_.Press({VK_SPACE}));
  EXPECT_TRUE(gui::WaitUntil([&] { return gui::IsListItemTicked(list, 0); }));
}

// The license text is read with its caret: the navigation keys move the caret, the text scrolls
// along so that the caret stays in view, and the caret shows where the keyboard is.
TEST_F(Keyboard, TheNavigationKeysMoveTheCaretThroughTheLicenseText) {
  Open(Expected().licenseTitle);
  const HWND text = wizard_.PageControl(L"RichEdit50W", kLicenseTextId);
  ASSERT_TRUE(text);
  ASSERT_TRUE(gui::TabTo(wizard_.Window(), text)) << "Tab never reached the license text";
  // EM_LINEFROMCHAR with -1 asks for the line of the caret, counted from 0. A failed send gives -1
  // here and in firstLine, which matches no line the test waits for.
  const auto caretLine = [&] {
    return gui::Send(text, EM_LINEFROMCHAR, static_cast<WPARAM>(-1)).value_or(-1);
  };
  const auto firstLine = [&] { return gui::Send(text, EM_GETFIRSTVISIBLELINE).value_or(-1); };
  const LRESULT lastLine = gui::Send(text, EM_GETLINECOUNT).value_or(0) - 1;
  ASSERT_GT(lastLine, 40) << "the license text is too short to page through";
  // The caret belongs to the wizard's thread, in another process, so it is asked for through that
  // thread's GUI information. GetGUIThreadInfo fails unless cbSize is set first.
  const auto caretShown = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(text, nullptr), &info) &&
           info.hwndCaret == text;
  };
  EXPECT_TRUE(gui::WaitUntil(caretShown)) << "the license text shows no caret";
  ASSERT_EQ(caretLine(), 0);
  ASSERT_EQ(firstLine(), 0);

  ASSERT_TRUE(wizard_.Press({VK_DOWN}));
  EXPECT_TRUE(gui::WaitUntil([&] { return caretLine() == 1; }))
      << "Down left the caret on line " << caretLine();
  ASSERT_TRUE(wizard_.Press({VK_NEXT}));
  // How far one page goes depends on the font and the height of the control, so only a clear jump
  // and some scrolling are asked for, not an exact line.
  EXPECT_TRUE(gui::WaitUntil([&] { return caretLine() > 5 && firstLine() > 0; }))
      << "Page Down left the caret on line " << caretLine() << ", the first line shown "
      << firstLine();
  const LRESULT afterPage = caretLine();
  EXPECT_GE(afterPage, firstLine()) << "the caret is above the lines shown";
  ASSERT_TRUE(wizard_.Press({VK_UP}));
  EXPECT_TRUE(gui::WaitUntil([&] { return caretLine() == afterPage - 1; }))
      << "Up left the caret on line " << caretLine() << " after " << afterPage;
  // The members after the key code are Shift and Ctrl, so this is Ctrl+End, and Ctrl+Home further
  // down.
  ASSERT_TRUE(wizard_.Press({VK_END, false, true}));
  EXPECT_TRUE(gui::WaitUntil([&] { return caretLine() == lastLine; }))
      << "Ctrl+End left the caret on line " << caretLine() << " of " << lastLine;
  // The first line shown must now be at or beyond the line the caret had after Page Down, which
  // means that the view went along to the end and not only the caret.
  EXPECT_GT(firstLine(), afterPage - 1) << "the end of the text is not shown";
  EXPECT_TRUE(caretShown());
  ASSERT_TRUE(wizard_.Press({VK_HOME, false, true}));
  EXPECT_TRUE(gui::WaitUntil([&] { return caretLine() == 0 && firstLine() == 0; }))
      << "Ctrl+Home left the caret on line " << caretLine();
  // The keys stayed with the text: the page is still the license page with the text focused.
  EXPECT_EQ(gui::FocusedWindow(wizard_.Window()), text);
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
}

// ---- Accessibility ---------------------------------------------------------------------------

using Accessibility = WizardTest;

// A list view has no caption of its own, and the title label belongs to the frame and not to the
// page. The name therefore has to be given to the list for a screen reader to announce what it
// holds.
TEST_F(Accessibility, TheHostListIsNamedByThePageTitle) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  const HWND list = wizard_.PageControl(L"SysListView32", kHostListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(gui::AccessibleName(list), Expected().hostTitle);
}

// ---- Accelerators ----------------------------------------------------------------------------

using Accelerators = WizardTest;

TEST_F(Accelerators, AltCOnTheHostPageShowsCustomInstallLeftOfBack) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  // The handle can be taken while the button is hidden, since the button exists from the start;
  // Alt+C only shows it.
  const HWND custom = wizard_.CustomButton();
  EXPECT_FALSE(IsWindowVisible(custom)) << "shown before Alt+C";
  ASSERT_TRUE(wizard_.Press(Alt('c')));
  ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowVisible(custom) != FALSE; }))
      << "Alt+C did not show the Custom Install button";
  EXPECT_EQ(gui::Text(custom), Expected().customInstall);
  // Both rectangles are taken relative to the main window, so that their edges can be compared.
  // The button must end at or before Back's left edge and share its top and bottom, so the row of
  // buttons stays even.
  const RECT customRect = gui::RectIn(custom, wizard_.Window());
  const RECT backRect = gui::RectIn(wizard_.BackButton(), wizard_.Window());
  EXPECT_LE(customRect.right, backRect.left);
  EXPECT_EQ(customRect.top, backRect.top);
  EXPECT_EQ(customRect.bottom, backRect.bottom);
}

// The command is not lost on a page that has no use for it: the wizard remembers it and shows the
// button as soon as the host page comes, without a second Alt+C.
TEST_F(Accelerators, AltCOnTheLicensePageShowsNothingThereButOffersItOnTheHostPage) {
  const SeededPhotoshop photoshop;
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.Press(Alt('c')));
  ASSERT_TRUE(wizard_.DrainKeys());
  EXPECT_FALSE(IsWindowVisible(wizard_.CustomButton()));
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
  ASSERT_TRUE(wizard_.AcceptLicenseAndGoTo(Expected().hostTitle));
  EXPECT_TRUE(IsWindowVisible(wizard_.CustomButton()));
}

// The box is expected to be empty, and its caption is the same English text in every language.
TEST_F(Accelerators, AltBShowsAnEmptyBillOfMaterials) {
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.Press(Alt('b')));
  const std::optional<gui::MessageBoxView> box = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(box) << "Alt+B showed no message box";
  EXPECT_EQ(box->caption, L"Bill of Materials");
  EXPECT_EQ(box->text, L"");
  EXPECT_EQ(box->owner, wizard_.Window());
  ASSERT_TRUE(box->Press(IDOK));
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(box->window); }));
  // The owner was disabled while the box was open; the wizard is usable again only when it has
  // been enabled once more.
  EXPECT_TRUE(IsWindowEnabled(wizard_.Window()));
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
}

TEST_F(Accelerators, AltSlashAndAltXDoNothing) {
  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.Press(Alt('/')));
  ASSERT_TRUE(wizard_.Press(Alt('x')));
  // One wait covers both keys, as it returns only when everything typed before has been handled.
  // Only then do the missing message box and the unchanged title mean something.
  ASSERT_TRUE(wizard_.DrainKeys());
  EXPECT_TRUE(wizard_.Process().Windows(L"#32770").empty());
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
  EXPECT_TRUE(wizard_.Process().IsRunning());
}

// ---- The hidden removal ----------------------------------------------------------------------

using Removal = WizardTest;

// Installs quietly, notes what the installation log lists, removes through the wizard, and then
// looks for each noted file. The checks before the wizard opens matter: without them, files that
// were never installed would pass for removed ones.
TEST_F(Removal, AltUAnsweredYesRemovesTheInstallationAndSaysSo) {
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);
  // Read now because the removal deletes the log along with the files, as is checked below.
  const std::vector<std::wstring> installed = ReadInstallationLog(InstallationLogPath());
  ASSERT_FALSE(installed.empty());
  ASSERT_TRUE(PathExists(ProductProgram()));
  ASSERT_TRUE(UninstallEntryExists());

  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.Press(Alt('u')));
  const std::optional<gui::MessageBoxView> question = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(question);
  ASSERT_EQ(question->text, Expected().uninstallQuestion);
  ASSERT_TRUE(question->Press(IDYES));
  std::optional<gui::MessageBoxView> done;
  // Polls in short steps, as the question may still be found while it closes. Only a message box
  // with another window that still exists counts as the closing message. The long limit leaves
  // time for the removal itself.
  ASSERT_TRUE(gui::WaitUntil(
      [&] {
        done = gui::WaitForMessageBox(wizard_.Process(), 100);
        return done && done->window != question->window && IsWindow(done->window);
      },
      60000))
      << "no message after the removal";
  EXPECT_EQ(done->caption, L"Uninstall");
  EXPECT_EQ(done->text, Expected().uninstallDone);
  EXPECT_EQ(done->owner, wizard_.Window());
  EXPECT_TRUE(done->HasButton(IDOK));

  // A file left behind is reported by name, and the loop goes on, so one run shows all that
  // remain.
  for (const std::wstring& file : installed) EXPECT_FALSE(PathExists(file)) << file;
  EXPECT_FALSE(PathExists(InstallationLogPath()));
  EXPECT_FALSE(UninstallEntryExists());

  ASSERT_TRUE(done->Press(IDOK));
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(done->window); }));
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
  // The removal does not end the wizard: it is back on the license page and closes with code 0
  // like any other.
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));
}

// The question defaults to No, since Yes destroys the installation: Enter keeps it.
struct KeepingAnswer {
  const char* name;
  // Gives the answer and returns whether it could be given. The test itself waits for the question
  // to close.
  std::function<bool(const gui::MessageBoxView&)> answer;
};

class RemovalKept : public WizardTest, public testing::WithParamInterface<KeepingAnswer> {};

// Starts like the removal test above but refuses, and then expects the files, the log and the
// uninstall entry all to be there still.
TEST_P(RemovalKept, LeavesTheInstallation) {
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);
  const std::vector<std::wstring> installed = ReadInstallationLog(InstallationLogPath());
  ASSERT_FALSE(installed.empty());

  Open(Expected().licenseTitle);
  ASSERT_TRUE(wizard_.Press(Alt('u')));
  const std::optional<gui::MessageBoxView> question = gui::WaitForMessageBox(wizard_.Process());
  ASSERT_TRUE(question);
  // The buttons of a message box carry the values it returns as their control ids, so IDNO finds
  // the No button in any language.
  EXPECT_TRUE(gui::IsDefaultButton(GetDlgItem(question->window, IDNO)))
      << "No is not the question's default button";
  EXPECT_FALSE(gui::IsDefaultButton(GetDlgItem(question->window, IDYES)));
  ASSERT_TRUE(GetParam().answer(*question));
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(question->window); }));
  // Gives a removal that was started by mistake the chance to show itself before the files are
  // looked at.
  ASSERT_TRUE(gui::Settle(wizard_.Window()));
  EXPECT_TRUE(wizard_.Process().Windows(L"#32770").empty()) << "a removal ran";
  for (const std::wstring& file : installed) EXPECT_TRUE(PathExists(file)) << file;
  EXPECT_TRUE(PathExists(InstallationLogPath()));
  EXPECT_TRUE(UninstallEntryExists());
  EXPECT_EQ(wizard_.Title(), Expected().licenseTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RemovalKept,
    testing::Values(KeepingAnswer{"No",
                                  [](const gui::MessageBoxView& box) { return box.Press(IDNO); }},
                    KeepingAnswer{"Enter",
                                  [](const gui::MessageBoxView& box) {
                                    // Typed into the question's own window, because the wizard
                                    // behind it is disabled. No button is named, so the outcome
                                    // rests on which one is the default.
                                    return gui::Press(box.window, kEnter);
                                  }}),
    [](const testing::TestParamInfo<KeepingAnswer>& info) { return info.param.name; });

// ---- The not-administrator page --------------------------------------------------------------

using NotAdministrator = WizardTest;

// Shift+Enter stands for Back, which is disabled here, so the key must have no effect even though
// that button reads Quit. Enter stands for Next, which is the Quit button that works on this page.
TEST_F(NotAdministrator, ShiftEnterDoesNothingAndEnterQuits) {
  OpenNotAdministrator();
  ASSERT_TRUE(wizard_.Press(kShiftEnter));
  ASSERT_TRUE(wizard_.DrainKeys());
  EXPECT_TRUE(wizard_.Process().IsRunning()) << "Shift+Enter acted on the disabled Back";
  EXPECT_EQ(wizard_.Title(), Expected().notAdminTitle);
  ASSERT_TRUE(wizard_.Press(kEnter));
  EXPECT_EQ(wizard_.Process().WaitForExit(), std::optional<DWORD>(0));
}

TEST_F(NotAdministrator, TheQuitButtonEndsTheProgram) {
  OpenNotAdministrator();
  gui::Click(wizard_.NextButton());
  EXPECT_EQ(wizard_.Process().WaitForExit(), std::optional<DWORD>(0));
}

// ---- The frame -------------------------------------------------------------------------------

using Frame = WizardTest;

TEST_F(Frame, IsAFixedSizeWindowCentredOnTheWorkArea) {
  Open(Expected().licenseTitle);
  const HWND window = wizard_.Window();
  RECT outer{};
  GetWindowRect(window, &outer);
  // The size is that of the whole window with title bar and borders, not of the client area.
  EXPECT_EQ(outer.right - outer.left, 600);
  EXPECT_EQ(outer.bottom - outer.top, 450);
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size of the structure is set.
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& work = monitor.rcWork;
  // The work area leaves out the task bar and need not begin at 0, hence the added left and top.
  // On a work area of 1920 by 1040 at (0, 0) the window stands at (1920 - 600) / 2 = 660 and (1040
  // - 450) / 2 = 295.
  EXPECT_EQ(outer.left, work.left + (work.right - work.left - 600) / 2);
  EXPECT_EQ(outer.top, work.top + (work.bottom - work.top - 450) / 2);
  const LONG style = gui::Style(window);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  // This style lets Tab move from the frame into the controls of the page, which is a child
  // window; the tab order tests depend on it.
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

TEST_F(Frame, ButtonsTitleAndPageSitAtTheirPlaces) {
  Open(Expected().licenseTitle);
  // The hidden Custom Install button has its place too.
  const HWND window = wizard_.Window();
  RECT client{};
  GetClientRect(window, &client);
  // A client rectangle begins at (0, 0), so its right and bottom are the width and height. The
  // places are counted from these because title bar and borders take a varying share of the 600 by
  // 450.
  const LONG w = client.right;
  const LONG h = client.bottom;
  // The buttons hang on the lower right corner, 24 high and 16 apart. Next runs from w - 96 to w -
  // 16 and is 80 wide, Back is 80 wide as well, and Custom Install is 100 wide. The page ends 40
  // above the lower edge, which leaves the strip for the buttons.
  const struct {
    const char* name;
    HWND control;
    RECT expected;
  } places[] = {
      {"Next", wizard_.NextButton(), {w - 96, h - 32, w - 16, h - 8}},
      {"Back", wizard_.BackButton(), {w - 192, h - 32, w - 112, h - 8}},
      {"Custom Install", wizard_.CustomButton(), {w - 308, h - 32, w - 208, h - 8}},
      {"title label", wizard_.TitleLabel(), {135, 7, w - 7, 37}},
      {"license page", wizard_.Page(), {138, 32, w, h - 40}},
  };
  for (const auto& place : places) {
    ASSERT_TRUE(place.control) << place.name;
    const RECT actual = gui::RectIn(place.control, window);
    EXPECT_TRUE(EqualRect(&actual, &place.expected))
        << place.name << ": " << actual.left << "," << actual.top << "-" << actual.right << ","
        << actual.bottom << " instead of " << place.expected.left << "," << place.expected.top
        << "-" << place.expected.right << "," << place.expected.bottom;
  }
}

// The edge being dragged, the rectangle Windows would propose, and the rectangle the wizard must
// leave in its place.
struct SizingCase {
  const char* name;
  WPARAM edge;
  RECT dragged;
  RECT kept;
};

class Sizing : public WizardTest, public testing::WithParamInterface<SizingCase> {};

// WM_SIZING lets a window correct the proposed rectangle in place and answer TRUE. The edge
// opposite the dragged one must stay: for the left edge of {100, 100, 300, 250}, right stays 300
// and left becomes 300 - 600 = -300, while the height of 150 is left alone. For the lower right
// corner, right becomes 100 + 600 = 700 and bottom 100 + 450 = 550.
TEST_P(Sizing, KeepsTheRectangleAtLeast600By450) {
  Open(Expected().licenseTitle);
  // A copy, since the wizard's answer is written into it. Windows carries the rectangle of this
  // system message to the other process and back.
  RECT rect = GetParam().dragged;
  const std::optional<LRESULT> result =
      gui::Send(wizard_.Window(), WM_SIZING, GetParam().edge, reinterpret_cast<LPARAM>(&rect));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, TRUE);
  EXPECT_TRUE(EqualRect(&rect, &GetParam().kept))
      << rect.left << "," << rect.top << "-" << rect.right << "," << rect.bottom;
}

// A 200 by 150 rectangle at (100, 100) to (300, 250), dragged by each edge and corner.
INSTANTIATE_TEST_SUITE_P(
    Edges, Sizing,
    testing::Values(
        SizingCase{"Left", WMSZ_LEFT, {100, 100, 300, 250}, {-300, 100, 300, 250}},
        SizingCase{"Right", WMSZ_RIGHT, {100, 100, 300, 250}, {100, 100, 700, 250}},
        SizingCase{"Top", WMSZ_TOP, {100, 100, 300, 250}, {100, -200, 300, 250}},
        SizingCase{"Bottom", WMSZ_BOTTOM, {100, 100, 300, 250}, {100, 100, 300, 550}},
        SizingCase{"TopLeft", WMSZ_TOPLEFT, {100, 100, 300, 250}, {-300, -200, 300, 250}},
        SizingCase{"TopRight", WMSZ_TOPRIGHT, {100, 100, 300, 250}, {100, -200, 700, 250}},
        SizingCase{"BottomLeft", WMSZ_BOTTOMLEFT, {100, 100, 300, 250}, {-300, 100, 300, 550}},
        SizingCase{"BottomRight", WMSZ_BOTTOMRIGHT, {100, 100, 300, 250}, {100, 100, 700, 550}},
        // Only the short side is mended; a large enough rectangle stays as it is.
        SizingCase{"WideButLow", WMSZ_BOTTOMRIGHT, {0, 0, 800, 100}, {0, 0, 800, 450}},
        SizingCase{"HighButNarrow", WMSZ_TOPLEFT, {0, 0, 100, 700}, {-500, 0, 100, 700}},
        SizingCase{"LargeEnough", WMSZ_BOTTOMRIGHT, {10, 20, 810, 620}, {10, 20, 810, 620}}),
    [](const testing::TestParamInfo<SizingCase>& info) { return info.param.name; });

TEST_F(Frame, MinimisingAndRestoringMovesNothing) {
  Open(Expected().licenseTitle);
  const HWND window = wizard_.Window();
  const std::vector<HWND> controls = {wizard_.NextButton(),
                                      wizard_.BackButton(),
                                      wizard_.CustomButton(),
                                      wizard_.TitleLabel(),
                                      wizard_.Page(),
                                      wizard_.PageControl(L"Button", kAgreementBoxId),
                                      wizard_.PageControl(L"RichEdit50W", kLicenseTextId)};
  // The frame is measured on the screen and each control relative to the frame, so a window that
  // comes back elsewhere and a control that shifts inside it show up separately.
  auto places = [&] {
    std::vector<RECT> rects;
    RECT frame{};
    GetWindowRect(window, &frame);
    rects.push_back(frame);
    for (HWND control : controls) rects.push_back(gui::RectIn(control, window));
    return rects;
  };
  for (HWND control : controls) ASSERT_TRUE(control);
  const std::vector<RECT> before = places();

  // The command the title bar's minimise button sends. It is posted, so the test does not wait
  // inside the call but watches for the result.
  PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(gui::WaitUntil([&] { return IsIconic(window) != FALSE; }));
  PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(gui::WaitUntil([&] { return !IsIconic(window); }));
  ASSERT_TRUE(gui::Settle(window));

  const std::vector<RECT> after = places();
  ASSERT_EQ(after.size(), before.size());
  // Entry 0 is the frame, and entry i is controls[i - 1]: "window 1 moved" means the Next button.
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_TRUE(EqualRect(&after[i], &before[i]))
        << "window " << i << " moved: " << before[i].left << "," << before[i].top << " to "
        << after[i].left << "," << after[i].top;
}

// ---- Closing the window ----------------------------------------------------------------------

struct ClosingCase {
  const char* name;
  // Decides which page follows the license: the hosts when a Photoshop is seeded, otherwise the
  // shortcuts.
  bool withHost;
  bool administrator;
  std::function<bool(Session&)> reach;  // from the first page to the state to close in
};

class Closing : public WizardTest, public testing::WithParamInterface<ClosingCase> {};

TEST_P(Closing, EndsTheProgramWithCodeZero) {
  const ClosingCase& c = GetParam();
  // An optional lets the host be made only when the case asks for it and still live until the test
  // ends; an object made inside the if would be removed before the wizard opens.
  std::optional<SeededPhotoshop> photoshop;
  if (c.withHost) photoshop.emplace();
  if (c.administrator)
    Open(Expected().licenseTitle);
  else
    OpenNotAdministrator();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(c.reach(wizard_)) << "the state was not reached; title "
                                << testing::PrintToString(wizard_.Title());
  EXPECT_EQ(wizard_.CloseAndWait(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(
    States, Closing,
    testing::Values(
        ClosingCase{"License", false, true, [](Session&) { return true; }},
        ClosingCase{"LicenseTicked", false, true, [](Session& s) { return s.SetAgreement(true); }},
        ClosingCase{"HostSelection", true, true,
                    [](Session& s) { return s.AcceptLicenseAndGoTo(Expected().hostTitle); }},
        ClosingCase{"ChooseShortcuts", false, true,
                    [](Session& s) { return s.AcceptLicenseAndGoTo(Expected().shortcutsTitle); }},
        ClosingCase{"NotAdministrator", false, false, [](Session&) { return true; }}),
    [](const testing::TestParamInfo<ClosingCase>& info) { return info.param.name; });

// ---- A system without the license page's rich edit library ---------------------------------

// True when "Msftedit.DLL" does not load for the programs of this run (a CTest entry of its own
// tells Wine to leave it out; Windows has no such switch).
bool RichEditIsLeftOut() {
  // Only the system folder is searched, so a copy of the library beside this program cannot change
  // the answer. The handle releases the library again on return.
  UniqueModule library(LoadLibraryExW(L"Msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  return !library;
}

// Where the run names the condition, a library that still loads is a failure; elsewhere it only
// skips the test. The process is started directly and not through Session, whose Open waits for a
// main window that must not appear here.
TEST(MissingRichEdit, SaysWhyAndEndsWithTheLoadError) {
  if (EntryRequires("without-rich-edit")) {
    ASSERT_TRUE(RichEditIsLeftOut()) << "Msftedit.DLL still loads";
  } else if (!RichEditIsLeftOut()) {
    GTEST_SKIP() << "runs where Msftedit.DLL does not load (Wine told to leave it out)";
  }
  gui::DrivenProcess installer;
  ASSERT_TRUE(installer.Start(InstallerPath()));
  const std::optional<gui::MessageBoxView> box = gui::WaitForMessageBox(installer);
  ASSERT_TRUE(box) << "no message box about the missing library";
  EXPECT_EQ(box->caption, Expected().windowTitle);
  // 126 is ERROR_MOD_NOT_FOUND, and 0x7e is the same number: 7 * 16 + 14. The program must also
  // end with this code, so a caller that sees no message box still learns the reason.
  EXPECT_NE(box->text.find(L"(Error # 126 = 0x0000007e)"), std::wstring::npos)
      << testing::PrintToString(box->text);
  EXPECT_TRUE(installer.Windows(kWindowClass).empty());
  ASSERT_TRUE(box->Press(IDOK));
  EXPECT_EQ(installer.WaitForExit(), std::optional<DWORD>(ERROR_MOD_NOT_FOUND));
}

// ---- 32-bit Windows --------------------------------------------------------------------------

// Runs in a 32-bit prefix, where the wizard's first page is the error page of text 277.
class Unsupported32Bit : public testing::Test {
 protected:
  // Does not build on WizardTest, whose tests run on 64-bit Windows only. A 32-bit program under
  // WOW64 means a 64-bit system, so the test is skipped there before anything is started.
  void SetUp() override {
    if (IsRunningUnderWow64()) GTEST_SKIP() << "needs 32-bit Windows";
    ASSERT_TRUE(wizard_.Open()) << "no window of class \"Quarnel Installer\"";
    ASSERT_TRUE(wizard_.WaitForTitle(Expected().installationTitle)) << wizard_.Title();
  }
  Session wizard_;
};

// The buttons keep their usual names here, though either of them ends the program, as the tests of
// Unsupported32BitLeaving show.
TEST_F(Unsupported32Bit, ShowsTheErrorPageWithItsPicture) {
  const Texts& t = Expected();
  EXPECT_EQ(gui::Text(wizard_.Window()), t.windowTitle);
  EXPECT_EQ(gui::Text(wizard_.BackButton()), t.back);
  EXPECT_EQ(gui::Text(wizard_.NextButton()), t.next);
  EXPECT_TRUE(IsWindowEnabled(wizard_.NextButton()));
  const HWND link = wizard_.PageControl(L"SysLink", kSupportLinkId);
  ASSERT_TRUE(link) << "no support link on the page shown";
  const std::wstring text = gui::Text(link);
  EXPECT_NE(text.find(t.unsupportedText), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_NE(text.find(t.unsupportedLink), std::wstring::npos) << testing::PrintToString(text);
  const HWND picture = gui::FindDescendant(wizard_.Page(), kPictureClass, kPictureId);
  ASSERT_TRUE(picture) << "no picture on the error page";
  RECT size{};
  GetClientRect(picture, &size);
  // The client area is measured, so a border around the picture would not count towards the 200 by
  // 200.
  EXPECT_EQ(size.right, 200);
  EXPECT_EQ(size.bottom, 200);
  wizard_.SavePicture(PictureName(L"32-bit-page"));
}

// A way to leave the error page, and the program's exit code after it.
struct Leaving {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing. The result is
  // empty when no exit code was had, and the comparison with 0 then fails.
  std::optional<DWORD> (*leave)(Session& wizard);
};

class Unsupported32BitLeaving : public Unsupported32Bit,
                                public testing::WithParamInterface<Leaving> {};

TEST_P(Unsupported32BitLeaving, EndsTheProgram) {
  EXPECT_EQ(GetParam().leave(wizard_), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(
    Unsupported32Bit, Unsupported32BitLeaving,
    testing::Values(Leaving{"Next",
                            [](Session& wizard) {
                              gui::Click(wizard.NextButton());
                              return wizard.Process().WaitForExit();
                            }},
                    Leaving{"Back",
                            [](Session& wizard) {
                              gui::Click(wizard.BackButton());
                              return wizard.Process().WaitForExit();
                            }},
                    Leaving{"Closing", [](Session& wizard) { return wizard.CloseAndWait(); }}),
    [](const testing::TestParamInfo<Leaving>& info) { return std::string(info.param.name); });

}  // namespace
