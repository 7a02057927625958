#pragma once
// The wizard run of the installer, which the wizard window provides.

namespace lumivane {

class InstallModel;

// Builds the wizard's objects, runs the message loop and returns when the wizard has ended.
// Returns the process exit code: 0, or the Windows error that kept the wizard from being built.
int RunWizard(InstallModel& model);

}  // namespace lumivane
