#pragma once
// Which selected hosts and which of the product's applications are running.

#include <string>
#include <vector>

#include "app/install_model.h"

// The running-application entries: the selected hosts whose executable runs, then one
// RunningStandalone for each application of |applicationList| (";"-separated) that runs.
RunningApplicationList FindRunningApplications(const std::vector<IQuarnelHost*>& selectedHosts,
                                               const std::wstring& applicationList);
