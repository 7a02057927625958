// The wizard pages on real page windows, made as the main window makes them: the host and custom
// install pages with the model's selection, the shortcut boxes, the outcomes of the progress
// page's run with its error question, and the host-running page's text changes.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/message_loop.h"
#include "engine/host_list.h"
#include "engine/install_context.h"
#include "engine/install_job.h"
#include "engine/install_model.h"
#include "hosts/running_processes.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_chain.h"
#include "tests/support/remembered_folders.h"
#include "ui/choose_host_view.h"
#include "ui/choose_shortcuts_view.h"
#include "ui/custom_install_view.h"
#include "ui/dpi.h"
#include "ui/host_is_running_view.h"
#include "ui/progress_view.h"
#include "ui/windows_version.h"

using namespace lumivane;

namespace {

// The page area of the wizard window.
constexpr int kPageWidth = 456;
constexpr int kPageHeight = 349;

// A hidden top-level window in the place of the main window.
class MainWindowStandIn {
 public:
  // The predefined STATIC class needs no registration, and without WS_VISIBLE the popup stays off
  // the screen. Its children are hidden with it, whatever their own style says.
  MainWindowStandIn() {
    window_ = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 600, 450, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~MainWindowStandIn() {
    // The handle may be dead by now if something else destroyed the window, so it is checked
    // first.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Gives |page| the size of the wizard's page area, which lays out its anchored controls.
void Place(QuarnelGui::ISubView& page) {
  // The call sends WM_SIZE to the page when its size changes, and that is what moves the anchored
  // controls. It also puts the page at the origin of its parent.
  SetWindowPos(page.GetHwnd(), nullptr, 0, 0, kPageWidth, kPageHeight, SWP_NOZORDER);
}

std::wstring TextOf(HWND window) {
  // One character more than the length makes room for the terminating null, which GetWindowTextW
  // writes but does not count. For "done" the buffer has 5 characters, the call returns 4, and the
  // resize drops the null. The reported length may be larger than the text, so the returned count
  // decides.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsTicked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Ticks or unticks a box as a click would, with the notification the page hears.
void SetBox(QuarnelGui::ISubView& page, int id, bool ticked) {
  // BM_SETCHECK alone changes the box without a BN_CLICKED, so the notification is sent by hand.
  // The box has its new state by the time the page hears of it.
  const HWND box = GetDlgItem(page.GetHwnd(), id);
  SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageW(page.GetHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(box));
}

// The command goes straight to the page, so this works on a disabled button too. A test that cares
// whether the button can be pressed must check IsWindowEnabled itself.
void Press(QuarnelGui::ISubView& page, int id) {
  SendMessageW(page.GetHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page.GetHwnd(), id)));
}

// Takes a quit message from the thread's queue; true when there was one.
bool TakeQuitMessage() {
  // The filter takes quit messages alone and leaves the others queued. The loop empties the queue
  // of them, so a second call returns false until another quit is posted.
  MSG message;
  bool found = false;
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) found = true;
  return found;
}

// What the model told its observers.
class ModelRecorder final : public IInstallModelChangedNotify {
 public:
  void HostsChanged() override { ++hostsChanged; }
  void InstallFinishedChanged() override {
    ++finishedChanged;
    // The counter is raised before the callback runs, so a callback that reads it sees the change
    // counted.
    if (onFinishedChanged) onFinishedChanged();
  }
  void HostFoldersChanged() override { ++foldersChanged; }
  void ModelEvent(ModelEventCode what) override {
    // Other events of the model are dropped here, so the count stays exact for the host-running
    // tests.
    if (what == ModelEventCode::RunningApplicationsChanged) ++runningChanged;
  }
  int hostsChanged = 0, finishedChanged = 0, foldersChanged = 0, runningChanged = 0;
  std::function<void()> onFinishedChanged;
};

// Discovered hosts of the tests' own.
class FakeHostList final : public HostList {
 public:
  // Both vectors keep the order of the names, so index 0 is the first name given. The raw pointers
  // stay good while owned_ grows, because the hosts live on the heap and only their unique_ptrs
  // move.
  explicit FakeHostList(std::vector<std::wstring> names) {
    for (const std::wstring& name : names) {
      owned_.push_back(std::make_unique<FakeHost>(name));
      hosts_.push_back(owned_.back().get());
    }
  }
  const std::vector<IQuarnelHost*>& Hosts() const override { return hosts_; }

 private:
  std::vector<std::unique_ptr<FakeHost>> owned_;
  std::vector<IQuarnelHost*> hosts_;
};

// Common ground of the page tests: a parent window, a message loop and a forced answer to the
// WOW64 question, so that results do not depend on the Windows the tests run on. A derived fixture
// that overrides SetUp or TearDown must call these too.
class PageTest : public testing::Test {
 protected:
  void SetUp() override { SetWow64OverrideForTesting(true); }
  void TearDown() override {
    SetWow64OverrideForTesting(std::nullopt);
    // A quit message belongs to the thread, not to the test, so one left behind would be found by
    // the next test that looks for it.
    TakeQuitMessage();
  }

