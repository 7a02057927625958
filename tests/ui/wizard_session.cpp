/*
 * Starts the installer as a separate process, finds its window and works the wizard's pages from
 * outside, checking what they show. A Session must be opened first: that sets the process and the
 * window which its other methods read, click and measure. The expected wording comes from one
 * table, picked by the UI language of the test's thread, and page titles are compared with it to
 * tell which page is up. The layout, font and accessibility checks gather the visible controls
 * anew at each call, so they judge the page shown at that moment. A seeded host application lends
 * the wizard something to find in the registry and on disk, and takes it away again when
 * destroyed.
 */
#include "tests/ui/wizard_session.h"

#include <gtest/gtest.h>

#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/unique_handles.h"
#include "tests/support/installer_process.h"

using namespace lumivane;

namespace wizard {
namespace {

// Relative to HKEY_LOCAL_MACHINE, and used with the 64-bit registry view in the existence check,
// the writes and the clean-up alike. A different view in one of them would look at another key.
const wchar_t kPhotoshopKey[] = L"SOFTWARE\\Adobe\\Photoshop";

// Titles from these tables are compared with the window's text by ==, so spelling, dots and spaces
// have to match exactly. Some sentences are split into a text and a link entry.
Texts English() {
  Texts t;
  // LanguageSuffix reads the primary language back from this value, so the sublanguage has no
  // effect on picture names.
  t.language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  t.windowTitle = L"Lumivane X4 Installation";
  t.back = L"Back";
  t.next = L"Next";
  t.quit = L"Quit";
  t.finish = L"Finish";
  t.customInstall = L"Custom Install...";
  t.licenseTitle = L"License Agreement";
  t.hostTitle = L"Host Selection";
  t.customTitle = L"Custom Installation";
  t.shortcutsTitle = L"Choose Shortcuts";
  t.progressTitle = L"Installer is Copying Files...";
  t.completeTitle = L"Install Complete";
  t.errorTitle = L"Error";
  t.notAdminTitle = L"Not an Administrator";
  t.installationTitle = L"Installation";
  t.agreement = L"I agree to the terms of the License";
  t.notAdminText =
      L"On Windows XP, you must be logged in as Administrator to install this software. Please "
      L"log in as Administrator and try again or ";
  t.notAdminLink = L"contact Quarnel for technical support.";
  t.unsupportedText = L"Installation is no longer supported on 32-bit operating systems. ";
  t.unsupportedLink = L"Contact Quarnel for technical support.";
  t.errorText =
      L"There was a problem installing your software. Please close all plug-in host "
      L"applications and try again or ";
  t.errorLink = L"contact Quarnel for technical support.";
  t.uninstallQuestion = L"Are you sure you want to uninstall Lumivane X4?";
  t.uninstallDone = L"Uninstall has completed. ";
  t.configureEditors = L"Configure Lumivane external editors";
  t.desktopShortcut = L"Create Desktop Shortcut";
  t.startMenuShortcut = L"Create Start Menu Shortcut";
  t.installTo = L"Install 64-bit Plug-In to:";
  t.browse = L"Browse...";
  t.ready = L"Your software is ready to use.";
  t.fileError = L"File operation error with file: ";
  t.continueQuestion = L"Do you want to continue installation?";
  return t;
}

Texts German() {
  Texts t;
  t.language = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  t.windowTitle = L"Lumivane X4 Installation";
  t.back = L"Zurück";
  t.next = L"Weiter";
  t.quit = L"Beenden";
  // The same word as for quit, so in German these two buttons cannot be told apart by their text.
  t.finish = L"Beenden";
  t.customInstall = L"Benutzerdefinierte Installation...";
  t.licenseTitle = L"Lizenzvereinbarung";
  t.hostTitle = L"Host-Auswahl";
  t.customTitle = L"Benutzerdefinierte Installation";
  t.shortcutsTitle = L"Wählen Sie Verknüpfungen";
  t.progressTitle = L"Installierer kopiert Dateien...";
  t.completeTitle = L"Installation abgeschlossen";
  t.errorTitle = L"Fehler";
  t.notAdminTitle = L"Kein Administrator";
  t.installationTitle = L"Installation";
  t.agreement = L"Ich stimme den Lizenzbedingungen zu";
  // The not-administrator text has no German entry: the page shows the English one.
  t.notAdminText = English().notAdminText;
  t.notAdminLink = English().notAdminLink;
  t.unsupportedText = L"Die Installation wird auf 32-Bit-Betriebssystemen nicht mehr unterstützt. ";
  t.unsupportedLink = L" Wenden Sie sich an Quarnel, um technischen Support zu erhalten.";
  t.errorText =
      L"Bei der Installation Ihrer Software ist ein Problem aufgetreten. Schließen Sie alle "
      L"Plug-In-Host-Anwendungen und versuchen Sie es erneut. ";
  t.errorLink = L" wenden Sie sich an Quarnel, um technischen Support zu erhalten.";
  t.uninstallQuestion = L"Sind Sie sicher, dass Sie Lumivane X4 deinstallieren möchten?";
  t.uninstallDone = L"Deainstallation wurde abgeschlossen. ";
  t.configureEditors = L"Lumivane externer Editoren konfigurieren";
  t.desktopShortcut = L"Desktopverknüpfung erstellen";
  t.startMenuShortcut = L"Erstelle Startmenü-Verknüpfung";
  t.installTo = L"Installieren des 64-Bit-Plug-Ins in:";
  t.browse = L"Durchsuchen...";
  t.ready = L"Ihre Software ist einsatzbereit.";
  t.fileError = L"Dateibetriebsfehler mit Datei: ";
  t.continueQuestion = L"Möchten Sie die Installation fortsetzen??";
  return t;
}

Texts French() {
  Texts t;
  t.language = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
  t.windowTitle = L"Lumivane X4 Installation";
  t.back = L"Retour";
  t.next = L"Suivant";
  t.quit = L"Quitter";
  t.finish = L"Terminé";
  t.customInstall = L"Personnaliser l’installation...";
  t.licenseTitle = L"Accord de licence";
  t.hostTitle = L"Sélection de l’hôte";
  t.customTitle = L"Personnaliser l’installation";
  t.shortcutsTitle = L"Choisir les raccourcis";
  t.progressTitle = L"Copie des fichiers par l’assistant d’installation en cours...";
  t.completeTitle = L"Installation terminée";
  t.errorTitle = L"Erreur";
  t.notAdminTitle = L"N’est pas administrateur";
  t.installationTitle = L"Installation";
  t.agreement = L"J’accepte les conditions générales de la licence";
  // The not-administrator text has no French entry: the page shows the English one.
  t.notAdminText = English().notAdminText;
  t.notAdminLink = English().notAdminLink;
  t.unsupportedText =
      L"L’installation n’est plus prise en charge par les systèmes d’exploitation 32 bits. ";
  t.unsupportedLink = L"Veuillez contacter le service technique d’Quarnel.";
  t.errorText =
      L"Un problème s’est produit lors de l’installation de votre logiciel. Veuillez fermer "
      L"toutes les applications hôte du plug-in et réessayer ou ";
  t.errorLink = L"contacter le support technique d’Quarnel.";
  t.uninstallQuestion = L"Êtes-vous sûr de vouloir désinstaller Lumivane X4?";
  t.uninstallDone = L"La désinstallation est terminée. ";
  t.configureEditors = L"Configurer les éditeurs externes d'Lumivane";
  t.desktopShortcut = L"Créer un raccourci sur le bureau";
  t.startMenuShortcut = L"Créer un raccourci dans le menu Démarrer";
  t.installTo = L" Installer un plug-in 64 bits dans :";
  t.browse = L"Aller à...";
  t.ready = L"Votre logiciel est prêt à être utilisé.";
  t.fileError = L"Erreur d’exécution de fichier avec le fichier : ";
  t.continueQuestion = L"Souhaitez-vous continuer l’installation ?";
  return t;
}

Texts Chinese() {
  Texts t;
  // The sublanguage is neutral because Expected chooses by primary language alone: every Chinese
  // UI language gets this one table.
  t.language = MAKELANGID(LANG_CHINESE, SUBLANG_NEUTRAL);
  t.windowTitle = L"Lumivane X4 安装";
  t.back = L"返回";
  t.next = L"下一步";
  t.quit = L"退出";
  t.finish = L"完成";
  t.customInstall = L"自定义安装...";
  t.licenseTitle = L"许可证协定";
  t.hostTitle = L"主机选择";
  t.customTitle = L"自定义安装";
  t.shortcutsTitle = L"选择快捷键";
  t.progressTitle = L"安装程序正在复制文件...";
  t.completeTitle = L"安装完成";
  t.errorTitle = L"错误";
  t.notAdminTitle = L"不是管理员";
  t.installationTitle = L"安装";
  t.agreement = L"我同意许可证的条款";
  // The Chinese not-administrator text is the English one.
  t.notAdminText = English().notAdminText;
  t.notAdminLink = English().notAdminLink;
  t.unsupportedText = L"32位操作系统不再支持安装。";
  t.unsupportedLink = L"请联系技术客服";
  t.errorText = L"安装软件时有问题。 请关闭所有插件主机应用程序，然后重试或 ";
  t.errorLink = L"联系技术支持。";
  t.uninstallQuestion = L"您确定要卸载吗 Lumivane X4?";
  t.uninstallDone = L"卸载完成。";
  t.configureEditors = L"配置Lumivane外部编辑器";
  t.desktopShortcut = L"创建桌面快捷方式";
  t.startMenuShortcut = L"创建开始菜单快捷方式";
  t.installTo = L"安装64位插件到";
  t.browse = L"浏览...";
  t.ready = L"您的软件已经可以使用了。";
  t.fileError = L"文件操作错误： ";
  t.continueQuestion = L"您想继续安装吗？";
  return t;
}

// The tests see the installer's windows in its own pixels, as a program aware of every monitor's
// DPI does.
const bool kAwareOfEveryMonitorsDpi = [] {
  using SetContextFunction = BOOL(WINAPI*)(HANDLE);
  // The call is looked up by name because older Windows versions do not export it; the constant is
  // then false and the process keeps its default awareness. As the initializer of a
  // namespace-scope constant it runs ahead of the tests, which matters because the awareness has
  // to be set before the process makes windows.
  const auto set = reinterpret_cast<SetContextFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  return set && set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
}();

// Gives null where the running Windows does not export |name|, so callers test the result before
// calling it. The module handle from GetModuleHandleW adds no reference and needs no release.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The wizard's message font at |dpi|, as the system gives it for that DPI.
LOGFONTW MessageFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  // The system uses the size to recognise the structure's version, so it has to be set before
  // either call.
  metrics.cbSize = sizeof metrics;
  using ForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  const auto forDpi = User32Function<ForDpiFunction>("SystemParametersInfoForDpi");
  // The second call takes no DPI. It serves systems without the per-DPI function, and also the
  // case where that function fails.
  if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, dpi))
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  return metrics.lfMessageFont;
}

