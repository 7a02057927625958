#include "app/quiet_run.h"

#include <windows.h>

#include <cwchar>
#include <functional>
#include <memory>

#include "app/install_chain.h"
#include "app/quiet_run_report.h"
#include "engine/install_job.h"
#include "engine/install_model.h"
#include "platform/fault_text.h"
#include "platform/held_folder.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

int InstallQuietly(InstallModel& model, const InstallChain& chain, QuietRunReport& report) {
  if (!IsWow64()) return ERROR_INSTALL_PLATFORM_UNSUPPORTED;
  // The shortcut step makes shell links, which need COM on this thread. A run without windows
  // takes the multithreaded apartment, which sets up no window system (under Wine the display
  // driver and the theme, tens of milliseconds).
  ScopedComInitialization com(ComApartment::MultiThreaded);
  InstallJob job(&model, chain);
  // Exit code 1603 means that nothing changed.
  job.SetRollbackRule(RollbackRule::UnfinishedRunOrError);
  job.SetHosts(model.CopyDiscoveredHosts());
  HeadlessInstallProgressEventSink sink(job, report);
  job.Run(&sink);
  for (const InstallJob::IgnoredFailure& failure : job.IgnoredFailures())
    report.AddIgnoredFailure(failure.step, failure.text);
  report.NoteInstallationReturned(job.CurrentText());
  if (job.Rollback().rolledBack) report.NoteRollback(job.Rollback().notRestored);
  report.NoteLeftForNextStart(job.Rollback().leftForNextStart);
  return job.Succeeded() ? 0 : ERROR_INSTALL_FAILURE;
}

// Runs |install| between the report's start and end.
int RunReported(const std::function<int(QuietRunReport&)>& install) {
  QuietRunReport report;
  const std::wstring reportPath = QuietRunReportPath();
  // The report's folder is reached once and held until the report's last write; where it cannot
  // be reached at the start, each write tries again.
  HeldFolder reportFolder;
  std::wstring reportName;
  const bool held =
      !reportPath.empty() && HeldFolder::OpenFolderOf(reportPath, &reportFolder, &reportName) == 0;
  const auto write = [&] {
    (void)(held ? report.WriteInto(reportFolder, reportName) : report.WriteTo(reportPath));
  };
  // The file says from the start that a run is under way, so that a run that never ends leaves
  // no earlier run's outcome behind. The report is the user's only; failing to write it changes
  // nothing of the installation.
  write();
  int exitCode = ERROR_INSTALL_FAILURE;
  try {
    exitCode = install(report);
  } catch (...) {
    // Whatever the job itself could not report still ends the run with its report.
    report.AddError(L"", CurrentExceptionText());
  }
  report.Finish(exitCode);
  write();
  return exitCode;
}

}  // namespace

void HeadlessInstallProgressEventSink::OnProgress(ProgressEvent event) {
  if (event == ProgressEvent::Error) report_.AddError(job_.CurrentText(), job_.ErrorText());
  if (event == ProgressEvent::Finished) report_.NoteAllStepsDone();
}

bool IsQuietCommandLine(const wchar_t* commandLine) {
  return commandLine && std::wcscmp(commandLine, L"/quiet") == 0;
}

int RunQuietInstallation(InstallModel& model) {
  return RunQuietInstallation(model, InstallationChain());
}

int RunQuietInstallation(InstallModel& model, const InstallChain& chain) {
  return RunReported(
      [&model, &chain](QuietRunReport& report) { return InstallQuietly(model, chain, report); });
}

int RunQuietInstallation(const std::function<std::unique_ptr<InstallModel>()>& makeModel) {
  return RunReported([&makeModel](QuietRunReport& report) {
    const std::unique_ptr<InstallModel> model = makeModel();
    return InstallQuietly(*model, InstallationChain(), report);
  });
}

}  // namespace lumivane
