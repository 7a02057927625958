#include "app/quiet_run.h"

#include <windows.h>

#include <cwchar>

#include "engine/install_job.h"
#include "engine/install_model.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

bool IsQuietCommandLine(const wchar_t* commandLine) {
  return commandLine && std::wcscmp(commandLine, L"/quiet") == 0;
}

int RunQuietInstallation(InstallModel& model) {
  if (!IsWow64()) return ERROR_INSTALL_PLATFORM_UNSUPPORTED;
  // The shortcut step makes shell links, which need COM on this thread.
  ScopedComInitialization com;
  InstallJob job(&model);
  job.SetHosts(model.CopyDiscoveredHosts());
  HeadlessInstallProgressEventSink sink;
  job.Run(&sink);
  return job.Succeeded() ? 0 : ERROR_INSTALL_FAILURE;
}
