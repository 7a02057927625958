#include "hosts/host_folders.h"

#include "platform/known_folders.h"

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

}  // namespace lumivane
