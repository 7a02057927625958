#include "integration/shortcuts.h"

#include "engine/install_job.h"

std::vector<std::wstring> ProductList() { return {}; }

void InstallJob::CreateShortcuts() {}

void RemoveShortcuts() {}
