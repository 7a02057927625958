#include "ui/main_window.h"

#include <commctrl.h>

#include "app/install_model_controller.h"
#include "app/message_loop.h"
#include "integration/file_associations.h"
#include "integration/removal.h"
#include "platform/launch_helpers.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "resources/resource_ids.h"
#include "ui/bill_of_materials.h"
#include "ui/buffered_paint.h"
#include "ui/button_text.h"
#include "ui/choose_host_view.h"
#include "ui/choose_shortcuts_view.h"
#include "ui/custom_install_view.h"
#include "ui/dpi.h"
#include "ui/gdiplus.h"
#include "ui/gdiplus_session.h"
#include "ui/host_is_running_view.h"
#include "ui/keyboard_focus.h"
#include "ui/license_view.h"
#include "ui/png_control.h"
#include "ui/progress_view.h"
#include "ui/register_view.h"
#include "ui/support_link_page.h"
#include "ui/system_colours.h"
#include "ui/text_fit.h"
#include "ui/window_fault.h"
#include "ui/wizard_run.h"
#include "ui/work_area.h"

namespace lumivane {

using QuarnelGui::Anchor;
using QuarnelGui::ApplyAnchor;
using WizardIds::Command;
using WizardIds::kBackId;
using WizardIds::kCustomId;
using WizardIds::kNextId;
using WizardIds::kTitleId;
using WizardIds::kWindowClass;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 450;
constexpr int kIconId = IDI_INSTALLER;
constexpr int kButtonWidth = 80;
constexpr int kCustomButtonWidth = 100;
constexpr int kButtonHeight = 24;
constexpr int kTitleHeight = 30;
// The title's font size in pixels at 96 DPI, and the least a long translation gets.
constexpr int kTitleFontHeight = 18;
constexpr int kSmallestTitleFontHeight = 12;
constexpr int kLogoSize = 128;
// WM_DPICHANGED, which the Windows headers declare for Windows 7 and later only.
constexpr UINT kDpiChanged = 0x02E0;
constexpr int kAcceleratorTableId = IDR_ACCELERATORS;
constexpr UINT kTitleTextId = IDS_INSTALLATION;
constexpr UINT kInstallErrorTextId = IDS_INSTALL_ERROR_TEXT;
constexpr UINT kUnsupportedTextId = IDS_UNSUPPORTED_TEXT;

HMENU ChildId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

void SetText(HWND window, const std::wstring& text) {
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Keeps a dragged rectangle at least |width| by |height|, moving the edge that is being dragged.
void KeepMinimumSize(WPARAM edge, RECT* rect, int width, int height) {
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  if (rect->right - rect->left < width) {
    if (left) rect->left = rect->right - width;
    if (right) rect->right = rect->left + width;
  }
  if (rect->bottom - rect->top < height) {
    if (top) rect->top = rect->bottom - height;
    if (bottom) rect->bottom = rect->top + height;
  }
}

Gdiplus::Color OpaqueSystemColor(int index) {
  const COLORREF color = GetSysColor(index);
  return Gdiplus::Color(255, GetRValue(color), GetGValue(color), GetBValue(color));
}

std::wstring WindowTitle() {
  const std::wstring installation = LoadResourceString(kTitleTextId);
  return installation.empty() ? std::wstring() : Product().product + L" " + installation;
}

}  // namespace

CMainWnd::CMainWnd(MessageLoop& messageLoop, InstallModel& model,
                   IInstallStateController& stateController)
    : stateController_(stateController),
      model_(model),
      navigation_(model, stateController),
      messageLoop_(messageLoop) {
  QuarnelGui::StartGdiplus();
  InitCommonControls();

  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = QuarnelGui::ProgramModule();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassW(&windowClass)) return;
  CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, kWindowClass, nullptr,
                  WS_VISIBLE | WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, nullptr, nullptr, QuarnelGui::ProgramModule(), this);
}

