#include "hosts/running_processes.h"

// The process-list queries are not built yet: nothing counts as running.
RunningApplicationList FindRunningApplications(const std::vector<IQuarnelHost*>&,
                                               const std::wstring&) {
  return {};
}
