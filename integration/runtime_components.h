#pragma once
// Microsoft's run-time package for the 64-bit product: unpacked from the payload into a folder of
// the run's own, made new and protected each time ("Lumivane X4 Setup-" and eight random
// hexadecimal digits, see protected_folder.h) in a temporary folder of the machine on a local
// volume (never one the user's environment names), run without user interface, and deleted again
// through the handles held for it; and the folder deletion that cleans up after it. Nothing else
// there is touched, and only the run's own folder and what stays in it are ever left for the next
// restart.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/step_result.h"
#include "platform/held_folder.h"

namespace lumivane {

class InstallContext;

// The installation step on 64-bit Windows: unpacks the packages of "ZIP_FILE_REDIST" into the
// run's own folder (see above), not logged, and starts the first with " /q"; it runs beside the
// steps that follow, and what the step leaves to the end of the steps (see
// InstallContext::FinishAfterTheSteps) waits for it, raising Tick every 125 ms while it runs,
// runs the others in turn the same way, and deletes the folder again, whatever became of the
// packages. The folder and what is
// unpacked into it are noted in the run's journal first, so that a run taken back (or the next
// start after a killed run) takes away what the step could not; without a journal what stays is
// named for the next restart. The current text names the step while the package runs. Every
// failure is an Error that names its file or folder: a folder that cannot be made, a member that
// cannot be unpacked, a package that does not start or whose wait fails, an entry that stays; the
// step fails with the first of them. What a package itself says is not consulted.
[[nodiscard]] StepResult InstallRuntimeComponents(InstallContext& context);

// Deletes the folder |path| with everything in it; what resists deletion is scheduled for deletion
// at the next restart, and so is every folder that keeps something. The folders are reached
// without following a link and held while they are emptied (see held_folder.h); links (junctions,
// symbolic links) are deleted themselves and never entered, so nothing they point to is touched,
// and a link in the place of |path| goes alone. Returns 0 when nothing is left (also when there
// was nothing), else the Windows error of the first entry that stayed (or of its scheduling, when
// that failed too and the entry stays for good), or 161 (ERROR_BAD_PATHNAME) without touching
// anything when |path| has fewer than 4 characters.
int DeleteFolderTree(const std::wstring& path);

// The same for the folder |name| below the held folder |parent|.
DWORD DeleteFolderTreeBelow(const HeldFolder& parent, const std::wstring& name);

// What DeleteFolderTree does with an entry of a folder it empties: "." and ".." are skipped, a
// reparse point is deleted as a link, the rest is deleted as a file or a folder.
enum class LeftoverKind { Skipped, File, Folder, Link };
LeftoverKind KindOfLeftover(const HeldEntry& entry);

// Makes the run folder in the first of |parents| (full paths) instead of the machine's temporary
// folders; an empty list restores them.
void SetRunFolderParentsForTesting(std::vector<std::wstring> parents);

// Lets tests stand in for one wait on the running package: |hook| gets the process and the slice
// in milliseconds and returns what WaitForSingleObject would. An empty function restores the
// real wait.
void SetPackageWaitHookForTesting(std::function<DWORD(HANDLE process, DWORD milliseconds)> hook);

}  // namespace lumivane
