#pragma once
// The well-known folders that host discovery and the host steps read. Tests may point them at
// folders of their own, so that nothing is written into the machine's real folders.

#include <optional>
#include <string>

namespace lumivane {

// ProgramFiles64(), CommonAppData() and UserAppData(), unless a test replaced them.
std::wstring HostProgramFiles();
std::wstring HostCommonAppData();
std::wstring HostUserAppData();

struct HostFolderOverrides {
  std::optional<std::wstring> programFiles;
  std::optional<std::wstring> commonAppData;
  std::optional<std::wstring> userAppData;
};

// Replaces the answers of the folders that |overrides| sets; an empty value restores the rest.
void SetHostFoldersForTesting(const HostFolderOverrides& overrides);

}  // namespace lumivane
