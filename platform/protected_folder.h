#pragma once
// Folders of the installer's own in folders that others can write to: made new under a name
// nobody can foresee, and changeable by the administrators and the system only, so that what the
// elevated installer puts there, runs from there or leaves there for the next restart stays its
// own.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/change_recorder.h"
#include "platform/held_folder.h"

namespace lumivane {

// The protection of such a folder and of everything made below it: full control for the
// administrators and the system, nothing for anybody else, nothing inherited from above.
extern const wchar_t kInstallerOnlySecurity[];

// The protection of a folder that the installer alone writes to and everyone reads, as Program
// Files has it: owned by the administrators, full control for the system and the administrators,
// reading and running for the users, passed on to everything below and nothing inherited.
extern const wchar_t kInstallerOwnedSecurity[];

// Opens and holds the folder |names| below |root|: each made new with its security in the making,
// the first with kInstallerOwnedSecurity and each after it owned by the administrators with what
// the folder above passes on. An existing entry of a name is used only when it is the installer's
// (see IsInstallersSecurity); any other (another owner, another DACL, a link, a file) is moved
// aside under a name of its own and the folder made anew, and below the first folder every entry
// that is not the installer's is moved aside as well: nothing a user made there beforehand stays
// in the way or inside, and a handle the user kept open on it leads to what was moved aside. Where
// the volume keeps no security (a probe folder in |root|, made and removed again, tells), an
// existing folder is used as it is; a probe that cannot be made is a failure, with |root| as the
// refused entry. An entry whose attributes or security cannot be read is neither used nor moved
// aside: that is a failure (a security the administrators may not read, though, is nobody's the
// installer made). Returns 0, kRefusedLinkError or the Windows error, with the entry that could
// not be made, opened, judged or moved aside in |refused| when given. With |recorder|, each folder
// made (the probe too) and each entry moved aside is told to it first (see change_recorder.h), so
// that a rollback takes the folders away and gives the entries their names again. With |first|,
// the first folder of |names| is held there as well.
[[nodiscard]] DWORD OpenInstallerOwnedFolder(const std::wstring& root,
                                             const std::vector<std::wstring>& names,
                                             HeldFolder* folder, std::wstring* refused = nullptr,
                                             IChangeRecorder* recorder = nullptr,
                                             HeldFolder* first = nullptr);

enum class InstallerEntry { MakerFolder, Below };

// True when |descriptor| (owner and DACL) is what the installer gives an entry: owned by the
// administrators or the system, and for the maker's folder exactly the protected DACL of
// kInstallerOwnedSecurity, for every entry below it only the entries the folder above passes on.
bool IsInstallersSecurity(PSECURITY_DESCRIPTOR descriptor, InstallerEntry entry);

// Makes the new folder |stem|, a dash and eight random hexadecimal digits below |parent|, with
// kInstallerOnlySecurity, and holds it. An existing entry of the name is never taken over: the
// next name is tried. With |recorder|, each name is told to it before the folder is made (see
// change_recorder.h). Returns 0 or the Windows error.
[[nodiscard]] DWORD CreateProtectedFolder(const HeldFolder& parent, const std::wstring& stem,
                                          HeldFolder* folder, FolderUse use = FolderUse::Kept,
                                          IChangeRecorder* recorder = nullptr);

}  // namespace lumivane
