#pragma once
// The quiet run of the installer, and the test of the command line that chooses it over the wizard.

#include <functional>
#include <memory>

#include "engine/install_step.h"
#include "engine/progress_events.h"

namespace lumivane {

class InstallJob;
class InstallModel;
class QuietRunReport;

// The progress sink of the quiet run: it ignores every event as far as the job is concerned, so
// no failure stops the run, and only notes in the quiet run's report what the job says of each
// Error event (its current item and error text) and whether the job reached its end.
class HeadlessInstallProgressEventSink : public IInstallProgressEventSink {
 public:
  HeadlessInstallProgressEventSink(const InstallJob& job, QuietRunReport& report)
      : job_(job), report_(report) {}
  void OnProgress(ProgressEvent event) override;

 private:
  const InstallJob& job_;
  QuietRunReport& report_;
};

// True only for the command line "/quiet" exactly (case-sensitive, whole text).
bool IsQuietCommandLine(const wchar_t* commandLine);

// Installs with the model's default choices into every discovered host, without any window.
// Returns 0 when the installation finished without an error, ERROR_INSTALL_FAILURE (1603) when it
// failed, and ERROR_INSTALL_PLATFORM_UNSUPPORTED (1633) on 32-bit Windows, where nothing is done.
// Each run replaces the diagnostic file at QuietRunReportPath(), at its start and at its end.
// An exception that ends the run early is an error of the report, and the exit code 1603.
int RunQuietInstallation(InstallModel& model);
// The same with |chain| in place of the installer's own chain.
int RunQuietInstallation(InstallModel& model, const InstallChain& chain);
// The same with the model that |makeModel| makes (and the host discovery that this does) inside
// the run, so that a fault there is reported too.
int RunQuietInstallation(const std::function<std::unique_ptr<InstallModel>()>& makeModel);

}  // namespace lumivane