CMainWnd::~CMainWnd() {
  // The pages' windows are children of the main window and go with it.
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK CMainWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<CMainWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (!object || !SetPropW(hwnd, QuarnelGui::kObjectProperty, object)) return 0;
  }
  auto* object = static_cast<CMainWnd*>(GetPropW(hwnd, QuarnelGui::kObjectProperty));
  if (!object) return 0;
  if (message == WM_NCDESTROY) {
    RemovePropW(hwnd, QuarnelGui::kObjectProperty);
    object->window_ = nullptr;
  }
  try {
    return object->HandleMessage(hwnd, message, wParam, lParam);
  } catch (...) {
    return QuarnelGui::AnswerAfterFault(hwnd, message);
  }
}

LRESULT CMainWnd::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(hwnd) ? 0 : -1;
    case WM_DESTROY:
      if (currentPage_) currentPage_->OnClose();
      // A window that failed to be made ends nothing: the wizard run reports why.
      if (!creationError_) PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      OnSize(QuarnelGui::SignedWord(LOWORD(lParam)), QuarnelGui::SignedWord(HIWORD(lParam)));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        SaveFocus();
      else if (!HIWORD(wParam))  // not minimised
        RestoreFocus();
      return 0;
    case WM_ENABLE:
      // A modal box owned by the window disables it before it takes the keyboard.
      if (!wParam) SaveFocus();
      return 0;
    case WM_SETFOCUS:
      // The frame itself takes no keys: the focus goes on to the page's control.
      if (const HWND target = FocusTarget(); target != window_) SetFocus(target);
      return 0;
    case WM_SIZING:
      KeepMinimumSize(wParam, reinterpret_cast<RECT*>(lParam), Scaled(kWidth), Scaled(kHeight));
      return TRUE;
    case kDpiChanged:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

bool CMainWnd::OnCreate(HWND hwnd) {
  window_ = hwnd;
  dpi_ = QuarnelGui::WindowDpi(hwnd);
  messageFont_.SetDpi(dpi_);
  pageAnchor_ = Anchor::Stretch(32, 138, 0, 40);
  nextAnchor_ = Anchor::BottomRight(8, 16);
  backAnchor_ = Anchor::BottomRight(8, 112);
  customAnchor_ = Anchor::BottomRight(8, 208);
  titleAnchor_ = Anchor::TopBand(7, 135, 7);

  background_ = GetSysColorBrush(COLOR_BTNFACE);
  SetClassLongPtrW(window_, GCLP_HICON,
                   reinterpret_cast<LONG_PTR>(
                       LoadIconW(QuarnelGui::ProgramModule(), MAKEINTRESOURCEW(kIconId))));
  // A fixed size: it can be minimised, not resized or maximised.
  SetWindowLongW(window_, GWL_STYLE,
                 GetWindowLongW(window_, GWL_STYLE) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
  RECT frame{};
  GetWindowRect(window_, &frame);
  frame.right = frame.left + Scaled(kWidth);
  frame.bottom = frame.top + Scaled(kHeight);
  QuarnelGui::CenterOnWorkArea(&frame);
  SetWindowPos(window_, nullptr, frame.left, frame.top, Scaled(kWidth), Scaled(kHeight),
               SWP_NOZORDER | SWP_FRAMECHANGED);
  const std::wstring title = WindowTitle();
  if (!title.empty()) SetText(window_, title);

  CreateControls();
  // A page without its rich edit library: the wizard cannot be built.
  creationError_ = CreatePages();
  if (creationError_) return false;

  // The keyboard goes through the page's controls first, then Custom Install..., Back and Next:
  // the buttons come last in the z-order.
  for (HWND button : {customButton_, backButton_, nextButton_})
    SetWindowPos(button, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  currentPage_ = nullptr;
  model_.AddObserver(this);
  stateController_.AddObserver(this);
  SendMessageW(window_, DM_SETDEFID, kNextId, 0);
  stateController_.Next(model_);
  return true;
}

void CMainWnd::CreateControls() {
  RECT client{};
  GetClientRect(window_, &client);
  const int w = client.right;
  const int h = client.bottom;
  const HINSTANCE module = QuarnelGui::ProgramModule();

  nextButton_ = QuarnelGui::CreateChildWindow(
      L"BUTTON", kNextId, window_, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0);
  SetWindowPos(nextButton_, nullptr, w - 96, h - 32, 80, 24, SWP_NOZORDER);
  backButton_ = CreateWindowExW(0, L"BUTTON", navigation_.BackText().c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP, w - 192, h - 32, 80, 24,
                                window_, ChildId(kBackId), module, nullptr);
  customButton_ =
      CreateWindowExW(0, L"BUTTON", navigation_.CustomText().c_str(), WS_CHILD | WS_TABSTOP,
                      w - 308, h - 32, 100, 24, window_, ChildId(kCustomId), module, nullptr);
  titleLabel_ = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 135, 7, w - 142, 30,
                                window_, ChildId(kTitleId), module, nullptr);

  SetFonts();
  ShowWindow(backButton_, SW_SHOW);
  LayOutFrame();
}

void CMainWnd::SetFonts() {
  for (HWND button : {nextButton_, backButton_, customButton_})
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont_.Handle()), FALSE);
  // Made again for the new DPI by FitTitle.
  titleFontHeight_ = 0;
}

