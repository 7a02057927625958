// The product's uninstaller, carried in the payload and registered as the uninstall command:
// "<Program Files>\Lumivane Software\Lumivane X4 Uninstaller.exe" "Lumivane X4" [/quiet].
// Its exit codes are those of RunUninstaller, and ERROR_INSTALL_FAILURE (1603) when an exception
// ended the removal or when an installation that a killed run left could not be taken back (the
// interactive removal then says what could not be restored).

#include <windows.h>

#include "app/uninstaller_recovery.h"
#include "engine/journal.h"
#include "integration/removal_program.h"
#include "platform/known_folders.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The system's folders are what their first look-ups said for the whole removal.
  const lumivane::KeptFolderLookUps keptFolders;
  try {
    // Before anything else: an installation that a killed run left half done is taken back
    // first; the removal removes nothing while that cannot be finished.
    const wchar_t* commandLine = GetCommandLineW();
    if (const DWORD unfinished = lumivane::EndOfRecovery(
            commandLine, lumivane::RecoverInterruptedRun(lumivane::JournalPath()),
            [](const std::wstring& text) {
              MessageBoxW(nullptr, text.c_str(), L"Uninstall", MB_OK | MB_ICONERROR);
            }))
      return static_cast<int>(unfinished);
    const DWORD removed = lumivane::RunUninstaller(commandLine);
    // With the product removed no start of the installer may come to finish what an earlier run
    // left because another program held it: the restart deletes that, as it deletes the
    // uninstaller, and the removal is complete without it.
    if (removed == 0) (void)lumivane::LeaveCommittedJournalsToRestart(lumivane::JournalPath());
    return static_cast<int>(removed);
  } catch (...) {
    // The removal reports no failure but by its exit code.
    return ERROR_INSTALL_FAILURE;
  }
}
