#pragma once
// The product's ProgIDs and its Open-with entries for photo formats and its own document types,
// all below HKEY_LOCAL_MACHINE\Software\Classes in the 64-bit view on 64-bit Windows.

#include <string>
#include <vector>

#include "engine/step_failures.h"
#include "engine/step_result.h"

namespace lumivane {

class InstallContext;

// The product's executable below the 64-bit Program Files folder, for a product name: the main
// application lies below the maker's folder and carries its prefix, any other below the
// publisher's folder.
std::wstring ProductExecutablePath(const std::wstring& productName);

// Fills |list| with the 30 photo and camera-raw extensions, lower case, without the dot.
void AssociatedExtensions(std::vector<std::wstring>& list);

// Writes the ProgID |progId| with its display name |description|, the icon |iconIndex| of
// |program| and an open command that hands one quoted file name to |program|. Each failure is
// noted in |failures|.
void RegisterProgId(const std::wstring& progId, const std::wstring& description,
                    const std::wstring& program, int iconIndex, StepFailures& failures);

// The installation step: the product's three ProgIDs, the Open-with entries of its own document
// types and of the photo formats, then the shell's notification (sent beside the run). Every
// failed write is reported; the result is the first.
StepResult RegisterFileAssociations(InstallContext& context);

// Asks the shell to reload its association data.
void NotifyAssociationsChanged();

// Removes the Image and Sidecar ProgIDs and the Image Open-with values. The Command ProgID, the
// two own extensions' Open-with values and the emptied extension keys stay. Returns 0 or the
// first failure (what is not there counts as removed); the rest is removed all the same.
DWORD RemoveFileAssociations();

}  // namespace lumivane
