#include "engine/install_job.h"

#include "engine/install_context.h"
#include "engine/installation_log.h"
#include "engine/zip_archive.h"
#include "platform/fault_text.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "platform/system_message.h"
#include "platform/text.h"
#include "resources/resource_ids.h"

namespace lumivane {

namespace {

constexpr UINT kPhaseTextId = IDS_RUNTIME_PHASE;

// True when |step| runs on this machine at all.
bool RunsHere(const InstallStep& step) {
  return step.condition != StepCondition::On64BitWindows || IsWow64();
}

// The detail of an entry that a rollback could not put back.
const wchar_t kNotRestoredText[] =
    L"could not be restored; the installation is taken back at the next start";

}  // namespace

InstallJob::InstallJob(InstallModel* model, InstallChain chain)
    : model_(model), chain_(std::move(chain)) {}

InstallJob::~InstallJob() { WaitForAsideCalls(); }

void InstallJob::SetHosts(const std::vector<IQuarnelHost*>& hosts) {
  hosts_ = hosts;
  progressTotal_ = 0;
  for (const InstallStep& step : chain_)
    if (RunsHere(step)) progressTotal_ += step.share.Size(hosts_.size(), CountZipMembers);
}

void InstallJob::Run(IInstallProgressEventSink* sink) {
  ranToTheEnd_ = false;
  ignoredFailures_.clear();
  rollback_ = {};
  if (rollbackRule_ != RollbackRule::None) {
    if (!BeginJournal(sink)) return;
  }
  try {
    InstallContext context(*this, sink);
    RunSteps(context, sink);
    ranToTheEnd_ = finished_ && !stopRequested_;
  } catch (...) {
    ReportFault(sink);
  }
  try {
    logError_ = 0;
    if (journal_)
      EndJournal(sink);
    else if (logWriterForTesting_)
      logWriterForTesting_();
    else
      WriteInstallationLog();
    if (logError_) ReportItemError(sink, InstallationLogPath(), SystemMessage(logError_));
  } catch (...) {
    ReportFault(sink);
  }
  WaitForAsideCalls();
}

bool InstallJob::BeginJournal(IInstallProgressEventSink* sink) {
  finished_ = false;
  errorRaised_ = false;
  journal_.reset();
  DWORD error = 0;
  try {
    // What an earlier run left unfinished is put right before anything else changes.
    const RollbackOutcome earlier = RecoverInterruptedRun(journalPath_);
    if (!earlier.Complete()) {
      rollback_ = earlier;
      for (const std::wstring& entry : earlier.notRestored)
        ReportItemError(sink, entry, kNotRestoredText);
      errorRaised_ = true;
      return false;
    }
    // What stays of earlier runs (a committed one whose backups are held, say) waits beside the
    // new run's journal and is named with what this run leaves.
    rollback_.leftForNextStart = earlier.leftForNextStart;
    error = RunJournal::Begin(journalPath_, &journal_);
  } catch (...) {
    ReportFault(sink);
    return false;
  }
  if (!error) return true;
  errorRaised_ = true;
  // Without a Program Files folder the journal has no place: the error names where that comes
  // from.
  ReportItemError(sink, journalPath_.empty() ? kProgramFiles64Source : journalPath_,
                  SystemErrorText(error));
  return false;
}

void InstallJob::EndJournal(IInstallProgressEventSink* sink) {
  const bool keep =
      ranToTheEnd_ && !(rollbackRule_ == RollbackRule::UnfinishedRunOrError && errorRaised_);
  if (keep) {
    DWORD logError = 0;
    if (logWriterForTesting_)
      logWriterForTesting_();
    else
      logError = WriteJournalledLog();
    if (logError) ReportItemError(sink, InstallationLogPath(), SystemErrorText(logError));
    const DWORD error = logError ? logError : journal_->Commit();
    if (!error) {
      // The run is kept; a journal that could not be cleaned away is finished by the next start.
      const std::vector<std::wstring>& left = journal_->LeftForNextStart();
      rollback_.leftForNextStart.insert(rollback_.leftForNextStart.end(), left.begin(), left.end());
      journal_.reset();
      return;
    }
    // Without its commit mark the next start would take the run back: it goes back now.
    errorRaised_ = true;
    if (!logError) ReportItemError(sink, journalPath_, SystemErrorText(error));
  }
  RollbackOutcome outcome = journal_->RollBack();
  journal_.reset();
  outcome.leftForNextStart.insert(outcome.leftForNextStart.begin(),
                                  rollback_.leftForNextStart.begin(),
                                  rollback_.leftForNextStart.end());
  rollback_ = std::move(outcome);
  for (const std::wstring& entry : rollback_.notRestored)
    ReportItemError(sink, entry, kNotRestoredText);
}

void InstallJob::ReportFault(IInstallProgressEventSink* sink) noexcept {
  // Set before anything that may throw, so the failure counts even if its text cannot be built.
  errorRaised_ = true;
  try {
    errorText_ = CurrentExceptionText();
    Raise(sink, ProgressEvent::Error);
  } catch (...) {
    // The sink failed on the fault's own event: the outcome is a failure already.
  }
}

void InstallJob::StartPhase(IInstallProgressEventSink* sink) {
  progressPosition_ = 0;
  stopRequested_ = false;
  finished_ = false;
  errorRaised_ = false;
  phaseText_ = LoadResourceString(kPhaseTextId);
  Raise(sink, ProgressEvent::PhaseStarted);
}

void InstallJob::RunSteps(InstallContext& context, IInstallProgressEventSink* sink) {
  std::vector<LeftWork> left;
  bool ranToTheEnd = false;
  try {
    ranToTheEnd = RunChain(context, sink, &left);
  } catch (...) {
    ReportFault(sink);
    // What the failed step started still ends before the run is kept or taken back.
    for (InstallContext::LeftWork& finish : context.TakeLeftWork())
      left.push_back({nullptr, std::move(finish)});
    (void)FinishLeftWork(context, sink, left);
    return;
  }
  if (FinishLeftWork(context, sink, left) && ranToTheEnd) Raise(sink, ProgressEvent::Finished);
}

bool InstallJob::RunChain(InstallContext& context, IInstallProgressEventSink* sink,
                          std::vector<LeftWork>* left) {
  bool phaseStarted = false;
  for (const InstallStep& step : chain_) {
    if (journal_) journal_->BeginStep();
    if (step.condition != StepCondition::BeforeThePhase && !phaseStarted) {
      StartPhase(sink);
      phaseStarted = true;
    }
    if (!RunsHere(step)) continue;
    const unsigned long long errorsBefore = errorEvents_;
    const StepResult result = step.run(context);
    for (InstallContext::LeftWork& finish : context.TakeLeftWork())
      left->push_back({&step, std::move(finish)});
    if (result.Failed() && !GoesOnAfterFailure(step, result, errorsBefore, sink)) return false;
    if (step.onStop == StopRule::EndsChain && stopRequested_) return false;
  }
  if (!phaseStarted) StartPhase(sink);
  return true;
}

bool InstallJob::FinishLeftWork(InstallContext& context, IInstallProgressEventSink* sink,
                                std::vector<LeftWork>& left) {
  bool goesOn = true;
  for (LeftWork& work : left) {
    const unsigned long long errorsBefore = errorEvents_;
    StepResult result;
    try {
      result = work.finish(context);
    } catch (...) {
      ReportFault(sink);
      goesOn = false;
      continue;
    }
    // The failure of a step that ended with an exception has been told already.
    if (result.Failed() &&
        !(work.step && GoesOnAfterFailure(*work.step, result, errorsBefore, sink)))
      goesOn = false;
  }
  left.clear();
  return goesOn;
}

bool InstallJob::GoesOnAfterFailure(const InstallStep& step, const StepResult& result,
                                    unsigned long long errorsBefore,
                                    IInstallProgressEventSink* sink) {
  switch (step.onFailure) {
    case FailureRule::Ignored:
      // The chain goes on, but the failure is kept for whoever reports on the run.
      ignoredFailures_.push_back({step.name, result.Text()});
      return true;
    case FailureRule::EndsChain:
      return false;
    case FailureRule::ReportedAndEndsChain:
      // The question and the quiet run's report say why, not what an earlier member said; a step
      // that has told of its failure with the file it concerns is not asked about twice.
      if (errorEvents_ == errorsBefore) {
        errorText_ = result.Text();
        Raise(sink, ProgressEvent::Error);
      }
      return false;
  }
  return false;
}

void InstallJob::Raise(IInstallProgressEventSink* sink, ProgressEvent event) {
  if (event == ProgressEvent::Error) {
    errorRaised_ = true;
    ++errorEvents_;
  }
  if (event == ProgressEvent::Finished) finished_ = true;
  if (sink) sink->OnProgress(event);
}

void InstallJob::RunAside(std::function<void()> call) {
  // Nothing of the call's comes back to the run: an exception out of it ends with it.
  auto guarded = [call = std::move(call)] {
    try {
      call();
    } catch (...) {
    }
  };
  try {
    asideCalls_.emplace_back(guarded);
  } catch (...) {
    guarded();
  }
}

void InstallJob::WaitForAsideCalls() noexcept {
  for (std::thread& call : asideCalls_)
    if (call.joinable()) call.join();
  asideCalls_.clear();
}

void InstallJob::AddLogLine(const std::wstring& path) { logLines_.push_back(ToUtf8(path)); }

void InstallJob::ReportRefusedLink(IInstallProgressEventSink* sink, const std::wstring& item) {
  ReportItemError(sink, item,
                  ZipResultText(ZipResult::CannotCreateFile) + L" (" + kRefusedLinkText + L")");
}

void InstallJob::ReportItemError(IInstallProgressEventSink* sink, const std::wstring& item,
                                 const std::wstring& detail) {
  if (!sink) return;
  currentText_ = item;
  errorText_ = detail;
  Raise(sink, ProgressEvent::Error);
}

std::wstring InstallJob::SystemErrorText(DWORD code) { return SystemMessageLine(code); }

}  // namespace lumivane
