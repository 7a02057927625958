#pragma once
// The uninstaller's first work: an installation that a killed run left half done is taken back
// (engine/journal.h) before anything is removed, and when that cannot be finished nothing is
// removed at all.

#include <windows.h>

#include <functional>
#include <string>

#include "engine/journal.h"

namespace lumivane {

// The message that tells the user that the earlier installation could not be restored and
// names each entry of |outcome| that was not, in the program's language.
std::wstring RecoveryNotFinishedText(const RollbackOutcome& outcome);

// What the uninstaller started with |commandLine| does after the recovery gave |outcome|: 0 when
// it is complete and the removal may go on; otherwise ERROR_INSTALL_FAILURE, after |tell| has
// shown RecoveryNotFinishedText to the user of the interactive removal (the quiet removal and a
// refused command line say nothing).
DWORD EndOfRecovery(const wchar_t* commandLine, const RollbackOutcome& outcome,
                    const std::function<void(const std::wstring& text)>& tell);

}  // namespace lumivane
