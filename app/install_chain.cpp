// The order of the installation, read in one place: each row names a step, the function that does
// it, when it runs, its share of the progress range, what its failure does to the chain and what
// a stop asked for by its end does. The steps live in the files of their subsystems.

#include "app/install_chain.h"

#include "engine/payload_steps.h"
#include "hosts/discovered_hosts.h"
#include "hosts/external_editor_list.h"
#include "hosts/host_plugins.h"
#include "integration/file_associations.h"
#include "integration/pending_file_operations.h"
#include "integration/runtime_components.h"
#include "integration/settings_component.h"
#include "integration/shortcuts.h"
#include "integration/uninstall_entry.h"

namespace lumivane {

const InstallChain& InstallationChain() {
  using When = StepCondition;
  using Share = ProgressShare;
  using Failure = FailureRule;
  using Stop = StopRule;
  static const InstallChain chain = {
      // Deletions an earlier removal left for the restart must not strike the new files.
      {L"pending file operations", CancelPendingFileOperations, When::BeforeThePhase,
       Share::Units(0), Failure::Ignored, Stop::GoesOn},
      // What the host discovery could not look at may be a host that gets nothing.
      {L"host discovery", ReportHostDiscoveryFailures, When::Always, Share::Units(0),
       Failure::Ignored, Stop::GoesOn},
      // Microsoft's package installs beside the steps after it; the job waits for it at the end.
      {L"run-time components", InstallRuntimeComponents, When::On64BitWindows, Share::Units(80),
       Failure::ReportedAndEndsChain, Stop::GoesOn},
      {L"program files", InstallProgramFiles, When::Always,
       Share::OnePerMemberOf(L"ZIP_FILE_PROGRAMFILES"), Failure::EndsChain, Stop::EndsChain},
      {L"Lightroom module", InstallLightroomModule, When::Always, Share::Units(10),
       Failure::EndsChain, Stop::EndsChain},
      {L"settings component", RegisterSettingsComponent, When::Always, Share::Units(10),
       Failure::Ignored, Stop::EndsChain},
      {L"file associations", RegisterFileAssociations, When::Always, Share::Units(10),
       Failure::Ignored, Stop::GoesOn},
      {L"program data", InstallProgramData, When::Always,
       Share::OnePerMemberOf(L"ZIP_FILE_PROGRAMDATA"), Failure::EndsChain, Stop::EndsChain},
      {L"installation identifier", WriteEntityResolverFile, When::Always, Share::Units(10),
       Failure::Ignored, Stop::GoesOn},
      {L"external editors", WriteExternalEditorList, When::Always, Share::Units(10),
       Failure::Ignored, Stop::GoesOn},
      {L"cached manifests", RemoveCachedManifests, When::Always, Share::Units(10), Failure::Ignored,
       Stop::GoesOn},
      {L"shortcuts", CreateShortcuts, When::Always, Share::Units(10), Failure::Ignored,
       Stop::GoesOn},
      {L"uninstall entry", RegisterUninstallEntry, When::Always, Share::Units(10), Failure::Ignored,
       Stop::GoesOn},
      {L"hosts", ForEachHost(InstallIntoHost), When::Always, Share::PerHost(4), Failure::Ignored,
       Stop::GoesOn},
  };
  return chain;
}

}  // namespace lumivane