  // Base members are destroyed after those of the derived fixtures, so the parent window outlives
  // pages held by a fixture or made in a test body.
  MainWindowStandIn mainWindow;
  MessageLoop messageLoop;
};

// ---- Host selection page ----------------------------------------------------------------------

class HostPage : public PageTest {
 protected:
  // The model keeps the address of the recorder, so the recorder is declared before the model and
  // outlives it.
  HostPage() { model.AddObserver(&recorder); }

  // The state image index sits in bits 12 to 15 of the item state. A state of 0x2000 gives 2, the
  // ticked box, and 0x1000 gives 1, the empty one.
  UINT StateImage(HWND list, int item) {
    return (static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item),
                                           LVIS_STATEIMAGEMASK)) &
            LVIS_STATEIMAGEMASK) >>
           12;
  }
  void SetStateImage(HWND list, int item, UINT image) {
    LVITEMW state{};
    // The mask limits the change to the state image, so selection and focus of the row stay as
    // they are. The list itself then notifies its parent of the changed item, as it does for a
    // click on the box.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(image);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&state));
  }
  // A click at |point| of the list, as the list reports it to the page.
  void ClickAt(ChooseHostView& page, HWND list, POINT point) {
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = ChooseHostView::kHostListId;
    click.hdr.code = NM_CLICK;
    // No row is named in the notification, so the page has to find it from the point.
    click.iItem = -1;
    click.ptAction = point;
    SendMessageW(page.GetHwnd(), WM_NOTIFY, ChooseHostView::kHostListId,
                 reinterpret_cast<LPARAM>(&click));
  }
  void ClickOnName(ChooseHostView& page, HWND list, int item) {
    RECT label{};
    // LVM_GETITEMRECT reads the wanted part of the row from the left field and then overwrites the
    // whole rectangle. LVIR_LABEL asks for the name without the box, so the middle of the result
    // is a click on the text.
    label.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item),
                             reinterpret_cast<LPARAM>(&label)));
    ClickAt(page, list, {(label.left + label.right) / 2, (label.top + label.bottom) / 2});
  }
  std::vector<IQuarnelHost*> Discovered(std::initializer_list<int> indices) {
    std::vector<IQuarnelHost*> hosts;
    // These are the model's own host pointers, so comparing them with the selection checks
    // identity and order, not just equal names.
    for (int i : indices) hosts.push_back(model.CopyDiscoveredHosts()[static_cast<size_t>(i)]);
    return hosts;
  }

  ModelRecorder recorder;
  InstallModel model{std::make_unique<FakeHostList>(
      std::vector<std::wstring>{L"Adobe Photoshop 2024", L"Adobe Photoshop 2025"})};
};

