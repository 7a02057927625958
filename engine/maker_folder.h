#pragma once
// The maker's folder in the all-users application-data folder, "Quarnel", and the product's folder
// in it: the installer's alone, whoever made them. A standard user may create folders there before
// the installation; what the installer writes below them must not be theirs to change.

#include <string>

#include "engine/step_result.h"
#include "platform/held_folder.h"

namespace lumivane {

class InstallContext;

// Opens and holds "Quarnel\Lumivane X4" below |programData| into |folder|, and "Quarnel" into
// |makerFolder|: "Quarnel" made with the owner Administrators and a protected DACL like Program
// Files', the product's folder with the same owner and what "Quarnel" passes on, and whatever of
// that name or below it is not the installer's moved aside first (see OpenInstallerOwnedFolder).
// When that cannot be done, raises Error naming the entry that could not be moved aside or made
// (otherwise |item|, by default the product's folder) and returns the failure: nothing may be
// written there then. Once a step of the run has secured the folders, a later call for the same
// |programData| gives the folders held then, without opening, judging or recording anything again.
[[nodiscard]] StepResult SecureMakerFolder(InstallContext& context, const std::wstring& programData,
                                           HeldFolder* folder = nullptr,
                                           const std::wstring& item = L"",
                                           HeldFolder* makerFolder = nullptr);

}  // namespace lumivane
