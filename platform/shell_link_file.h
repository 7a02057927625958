#pragma once
// Link files written through the held-folder layer: the shell-link object's bytes go into a file
// that the layer has just made, never into a file that a name in the folder already stood for.

#include <windows.h>
// After windows.h, which it builds on.
#include <shobjidl.h>

#include <string>

#include "platform/held_folder.h"

namespace lumivane {

// Saves |link| as the link file |name| of |folder|. An entry of that name (an earlier link, or a
// second name of another file) is deleted as the name itself first, and the link's bytes are
// written into the new file made in its place. Returns 0 or the Windows error (a failure of the
// shell-link object as its HRESULT); on failure the new file is gone again.
[[nodiscard]] DWORD SaveLinkFile(IShellLinkW* link, const HeldFolder& folder,
                                 const std::wstring& name);

}  // namespace lumivane