TEST_F(HostPage, EveryDiscoveredHostStartsTickedAndSelected) {
  ChooseHostView page(mainWindow.get(), model);
  Place(page);
  const HWND list = GetDlgItem(page.GetHwnd(), ChooseHostView::kHostListId);
  ASSERT_TRUE(list);
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  wchar_t name[64] = L"";
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = name;
  item.cchTextMax = 64;
  // The row goes in wParam and the column in iSubItem. The list copies the text into the buffer
  // given, so row 1 must yield the second name of the fixture.
  SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(name, L"Adobe Photoshop 2025");
  EXPECT_EQ(StateImage(list, 0), 2u);
  EXPECT_EQ(StateImage(list, 1), 2u);
  EXPECT_EQ(model.CopySelectedHosts(), Discovered({0, 1}));

  const HWND editors = GetDlgItem(page.GetHwnd(), ChooseHostView::kExternalEditorsId);
  EXPECT_EQ(TextOf(editors), LoadResourceString(279));
  // The style bit is read because IsWindowVisible also asks the parents, and the main window of
  // these tests is hidden.
  EXPECT_TRUE(GetWindowLongW(editors, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(IsTicked(editors));
  SetBox(page, ChooseHostView::kExternalEditorsId, false);
  EXPECT_FALSE(model.IsConfigureExternalEditors());
  SetBox(page, ChooseHostView::kExternalEditorsId, true);
  EXPECT_TRUE(model.IsConfigureExternalEditors());
}

TEST_F(HostPage, TheBoxesAndClicksOnANameMakeTheSelection) {
  ChooseHostView page(mainWindow.get(), model);
  Place(page);
  const HWND list = GetDlgItem(page.GetHwnd(), ChooseHostView::kHostListId);
  // Both rows start ticked. Giving row 0 the empty box must drop the first host from the selection
  // and leave the second.
  SetStateImage(list, 0, 1);
  EXPECT_EQ(model.CopySelectedHosts(), Discovered({1}));

  // A click on a name toggles its row: row 1 goes from ticked to empty, which leaves no host
  // selected, and row 0 then goes from empty back to ticked.
  ClickOnName(page, list, 1);
  EXPECT_EQ(StateImage(list, 1), 1u);
  EXPECT_TRUE(model.CopySelectedHosts().empty());
  ClickOnName(page, list, 0);
  EXPECT_EQ(StateImage(list, 0), 2u);
  EXPECT_EQ(model.CopySelectedHosts(), Discovered({0}));

  // Below the last host nothing is hit.
  RECT bounds{};
  GetClientRect(list, &bounds);
  // Three pixels above the lower edge of the list lies beneath its two rows. The click must change
  // no box and leave the selection alone.
  ClickAt(page, list, {10, bounds.bottom - 3});
  EXPECT_EQ(model.CopySelectedHosts(), Discovered({0}));
}

TEST_F(HostPage, OfferingTheCustomInstallUnticksEveryHost) {
  ChooseHostView page(mainWindow.get(), model);
  Place(page);
  const HWND list = GetDlgItem(page.GetHwnd(), ChooseHostView::kHostListId);
  // The offer comes while the page exists, so the page has to follow the model's change and empty
  // the boxes it ticked when it was made.
  model.OfferCustomInstall();
  EXPECT_EQ(StateImage(list, 0), 1u);
  EXPECT_EQ(StateImage(list, 1), 1u);
  EXPECT_TRUE(model.CopySelectedHosts().empty());

  // A page made once the custom install was offered starts with nothing ticked.
  ChooseHostView later(mainWindow.get(), model);
  const HWND laterList = GetDlgItem(later.GetHwnd(), ChooseHostView::kHostListId);
  EXPECT_EQ(StateImage(laterList, 0), 1u);
  EXPECT_EQ(StateImage(laterList, 1), 1u);
  EXPECT_TRUE(model.CopySelectedHosts().empty());
}

// ---- Custom install page ----------------------------------------------------------------------

class CustomPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    model.AddObserver(&recorder);
    // The hook reads chosenFolder when the dialog would open, so a test can set another answer
    // before each press. An empty optional means the dialog was cancelled. As the hook captures
    // the fixture, TearDown has to remove it.
    SetFolderDialogForTesting([this](HWND owner) {
      dialogOwner = owner;
      return chosenFolder;
    });
  }
  void TearDown() override {
    SetFolderDialogForTesting({});
    PageTest::TearDown();
  }
  static void Remember(const std::wstring& folder) {
    ScopedRememberedFolders::Set(kRemembered64, folder);
  }
  HWND Control(CustomInstallView& page, int id) { return GetDlgItem(page.GetHwnd(), id); }
  std::vector<IQuarnelHost*> Only(const CustomInstallView& page) {
    // The page hands out its host as const while the selection holds plain pointers. The cast is
    // there for comparing addresses; nothing is changed through it.
    return {const_cast<CustomHost*>(&page.Host())};
  }

  // Made first, so that the model finds no folder remembered before the test's own.
  const ScopedRememberedFolders remembered;
  // The remembered folders, the recorder and the model are made in this order and destroyed in
  // reverse, so the model goes before the recorder it reports to.
  ModelRecorder recorder;
  InstallModel model;
  std::optional<std::wstring> chosenFolder;
  HWND dialogOwner = nullptr;
};

TEST_F(CustomPage, WithoutARememberedFolderNothingIsTickedOrSelected) {
  CustomInstallView page(mainWindow.get(), model);
  page.Show();
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kCheckBoxId)), LoadResourceString(217));
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kBrowseId)), LoadResourceString(219));
  EXPECT_FALSE(IsTicked(Control(page, CustomInstallView::kCheckBoxId)));
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kFolderLabelId)), L"");
  // Browsing is tied to the box: as long as it is not ticked, the button stays disabled.
  EXPECT_FALSE(IsWindowEnabled(Control(page, CustomInstallView::kBrowseId)));
  EXPECT_TRUE(model.CopySelectedHosts().empty());
  EXPECT_TRUE(page.Host().Is64Bit());
}

TEST_F(CustomPage, ARememberedFolderIsTickedShownAndSelected) {
  // The folder has to be stored before Show, where the page takes it up as its ticked and selected
  // choice.
  Remember(L"C:\\Remembered\\Plug-ins");
  CustomInstallView page(mainWindow.get(), model);
  page.Show();
  EXPECT_TRUE(IsTicked(Control(page, CustomInstallView::kCheckBoxId)));
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kFolderLabelId)), L"C:\\Remembered\\Plug-ins");
  EXPECT_TRUE(IsWindowEnabled(Control(page, CustomInstallView::kBrowseId)));
  EXPECT_EQ(page.Host().GetPath(HostPathKind::PluginFolder), L"C:\\Remembered\\Plug-ins");
  EXPECT_EQ(model.CopySelectedHosts(), Only(page));

  // A folder that this run kept when it left the page forwards comes first, before the
  // installation has written it.
  model.RememberPluginFolder(true, L"D:\\Kept");
  page.Hide();
  page.Show();
  EXPECT_TRUE(IsTicked(Control(page, CustomInstallView::kCheckBoxId)));
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kFolderLabelId)), L"D:\\Kept");
  EXPECT_EQ(page.Host().GetPath(HostPathKind::PluginFolder), L"D:\\Kept");
}