void CMainWnd::FitTitle() {
  // A translated title too long for one line at the title's size is drawn smaller, down to the
  // size of the message font; only below that would it break into lines.
  RECT label{};
  GetClientRect(titleLabel_, &label);
  const std::wstring text = QuarnelGui::WindowText(titleLabel_);
  int height = kTitleFontHeight;
  UniqueGdiObject font = QuarnelGui::MakeFontVariant(messageFont_, -height);
  while (height > kSmallestTitleFontHeight &&
         QuarnelGui::MeasureText(static_cast<HFONT>(font.get()), text).cx > label.right) {
    --height;
    font = QuarnelGui::MakeFontVariant(messageFont_, -height);
  }
  if (height == titleFontHeight_) return;
  titleFont_ = std::move(font);
  titleFontHeight_ = height;
  SendMessageW(titleLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.get()), TRUE);
}

int CMainWnd::Scaled(int pixels) const { return QuarnelGui::ScaleToDpi(pixels, dpi_); }

void CMainWnd::LayOutFrame() {
  // A translation longer than a button widens it leftwards.
  for (HWND button : {nextButton_, backButton_})
    QuarnelGui::SizeButtonToText(button, Scaled(kButtonWidth), Scaled(kButtonHeight), dpi_);
  QuarnelGui::SizeButtonToText(customButton_, Scaled(kCustomButtonWidth), Scaled(kButtonHeight),
                               dpi_);
  RECT title{};
  GetWindowRect(titleLabel_, &title);
  SetWindowPos(titleLabel_, nullptr, 0, 0, title.right - title.left, Scaled(kTitleHeight),
               SWP_NOMOVE | SWP_NOZORDER);
  RECT client{};
  GetClientRect(window_, &client);
  OnSize(client.right, client.bottom);
  FitTitle();
}

void CMainWnd::OnDpiChanged(int dpi, const RECT& suggested) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  messageFont_.SetDpi(dpi);
  SetFonts();
  for (auto& page : pages_) page.second->ChangeDpi(dpi);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, Scaled(kWidth), Scaled(kHeight),
               SWP_NOZORDER | SWP_NOACTIVATE);
  LayOutFrame();
  InvalidateRect(window_, nullptr, TRUE);
}

