#pragma once
// Folders of the installer's own in folders that others can write to: made new under a name
// nobody can foresee, and changeable by the administrators and the system only, so that what the
// elevated installer puts there, runs from there or leaves there for the next restart stays its
// own.

#include <windows.h>

#include <string>

#include "platform/held_folder.h"

// The protection of such a folder and of everything made below it: full control for the
// administrators and the system, nothing for anybody else, nothing inherited from above.
extern const wchar_t kInstallerOnlySecurity[];

// Makes the new folder |stem|, a dash and eight random hexadecimal digits below |parent|, with
// kInstallerOnlySecurity, and holds it. An existing entry of the name is never taken over: the
// next name is tried. Returns 0 or the Windows error.
[[nodiscard]] DWORD CreateProtectedFolder(const HeldFolder& parent, const std::wstring& stem,
                                          HeldFolder* folder);
