#pragma once
// The steps that unpack the product's own archives: the program files with the product keys'
// server-path records, and the program data.

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;

// Unpacks "ZIP_FILE_PROGRAMFILES" into the 64-bit Program Files folder, then replaces the current
// user's product-key record and writes the product keys' "ServerPath" values for the programs of
// the archive. Fails with ERROR_PATH_NOT_FOUND, touching nothing, without a Program Files folder;
// otherwise as the extraction fails. After a stop asked for during the extraction no key is
// written.
[[nodiscard]] StepResult InstallProgramFiles(InstallContext& context);

// Unpacks "ZIP_FILE_PROGRAMDATA" into the all-users application-data folder. Fails with
// ERROR_PATH_NOT_FOUND, without a word, when that folder is missing.
[[nodiscard]] StepResult InstallProgramData(InstallContext& context);

}  // namespace lumivane
