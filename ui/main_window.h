#pragma once
// The wizard run.

class InstallModel;

// Builds the wizard's objects, runs the message loop and returns when the wizard has ended.
void RunWizard(InstallModel& model);
