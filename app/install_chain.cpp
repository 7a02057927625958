// The order of the installation, read in one place: each line names a step, when it runs and what
// its failure does to the chain. The steps live in the files of their subsystems.

#include "app/install_chain.h"

#include "engine/payload_steps.h"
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
  using Failure = FailureRule;
  static const InstallChain chain = {
      // Deletions an earlier removal left for the restart must not strike the new files.
      {CancelPendingFileOperations, When::BeforeThePhase, Failure::Ignored},
      {InstallRuntimeComponents, When::On64BitWindows, Failure::ReportedAndEndsChain},
      {InstallProgramFiles, When::Always, Failure::EndsChain},
      {InstallLightroomModule, When::Always, Failure::EndsChain},
      {RegisterSettingsComponent, When::Always, Failure::EndsChain},
      {RegisterFileAssociations, When::Always, Failure::Ignored},
      {InstallProgramData, When::Always, Failure::EndsChain},
      {WriteEntityResolverFile, When::Always, Failure::Ignored},
      {WriteExternalEditorList, When::Always, Failure::Ignored},
      {RemoveCachedManifests, When::Always, Failure::Ignored},
      {CreateShortcuts, When::Always, Failure::Ignored},
      {RegisterUninstallEntry, When::Always, Failure::Ignored},
      {ForEachHost(InstallIntoHost), When::Always, Failure::Ignored},
  };
  return chain;
}

}  // namespace lumivane
