#pragma once
// Folders of the installer's own in folders that others can write to: made new under a name
// nobody can foresee, and changeable by the administrators and the system only, so that what the
// elevated installer puts there, runs from there or leaves there for the next restart stays its
// own.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/held_folder.h"

namespace lumivane {

// The protection of such a folder and of everything made below it: full control for the
// administrators and the system, nothing for anybody else, nothing inherited from above.
extern const wchar_t kInstallerOnlySecurity[];

// The protection of a folder that the installer alone writes to and everyone reads, as Program
// Files has it: owned by the administrators, full control for the system and the administrators,
// reading and running for the users, passed on to everything below and nothing inherited.
extern const wchar_t kInstallerOwnedSecurity[];

// Opens and holds the folder |names| below |root| (made when missing), the first of them with
// kInstallerOwnedSecurity and each after it owned by the administrators and inheriting that
// protection, whoever made them before: what a user made there beforehand becomes the
// installer's before anything is written into it. Returns 0, kRefusedLinkError, or the Windows
// error of the folder that could not be opened or secured.
[[nodiscard]] DWORD OpenInstallerOwnedFolder(const std::wstring& root,
                                             const std::vector<std::wstring>& names,
                                             HeldFolder* folder);

// Makes the new folder |stem|, a dash and eight random hexadecimal digits below |parent|, with
// kInstallerOnlySecurity, and holds it. An existing entry of the name is never taken over: the
// next name is tried. Returns 0 or the Windows error.
[[nodiscard]] DWORD CreateProtectedFolder(const HeldFolder& parent, const std::wstring& stem,
                                          HeldFolder* folder);

}  // namespace lumivane