// Measures on a screen device context without drawing: DT_CALCRECT makes DrawTextW fill in the
// rectangle instead. DT_NOPREFIX counts an ampersand as an ordinary character.
int TextWidth(const std::wstring& text, const LOGFONTW& logFont) {
  UniqueGdiObject font(CreateFontIndirectW(&logFont));
  const HDC context = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(context, font.get());
  RECT bounds{};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // The font has to be out of the context before |font| goes out of scope, since GDI objects must
  // not be deleted while selected.
  SelectObject(context, previous);
  ReleaseDC(nullptr, context);
  return bounds.right - bounds.left;
}

// Counterpart of TextWidth for wrapped text: the width is given, and DrawTextW moves the bottom
// edge down to fit the broken lines.
int TextHeight(const std::wstring& text, const LOGFONTW& logFont, int width) {
  UniqueGdiObject font(CreateFontIndirectW(&logFont));
  const HDC context = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(context, font.get());
  RECT bounds{0, 0, width, 0};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(context, previous);
  ReleaseDC(nullptr, context);
  return bounds.bottom - bounds.top;
}

// Walks the windows depth first. Class #32770 is the system's dialog class: such a window is a
// container, so its children are collected in its place. A hidden dialog is passed over with
// everything in it, which keeps the controls of pages not on show out of the list. Windows of
// other classes are added without looking inside them.
void CollectVisible(HWND parent, std::vector<HWND>& controls) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    if (gui::ClassName(child) == L"#32770")
      CollectVisible(child, controls);
    else
      controls.push_back(child);
  }
}

