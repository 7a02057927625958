#pragma once
// The shortcuts that start the product (all users' desktop, all users' Start menu, the user's
// Quick Launch) and their record, the subkey "shortcuts" of a key below HKEY_CURRENT_USER, which
// names every link file the latest installation made.

#include <functional>
#include <string>
#include <vector>

class InfoByKey;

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
// changes. Failures are silent.
void CreateShortcuts(const InfoByKey& choices, const ShortcutPlaces& places);

// Deletes every recorded shortcut file, then the record. Failures are ignored.
void RemoveShortcuts();

// The same for the record below HKEY_CURRENT_USER\|recordParentKey|.
void RemoveShortcuts(const std::wstring& recordParentKey);
