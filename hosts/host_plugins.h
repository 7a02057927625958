#pragma once
// The steps that put the product into its hosts and the maker's folders: the per-host step, the
// Lightroom plug-in module, the machine identifier file, and the removal of the stale
// "manifest.xml" files that the product caches below its user folders.

#include <windows.h>

#include <functional>
#include <string>

#include "engine/step_result.h"
#include "platform/change_recorder.h"
#include "platform/held_folder.h"

namespace lumivane {

class InstallContext;
class IQuarnelHost;

// The per-host step: for a folder picked on the custom install page, that folder remembered for the
// page (the current user's "Software\Quarnel\Installer", "Plugins64" or "Plugins32" by the host's
// bitness), the Lightroom presets of |host|, the plug-in archive into its plug-in folder
// and, for a host with scripts, the application archive into its application folder (each only
// when the folder text has at least 4 characters), then Tick. The extractions report their own
// failures; none stops the installation.
void InstallIntoHost(InstallContext& context, IQuarnelHost* host);

// Unpacks the Lightroom plug-in module into the installing user's Lightroom "Modules" folder when
// an installed Lightroom is among the job's hosts. Succeeds when there is nothing to do; fails,
// raising Error, when the user's application-data folder cannot be looked up, or as the
// extraction fails.
[[nodiscard]] StepResult InstallLightroomModule(InstallContext& context);

// Writes a new machine identifier below the maker's all-users folder when there is none yet;
// an existing one is never replaced, and the step then succeeds. Fails, raising Error, when the
// all-users folder cannot be looked up, the maker's folder cannot be secured or the file cannot
// be looked at, made or written.
StepResult WriteEntityResolverFile(InstallContext& context);

// Deletes the stale "manifest.xml" files below the product's user folders (see
// DeleteManifestsBelow). Fails, raising Error, when the user's application-data folder cannot be
// looked up or the user's own folder value cannot be read; each failure of the walk is an Error
// naming the folder or the manifest, and the walk goes on.
StepResult RemoveCachedManifests(InstallContext& context);

// What the walk of DeleteManifestsBelow tells of each failure it meets: the folder or the
// manifest it concerns and the Windows error.
using WalkFailure = std::function<void(const std::wstring& item, DWORD error)>;

// Walks the folders below |folder| (not |folder| itself): deletes "manifest.xml" in each, and
// descends only into those that had none. Links (junctions, symbolic links) are never followed:
// the walk holds each folder it enters, reached without a link (see held_folder.h), skips the
// links it meets, and goes nowhere when a link lies on the way to |folder|. With |recorder| each
// manifest goes aside by it instead of being deleted (see change_recorder.h). Each failure (a
// folder that cannot be opened or listed, a link on the way, a manifest that stays) is told to
// |failed| (when given) and the walk goes on; a folder or manifest that is not there is none.
void DeleteManifestsBelow(const std::wstring& folder, IChangeRecorder* recorder = nullptr,
                          const WalkFailure& failed = {});

// Whether the walk of DeleteManifestsBelow looks into a listed entry: a real folder, not a link,
// whose name does not begin with ".".
bool IsFolderToSearch(const HeldEntry& entry);

}  // namespace lumivane