// Without KEY_WOW64_64KEY a 32-bit process would be redirected to the 32-bit branch of SOFTWARE.
// Any failure to open the key counts as absent.
bool KeyExists(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

}  // namespace

// The table is chosen at the first call and kept for the life of the process, so a later change of
// the thread's UI language has no effect and the reference stays valid.
const Texts& Expected() {
  static const Texts texts = [] {
    // Regional variants share a table. Austrian German, 0x0C07, has the primary language 0x07,
    // which is LANG_GERMAN; a language without a table of its own gets English.
    switch (PRIMARYLANGID(GetThreadUILanguage())) {
      case LANG_GERMAN:
        return German();
      case LANG_FRENCH:
        return French();
      case LANG_CHINESE:
        return Chinese();
      default:
        return English();
    }
  }();
  return texts;
}

std::wstring PictureFolder() {
  // Entry 0 is the program itself, so the folder is the second argument after it. With fewer
  // arguments the pictures go to a folder relative to the current directory.
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 2 ? WindowsPathFromArgument(arguments[2].c_str()) : L"pictures";
}

bool Session::Open(const std::wstring& arguments, HANDLE token) {
  return OpenProgram(InstallerPath(), arguments, token);
}

// Sets window_, on which the other methods rely. False means that the process did not start, that
// no window of the class appeared, or that its title stayed empty.
bool Session::OpenProgram(const std::wstring& program, const std::wstring& arguments,
                          HANDLE token) {
  if (!process_.Start(program, arguments, token)) return false;
  window_ = process_.WaitForWindow(kWindowClass);
  // The first page is shown before the window's creation returns; wait for its title all the
  // same, so that every test starts from a drawn window.
  return window_ && gui::WaitUntil([&] { return !Title().empty(); });
}