TEST_F(CustomPage, ACancelledFolderDialogChangesNothingAndAChosenFolderIsTaken) {
  Remember(L"C:\\Remembered");
  CustomInstallView page(mainWindow.get(), model);
  page.Show();
  chosenFolder = std::nullopt;
  Press(page, CustomInstallView::kBrowseId);
  EXPECT_EQ(dialogOwner, mainWindow.get());
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kFolderLabelId)), L"C:\\Remembered");
  EXPECT_EQ(page.Host().GetPath(HostPathKind::PluginFolder), L"C:\\Remembered");
  EXPECT_EQ(model.CopySelectedHosts(), Only(page));
  // A cancelled dialog must not even notify. The count below goes to 1 with the first folder that
  // is really taken.
  EXPECT_EQ(recorder.foldersChanged, 0);

  // The %s is part of the folder name. It must reach both the label and the host's path unchanged,
  // which would fail if the name were used as a format string.
  chosenFolder = L"D:\\Chosen %s Folder";
  Press(page, CustomInstallView::kBrowseId);
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kFolderLabelId)), L"D:\\Chosen %s Folder");
  EXPECT_EQ(page.Host().GetPath(HostPathKind::PluginFolder), L"D:\\Chosen %s Folder");
  EXPECT_EQ(recorder.foldersChanged, 1);
}

TEST_F(CustomPage, TheBoxSelectsTheCustomHostAndAnOldTickDoesNotBringBackAnOldFolder) {
  CustomInstallView page(mainWindow.get(), model);
  page.Show();
  SetBox(page, CustomInstallView::kCheckBoxId, true);
  EXPECT_EQ(model.CopySelectedHosts(), Only(page));
  EXPECT_TRUE(IsWindowEnabled(Control(page, CustomInstallView::kBrowseId)));
  chosenFolder = L"D:\\Chosen";
  Press(page, CustomInstallView::kBrowseId);
  // Unticking empties the selection and disables both the button and the folder label.
  SetBox(page, CustomInstallView::kCheckBoxId, false);
  EXPECT_TRUE(model.CopySelectedHosts().empty());
  EXPECT_FALSE(IsWindowEnabled(Control(page, CustomInstallView::kBrowseId)));
  EXPECT_FALSE(IsWindowEnabled(Control(page, CustomInstallView::kFolderLabelId)));

  // Ticked with a chosen folder, then left backwards (which clears the selection and remembers
  // nothing): the next visit shows no folder, so none may be installed into.
  SetBox(page, CustomInstallView::kCheckBoxId, true);
  model.ClearSelectedHosts();
  page.Hide();
  page.Show();
  EXPECT_FALSE(IsTicked(Control(page, CustomInstallView::kCheckBoxId)));
  EXPECT_EQ(TextOf(Control(page, CustomInstallView::kFolderLabelId)), L"");
  // Ticking again selects the host with an empty path. D:\Chosen from the earlier visit must not
  // come back, since the page no longer shows it.
  SetBox(page, CustomInstallView::kCheckBoxId, true);
  EXPECT_EQ(page.Host().GetPath(HostPathKind::PluginFolder), L"");
}

// ---- Shortcut page ----------------------------------------------------------------------------

TEST_F(PageTest, ShortcutBoxesShowAndSetTheModelChoices) {
  InstallModel model;
  // Set before the page is made, and different from the start menu choice, so one empty and one
  // ticked box show that the page reads the model and does not tick everything.
  model.SetInfo(InfoKey::DesktopShortcut, L"0");
  ChooseShortcutsView page(mainWindow.get(), model);
  const HWND desktop = GetDlgItem(page.GetHwnd(), ChooseShortcutsView::kDesktopId);
  const HWND startMenu = GetDlgItem(page.GetHwnd(), ChooseShortcutsView::kStartMenuId);
  ASSERT_TRUE(desktop && startMenu);
  EXPECT_EQ(TextOf(desktop), LoadResourceString(269));
  EXPECT_EQ(TextOf(startMenu), LoadResourceString(267));
  EXPECT_FALSE(IsTicked(desktop));
  EXPECT_TRUE(IsTicked(startMenu));
  const HWND quickLaunch = GetDlgItem(page.GetHwnd(), ChooseShortcutsView::kQuickLaunchId);
  // The quick launch box exists only on systems before Windows 7. Its value in the model is "1" at
  // the end in either case, as no box was touched for it.
  EXPECT_EQ(quickLaunch != nullptr, !QuarnelGui::IsWindows7OrLater());

  SetBox(page, ChooseShortcutsView::kDesktopId, true);
  EXPECT_EQ(model.GetInfo(InfoKey::DesktopShortcut), L"1");
  SetBox(page, ChooseShortcutsView::kStartMenuId, false);
  EXPECT_EQ(model.GetInfo(InfoKey::StartMenuShortcut), L"0");
  EXPECT_EQ(model.GetInfo(InfoKey::QuickLaunchShortcut), L"1");
}

