// The page framework: anchored layout, binding windows to their objects, the picture control,
// rich-edit placeholders and the bill of materials.

#include <gtest/gtest.h>
#include <richedit.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/anchor.h"
#include "ui/bill_of_materials.h"
#include "ui/png_control.h"
#include "ui/rich_edit.h"
#include "ui/sub_view.h"
#include "ui/window_fault.h"
#include "ui/wizard_ids.h"
#include "ui/work_area.h"

using namespace lumivane;

namespace {

using QuarnelGui::Anchor;

// A hidden top-level window whose client area is exactly |width| by |height|.
class ParentWindow {
 public:
  // WS_POPUP without a border or caption leaves no frame, so the window size passed here is also
  // the client size; a framed style would shrink the client area and shift the expected numbers.
  ParentWindow(int width, int height) {
    window_ = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, width, height, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the parent destroys its child windows too, so the handles made by Child need no
  // cleanup of their own.
  ~ParentWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Returns the child's rectangle in its parent's client coordinates. GetWindowRect answers in
// screen coordinates; the null source window tells MapWindowPoints so, and the RECT is passed as
// its two corner points.
RECT ChildRect(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// For a WS_CHILD window the menu argument carries the control id, hence the cast through INT_PTR.
// The control starts at 0,0 with the given size, so a test that sees it elsewhere knows that it
// was moved.
HWND Child(HWND parent, int id, int width, int height) {
  return CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD, 0, 0, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

struct AnchorCase {
  const char* name;
  Anchor anchor;
  // The size handed to ApplyAnchor, which need not match the real 400 by 300 parent window of the
  // test.
  int parentWidth, parentHeight;
  // Worked out by hand from the margins. For bottomRight, margins 8 and 16 in 600 by 450 give left
  // 600 - 16 - 80 = 504 and top 450 - 8 - 24 = 418. For bottomCentred, the odd width 301 gives
  // (301 - 80) / 2 = 110, rounded down.
  RECT expected;  // in the parent's client coordinates
};

class AnchorPlacement : public testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorPlacement, PlacesTheControlByItsMargins) {
  const AnchorCase& c = GetParam();
  ParentWindow parent(400, 300);
  const HWND child = Child(parent.get(), 1, 80, 24);
  // The parent window serves just as the origin for the coordinates; the layout is computed from
  // the sizes of the case.
  QuarnelGui::ApplyAnchor(child, c.parentWidth, c.parentHeight, c.anchor);
  const RECT placed = ChildRect(child);
  EXPECT_EQ(placed.left, c.expected.left);
  EXPECT_EQ(placed.top, c.expected.top);
  EXPECT_EQ(placed.right, c.expected.right);
  EXPECT_EQ(placed.bottom, c.expected.bottom);
}

// An 80 by 24 control.
INSTANTIATE_TEST_SUITE_P(
    Forms, AnchorPlacement,
    testing::Values(
        AnchorCase{"stretch", Anchor::Stretch(32, 138, 0, 40), 600, 450, {138, 32, 600, 410}},
        AnchorCase{"bottomRight", Anchor::BottomRight(8, 16), 600, 450, {504, 418, 584, 442}},
        AnchorCase{"bottomCentred", Anchor::BottomCentred(17), 301, 100, {110, 59, 190, 83}},
        AnchorCase{"topCentred", Anchor::TopCentred(0), 200, 100, {60, 0, 140, 24}},
        AnchorCase{"topBand", Anchor::TopBand(55, 7, 7), 300, 100, {7, 55, 293, 79}},
        AnchorCase{"topRight", Anchor::TopRight(94, 20), 300, 200, {200, 94, 280, 118}},
        // Pushed past the left edge: x is clamped at 0, the width stays that of the unclamped
        // edges (x = 50 - 16 - 80 = -46).
        AnchorCase{"clampedLeft", Anchor::BottomRight(8, 16), 50, 450, {0, 418, 80, 442}},
        // Narrower than its margins: the negative width (10 - 7 - 7) leaves the control empty.
        AnchorCase{"narrowBand", Anchor::TopBand(0, 7, 7), 10, 100, {7, 0, 7, 24}},
        // A centred control larger than its parent sits at 0.
        AnchorCase{"centredTooWide", Anchor::TopCentred(0), 50, 100, {0, 0, 80, 24}}),
    [](const testing::TestParamInfo<AnchorCase>& info) { return info.param.name; });

// A page made from a run-time template with two controls, without a dialog resource.
class TestPage : public QuarnelGui::SubViewImpl {
 public:
  int initialised = 0;
  int commands = 0;
  int OnInitDialog() override {
    ++initialised;
    return 0;
  }
  int OnControlCommand(HWND, int id, int) override {
    // Counted before the throw, so a command that fails is included in the count.
    ++commands;
    if (id == kBrokenId) throw std::runtime_error("the page broke");
    return 0;
  }
  static constexpr int kBrokenId = 13;
  // Creates the dialog as a child of the given parent and passes this page along as the creation
  // parameter. WM_INITDIALOG is sent before the call returns, so a test can look at the window
  // handle and the initialisation count right after it.
  void Make(HWND parent) {
    // An empty child dialog template in memory.
    struct {
      DLGTEMPLATE dialog;
      // These three words must directly follow DLGTEMPLATE. Zeros mean no menu, the standard
      // dialog class and an empty title. The item count in the template is 0 as well, so tests add
      // their controls with Child.
      WORD menu, windowClass, title;
    } empty{{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 100, 100}, 0, 0, 0};
    // The page is converted to ISubView before it becomes an integer, because an LPARAM carries no
    // type: a base class address that differs from the object's could not be corrected later.
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, parent,
                               QuarnelGui::SubViewDialogProc,
                               reinterpret_cast<LPARAM>(static_cast<QuarnelGui::ISubView*>(this)));
  }
};

TEST(SubView, DialogIsBoundToItsPageAndRunsItsInitialisation) {
  ParentWindow parent(400, 300);
  TestPage page;
  page.Make(parent.get());
  ASSERT_NE(page.GetHwnd(), nullptr);
  EXPECT_EQ(page.initialised, 1);
  // The property is an untyped handle, so the expected value must be the address of the ISubView
  // part of the page, the same pointer that Make passed in.
  EXPECT_EQ(GetPropW(page.GetHwnd(), L"MPE_THIS"), static_cast<QuarnelGui::ISubView*>(&page));
  EXPECT_EQ(GetParent(page.GetHwnd()), parent.get());
}

TEST(SubView, SizeWithoutAnchoredControlsMovesNothingAndAnswersOne) {
  ParentWindow parent(400, 300);
  TestPage page;
  page.Make(parent.get());
  // A control of the page that was never anchored.
  const HWND control = Child(page.GetHwnd(), 42, 80, 24);
  // SWP_NOSIZE makes the two zeros after the position ignored: the 80 by 24 control keeps its size
  // and spans 20,30 to 100,54, which the size message must leave alone.
  ASSERT_TRUE(SetWindowPos(control, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_EQ(page.OnSize(page.GetHwnd(), SIZE_RESTORED, 300, 200), 1);
  const RECT placed = ChildRect(control);
  EXPECT_EQ(placed.left, 20);
  EXPECT_EQ(placed.top, 30);
  EXPECT_EQ(placed.right, 100);
  EXPECT_EQ(placed.bottom, 54);
}

TEST(SubView, ControlRegisteredTwiceLandsAtTheSamePlace) {
  ParentWindow parent(400, 300);
  TestPage page;
  page.Make(parent.get());
  const HWND control = Child(page.GetHwnd(), 42, 80, 24);
  page.AddAnchoredControl(42, Anchor::TopRight(10, 10));
  page.AddAnchoredControl(42, Anchor::TopRight(10, 10));
  // Sent by hand so that the layout uses 300 by 200 whatever the dialog's real size: left is 300 -
  // 10 - 80 = 210. A second registration that shifted the control again would show here.
  SendMessageW(page.GetHwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  const RECT placed = ChildRect(control);
  EXPECT_EQ(placed.left, 210);
  EXPECT_EQ(placed.top, 10);
}

// The last argument, 1, is the notification code Windows gives to accelerator commands. The page
// has no window here, so the answer cannot depend on one.
TEST(SubView, AcceleratorCommandsAreNotForPages) {
  TestPage page;
  EXPECT_EQ(page.OnCommand(nullptr, 7, nullptr, 1), 1);
}

TEST(SubView, AnExceptionOfAPageIsShownAsAnErrorAndThePageGoesOn) {
  ParentWindow parent(400, 300);
  TestPage page;
  page.Make(parent.get());
  std::vector<std::pair<HWND, std::wstring>> shown;
  // Replaces the error box with a recorder; a real modal box would stop the test until somebody
  // closed it.
  QuarnelGui::SetFaultBoxForTesting(
      [&](HWND owner, const std::wstring& text) { shown.emplace_back(owner, text); });
  const HWND button = Child(page.GetHwnd(), TestPage::kBrokenId, 80, 24);
  const LRESULT answer =
      SendMessageW(page.GetHwnd(), WM_COMMAND, MAKEWPARAM(TestPage::kBrokenId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
  // The second command has another id and does not throw. It shows that the page still receives
  // commands after the fault; the id in the message decides, not the control handle.
  SendMessageW(page.GetHwnd(), WM_COMMAND, MAKEWPARAM(14, BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  // Reset before the assertions: the recorder refers to a local vector, and a failed ASSERT leaves
  // the test early.
  QuarnelGui::SetFaultBoxForTesting({});

  EXPECT_EQ(answer, 0);
  EXPECT_EQ(page.commands, 2);
  ASSERT_EQ(shown.size(), 1u);
  // The box is owned by the page's parent window, not by the page itself.
  EXPECT_EQ(shown[0].first, parent.get());
  EXPECT_EQ(shown[0].second, L"Unexpected fault: the page broke");
}

TEST(SubView, DialogWithoutObjectIsRefused) {
  EXPECT_EQ(QuarnelGui::SubViewDialogProc(nullptr, WM_INITDIALOG, 0, 0), FALSE);
}

TEST(PngControl, AnswersItsTagAndSurvivesAMissingPicture) {
  ParentWindow parent(400, 300);
  QuarnelGui::PngControl picture(parent.get(), L"NO_SUCH_PICTURE", L"TYPE_PNG_IMAGE",
                                 GetSysColorBrush(COLOR_BTNFACE));
  ASSERT_NE(picture.GetHwnd(), nullptr);
  EXPECT_EQ(SendMessageW(picture.GetHwnd(), WM_GETDLGCODE, 0, 0), 0x706E6763);
  EXPECT_EQ(GetDlgCtrlID(picture.GetHwnd()), WizardIds::kPictureId);
  SetWindowPos(picture.GetHwnd(), nullptr, 0, 0, 200, 200, SWP_NOZORDER);
  // Painting a missing picture draws the background only.
  EXPECT_TRUE(RedrawWindow(picture.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
}

class RichEditText : public testing::Test {
 protected:
  // The RichEdit20W class exists once the rich edit library is loaded. The library member is
  // constructed before SetUp runs, and TearDown destroys the window before that member goes away.
  void SetUp() override {
    edit_ = CreateWindowExW(0, L"RichEdit20W", nullptr, WS_POPUP | ES_MULTILINE, 0, 0, 300, 200,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit_, nullptr);
    ASSERT_EQ(QuarnelGui::StreamRtfResource(edit_, L"PLACEHOLDER_TEXT", L"TYPE_RTF"), 0);
  }
  void TearDown() override { DestroyWindow(edit_); }
  std::wstring Text() const {
    wchar_t buffer[512] = {};
    // The size is in bytes, not characters, and 1200 is the code page for UTF-16. GT_DEFAULT keeps
    // a paragraph break as a single carriage return, which is why the expected texts contain \r
    // without a line feed.
    GETTEXTEX get{sizeof buffer, GT_DEFAULT, 1200, nullptr, nullptr};
    SendMessageW(edit_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                 reinterpret_cast<LPARAM>(buffer));
    // Whether the final paragraph mark is reported differs between rich edit versions.
    std::wstring text = buffer;
    if (!text.empty() && text.back() == L'\r') text.pop_back();
    return text;
  }
  QuarnelGui::RichEditLibrary library_;
  HWND edit_ = nullptr;
};

TEST_F(RichEditText, ReplacesEveryOccurrenceAlsoAcrossFormattingRuns) {
  EXPECT_EQ(QuarnelGui::ReplaceRichEditText(edit_, L"%HOSTNAME%", L"Photoshop \x00E9 \x4E2D"), 0u);
  EXPECT_EQ(Text(),
            L"Photoshop \x00E9 \x4E2D is running.\rShut down Photoshop \x00E9 \x4E2D first.");
}

TEST_F(RichEditText, MissingPlaceholderChangesNothing) {
  const std::wstring before = Text();
  EXPECT_EQ(QuarnelGui::ReplaceRichEditText(edit_, L"%PRODUCTNAME%", L"Lumivane X4"), 1168u);
  EXPECT_EQ(Text(), before);
}

TEST_F(RichEditText, NoWindowHasNoPlaceholder) {
  // A page whose control could not be made hands in no window; a message to it answers 0, which
  // must not read as a find.
  EXPECT_EQ(QuarnelGui::ReplaceRichEditText(nullptr, L"%HOSTNAME%", L"Photoshop"), 1168u);
}

TEST_F(RichEditText, ReplacementHoldingThePlaceholderIsNotReplacedAgain) {
  // A host name is outside input: it may hold the placeholder itself.
  EXPECT_EQ(QuarnelGui::ReplaceRichEditText(edit_, L"%HOSTNAME%", L"x%HOSTNAME%"), 0u);
  // Both occurrences from the template are replaced once. A search that resumed at the start of
  // the inserted text would find the placeholder in it again and never finish.
  EXPECT_EQ(Text(), L"x%HOSTNAME% is running.\rShut down x%HOSTNAME% first.");
}

TEST_F(RichEditText, MissingResourceLeavesTheTextUnchanged) {
  const std::wstring before = Text();
  // A negative result reports the failure, where SetUp expects 0 for success.
  EXPECT_LT(QuarnelGui::StreamRtfResource(edit_, L"NO_SUCH_TEXT", L"TYPE_RTF"), 0);
  EXPECT_EQ(Text(), before);
}

struct BillCase {
  // Passed as a plain pointer, so the text ends at its first null character: in the last case the
  // line for b is not part of the input.
  const wchar_t* text;
  const wchar_t* message;
};

class BillOfMaterials : public testing::TestWithParam<BillCase> {};

TEST_P(BillOfMaterials, FormatsEveryCompleteLine) {
  // Each number holds two version parts, the high 16 bits first: 65538 is 1 * 65536 + 2 and 196612
  // is 3 * 65536 + 4, which together read 1.2.3.4.
  EXPECT_EQ(BillOfMaterialsMessage(GetParam().text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BillOfMaterials,
    testing::Values(BillCase{L"", L""},
                    BillCase{L"zlib: 65538 196612\n", L"zlib version 1.2.3.4\n"},
                    // A last line without a line feed, and lines under 5 characters, are left out.
                    BillCase{L"abc\nminizip: 1 2\nlast: 3 4", L"minizip version 0.1.0.2\n"},
                    // Unreadable numbers count as 0; without a colon the whole line is the name.
                    BillCase{L"name: x y\nnocolon\n",
                             L"name version 0.0.0.0\nnocolon version 0.0.0.0\n"},
                    BillCase{L"a: 1 1\n\0b: 2 2\n", L"a version 0.1.0.1\n"}));

TEST(WorkArea, CentresARectangleOnItsMonitor) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // The primary monitor contains the point 0,0, where the rectangle below starts, so both sides of
  // the comparison concern the same monitor.
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT rect{0, 0, 600, 450};
  QuarnelGui::CenterOnWorkArea(&rect);
  const RECT& work = monitor.rcWork;
  // The work area need not start at 0, for example with a taskbar at the left or top, so its
  // origin is added. With a work area of 1920 by 1040 at 0,0 the rectangle would land at 660,295.
  EXPECT_EQ(rect.left, work.left + (work.right - work.left - 600) / 2);
  EXPECT_EQ(rect.top, work.top + (work.bottom - work.top - 450) / 2);
  EXPECT_EQ(rect.right - rect.left, 600);
  EXPECT_EQ(rect.bottom - rect.top, 450);
}

}  // namespace