// Each page is a dialog that is a child of the frame, and the visible one is the current page. The
// result is null when none is visible, which PageControl passes on as a missing control.
HWND Session::Page() const {
  for (HWND child : gui::Children(window_, L"#32770"))
    if (IsWindowVisible(child)) return child;
  return nullptr;
}

// The control belongs to the page that was visible at the call, so look it up again after the
// wizard has moved on.
HWND Session::PageControl(const wchar_t* className, int id) const {
  const HWND page = Page();
  return page ? gui::FindDescendant(page, className, id) : nullptr;
}

bool Session::WaitForTitle(const std::wstring& title, DWORD timeoutMilliseconds) const {
  return gui::WaitUntil([&] { return Title() == title; }, timeoutMilliseconds);
}

bool Session::SetAgreement(bool ticked) const {
  const HWND box = PageControl(L"Button", kAgreementBoxId);
  if (!box) return false;
  // A click toggles the box, so its state is read first and it is clicked just when that differs
  // from |ticked|. A message without an answer becomes -1, which differs from BST_CHECKED and so
  // counts as not ticked.
  if ((gui::Send(box, BM_GETCHECK).value_or(-1) == BST_CHECKED) != ticked) gui::Click(box);
  const HWND next = NextButton();
  // The box and the Next button have to agree: ticking must enable Next, and unticking must
  // disable it. The wait also gives the wizard time to handle the click.
  return gui::WaitUntil([&] {
    return (gui::Send(box, BM_GETCHECK).value_or(-1) == BST_CHECKED) == ticked &&
           (IsWindowEnabled(next) != FALSE) == ticked;
  });
}

// SetAgreement returns true once Next is enabled, so the click does not land on a disabled button.
bool Session::AcceptLicenseAndGoTo(const std::wstring& title) const {
  if (!SetAgreement(true)) return false;
  gui::Click(NextButton());
  return WaitForTitle(title);
}

// Goes round at most |maxPages| times. From page A with C as the goal and two rounds, it clicks
// from A to B and from B to C and returns true; with one round it stops on B and returns false. A
// page that moves on by itself uses up a round too. The timeout applies to each wait, not to the
// whole walk.
bool Session::NextUntil(const std::wstring& title, int maxPages, DWORD timeoutMilliseconds) const {
  for (int page = 0; page < maxPages && Title() != title; ++page) {
    const std::wstring before = Title();
    const HWND next = NextButton();
    // A disabled Next is not an error yet: the page may still be working, and it ends either by
    // enabling the button or by giving way to another page.
    if (!gui::WaitUntil([&] { return IsWindowEnabled(next) || Title() != before; },
                        timeoutMilliseconds))
      return false;
    if (Title() != before) continue;  // the copying page moves on by itself
    gui::Click(next);
    // The end of the process also ends the wait, so a click that closes the wizard does not use up
    // the timeout.
    if (!gui::WaitUntil([&] { return Title() != before || !process_.IsRunning(); },
                        timeoutMilliseconds))
      return false;
  }
  return Title() == title;
}

// SC_CLOSE is the command behind the title bar's close button. It is posted because a sent message
// would hold the test until the wizard had finished handling it.
std::optional<DWORD> Session::CloseAndWait() const {
  PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  return process_.WaitForExit();
}