// A page moved to a display of twice its DPI doubles its controls and their distances and shows
// the message font of the new DPI.
TEST_F(PageTest, AChangeOfDpiScalesThePage) {
  InstallModel model;
  ChooseShortcutsView page(mainWindow.get(), model);
  const HWND desktop = GetDlgItem(page.GetHwnd(), ChooseShortcutsView::kDesktopId);
  ASSERT_TRUE(desktop);
  // The expected distances are scaled from the page's own DPI, so the test holds on displays of
  // other scales too.
  const int dpi = page.Dpi();
  // The page laid out, as the main window places it.
  SetWindowPos(page.GetHwnd(), nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOMOVE);
  const auto place = [&] {
    RECT rect{};
    GetWindowRect(desktop, &rect);
    // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points turns it
    // into the page's client coordinates, where the layout distances count.
    MapWindowPoints(nullptr, page.GetHwnd(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  EXPECT_EQ(place().top, QuarnelGui::ScaleToDpi(40, dpi));
  EXPECT_EQ(place().bottom - place().top, QuarnelGui::ScaleToDpi(24, dpi));

  page.ChangeDpi(2 * dpi);
  EXPECT_EQ(page.Dpi(), 2 * dpi);
  EXPECT_EQ(place().top, QuarnelGui::ScaleToDpi(40, 2 * dpi));
  EXPECT_EQ(place().left, QuarnelGui::ScaleToDpi(20, 2 * dpi));
  EXPECT_EQ(place().bottom - place().top, QuarnelGui::ScaleToDpi(24, 2 * dpi));
  LOGFONTW shown{};
  // The control is asked for the font it really uses. A null or deleted font handle makes
  // GetObjectW return 0, and the test stops there before it compares heights.
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(desktop, WM_GETFONT, 0, 0)),
                         sizeof shown, &shown));
  EXPECT_EQ(shown.lfHeight, QuarnelGui::MessageLogFont(2 * dpi).lfHeight);
}

// ---- Progress page ----------------------------------------------------------------------------

struct QuestionCase {
  // It becomes the suffix of the test's name, where gtest allows no spaces or punctuation.
  const char* name;
  std::wstring firstLine, fileName, expectedFirstLine;
};

class ErrorQuestion : public testing::TestWithParam<QuestionCase> {};

TEST_P(ErrorQuestion, TheFileNameIsTextNeverAFormat) {
  const QuestionCase& c = GetParam();
  // The detail and the question follow on lines of their own, whatever happens to the first line.
  EXPECT_EQ(FileErrorQuestion(c.firstLine, c.fileName, L"detail", L"Continue?"),
            c.expectedFirstLine + L"\ndetail\nContinue?");
}

