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
constexpr int kHostShare = 4;
constexpr int kFixedShare = 80;
constexpr int kRuntimeShare = 80;

}  // namespace

InstallJob::InstallJob(InstallModel* model, InstallChain chain)
    : model_(model), chain_(std::move(chain)) {}

InstallJob::~InstallJob() = default;

void InstallJob::SetHosts(const std::vector<IQuarnelHost*>& hosts) {
  hosts_ = hosts;
  progressTotal_ =
      kHostShare * static_cast<int>(hosts_.size()) + CountZipMembers(L"ZIP_FILE_PROGRAMDATA") +
      CountZipMembers(L"ZIP_FILE_PROGRAMFILES") + kFixedShare + (IsWow64() ? kRuntimeShare : 0);
}

void InstallJob::Run(IInstallProgressEventSink* sink) {
  ranToTheEnd_ = false;
  try {
    InstallContext context(*this, sink);
    RunSteps(context, sink);
    ranToTheEnd_ = finished_ && !stopRequested_;
  } catch (...) {
    ReportFault(sink);
  }
  try {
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
    if (step.condition == StepCondition::On64BitWindows && !IsWow64()) continue;
    const StepResult result = step.run(context);
    switch (step.onFailure) {
      case FailureRule::Ignored:
        break;
      case FailureRule::EndsChain:
        if (result.Failed() || stopRequested_) return;
        break;
      case FailureRule::ReportedAndEndsChain:
        if (result.Failed()) {
          // The question and the quiet run's report say why, not what an earlier member said.
          errorText_ = result.Text();
          Raise(sink, ProgressEvent::Error);
          return;
        }
        break;
    }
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

InstallStepFunction ForEachHost(std::function<void(InstallContext&, IQuarnelHost*)> hostStep) {
  return [hostStep = std::move(hostStep)](InstallContext& context) {
    for (IQuarnelHost* host : context.Hosts()) {
      if (context.IsStopRequested()) break;
      hostStep(context, host);
    }
    return StepResult();
  };
}

}  // namespace lumivane
