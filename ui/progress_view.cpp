#include "ui/progress_view.h"

#include <commctrl.h>

#include <algorithm>

#include "app/install_chain.h"
#include "app/message_loop.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/resource_ids.h"
#include "ui/accessible_name.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_PROGRESS_PAGE;
constexpr UINT kFileErrorTextId = IDS_FILE_ERROR;
constexpr UINT kContinueQuestionId = IDS_CONTINUE_QUESTION;
constexpr UINT kCaptionId = IDS_INSTALLATION;
constexpr UINT kProgressNameId = IDS_COPYING_TITLE;
// The first line of the error question holds at most this many characters.
constexpr size_t kFirstLineLength = 1023;
constexpr std::chrono::milliseconds kMemberRefresh(25);
// The messages the page posts itself: start the run; the run has returned.
constexpr UINT kStartRunMessage = WM_APP + 1;
constexpr UINT kRunEndedMessage = WM_APP + 2;

std::function<int(HWND, const std::wstring&, const std::wstring&)> errorQuestionHook;

int AskYesOrNo(HWND owner, const std::wstring& text, const std::wstring& caption) {
  if (errorQuestionHook) return errorQuestionHook(owner, text, caption);
  return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONERROR);
}

}  // namespace

std::wstring FileErrorQuestion(const std::wstring& firstLine, const std::wstring& fileName,
                               const std::wstring& detail, const std::wstring& question) {
  // The file name is text: a "%" in it is shown as it is, never read as a format. An archive
  // member's name separates its folders with slashes, the folder it goes into with backslashes:
  // the name is shown with backslashes only, as a Windows path.
  std::wstring name = fileName;
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return ReplacePlaceholder(firstLine, name, kFirstLineLength) + L"\n" + detail + L"\n" + question;
}

void SetErrorQuestionForTesting(
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption)> ask) {
  errorQuestionHook = std::move(ask);
}

ProgressView::ProgressView(HWND mainWindow, MessageLoop& messageLoop, InstallModel& model)
    : ProgressView(mainWindow, messageLoop, model,
                   std::make_unique<InstallJob>(&model, InstallationChain())) {
  // A run the user stopped, or one that a step ended, leaves the machine as it was.
  Job().SetRollbackRule(RollbackRule::UnfinishedRun);
}

ProgressView::ProgressView(HWND mainWindow, MessageLoop& messageLoop, InstallModel& model,
                           std::unique_ptr<InstallJob> job)
    : model_(model), job_(std::move(job)), messageLoop_(messageLoop) {
  // The window also reacts while the job writes a long archive member.
  job_->SetPumpCallback([this] { messageLoop_.PumpPending(); });
  CreatePage(mainWindow, kTemplateId);
}

int ProgressView::OnInitDialog() {
  // The bar's accessible name: the page's title.
  QuarnelGui::SetAccessibleName(Item(kBarId), LoadResourceString(kProgressNameId));
  AddAnchoredControl(kStatusId, QuarnelGui::Anchor::TopBand(55, 7, 7));
  AddAnchoredControl(kBarId, QuarnelGui::Anchor::TopBand(80, 7, 20));
  return 0;
}

int ProgressView::Show() {
  ShowWindow(GetHwnd(), SW_SHOW);
  if (model_.IsInstallFinished() || IsRunPending()) return 0;
  UpdateWindow(GetHwnd());
  job_->SetHosts(model_.CopySelectedHosts());
  SendMessageW(Item(kBarId), PBM_SETRANGE32, 0, job_->ProgressTotal());
  // The run starts once the state change that shows this page has ended; with the thread's queue
  // full, at once rather than never.
  startPosted_ = PostMessageW(GetHwnd(), kStartRunMessage, 0, 0) != FALSE;
  if (!startPosted_) RunJob();
  return 0;
}

int ProgressView::OnOtherMessage(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case kStartRunMessage:
      if (!startPosted_) return 0;
      startPosted_ = false;
      RunJob();
      return 1;
    case kRunEndedMessage:
      if (!endPosted_) return 0;
      endPosted_ = false;
      EndRun();
      return 1;
    default:
      return 0;
  }
}

void ProgressView::RunJob() {
  running_ = true;
  finishedRaised_ = false;
  job_->Run(this);
  running_ = false;
  // The wizard moves on from the message loop, not from inside the run's last event. A window
  // destroyed during the run (closed) takes no message any more: the program is ending.
  endPosted_ = IsWindow(GetHwnd()) && PostMessageW(GetHwnd(), kRunEndedMessage, 0, 0);
  if (!endPosted_) EndRun();
}

void ProgressView::EndRun() {
  if (finishedRaised_) {
    // Moves the wizard on to the completion or error page.
    model_.SetInstallFinished(true);
  } else if (!job_->IsStopRequested()) {
    // A step ended the chain without a word: the installation failed, and the wizard moves on
    // to say so instead of waiting on this page with both buttons disabled.
    model_.SetInstallFailed(true);
    model_.SetInstallFinished(true);
  }

  // A stopped installation ends the program.
  if (job_->IsStopRequested() || closed_) {
    model_.SetInstallFinished(true);
    PostQuitMessage(0);
  }
}

void ProgressView::OnClose() {
  closed_ = true;
  if (running_) job_->RequestStop();
}

void ProgressView::OnProgress(ProgressEvent event) {
  // A window closed before the run began (in the pump just before it) stops it at its first
  // event, as a close during the run stops it at the next.
  if (closed_) job_->RequestStop();
  std::wstring status = job_->CurrentText();
  const int position = job_->ProgressPosition();
  switch (event) {
    case ProgressEvent::Finished:
      status = L"done";
      // The model hears of it once the run has returned.
      finishedRaised_ = true;
      break;
    case ProgressEvent::Error:
      AskWhetherToContinue();
      break;
    case ProgressEvent::PhaseStarted:
      status = job_->PhaseText();
      if (!IsIconic(Parent())) SetForegroundWindow(Parent());
      break;
    default:
      break;
  }
  // An archive member raises two events, and a payload holds thousands of small ones: drawing the
  // status line and the bar and pumping for each of them would cost more time than writing them.
  // Member events are shown at most every 25 ms; every other event at once.
  const auto now = std::chrono::steady_clock::now();
  if ((event == ProgressEvent::MemberStarting || event == ProgressEvent::MemberDone) &&
      now - lastShown_ < kMemberRefresh)
    return;
  lastShown_ = now;
  SetDlgItemTextW(GetHwnd(), kStatusId, status.c_str());
  SendMessageW(Item(kBarId), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  messageLoop_.PumpPending();
}

void ProgressView::AskWhetherToContinue() {
  if (closed_) {
    // Nobody is left to answer: the run is stopping already.
    model_.SetInstallFailed(true);
    return;
  }
  const std::wstring text =
      FileErrorQuestion(LoadResourceString(kFileErrorTextId), job_->CurrentText(),
                        job_->ErrorText(), LoadResourceString(kContinueQuestionId));
  const int answer = AskYesOrNo(Parent(), text, LoadResourceString(kCaptionId));
  // Either answer marks the installation failed: a run that goes on ends on the error page.
  model_.SetInstallFailed(true);
  if (answer == IDNO) job_->RequestStop();
}

}  // namespace lumivane