void Session::SavePicture(const std::wstring& name) const {
  // The whole window is painted again; the picture waits until it has been.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // |name| comes without folder or extension, as both are added here. An empty result means that
  // no picture was written; the expectation below reports it and lets the test go on.
  const std::wstring written = gui::SavePicture(window_, PictureFolder() + L"\\" + name + L".png");
  EXPECT_FALSE(written.empty()) << "no picture saved for " << testing::PrintToString(name);
}

// Uses the window's own DPI where Windows can tell it. On older systems, or before a window is
// open, it takes the screen's.
int Session::Dpi() const {
  using GetDpiFunction = UINT(WINAPI*)(HWND);
  const auto getDpi = User32Function<GetDpiFunction>("GetDpiForWindow");
  if (getDpi && window_) return static_cast<int>(getDpi(window_));
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Converts sizes given for 96 DPI, rounding to the nearest pixel: 16 becomes 24 at 144 DPI, and 4
// becomes 5 at 120 DPI.
int Session::Scaled(int pixels) const { return MulDiv(pixels, Dpi(), 96); }

// Works out the room each visible text needs in the font expected at this DPI, not in the font the
// control reports, and compares it with the control's client area. Single-line texts are judged by
// width, wrapped ones by height at the given width, and links by the height they ask for
// themselves. Client rectangles start at 0,0, so right and bottom are the width and height.
void Session::ExpectTextsFit() const {
  const int dpi = Dpi();
  const LOGFONTW message = MessageFont(dpi);
  std::vector<HWND> controls;
  CollectVisible(window_, controls);
  for (HWND control : controls) {
    const std::wstring className = gui::ClassName(control);
    const std::wstring text = gui::Text(control);
    if (text.empty()) continue;
    const LONG style = gui::Style(control);
    RECT rect{};
    GetClientRect(control, &rect);
    LOGFONTW font = message;
    int room = 0;        // what the control needs beside its text
    bool lines = false;  // the control draws its text in lines within its width
    if (_wcsicmp(className.c_str(), L"Button") == 0) {
      // Button types are numbers in the low bits of the style, not separate flags, so they are
      // compared after masking. BS_MULTILINE is a flag of its own and is tested as one.
      const LONG type = style & BS_TYPEMASK;
      if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX)
        room = Scaled(16);  // the box and the gap after it
      else
        room = Scaled(4);  // the button's edges
      lines = (style & BS_MULTILINE) != 0;
    } else if (_wcsicmp(className.c_str(), L"Static") == 0) {
      // A label with one of these styles shortens its own text with dots, so a text longer than
      // the label is allowed there.
      if (style & (SS_PATHELLIPSIS | SS_ENDELLIPSIS | SS_WORDELLIPSIS)) continue;
      if (control == TitleLabel()) {
        // The title is drawn 18 pixels high, smaller (down to 12) where a translation needs it.
        int height = 18;
        // A negative lfHeight asks for the height of the characters without the internal leading.
        // 18 pixels at 144 DPI give -27.
        font.lfHeight = -MulDiv(height, dpi, 96);
        // Steps down by one pixel until the title fits. At 12 it stops even if the title is still
        // too wide, and the width check further down then fails.
        while (height > 12 && TextWidth(text, font) > rect.right) {
          --height;
          font.lfHeight = -MulDiv(height, dpi, 96);
        }
        // As the screen shows it: nothing is drawn on the label's last row or column, where a
        // line that does not fit would be cut.
        const RECT ink = gui::InkBounds(control);
        EXPECT_TRUE(ink.bottom < rect.bottom && ink.right < rect.right)
            << "the title " << testing::PrintToString(text) << " is drawn up to " << ink.right
            << "," << ink.bottom << " in a label of " << rect.right << " by " << rect.bottom;
      }
      // The caption of the completion page is bold and 16 pixels high, which makes -20 at 120 DPI.
      // Measured in the message font it would seem narrower than it is.
      if (gui::ControlId(control) == kCompletionCaptionId) {
        font.lfHeight = -MulDiv(16, dpi, 96);
        font.lfWeight = FW_BOLD;
      }
    } else if (_wcsicmp(className.c_str(), L"SysLink") == 0) {
      // The link control draws its text in lines and knows how high they are at its width.
      const LRESULT ideal = gui::Send(control, LM_GETIDEALHEIGHT).value_or(0);
      // A link that does not answer gives 0, which would pass the comparison below, so that case
      // is refused first.
      EXPECT_GT(ideal, 0) << "the link does not tell the height of its text";
      EXPECT_LE(ideal, rect.bottom) << testing::PrintToString(text) << " needs " << ideal
                                    << " pixels of height, the link has " << rect.bottom;
      continue;
    } else {
      continue;
    }
    const std::string what = testing::PrintToString(text) + " in a " +
                             testing::PrintToString(className) + " at " + std::to_string(dpi) +
                             " DPI";
    if (lines) {
      // The wrapping width leaves out the part taken by the box or the edges, as the text cannot
      // use it.
      const int needed = TextHeight(text, font, rect.right - room);
      EXPECT_LE(needed, rect.bottom)
          << what << " needs " << needed << " pixels of height, the control has " << rect.bottom;
    } else {
      // At 96 DPI a check box with a text 100 pixels wide needs 116.
      const int needed = TextWidth(text, font) + room;
      EXPECT_LE(needed, rect.right) << what << " needs " << needed << " pixels of " << rect.right;
    }
    // The control lies within the page (or the frame) it belongs to.
    RECT parent{};
    GetClientRect(GetParent(control), &parent);
    // Right and bottom lie just past the last pixel, so a control may end exactly at its parent's
    // edge.
    const RECT place = gui::RectIn(control, GetParent(control));
    EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= parent.right &&
                place.bottom <= parent.bottom)
        << what << " lies at " << place.left << "," << place.top << "-" << place.right << ","
        << place.bottom << ", beyond its parent's " << parent.right << " by " << parent.bottom;
  }
}

