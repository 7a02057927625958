#include "hosts/host_folders.h"

#include "engine/install_context.h"
#include "platform/known_folders.h"
#include "platform/system_message.h"

namespace lumivane {

namespace {

HostFolderOverrides& Overrides() {
  static HostFolderOverrides overrides;
  return overrides;
}

}  // namespace

std::wstring HostProgramFiles() { return Overrides().programFiles.value_or(ProgramFiles64()); }

std::wstring HostCommonAppData() { return Overrides().commonAppData.value_or(CommonAppData()); }

std::wstring HostUserAppData() { return Overrides().userAppData.value_or(UserAppData()); }

void SetHostFoldersForTesting(const HostFolderOverrides& overrides) { Overrides() = overrides; }

StepResult FolderNotLookedUp(InstallContext& context, const wchar_t* source) {
  const DWORD error = FolderLookUpError(source);
  context.ReportItemError(source, SystemMessage(error));
  return StepResult::FromWindowsError(error);
}

}  // namespace lumivane
