#pragma once
// The installer's wizard seen from a test: the running installer, its main window with the
// buttons and the title label, the page shown, the texts of the user's language, and the
// Photoshop installation a test can give the machine so that the host pages appear.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_folders.h"
#include "tests/ui/gui_driver.h"
#include "ui/wizard_ids.h"

namespace wizard {

// The main window's class and the ids of its controls and of the pages' controls.
using namespace lumivane::WizardIds;
// The main window's keyboard commands.
inline constexpr gui::Key kEnter{VK_RETURN};
inline constexpr gui::Key kShiftEnter{VK_RETURN, true};
inline gui::Key Alt(char letter) {
  return gui::Key{static_cast<WORD>(VkKeyScanW(letter) & 0xFF), false, false, true};
}

// The texts the wizard shows, in the language of this test program's user interface, which is
// the language of the installer it starts.
struct Texts {
  LANGID language;
  std::wstring windowTitle;
  std::wstring back, next, quit, finish, customInstall;
  std::wstring licenseTitle, hostTitle, customTitle, shortcutsTitle, progressTitle, completeTitle,
      errorTitle, notAdminTitle, installationTitle;
  std::wstring agreement;
  // The page texts as the link control shows them: the text before the link and the link text.
  std::wstring notAdminText, notAdminLink;
  std::wstring unsupportedText, unsupportedLink;
  std::wstring errorText, errorLink;
  std::wstring uninstallQuestion, uninstallDone;
  std::wstring configureEditors, desktopShortcut, startMenuShortcut, installTo, browse, ready;
  // The file-error question: before the file name, and its last line.
  std::wstring fileError, continueQuestion;
};
const Texts& Expected();

// The folder the pictures go to, from the test program's second argument; the current folder's
// "pictures" without one.
std::wstring PictureFolder();

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the installer with |arguments|, as |token| says when given, and waits for its main
  // window and its first page title. False when no window appeared.
  bool Open(const std::wstring& arguments = L"", HANDLE token = nullptr);
  // The same for |program|, an installer built like the shipped one.
  bool OpenProgram(const std::wstring& program, const std::wstring& arguments = L"",
                   HANDLE token = nullptr);

  gui::DrivenProcess& Process() { return process_; }
  const gui::DrivenProcess& Process() const { return process_; }
  HWND Window() const { return window_; }
  HWND NextButton() const { return gui::FindDescendant(window_, L"Button", kNextId); }
  HWND BackButton() const { return gui::FindDescendant(window_, L"Button", kBackId); }
  HWND CustomButton() const { return gui::FindDescendant(window_, L"Button", kCustomId); }
  HWND TitleLabel() const { return gui::FindDescendant(window_, L"Static", kTitleId); }
  std::wstring Title() const { return gui::Text(TitleLabel()); }

  // The page shown: the visible child dialog of the main window; null in a state without one.
  HWND Page() const;
  // A control of the page shown; null when the page has none of that class and id.
  HWND PageControl(const wchar_t* className, int id) const;

  // Waits until the title label reads |title|.
  bool WaitForTitle(const std::wstring& title,
                    DWORD timeoutMilliseconds = gui::kDefaultTimeout) const;
  // Types a key into the main window.
  bool Press(gui::Key key) const { return gui::Press(window_, key); }
  // Returns once the wizard has handled every key typed before.
  bool DrainKeys() const { return gui::DrainKeys(window_); }
  // Ticks (or clears) the agreement box of the license page with a click, and waits until the
  // Next button follows it.
  bool SetAgreement(bool ticked) const;
  // Ticks the agreement and clicks Next; waits for |title| to appear.
  bool AcceptLicenseAndGoTo(const std::wstring& title) const;
  // Clicks Next until the title label reads |title|, at most |maxPages| times; false when the
  // wizard stopped elsewhere.
  bool NextUntil(const std::wstring& title, int maxPages = 8,
                 DWORD timeoutMilliseconds = 120000) const;
  // Closes the window as its close box does and waits for the program to end.
  std::optional<DWORD> CloseAndWait() const;
  // Saves a picture of the main window as |name|.png in the picture folder.
  void SavePicture(const std::wstring& name) const;

  // The DPI of the wizard's window, and |pixels| at 96 DPI at that DPI.
  int Dpi() const;
  int Scaled(int pixels) const;
  // Checks that the text of every visible button, check box, label and title of the frame and
  // the page shown fits its control (on one line, or in the lines of a control that wraps),
  // measured in the font the wizard gives that control, and that the control lies within its
  // page.
  void ExpectTextsFit() const;
  // Checks that the visible buttons, labels, links and lists of the frame and the page shown all
  // show one font (the title label and the completion caption have larger ones of their own).
  void ExpectOneFont() const;
  // Checks that every visible control of the frame and the page shown has an accessible name.
  void ExpectAccessibleNames() const;
  // Checks that the keyboard focus is on a control of the window (not on the frame itself) that
  // is shown and enabled, and returns it; null when it is not.
  HWND ExpectFocusOnAControl() const;
  // Checks that the control that has the focus has it again after a message box (Alt+B's) was
  // shown and closed, and after another window took the foreground and the wizard got it back.
  void ExpectFocusKept() const;

 private:
  gui::DrivenProcess process_;
  HWND window_ = nullptr;
};

// A Photoshop installation in the registry with its plug-in folder, so that host discovery
// finds one host; removed again, with what was made for it, at the end.
class SeededPhotoshop {
 public:
  // |version| names the registry key; the folder is named |name|, which becomes the display name.
  explicit SeededPhotoshop(const std::wstring& version = L"950.0",
                           const std::wstring& name = L"Lumivane Test Photoshop");
  SeededPhotoshop(const SeededPhotoshop&) = delete;
  SeededPhotoshop& operator=(const SeededPhotoshop&) = delete;
  ~SeededPhotoshop();
  const std::wstring& PluginFolder() const { return pluginFolder_; }
  const std::wstring& DisplayName() const { return displayName_; }

 private:
  ScratchFolder scratch_;
  std::wstring version_;
  std::wstring pluginFolder_;
  std::wstring displayName_;
  bool adobeKeyExisted_ = false;
  bool photoshopKeyExisted_ = false;
};

// The fixture of the wizard tests: one wizard per test, on 64-bit Windows only.
class WizardTest : public testing::Test {
 protected:
  void SetUp() override;
  // Opens the wizard and checks that its first page came up.
  void Open(const std::wstring& firstTitle, HANDLE token = nullptr);
  void OpenNotAdministrator();

  Session wizard_;
};

bool IsRunningUnderWow64();

// What a picture's name says of the language: empty for English, "-de", "-fr" or "-zh".
std::wstring LanguageSuffix();

// A picture name for |page| that tells the display's DPI, the language when it is not English
// and a high-contrast display: "page-license-144dpi-de".
std::wstring DisplayPictureName(const std::wstring& page, int dpi);

// Picks |folder| (a path below a drive) in the tree of the shell's folder dialog |dialog| of
// |process| and presses OK, as a person opening one folder after the other would.
testing::AssertionResult ChooseInFolderDialog(const gui::DrivenProcess& process,
                                              const gui::MessageBoxView& dialog,
                                              const std::wstring& folder);

}  // namespace wizard
