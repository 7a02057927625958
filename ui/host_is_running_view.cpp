#include "ui/host_is_running_view.h"

#include <richedit.h>

#include "app/message_loop.h"
#include "hosts/quarnel_host.h"
#include "hosts/running_processes.h"
#include "platform/product_identity.h"
#include "resources/resource_ids.h"
#include "ui/system_colours.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_EMPTY_PAGE;
constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
constexpr int kTextHeight = 225;
constexpr wchar_t kHostRunningText[] = L"HOST_RUNNING_TEXT";
constexpr wchar_t kReadyText[] = L"READY_TO_PROCEED_TEXT";
constexpr wchar_t kTextType[] = L"TYPE_RTF";

}  // namespace

HostIsRunningView::HostIsRunningView(HWND mainWindow, MessageLoop& messageLoop, InstallModel& model)
    : model_(model), messageLoop_(messageLoop) {
  if (CreationError()) return;
  CreatePage(mainWindow, kTemplateId);
  KillTimer(GetHwnd(), kTimerId);
  SubViewImpl::Hide();
}

HostIsRunningView::~HostIsRunningView() {
  if (IsWindow(GetHwnd())) DestroyWindow(GetHwnd());
}

int HostIsRunningView::OnInitDialog() {
  richEdit_ = QuarnelGui::CreateChildWindow(L"RichEdit20W", kTextId, GetHwnd(), kTextStyle,
                                            WS_EX_TRANSPARENT);
  if (IsWindow(richEdit_)) {
    StreamText(kHostRunningText);
    SendMessageW(richEdit_, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS | ENM_SELCHANGE);
    UsePageColours();
    HideCaret(Item(kTextId));
  }
  RECT rect{};
  GetWindowRect(richEdit_, &rect);
  SetWindowPos(richEdit_, nullptr, 0, 0, rect.right - rect.left, Scaled(kTextHeight),
               SWP_NOMOVE | SWP_NOZORDER);
  AddAnchoredControl(kTextId, QuarnelGui::Anchor::TopBand(55, 7, 7));
  return 0;
}

int HostIsRunningView::Show() {
  const RunningApplicationList running = RunningApplications(model_);
  if (running.entries.empty()) {
    // The application ended between the wizard's choice of this page and its showing.
    ShowReadyText();
  } else {
    const std::wstring name = running.entries.front()->GetInfo(InfoKey::ApplicationName);
    StreamText(kHostRunningText);
    (void)QuarnelGui::ReplaceRichEditText(richEdit_, L"%HOSTNAME%", name);
    // The page shows the host-running text again, so the tick that finds nothing running must
    // switch to the ready text, also when an earlier visit ended on it. The name is left, so
    // that the first tick shows the text once more.
    showingHostText_ = true;
  }
  SetTimer(GetHwnd(), kTimerId, kTimerInterval, nullptr);
  ShowWindow(GetHwnd(), SW_SHOW);
  return 0;
}

int HostIsRunningView::Hide() {
  KillTimer(GetHwnd(), kTimerId);
  return SubViewImpl::Hide();
}

int HostIsRunningView::OnNotify(HWND, WPARAM controlId, NMHDR* header) {
  if (static_cast<int>(controlId) == kTextId && header) HideCaret(header->hwndFrom);
  return 0;
}

int HostIsRunningView::OnOtherMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER && wParam == kTimerId) OnRunningTimer();
  return 0;
}

void HostIsRunningView::OnRunningTimer() {
  const RunningApplicationList running = RunningApplications(model_);
  if (!running.entries.empty()) {
    const std::wstring name = running.entries.front()->GetInfo(InfoKey::ApplicationName);
    if (!showingHostText_ || name != shownName_) ShowHostText(name);
  } else if (showingHostText_) {
    ShowReadyText();
  }
  SetTimer(GetHwnd(), kTimerId, kTimerInterval, nullptr);
  InvalidateRect(GetHwnd(), nullptr, TRUE);
  messageLoop_.PumpPending();
}

void HostIsRunningView::UsePageColours() {
  // The text lies on the page: the page's background, and where the system's colours rule, the
  // page's text colour too.
  SendMessageW(richEdit_, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
  if (QuarnelGui::UsesSystemColours())
    QuarnelGui::UseTextColour(richEdit_, GetSysColor(COLOR_BTNTEXT));
}

void HostIsRunningView::StreamText(const wchar_t* name) {
  (void)QuarnelGui::StreamRtfResource(richEdit_, name, kTextType);
  UsePageColours();
}

void HostIsRunningView::ShowHostText(const std::wstring& name) {
  StreamText(kHostRunningText);
  (void)QuarnelGui::ReplaceRichEditText(richEdit_, L"%HOSTNAME%", name);
  HideCaret(richEdit_);
  showingHostText_ = true;
  shownName_ = name;
}

void HostIsRunningView::ShowReadyText() {
  StreamText(kReadyText);
  (void)QuarnelGui::ReplaceRichEditText(richEdit_, L"%PRODUCTNAME%", Product().product);
  // The main window re-evaluates Next, which is enabled here once nothing runs.
  model_.NotifyModelEvent(ModelEventCode::RunningApplicationsChanged);
  showingHostText_ = false;
  shownName_.clear();
  HideCaret(richEdit_);
}

}  // namespace lumivane