DWORD CMainWnd::CreatePages() {
  auto license = std::make_unique<LicenseView>(window_, model_);
  if (const DWORD error = license->CreationError()) return error;
  pages_[WizardState::License] = std::move(license);
  pages_[WizardState::ChooseHost] = std::make_unique<ChooseHostView>(window_, model_);
  auto progress = std::make_unique<ProgressView>(window_, messageLoop_, model_);
  progressView_ = progress.get();
  pages_[WizardState::Progress] = std::move(progress);
  pages_[WizardState::Complete] = std::make_unique<RegisterView>(window_, model_);
  pages_[WizardState::CustomInstall] = std::make_unique<CustomInstallView>(window_, model_);
  pages_[WizardState::InstallError] =
      std::make_unique<ErrorView>(window_, model_, kInstallErrorTextId);
  pages_[WizardState::NotAdmin] = std::make_unique<NotAdminView>(window_);
  auto hostRunning = std::make_unique<HostIsRunningView>(window_, messageLoop_, model_);
  if (const DWORD error = hostRunning->CreationError()) return error;
  pages_[WizardState::HostRunning] = std::move(hostRunning);
  pages_[WizardState::ChooseShortcuts] = std::make_unique<ChooseShortcutsView>(window_, model_);
  pages_[WizardState::Unsupported] =
      std::make_unique<ErrorView>(window_, model_, kUnsupportedTextId);
  return 0;
}

void CMainWnd::OnSize(int width, int height) {
  using QuarnelGui::ScaleAnchor;
  ApplyAnchor(nextButton_, width, height, ScaleAnchor(nextAnchor_, dpi_));
  ApplyAnchor(backButton_, width, height, ScaleAnchor(backAnchor_, dpi_));
  ApplyAnchor(customButton_, width, height, ScaleAnchor(customAnchor_, dpi_));
  ApplyAnchor(titleLabel_, width, height, ScaleAnchor(titleAnchor_, dpi_));
  if (currentPage_)
    ApplyAnchor(currentPage_->GetHwnd(), width, height, ScaleAnchor(pageAnchor_, dpi_));
}

void CMainWnd::OnPaint() {
  QuarnelGui::PaintBuffered(
      window_, background_, [this](Gdiplus::Graphics& graphics, int width, int height) {
        const int logoSize = Scaled(kLogoSize);
        if (!logo_ || logoDpi_ != dpi_) {
          logo_ = QuarnelGui::LoadPngResourceFor(L"QUARNEL_LOGO", L"TYPE_PNG_IMAGE", logoSize);
          logoDpi_ = dpi_;
        }
        const int logoX = Scaled(10);
        const int logoY = height - Scaled(138);
        if (QuarnelGui::IsDarkColour(GetSysColor(COLOR_BTNFACE))) {
          // The logo's dark lettering would vanish on a dark background: it gets a light ground.
          Gdiplus::SolidBrush ground(Gdiplus::Color(255, 255, 255, 255));
          graphics.FillRectangle(&ground, logoX, logoY, logoSize, logoSize);
        }
        QuarnelGui::DrawPicture(graphics, logo_.get(), logoX, logoY, logoSize, logoSize);
        // The etched separator above the buttons.
        const auto line = static_cast<Gdiplus::REAL>(Scaled(2));
        Gdiplus::Pen shadow(OpaqueSystemColor(COLOR_BTNSHADOW), line);
        graphics.DrawLine(&shadow, Scaled(145), height - Scaled(40), width - Scaled(7),
                          height - Scaled(40));
        Gdiplus::Pen highlight(OpaqueSystemColor(COLOR_BTNHIGHLIGHT), line);
        graphics.DrawLine(&highlight, Scaled(145), height - Scaled(38), width - Scaled(7),
                          height - Scaled(38));
      });
}

void CMainWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == 1) {
    OnAccelerator(static_cast<Command>(id));
    return;
  }
  if (code == 0 && !lParam) return;  // a menu
  // A button that cannot be clicked does not act, also when its command is posted to the window:
  // while files are copied both buttons are disabled.
  const HWND button = GetDlgItem(window_, id);
  if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) return;
  switch (id) {
    case kBackId:
      stateController_.Back(model_);
      break;
    case kCustomId:
      model_.SetCustomInstall(true);
      stateController_.Next(model_);
      break;
    case kNextId:
      stateController_.Next(model_);
      break;
    default:
      break;
  }
}

bool CMainWnd::IsInstalling() const {
  return stateController_.State() == WizardState::Progress ||
         (progressView_ && progressView_->IsRunning());
}

void CMainWnd::OnAccelerator(Command command) {
  switch (command) {
    case Command::Uninstall:
      // The removal must not run into the installation it would take apart.
      if (!IsInstalling()) (void)RunRemovalCommand(window_, model_);
      break;
    case Command::OfferCustomInstall:
      if (IsInstalling()) break;
      model_.OfferCustomInstall();
      RefreshCustomButton();
      break;
    case Command::EnterNext:
      if (navigation_.IsNextEnabled()) stateController_.Next(model_);
      break;
    case Command::BillOfMaterials:
      if (!IsInstalling()) ShowBillOfMaterials();
      break;
    case Command::ShiftEnterBack:
      if (navigation_.IsBackEnabled()) stateController_.Back(model_);
      break;
    default:  // Alt+/ and Alt+X do nothing.
      break;
  }
}

void CMainWnd::StateChanged(WizardState, WizardState newState) {
  if (newState == WizardState::Quit) {
    PostQuitMessage(0);
    if (model_.IsLaunchOnFinish()) LaunchProduct();
    return;
  }
  if (currentPage_) currentPage_->Hide();
  SetText(backButton_, navigation_.BackText());
  SetText(nextButton_, navigation_.NextText());
  SetText(titleLabel_, navigation_.Title());
  LayOutFrame();
  RefreshNextButton();
  EnableWindow(backButton_, navigation_.IsBackEnabled());
  RefreshCustomButton();

  const auto page = pages_.find(newState);
  currentPage_ = page == pages_.end() ? nullptr : page->second.get();
  if (!currentPage_) return;
  RECT client{};
  GetClientRect(window_, &client);
  ApplyAnchor(currentPage_->GetHwnd(), client.right, client.bottom,
              QuarnelGui::ScaleAnchor(pageAnchor_, dpi_));
  // The keyboard leaves the page that was hidden before the new one shows. The progress page's
  // Show only posts the start of the installation, which begins once this state change has ended.
  KeepFocusUsable();
  currentPage_->Show();
  // Unless the wizard has moved on meanwhile, the page shown takes the keyboard.
  if (stateController_.State() == newState) FocusPage();
}

bool CMainWnd::IsEndPage() const {
  const WizardState state = stateController_.State();
  return state == WizardState::Complete || state == WizardState::InstallError ||
         state == WizardState::NotAdmin || state == WizardState::Unsupported;
}

HWND CMainWnd::FocusTarget() const {
  using QuarnelGui::CanTakeFocus;
  const HWND page = currentPage_ ? QuarnelGui::FirstTabStop(currentPage_->GetHwnd()) : nullptr;
  // The completion page has no control of its own and the error pages only their support link:
  // there Finish (or Quit) takes the keyboard, so that Enter ends the wizard.
  const HWND order[] = {IsEndPage() ? nextButton_ : page, IsEndPage() ? page : nextButton_,
                        backButton_, customButton_};
  for (HWND control : order)
    if (CanTakeFocus(control)) return control;
  return window_;
}

void CMainWnd::FocusPage() {
  if (GetActiveWindow() != window_) {
    // The window gets the keyboard back where it gets it on activation.
    savedFocus_ = nullptr;
    return;
  }
  SetFocus(FocusTarget());
}