// Compares the font handles the controls return, so two fonts that look alike but were created
// separately count as different. The first control that counts sets the handle for the rest. The
// title and the completion caption have fonts of their own and are left out.
void Session::ExpectOneFont() const {
  std::vector<HWND> controls;
  CollectVisible(window_, controls);
  std::optional<LRESULT> font;
  for (HWND control : controls) {
    const std::wstring className = gui::ClassName(control);
    if (control == TitleLabel() || gui::ControlId(control) == kCompletionCaptionId) continue;
    bool counts = false;
    for (const wchar_t* name : {L"Button", L"Static", L"SysLink", L"SysListView32"})
      counts = counts || _wcsicmp(className.c_str(), name) == 0;
    if (!counts) continue;
    // The handle belongs to the wizard's process and is just compared here. No answer counts as 0,
    // the value that also stands for the system font.
    const LRESULT shown = gui::Send(control, WM_GETFONT).value_or(0);
    if (!font) font = shown;
    EXPECT_EQ(shown, *font) << "a " << testing::PrintToString(className) << " with the id "
                            << gui::ControlId(control) << " shows another font";
  }
}

// Covers controls of every class found, not just those with text. The title label is excused while
// it is empty. A failure does not end the loop, so one run reports each control without a name.
void Session::ExpectAccessibleNames() const {
  std::vector<HWND> controls;
  CollectVisible(window_, controls);
  for (HWND control : controls) {
    if (control == TitleLabel() && Title().empty()) continue;
    EXPECT_FALSE(gui::AccessibleName(control).empty())
        << "a " << testing::PrintToString(gui::ClassName(control)) << " with the id "
        << gui::ControlId(control) << " has no accessible name";
  }
}

// The focus has to be on a visible, enabled child; the frame itself does not pass, since IsChild
// is false for a window and itself. Returns that control, or null after recording a failure.
HWND Session::ExpectFocusOnAControl() const {
  HWND focus = nullptr;
  const bool usable = gui::WaitUntil(
      [&] {
        // Kept outside the lambda so that the failure message can describe the last window seen
        // with the focus.
        focus = gui::FocusedWindow(window_);
        return focus && IsChild(window_, focus) && IsWindowVisible(focus) && IsWindowEnabled(focus);
      },
      5000);
  EXPECT_TRUE(usable) << "the focus is on " << (focus == window_ ? "the frame" : "a window")
                      << " of class " << testing::PrintToString(gui::ClassName(focus))
                      << " with the id " << gui::ControlId(focus) << ", visible "
                      << (IsWindowVisible(focus) != FALSE) << ", enabled "
                      << (IsWindowEnabled(focus) != FALSE);
  return usable ? focus : nullptr;
}

