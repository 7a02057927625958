#include "app/uninstaller_recovery.h"

#include "integration/removal_program.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/resource_ids.h"

namespace lumivane {

namespace {

// Characters of a message box's text, enough for a few dozen entries.
constexpr size_t kMostMessageCharacters = 4096;

}  // namespace

std::wstring RecoveryNotFinishedText(const RollbackOutcome& outcome) {
  std::wstring entries;
  for (const std::wstring& entry : outcome.notRestored)
    entries += (entries.empty() ? L"" : L"\n") + entry;
  return ReplacePlaceholder(LoadResourceString(IDS_RECOVERY_NOT_FINISHED), entries,
                            kMostMessageCharacters);
}

DWORD EndOfRecovery(const wchar_t* commandLine, const RollbackOutcome& outcome,
                    const std::function<void(const std::wstring& text)>& tell) {
  if (outcome.Complete()) return 0;
  if (ParseUninstallerCommandLine(commandLine) == UninstallerRequest::Interactive)
    tell(RecoveryNotFinishedText(outcome));
  return ERROR_INSTALL_FAILURE;
}

}  // namespace lumivane
