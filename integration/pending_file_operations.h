#pragma once
// The system's list of file operations pending until the next restart, from which an installation
// withdraws the deletions that an earlier removal scheduled.

#include <windows.h>

#include <string>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;

// Withdraws every pending pair whose source or destination contains |productName| (exact,
// case-sensitive); the other pairs stay unchanged and in order, and nothing is written when no
// pair names the product. Returns 0, or the Windows error of reading or writing the list (a
// missing list is an empty one).
int CancelPendingFileOperations(const std::wstring& productName);

// The installation step: the same for the product's name; a failure is reported with the value.
StepResult CancelPendingFileOperations(InstallContext& context);

// The same for the list in the value "PendingFileRenameOperations" of root\|keyPath|, so that
// tests can use a key of their own. A last string without a partner is kept as it is.
[[nodiscard]] LONG CancelPendingFileOperationsIn(HKEY root, const std::wstring& keyPath,
                                                 const std::wstring& productName);

}  // namespace lumivane
