#include "integration/removal_program.h"

#include <shellapi.h>

#include <string>

#include "engine/install_model.h"
#include "integration/removal.h"
#include "platform/product_identity.h"
#include "platform/unique_handles.h"

namespace lumivane {

UninstallerRequest ParseUninstallerCommandLine(const wchar_t* commandLine) {
  if (!commandLine) return UninstallerRequest::Refused;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  UniqueLocalMemory owner(arguments);
  if (!arguments || count < 2 || count > 3 || arguments[1] != Product().product)
    return UninstallerRequest::Refused;
  if (count == 2) return UninstallerRequest::Interactive;
  return std::wstring(arguments[2]) == L"/quiet" ? UninstallerRequest::Quiet
                                                 : UninstallerRequest::Refused;
}

DWORD RunUninstaller(const wchar_t* commandLine) {
  const UninstallerRequest request = ParseUninstallerCommandLine(commandLine);
  if (request == UninstallerRequest::Refused) return ERROR_INVALID_PARAMETER;
  // The removal needs the records, not the hosts, so no discovery runs.
  InstallModel model;
  // The wizard's removal runs on a thread with COM; the uninstaller gives its removal the same.
  ScopedComInitialization com;
  if (request == UninstallerRequest::Quiet) return RemoveInstallation(model);
  return RunRemovalCommand(nullptr, model);
}

}  // namespace lumivane