// Notes the focused control, takes the focus away in two ways and expects it back on the same
// control each time. The page has to answer Alt+B with a message box. The ASSERT macros return
// from this method, so a failure in the first part skips the second.
void Session::ExpectFocusKept() const {
  const HWND focus = ExpectFocusOnAControl();
  if (!focus) return;
  const auto describe = [](HWND window) {
    return testing::PrintToString(gui::ClassName(window)) + " with the id " +
           std::to_string(gui::ControlId(window));
  };
  {
    SCOPED_TRACE("after a message box");
    ASSERT_TRUE(Press(wizard::Alt('b')));
    const std::optional<gui::MessageBoxView> box = gui::WaitForMessageBox(process_);
    ASSERT_TRUE(box) << "Alt+B showed no message box";
    ASSERT_TRUE(box->Press(IDOK));
    // The box has to be gone before the focus is looked at, as it holds the focus while it is
    // open.
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(box->window); }));
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::FocusedWindow(window_) == focus; }, 5000))
        << "the focus went from a " << describe(focus) << " to a "
        << describe(gui::FocusedWindow(window_));
  }
  {
    SCOPED_TRACE("after another window had the foreground");
    // Lives to the end of the block, so the other window still exists while the focus is checked.
    const gui::ForegroundWindow other;
    ASSERT_TRUE(other.Activate()) << "the test's window did not take the foreground";
    // By default a window that is activated takes the focus on its frame. The check below
    // therefore passes when the wizard puts the focus back on the control.
    ASSERT_TRUE(gui::BringToForeground(window_));
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::FocusedWindow(window_) == focus; }, 5000))
        << "the focus went from a " << describe(focus) << " to a "
        << describe(gui::FocusedWindow(window_));
  }
}

// Keeps pictures taken in different languages apart. English, the default table, has no suffix.
std::wstring LanguageSuffix() {
  switch (PRIMARYLANGID(Expected().language)) {
    case LANG_GERMAN:
      return L"-de";
    case LANG_FRENCH:
      return L"-fr";
    case LANG_CHINESE:
      return L"-zh";
    default:
      return L"";
  }
}

// For a page named license at 144 DPI in German the name is page-license-144dpi-de, with
// -high-contrast at the end on a dark display.
std::wstring DisplayPictureName(const std::wstring& page, int dpi) {
  std::wstring name = L"page-" + page + L"-" + std::to_wstring(dpi) + L"dpi";
  name += LanguageSuffix();
  // A dark window colour: the display of a high-contrast theme.
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // Compares the sum of the three channels with 384, half of the scale: black gives 0 and counts
  // as dark, white gives 765 and does not.
  if (GetRValue(window) + GetGValue(window) + GetBValue(window) < 3 * 128)
    name += L"-high-contrast";
  return name;
}

// Makes a host application look installed: a folder with a plug-in folder inside, and a version
// key that points to both. Writing below HKEY_LOCAL_MACHINE needs administrator rights.
SeededPhotoshop::SeededPhotoshop(const std::wstring& version, const std::wstring& name)
    : version_(version), displayName_(name) {
  // Both answers have to be taken before the writes below, which bring these keys into being. The
  // destructor uses them to leave keys alone that were there before.
  adobeKeyExisted_ = KeyExists(L"SOFTWARE\\Adobe");
  photoshopKeyExisted_ = KeyExists(kPhotoshopKey);
  const std::wstring application = scratch_ / displayName_;
  pluginFolder_ = application + L"\\Plug-ins";
  // CreateDirectoryW makes one level at a time, so the application's folder comes before the
  // plug-in folder in it.
  CreateDirectoryW(application.c_str(), nullptr);
  CreateDirectoryW(pluginFolder_.c_str(), nullptr);
  const std::wstring key = std::wstring(kPhotoshopKey) + L"\\" + version_;
  EXPECT_EQ(
      WriteString(HKEY_LOCAL_MACHINE, key, L"PluginPath", pluginFolder_, RegistryView::Bits64), 0);
  EXPECT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"ApplicationPath", application + L"\\",
                        RegistryView::Bits64),
            0);
}

SeededPhotoshop::~SeededPhotoshop() {
  (void)DeleteTree(HKEY_LOCAL_MACHINE, kPhotoshopKey, version_, RegistryView::Bits64);
  // Goes from the inner key outwards, since RegDeleteKeyExW refuses a key that still has subkeys.
  // For the same reason a parent key that has gained other subkeys in the meantime stays.
  if (!photoshopKeyExisted_) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kPhotoshopKey, KEY_WOW64_64KEY, 0);
  if (!adobeKeyExisted_)
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Adobe", KEY_WOW64_64KEY, 0);
}