// The first %s is replaced once and the inserted name is not scanned again, so directives in it
// stay text. Slashes in the name become backslashes. The first line is cut at 1023 characters:
// 2000 become 1023, and "File: " with its 6 characters plus a name of 1017 fills the limit
// exactly, so the "!" falls away.
INSTANTIATE_TEST_SUITE_P(
    Names, ErrorQuestion,
    testing::Values(
        QuestionCase{"formatDirectives", L"File operation error with file: %s",
                     L"C:\\Data\\%s%n%d%x.dat",
                     L"File operation error with file: C:\\Data\\%s%n%d%x.dat"},
        QuestionCase{"onlyTheFirstPlaceholder", L"Datei: %s (%s)", L"a.txt", L"Datei: a.txt (%s)"},
        QuestionCase{"noPlaceholder", L"Error", L"a.txt", L"Error"},
        QuestionCase{"archiveMember", L"File: %s", L"C:\\Program Files\\Quarnel/Lumivane X4/a.dll",
                     L"File: C:\\Program Files\\Quarnel\\Lumivane X4\\a.dll"},
        QuestionCase{"longName", L"%s", std::wstring(2000, L'x'), std::wstring(1023, L'x')},
        QuestionCase{"cutAfterTheName", L"File: %s!", std::wstring(1017, L'y'),
                     L"File: " + std::wstring(1017, L'y')}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

// A job whose steps do nothing but what the test asks of them, in the installer's order.
class ProbeJob final : public InstallJob {
 public:
  explicit ProbeJob(InstallModel* model) : InstallJob(model, Chain(this)) {
    // Counting replaces the writing of the log, so tests can check that a run writes it once
    // however it ends.
    SetLogWriterForTesting([this] { ++logsWritten; });
  }

  // Names of the watched steps in the order they ran. A step is entered before it does anything
  // else, so one that fails or is stopped is still the last entry.
  std::vector<std::string> ran;
  std::string failIn;      // the step that returns a failure
  std::string errorIn;     // the step that reports a file error
  std::wstring errorFile;  // the file named by that error
  std::string closeIn;     // the step during which the window is closed
  std::function<void()> close;
  int logsWritten = 0;

 private:
  // The steps the page's tests watch; the others only run.
  static bool IsWatched(const std::string& name) {
    for (const char* quiet :
         {"pending file operations", "host discovery", "installation identifier",
          "external editors", "cached manifests", "shortcuts"})
      if (name == quiet) return false;
    return true;
  }
  // The chain of |job|, which is not constructed yet: the steps reach it only when they run.
  static InstallChain Chain(ProbeJob* job) {
    return RecordingChain([job](const std::string& name, InstallContext& context) {
      // A quiet step succeeds at once and leaves no trace, so it cannot be used for failIn,
      // errorIn or closeIn.
      if (!IsWatched(name)) return StepResult();
      job->ran.push_back(name);
      if (name == job->errorIn) {
        // The file is named before the event is raised, because the page's question about the
        // error quotes that name.
        context.SetCurrentText(job->errorFile);
        context.Raise(ProgressEvent::Error);
      }
      if (name == job->closeIn && job->close) job->close();
      // The Windows error 0 means success. A step named in errorIn or closeIn therefore still
      // returns success, and what ends the run there is the answer or the close, not the result.
      return StepResult::FromWindowsError(name == job->failIn ? ERROR_ACCESS_DENIED : 0);
    });
  }
};

class ProgressPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    model.AddObserver(&recorder);
    model.AddSelectedHost(&host);
    auto owned = std::make_unique<ProbeJob>(&model);
    // The page takes over the job, so this pointer is for looking and for setting up the steps. It
    // is valid until TearDown destroys the page.
    job = owned.get();
    page = std::make_unique<ProgressView>(mainWindow.get(), messageLoop, model, std::move(owned));
    SetErrorQuestionForTesting(
        [this](HWND owner, const std::wstring& text, const std::wstring& caption) {
          questions.push_back({owner, text, caption});
          return answer;
        });
  }
  void TearDown() override {
    SetErrorQuestionForTesting({});
    // The page goes while the model and the main window still exist, and it takes the job with it;
    // job must not be used after this.
    page.reset();
    PageTest::TearDown();
  }
  // Shows the page, then handles what it posts itself: the start of the run and its end.
  void ShowAndRun() {
    page->Show();
    // One call carries the posted start, the whole run and the posted end. A quit message from the
    // run can still be taken from the queue afterwards.
    messageLoop.PumpPending();
  }
  std::wstring Status() { return TextOf(GetDlgItem(page->GetHwnd(), ProgressView::kStatusId)); }

  struct Question {
    HWND owner;
    std::wstring text, caption;
  };
  ModelRecorder recorder;
  InstallModel model;
  FakeHost host{L"Adobe Photoshop 2025"};
  ProbeJob* job = nullptr;
  std::unique_ptr<ProgressView> page;
  std::vector<Question> questions;
  // The button the error question reports. Tests that want the run to stop set it to IDNO before
  // the run.
  int answer = IDYES;
};

TEST_F(ProgressPage, AFullRunFinishesWithTheBarOverItsRange) {
  ShowAndRun();
  EXPECT_EQ(job->ran,
            (std::vector<std::string>{"run-time components", "program files", "Lightroom module",
                                      "settings component", "file associations", "program data",
                                      "uninstall entry", "hosts"}));
  EXPECT_EQ(job->logsWritten, 1);
  EXPECT_TRUE(model.IsInstallFinished());
  EXPECT_FALSE(model.IsInstallFailed());
  EXPECT_EQ(Status(), L"done");
  PBRANGE range{};
  // The message returns just one limit, so the structure is passed to get the upper end by name.
  // It must equal the job's total for a full bar to mean a finished run.
  SendMessageW(GetDlgItem(page->GetHwnd(), ProgressView::kBarId), PBM_GETRANGE, FALSE,
               reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iHigh, job->ProgressTotal());
  EXPECT_EQ(job->Hosts(), model.CopySelectedHosts());
  EXPECT_FALSE(TakeQuitMessage()) << "the wizard goes on";
}

// The progress fixture with a parameter: the name of the step that fails.
class FailingStep : public ProgressPage, public testing::WithParamInterface<const char*> {};

TEST_P(FailingStep, EndsTheInstallationAsFailedAndFinished) {
  job->failIn = GetParam();
  ShowAndRun();
  // The left side is a std::string, so the characters are compared and not two pointers. Being
  // last shows that no watched step ran after the failing one.
  EXPECT_EQ(job->ran.back(), GetParam());
  EXPECT_EQ(job->logsWritten, 1);
  EXPECT_TRUE(model.IsInstallFailed());
  EXPECT_TRUE(model.IsInstallFinished());
  EXPECT_EQ(recorder.finishedChanged, 1) << "what moves the wizard to the error page";
  EXPECT_FALSE(TakeQuitMessage()) << "the program goes on to the error page";
}

INSTANTIATE_TEST_SUITE_P(ChainEnders, FailingStep,
                         testing::Values("program files", "Lightroom module", "program data"));

