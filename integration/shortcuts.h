#pragma once
// The shortcuts that start the product (all users' desktop, all users' Start menu, the user's
// Quick Launch) and their record, the subkey "shortcuts" of a key below HKEY_CURRENT_USER, which
// names every link file the latest installation made.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/step_result.h"

namespace lumivane {

class InfoByKey;
class InstallContext;
class RunJournal;

// The names of the application list ("Lumivane X4").
std::vector<std::wstring> ProductList();

// Where the shortcuts go and where they are recorded. A folder lookup gives empty text when the
// folder cannot be found, which drops that shortcut.
struct ShortcutPlaces {
  std::function<std::wstring()> desktopFolder;
  std::function<std::wstring()> programsFolder;  // the Start menu's programs
  std::function<std::wstring()> quickLaunchFolder;
  std::wstring recordParentKey;  // below HKEY_CURRENT_USER
};

// The installer's places: the shell's folders for all users (desktop, programs), the user's
// Quick Launch folder when the system knows it, and the installation record key.
ShortcutPlaces InstallerShortcutPlaces();

// Makes, for every product, the shortcuts whose choice is on in |choices| (keys 1 desktop,
// 3 start menu, 2 quick launch) and replaces the record with them. With every choice off, or when
// no shell-link object can be made (COM must be initialised on the calling thread), nothing
// changes. With |journal|, everything is noted there before it changes: the record, each link
// file (an earlier one is moved aside) and the start-menu folder; a shortcut that cannot be noted
// is not made. Each link is recorded before it is made. Every failure, of noting or of making, goes
// to |failed| with the file, folder or key it concerns.
using ShortcutFailure = std::function<void(DWORD error, const std::wstring& item)>;
void CreateShortcuts(const InfoByKey& choices, const ShortcutPlaces& places,
                     RunJournal* journal = nullptr, const ShortcutFailure& failed = {});

// The installation step: the same with the model's choices and the installer's places (nothing
// without a model); every failure is reported, the result is the first.
StepResult CreateShortcuts(InstallContext& context);

// Deletes the recorded shortcut files, then the record, for the installer's places; the record
// stays when a file could not be deleted. Returns 0 or the first failure.
[[nodiscard]] DWORD RemoveShortcuts();

// The same for |places|. The record lies in the user's registry, which the user's unelevated
// programs can change: a recorded file goes only when IsShortcutToRemove accepts it, and is
// reached without following a link (see held_folder.h).
DWORD RemoveShortcuts(const ShortcutPlaces& places);

// Whether |linkPath| names a link file that CreateShortcuts makes: a product's name with ".lnk"
// directly in the desktop folder, the "Lumivane Software" folder of the programs folder or the
// Quick Launch folder (letter case ignored). Any other file, another program's link beside them
// included, is not the installer's to delete.
bool IsShortcutToRemove(const std::wstring& linkPath, const ShortcutPlaces& places);

}  // namespace lumivane
