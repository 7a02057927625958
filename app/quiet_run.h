#pragma once
// The two run modes of the installer, chosen once from the command line.

#include "engine/progress_events.h"

class InstallModel;

// The progress sink of the quiet run: it ignores every event, so no failure stops the run.
class HeadlessInstallProgressEventSink : public IInstallProgressEventSink {
 public:
  void OnProgress(int) override {}
};

// True only for the command line "/quiet" exactly (case-sensitive, whole text).
bool IsQuietCommandLine(const wchar_t* commandLine);

// Installs with the model's default choices into every discovered host, without any window.
// Returns 0 when the installation finished without an error, ERROR_INSTALL_FAILURE (1603) when it
// failed, and ERROR_INSTALL_PLATFORM_UNSUPPORTED (1633) on 32-bit Windows, where nothing is done.
int RunQuietInstallation(InstallModel& model);