TEST_F(ProgressPage, NoToAFileErrorStopsTheRunAndEndsTheProgram) {
  job->errorIn = "program files";
  // The percent signs check the whole way from the job to the question, not just the function that
  // builds the text.
  job->errorFile = L"C:\\Program Files\\Quarnel\\100%s %n.dat";
  answer = IDNO;
  ShowAndRun();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].owner, mainWindow.get());
  EXPECT_EQ(questions[0].caption, LoadResourceString(231));
  EXPECT_EQ(questions[0].text, FileErrorQuestion(LoadResourceString(234), job->errorFile,
                                                 job->ErrorText(), LoadResourceString(259)));
  // The comparison above builds its expectation with the same function the page may use, so the
  // beginning is also checked against the literal text.
  EXPECT_EQ(questions[0].text.find(L"File operation error with file: " + job->errorFile + L"\n"),
            0u);
  EXPECT_EQ(job->ran.back(), "program files");
  EXPECT_TRUE(job->IsStopRequested());
  EXPECT_TRUE(model.IsInstallFailed());
  EXPECT_TRUE(model.IsInstallFinished());
  EXPECT_EQ(job->logsWritten, 1);
  EXPECT_TRUE(TakeQuitMessage());
}

TEST_F(ProgressPage, YesToAFileErrorGoesOnToAFailedEnd) {
  // The same step ends the run when it returns a failure. Here it merely reports a file error, so
  // after a yes the run goes on to "hosts" but still counts as failed.
  job->errorIn = "program data";
  answer = IDYES;
  ShowAndRun();
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(job->ran.back(), "hosts");
  EXPECT_TRUE(model.IsInstallFailed());
  EXPECT_TRUE(model.IsInstallFinished());
  EXPECT_FALSE(TakeQuitMessage());
}

TEST_F(ProgressPage, ClosingTheWindowDuringTheRunStopsItAndEndsTheProgram) {
  job->closeIn = "Lightroom module";
  // The close arrives from inside a step, with the run still on the stack. It can only ask for a
  // stop; the run has to return first, and the log is still written.
  job->close = [this] { page->OnClose(); };
  ShowAndRun();
  EXPECT_EQ(job->ran.back(), "Lightroom module");
  EXPECT_TRUE(job->IsStopRequested());
  EXPECT_TRUE(model.IsInstallFinished());
  EXPECT_EQ(job->logsWritten, 1);
  EXPECT_TRUE(TakeQuitMessage());
}

TEST_F(ProgressPage, AWindowClosedBeforeTheRunStopsItAtItsFirstEvent) {
  // The run starts all the same. The error of the first step asks no question, and "program files"
  // is the last step recorded.
  page->OnClose();
  job->errorIn = "run-time components";  // a failure of the step that runs before a stop is noticed
  ShowAndRun();
  EXPECT_EQ(job->ran, (std::vector<std::string>{"run-time components", "program files"}));
  EXPECT_TRUE(questions.empty()) << "nobody is left to answer";
  EXPECT_TRUE(job->IsStopRequested());
  EXPECT_EQ(job->logsWritten, 1);
  EXPECT_TRUE(model.IsInstallFinished());
  EXPECT_TRUE(TakeQuitMessage());
}

TEST_F(ProgressPage, ShowReturnsBeforeTheRunAndTheModelHearsItsEndOnlyAfterIt) {
  // What moves the wizard on must not start inside the run, nor inside the state change that
  // showed the page.
  bool heardWhileRunning = false;
  // The value -1 tells a callback that never came from one that came before the log was written,
  // which would leave 0.
  int logsWhenHeard = -1;
  recorder.onFinishedChanged = [&] {
    heardWhileRunning = page->IsRunning();
    logsWhenHeard = job->logsWritten;
  };
  page->Show();
  EXPECT_TRUE(job->ran.empty()) << "the run starts from the message loop";
  EXPECT_FALSE(page->IsRunning());
  EXPECT_TRUE(page->IsRunPending());
  EXPECT_EQ(recorder.finishedChanged, 0);
  page->Show();  // shown again before the run started: still one run
  messageLoop.PumpPending();
  EXPECT_EQ(std::count(job->ran.begin(), job->ran.end(), "program files"), 1);
  EXPECT_EQ(recorder.finishedChanged, 1);
  EXPECT_FALSE(heardWhileRunning);
  EXPECT_EQ(logsWhenHeard, 1) << "the run had returned";
  EXPECT_FALSE(page->IsRunPending());
  EXPECT_TRUE(model.IsInstallFinished());
}

