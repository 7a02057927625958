#pragma once
// Taking an installation off the machine again.

#include <windows.h>

#include <string>

class InstallModel;

// The removal command: asks for confirmation, removes the installation, reports completion.
void RunRemovalCommand(HWND owner, InstallModel& model);
