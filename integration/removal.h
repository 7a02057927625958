#pragma once
// Taking an installation off the machine again: the removal command, the product keys named in
// the product-key record, and the files named in the installation log with their emptied folders.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace lumivane {

class InstallModel;

// Removes the installation that the records and the log describe: the recorded shortcuts, the
// product keys, the file associations, the logged files with their emptied folders and the log,
// the uninstall entry; the uninstaller program is scheduled for deletion at the next restart.
// A failure does not stop the rest, but keeps the uninstall entry and the uninstaller, so that
// the removal can be run again. Returns 0 or the first failure.
[[nodiscard]] DWORD Uninstall();

// The removal command: asks for confirmation, runs Uninstall for |model| and shows
// the completion message, both message boxes owned by |owner|. Returns ERROR_CANCELLED when the
// answer was not Yes (nothing is changed), otherwise what RemoveInstallation returned.
DWORD RunRemovalCommand(HWND owner, InstallModel& model);

// Runs Uninstall for |model|. Returns 0; ERROR_INSTALL_FAILURE (1603) when anything could not be
// removed or the log could not be read; ERROR_FILE_NOT_FOUND when there was no log (the rest of
// the removal has been done).
[[nodiscard]] DWORD RemoveInstallation(InstallModel& model);

// 0 when the installation log at |logPath| can be opened for reading, otherwise the Windows error
// of opening it (ERROR_FILE_NOT_FOUND for an empty path).
[[nodiscard]] DWORD InstallationLogError(const std::wstring& logPath);

// The names of the product keys that the installer writes: the applications of the Program Files
// archive that get a "ServerPath" (see engine/server_paths.h), from the payload the build packed.
std::vector<std::wstring> InstallerProductKeyNames();

// Deletes the product keys named in the current user's product-key record (64-bit view on 64-bit
// Windows), then the record. The record lies in the user's registry, which the user's unelevated
// programs can change: a key goes only when its name is one of InstallerProductKeyNames; any other
// name goes with the record, its key left alone. The record stays when a key could not be
// deleted. Returns 0 or the first failure.
DWORD RemoveServerPaths();

// The same with the record "ServerPaths" below HKEY_CURRENT_USER\|recordParentKey|, the product
// keys below HKEY_LOCAL_MACHINE\|productKeysParent| and |productKeyNames| as the names the
// installer writes, so that tests can use keys of their own.
DWORD RemoveServerPaths(const std::wstring& recordParentKey, const std::wstring& productKeysParent,
                        const std::vector<std::wstring>& productKeyNames);

// Deletes the files named in the installation log, read-only ones included, then the folders
// between each file and the nearest folder named "Quarnel" above it that are empty by then, then
// the log itself. Below a trusted root (see held_folder.h) nothing is reached through a link, and
// a link in the place of a file or folder goes as the link itself. A failure does not stop the
// rest; the log then stays, for the next removal. Without a log nothing is deleted. Returns 0 or
// the first failure (a log that cannot be read is one).
DWORD RemoveInstalledFiles();

// The same for the log at |logPath|.
DWORD RemoveInstalledFiles(const std::wstring& logPath);

// The message boxes of the removal command go through here, so that tests can answer them without
// a window. The function gets the owner, text, caption and style and returns the answer, as
// MessageBoxW does; an empty function restores MessageBoxW.
using RemovalMessageBox =
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT)>;
void SetRemovalMessageBoxForTesting(RemovalMessageBox messageBox);

// Replaces the work of RemoveInstallation, so that tests of the command's and the uninstaller's
// flow leave the machine alone; an empty function restores it.
void SetRemovalForTesting(std::function<DWORD(InstallModel&)> removal);

}  // namespace lumivane
