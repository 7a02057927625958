#include "engine/install_job.h"

int InstallJob::CancelPendingFileOperations(const std::wstring&) { return 0; }
