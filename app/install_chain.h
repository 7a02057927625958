#pragma once
// The installer's chain of installation steps, which both run modes give their install job.

#include "engine/install_step.h"

namespace lumivane {

// The steps in the order of the installation, each row with its name, condition, progress share
// and rules for a failure and a stop.
const InstallChain& InstallationChain();

}  // namespace lumivane
