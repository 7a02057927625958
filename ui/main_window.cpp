#include "app/wizard_run.h"

// The wizard window is not built yet; until it is, the wizard run ends at once.
int RunWizard(InstallModel&) { return 0; }