void CMainWnd::KeepFocusUsable() {
  if (savedFocus_ && !QuarnelGui::CanTakeFocus(savedFocus_)) savedFocus_ = nullptr;
  if (GetActiveWindow() != window_) return;
  const HWND focus = GetFocus();
  if (focus && focus != window_ && QuarnelGui::CanTakeFocus(focus)) return;
  const HWND target = FocusTarget();
  if (target != focus) SetFocus(target);
}

void CMainWnd::SaveFocus() {
  const HWND focus = GetFocus();
  if (focus && IsChild(window_, focus)) savedFocus_ = focus;
}

void CMainWnd::RestoreFocus() {
  const HWND saved = savedFocus_;
  savedFocus_ = nullptr;
  SetFocus(saved && IsChild(window_, saved) && QuarnelGui::CanTakeFocus(saved) ? saved
                                                                               : FocusTarget());
}

void CMainWnd::HostsChanged() {
  RefreshNextButton();
  EnableWindow(customButton_, navigation_.IsCustomEnabled());
  KeepFocusUsable();
}

void CMainWnd::RefreshNextButton() {
  const bool enabled = navigation_.IsNextEnabled();
  const bool wasEnabled = IsWindowEnabled(nextButton_) != FALSE;
  EnableWindow(nextButton_, enabled);
  // A disabled Next hands the keyboard on, and with no focus Tab would reach no control at all.
  KeepFocusUsable();
  if (!enabled) return;
  SendMessageW(nextButton_, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SendMessageW(backButton_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageW(window_, DM_SETDEFID, kNextId, 0);
  // On a page without a control of its own (the host-running page once nothing runs), the
  // default button that can now be pressed takes the keyboard back from Back.
  const bool pageHasControl =
      currentPage_ && QuarnelGui::FirstTabStop(currentPage_->GetHwnd()) != nullptr;
  if (wasEnabled || pageHasControl || !currentPage_ || !IsWindowVisible(currentPage_->GetHwnd()))
    return;
  if (savedFocus_)
    savedFocus_ = nextButton_;
  else if (GetActiveWindow() == window_)
    SetFocus(nextButton_);
}

void CMainWnd::RefreshCustomButton() {
  ShowWindow(customButton_, navigation_.IsCustomVisible() ? SW_SHOW : SW_HIDE);
  EnableWindow(customButton_, navigation_.IsCustomEnabled());
  KeepFocusUsable();
}

void CMainWnd::ShowBillOfMaterials() {
  const BYTE* data = nullptr;
  DWORD size = 0;
  std::wstring text;
  if (FindResourceData(L"BOM_FILE", L"BOM_FILE_TYPE", &data, &size) == 0 && data)
    text.assign(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
  MessageBoxW(window_, BillOfMaterialsMessage(text).c_str(), L"Bill of Materials",
              MB_ICONINFORMATION);
}

void LaunchProduct() {
  // The program that the installation has just put into Program Files, never a path from the
  // user's registry: the user's programs can change that, and this process runs elevated.
  const std::wstring program = ProductExecutablePath(Product().product);
  if (PathParts(program).JoinedLength() < kShortestFolderPath) return;
  (void)StartForDesktopUser(program);
}

int RunWizard(InstallModel& model) {
  InstallStateController stateController;
  InstallModelController modelController(model, stateController);
  MessageLoop messageLoop;
  CMainWnd mainWindow(messageLoop, model, stateController);
  if (const DWORD error = mainWindow.CreationError()) {
    MessageBoxW(nullptr, FormatSystemError(error).c_str(), WindowTitle().c_str(),
                MB_ICONERROR | MB_OK);
    return static_cast<int>(error);
  }
  if (!mainWindow.GetHwnd()) return 0;
  messageLoop.AddAcceleratorTable(
      LoadAcceleratorsW(QuarnelGui::ProgramModule(), MAKEINTRESOURCEW(kAcceleratorTableId)));
  messageLoop.AddDialogWindow(mainWindow.GetHwnd());
  messageLoop.Run();
  return 0;
}

}  // namespace lumivane
