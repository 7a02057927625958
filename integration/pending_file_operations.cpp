#include "integration/pending_file_operations.h"

#include "engine/install_job.h"

int CancelPendingFileOperations(const std::wstring&) { return 0; }

int InstallJob::CancelPendingFileOperations(const std::wstring& productName) {
  return ::CancelPendingFileOperations(productName);
}
