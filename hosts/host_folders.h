#pragma once
// The well-known folders that host discovery and the host steps read. Tests may point them at
// folders of their own, so that nothing is written into the machine's real folders.

#include <optional>
#include <string>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;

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

// A host step's folder could not be looked up: raises Error naming |source|, where the folder
// comes from (kProgramFiles64Source, kCommonAppDataSource, kUserAppDataSource), and returns the
// step's failure. Nothing may be written by a path without that folder.
[[nodiscard]] StepResult FolderNotLookedUp(InstallContext& context, const wchar_t* source);

}  // namespace lumivane