TEST_F(ProgressPage, AFinishedInstallationIsNotRunAgain) {
  // The model alone decides this: with the mark set, the page comes up and leaves the job
  // untouched.
  model.SetInstallFinished(true);
  ShowAndRun();
  EXPECT_TRUE(job->ran.empty());
  EXPECT_TRUE(GetWindowLongW(page->GetHwnd(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(TakeQuitMessage());
}

// ---- Host-running page ------------------------------------------------------------------------

class HostRunningPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The hook returns the list as it is at the time of the call, so a test changes processes and
    // then calls Show or Tick. It is set before the page is made and removed after the page is
    // gone, so the page does not see the machine's real processes.
    SetProcessListHookForTesting([this] { return processes; });
    model.AddObserver(&recorder);
    model.AddSelectedHost(&host);
    page = std::make_unique<HostIsRunningView>(mainWindow.get(), messageLoop, model);
    Place(*page);
  }
  void TearDown() override {
    page.reset();
    SetProcessListHookForTesting({});
    PageTest::TearDown();
  }
  std::wstring Shown() { return TextOf(page->RichEdit()); }
  // Sending the timer message by hand gives one check at once, without waiting for the real timer.
  void Tick() { SendMessageW(page->GetHwnd(), WM_TIMER, HostIsRunningView::kTimerId, 0); }
  static bool Begins(const std::wstring& text, const std::wstring& start) {
    // A text shorter than the start compares unequal, so no length check is needed. The start
    // alone is compared because further text may follow it.
    return text.compare(0, start.size(), start) == 0;
  }

  ModelRecorder recorder;
  InstallModel model;
  // The file name at the end of this path is what the tests put into the process list to make the
  // host count as running.
  FakeHost host{L"Lumivane Test Photoshop", L"C:\\Adobe\\Photoshop 2025\\PhotoShop.exe"};
  std::vector<std::wstring> processes;
  std::unique_ptr<HostIsRunningView> page;
};

const std::wstring kHostRunning = L"Lumivane Test Photoshop is running.";
const std::wstring kProductRunning = L"Lumivane X4 is running.";
const std::wstring kReady = L"Lumivane X4 Installer is ready to proceed.";
// The product's own program is watched as well as the selected hosts, so it too can hold up the
// installation.
const wchar_t kProductProcess[] = L"Quarnel Lumivane X4 x64.exe";

struct Step {
  std::vector<std::wstring> processes;
  std::wstring shown;  // the beginning of the text shown after the step
  int runningChanged;  // RunningApplicationsChanged events so far
};

TEST_F(HostRunningPage, FollowsTheTableOfTextChanges) {
  // The event marks the change from something running to nothing, so the count rises at the fourth
  // and the last row alone. The row with "photoshop.exe.bak" shows that case is ignored and that a
  // longer name beginning with the program's name also counts.
  const std::vector<Step> steps = {
      // Show, then one tick per row.
      {{L"explorer.exe", L"PhotoShop.exe"}, kHostRunning, 0},
      {{L"PhotoShop.exe", kProductProcess}, kHostRunning, 0},  // the same application is first
      {{kProductProcess}, kProductRunning, 0},                 // another one is first now
      {{L"explorer.exe"}, kReady, 1},                          // nothing runs
      {{}, kReady, 1},                                         // still nothing
      {{L"photoshop.exe.bak"}, kHostRunning, 1},               // running again: no event
      {{}, kReady, 2},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    // The list must be in place before the page looks, which Show does for the first row and Tick
    // for the rest.
    processes = steps[i].processes;
    if (i == 0)
      page->Show();
    else
      Tick();
    EXPECT_TRUE(Begins(Shown(), steps[i].shown))
        << "step " << i << ": " << testing::PrintToString(Shown());
    EXPECT_EQ(recorder.runningChanged, steps[i].runningChanged) << "step " << i;
  }
  EXPECT_EQ(Shown().find(L"%"), std::wstring::npos) << "every placeholder was replaced";
}

TEST_F(HostRunningPage, AnApplicationThatEndedBeforeThePageCameUpGivesTheReadyTextAtOnce) {
  processes = {L"explorer.exe"};
  page->Show();
  EXPECT_TRUE(Begins(Shown(), kReady)) << testing::PrintToString(Shown());
  // Show itself finds nothing running and reports it once. The tick after it sees no change and
  // must not report again.
  EXPECT_EQ(recorder.runningChanged, 1);
  Tick();
  EXPECT_EQ(recorder.runningChanged, 1);
}

TEST_F(HostRunningPage, ASecondVisitSwitchesToTheReadyTextAgain) {
  processes = {L"PhotoShop.exe"};
  page->Show();
  processes = {};
  Tick();
  EXPECT_EQ(recorder.runningChanged, 1);
  page->Hide();

  // Leaving the page does not end its use: on the next visit it must start from the running text
  // again and report the change a second time.
  processes = {L"PhotoShop.exe"};
  page->Show();
  EXPECT_TRUE(Begins(Shown(), kHostRunning));
  processes = {};
  Tick();
  EXPECT_TRUE(Begins(Shown(), kReady));
  EXPECT_EQ(recorder.runningChanged, 2);
}

TEST_F(HostRunningPage, ItsTimerWatchesWhileThePageIsShown) {
  processes = {L"PhotoShop.exe"};
  page->Show();
  processes = {};
  // The sum may wrap around, as the tick count is 32 bits wide. The signed difference still comes
  // out right: from 0xFFFFF000 the deadline becomes 5904, and subtracting the start gives 10000
  // again.
  const DWORD deadline = GetTickCount() + 10000;
  while (recorder.runningChanged == 0 && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    // The wait ends when a message arrives, a timer message included, or after 100 ms. The pump
    // then delivers it, so the page's real timer is tested here and not Tick.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    messageLoop.PumpPending();
  }
  EXPECT_EQ(recorder.runningChanged, 1);
  EXPECT_TRUE(Begins(Shown(), kReady));
}

}  // namespace
