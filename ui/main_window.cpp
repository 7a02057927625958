#include "ui/main_window.h"

// The wizard window is not built yet; until it is, the wizard run ends at once.
void RunWizard(InstallModel&) {}
