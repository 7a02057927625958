#pragma once
// The maker's shared settings component "Corvalen": the record of where it lives, kept per product
// in the 32-bit view, and its ".f1s" setting files, which it takes over in the 64-bit view.

#include <string>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;

// The component's folder below the 64-bit Program Files folder, without a trailing backslash.
std::wstring SettingsComponentFolder();
// The same below the Program Files folder |programFiles|.
std::wstring SettingsComponentFolderIn(const std::wstring& programFiles);

// The installation step: the component's record for every product, the ".f1s" association and its
// ProgID. Every failed write is reported; the result is the first.
StepResult RegisterSettingsComponent(InstallContext& context);

}  // namespace lumivane
