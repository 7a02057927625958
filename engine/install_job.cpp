#include "engine/install_job.h"

#include "engine/install_context.h"
#include "engine/zip_archive.h"
#include "platform/fault_text.h"
#include "platform/held_folder.h"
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

}  // namespace

InstallJob::InstallJob(InstallModel* model, InstallChain chain)
    : model_(model), chain_(std::move(chain)) {}

InstallJob::~InstallJob() = default;

void InstallJob::SetHosts(const std::vector<IQuarnelHost*>& hosts) {
  hosts_ = hosts;
  progressTotal_ = 0;
  for (const InstallStep& step : chain_)
    if (RunsHere(step)) progressTotal_ += step.share.Size(hosts_.size(), CountZipMembers);
}

void InstallJob::Run(IInstallProgressEventSink* sink) {
  ranToTheEnd_ = false;
  ignoredFailures_.clear();
  try {
    InstallContext context(*this, sink);
    RunSteps(context, sink);
    ranToTheEnd_ = finished_ && !stopRequested_;
  } catch (...) {
    ReportFault(sink);
  }
  try {
    if (logWriterForTesting_)
      logWriterForTesting_();
    else
      WriteInstallationLog();
  } catch (...) {
    ReportFault(sink);
  }
}

void InstallJob::ReportFault(IInstallProgressEventSink* sink) noexcept {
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
  bool phaseStarted = false;
  for (const InstallStep& step : chain_) {
    if (step.condition != StepCondition::BeforeThePhase && !phaseStarted) {
      StartPhase(sink);
      phaseStarted = true;
    }
    if (!RunsHere(step)) continue;
    const StepResult result = step.run(context);
    if (result.Failed()) {
      switch (step.onFailure) {
        case FailureRule::Ignored:
          // The chain goes on, but the failure is kept for whoever reports on the run.
          ignoredFailures_.push_back({step.name, result.Text()});
          break;
        case FailureRule::EndsChain:
          return;
        case FailureRule::ReportedAndEndsChain:
          // The question and the quiet run's report say why, not what an earlier member said.
          errorText_ = result.Text();
          Raise(sink, ProgressEvent::Error);
          return;
      }
    }
    if (step.onStop == StopRule::EndsChain && stopRequested_) return;
  }
  if (!phaseStarted) StartPhase(sink);
  Raise(sink, ProgressEvent::Finished);
}

void InstallJob::Raise(IInstallProgressEventSink* sink, ProgressEvent event) {
  if (event == ProgressEvent::Error) errorRaised_ = true;
  if (event == ProgressEvent::Finished) finished_ = true;
  if (sink) sink->OnProgress(event);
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
