#pragma once
// The installer's chain of installation steps, which both run modes give their install job.

#include "engine/install_chain.h"

namespace lumivane {

// The steps in the order of the installation, each with its condition and its rule for failure.
const InstallChain& InstallationChain();

}  // namespace lumivane