// Picks |folder| (below a drive) in the folder dialog's tree and presses OK.
testing::AssertionResult ChooseInFolderDialog(const gui::DrivenProcess& process,
                                              const gui::MessageBoxView& dialog,
                                              const std::wstring& folder) {
  // The search runs down the tree as a user would: find the drive, open one folder after the
  // other, select the last and press OK. Each step that finds nothing returns a failure naming
  // what was missing.
  const HWND tree = gui::FindDescendant(dialog.window, L"SysTreeView32");
  if (!tree) return testing::AssertionFailure() << "the folder dialog has no tree";
  const PathParts parts(folder);
  const std::vector<std::wstring>& components = parts.Components();
  // The tree shows a drive by its label followed by the letter in brackets, and the label varies.
  // For a first component of C: the search is therefore for (C:) anywhere in the item's text.
  const std::wstring drive = L"(" + components.front() + L")";
  // Expands |parent| and looks through its children again and again for up to five seconds,
  // because a folder's items may be added some time after it is asked to open. Returns null if
  // none matches by then.
  auto findChild = [&](HTREEITEM parent, auto matches) -> HTREEITEM {
    HTREEITEM found = nullptr;
    gui::WaitUntil(
        [&] {
          gui::Send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
          for (HTREEITEM child = gui::TreeChild(tree, parent); child && !found;
               child = gui::TreeNext(tree, child))
            if (matches(gui::TreeItemText(process, tree, child))) found = child;
          return found != nullptr;
        },
        5000);
    return found;
  };
  // Somewhere below the root is the computer with its drives.
  HTREEITEM current = nullptr;
  for (HTREEITEM top = gui::TreeChild(tree, gui::TreeChild(tree, nullptr)); top && !current;
       top = gui::TreeNext(tree, top)) {
    // A folder tree may fill in an item's children when it is opened, so each candidate is
    // expanded before its children are read. Both loops stop at the first match.
    gui::Send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
    for (HTREEITEM child = gui::TreeChild(tree, top); child && !current;
         child = gui::TreeNext(tree, child))
      if (gui::TreeItemText(process, tree, child).find(drive) != std::wstring::npos)
        current = child;
  }
  if (!current) return testing::AssertionFailure() << "no drive " << testing::PrintToString(drive);
  // Component 0 was the drive. Each folder found becomes the parent for the next: for C:\Work\Out,
  // Work is sought under the drive and Out under Work. Case is ignored, as it is in Windows file
  // names.
  for (size_t i = 1; i < components.size(); ++i) {
    const std::wstring& name = components[i];
    current = findChild(current, [&](const std::wstring& text) {
      return _wcsicmp(text.c_str(), name.c_str()) == 0;
    });
    if (!current)
      return testing::AssertionFailure() << "no folder " << testing::PrintToString(name);
  }
  // Moving the caret selects the item and notifies the dialog, so this has to come before OK for
  // the dialog to return the folder.
  gui::Send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(current));
  if (!dialog.Press(IDOK)) return testing::AssertionFailure() << "no OK button";
  return testing::AssertionSuccess();
}

// True for a 32-bit process on 64-bit Windows. A 64-bit process gets false, just as a 32-bit one
// on 32-bit Windows does, and so does a failed query.
bool IsRunningUnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

void WizardTest::SetUp() {
  // A skip in SetUp also keeps the test's body from running. A 64-bit build of the tests is
  // skipped here as well, as it does not run under WOW64.
  if (!IsRunningUnderWow64()) GTEST_SKIP() << "the wizard refuses 32-bit Windows";
}

// A failed ASSERT returns from this method but not from the test that called it, so the caller has
// to check for a fatal failure before it uses the wizard.
void WizardTest::Open(const std::wstring& firstTitle, HANDLE token) {
  ASSERT_TRUE(wizard_.Open(L"", token)) << "no window of class \"Quarnel Installer\"";
  ASSERT_TRUE(wizard_.WaitForTitle(firstTitle))
      << "title label: " << testing::PrintToString(wizard_.Title());
}

void WizardTest::OpenNotAdministrator() {
  // The handle is closed when this method returns. By then Open has started the process, which has
  // a token of its own.
  const UniqueHandle token = gui::MakeNonAdministratorToken();
  ASSERT_TRUE(token) << GetLastError();
  Open(Expected().notAdminTitle, token.get());
}

}  // namespace wizard
