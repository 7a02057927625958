#pragma once
// The progress page: runs the installation when it is shown and is its progress sink, showing
// the current item and a progress bar, asking the user what to do after a file error, and keeping
// the window alive by pumping the waiting messages on its events (of the archive members' events,
// one every 25 ms) and, through the job, while a long member is written. The run starts from a
// message the page posts itself, and the model hears of its end from another: no state change of
// the wizard starts inside another, nor inside the run. Only where a message cannot be posted
// (the thread's queue is full, or the window is gone) does the page act at once instead.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/install_job.h"
#include "engine/install_model.h"
#include "ui/sub_view.h"
#include "ui/wizard_ids.h"

namespace lumivane {

class MessageLoop;

class ProgressView : public QuarnelGui::SubViewImpl, public IInstallProgressEventSink {
 public:
  // |messageLoop| and |model| must outlive the page.
  ProgressView(HWND mainWindow, MessageLoop& messageLoop, InstallModel& model);
  // The same page running |job| (made for |model|) instead of an installation job of its own.
  ProgressView(HWND mainWindow, MessageLoop& messageLoop, InstallModel& model,
               std::unique_ptr<InstallJob> job);

  // Shows the page and, unless the model says the installation has finished, gives the job the
  // model's selected hosts and posts the page the message that starts the run; returns before
  // the run starts (with the queue full it runs at once rather than never). The run goes on the
  // UI thread, synchronously, from that message. Once it has returned the page posts itself its
  // end (or, with its window gone, handles it at once), which tells the model: a finished run marks
  // the installation finished, which moves the wizard on; a stopped run (No to an error question,
  // or the window closed) marks it finished and ends the program; a run that ended without
  // Finished and without a stop marks it failed and finished, which moves the wizard to the
  // error page.
  int Show() override;
  // The window is being destroyed: the job is asked to stop, at once when it runs, at its first
  // event when it has not started yet (a start posted to a page whose window is gone never
  // arrives); no error question is asked any more.
  void OnClose() override;
  int OnInitDialog() override;
  // The posted start and end of the run.
  int OnOtherMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Shows the job's current item (the phase at the start, "done" at the end) and position and
  // pumps the waiting messages; answers Finished and Error as the wizard's sink.
  void OnProgress(ProgressEvent event) override;

  InstallJob& Job() { return *job_; }
  // True while the installation runs.
  bool IsRunning() const { return running_; }
  // True from Show until the run's end has reached the model.
  bool IsRunPending() const { return startPosted_ || running_ || endPosted_; }

  static constexpr int kBarId = WizardIds::kProgressBarId;
  static constexpr int kStatusId = WizardIds::kStatusLineId;

 private:
  void AskWhetherToContinue();
  // Runs the job, then posts its end (or tells it at once when the page's window is gone).
  void RunJob();
  // Tells the model how the run ended.
  void EndRun();

  InstallModel& model_;
  std::unique_ptr<InstallJob> job_;
  // True while the job's Run is active.
  bool running_ = false;
  // The start, or the end, of a run is posted and has not arrived yet.
  bool startPosted_ = false;
  bool endPosted_ = false;
  MessageLoop& messageLoop_;
  // The current run raised Finished.
  bool finishedRaised_ = false;
  // The main window was closed while this page was shown.
  bool closed_ = false;
  // When the status line and the bar were last drawn.
  std::chrono::steady_clock::time_point lastShown_;
};

// The error question after a failed file operation: |firstLine| (string 234) with its "%s"
// replaced by |fileName| as plain text, its '/' separators shown as '\', and cut to 1023
// characters, then |detail| and |question|, each on a line of its own.
std::wstring FileErrorQuestion(const std::wstring& firstLine, const std::wstring& fileName,
                               const std::wstring& detail, const std::wstring& question);

// Replaces the error question's message box: |ask| receives the owner, the text and the caption
// and returns IDYES or IDNO. An empty function restores the message box.
void SetErrorQuestionForTesting(
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption)> ask);

}  // namespace lumivane
