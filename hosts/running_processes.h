#pragma once
// Which processes run: the image names of the system's process table, the prefix test for a
// host's executable, and which selected hosts and which of the product's applications are running.

#include <functional>
#include <string>
#include <vector>

#include "app/install_model.h"

// The image names of the running processes, in the order of the process table. Empty when the
// table cannot be read.
std::vector<std::wstring> ListRunningProcessNames();

// True when a running process's image name begins with the file-name part of |executable| (the
// text after its last backslash, slash or colon), compared in the user's locale without regard to
// case. An executable without a file name matches no process.
bool IsProcessRunning(const std::wstring& executable);

// The running-application entries: the selected hosts whose executable runs, then one
// RunningStandalone for each application of |applicationList| (";"-separated) that runs.
RunningApplicationList FindRunningApplications(const std::vector<IQuarnelHost*>& selectedHosts,
                                               const std::wstring& applicationList);

// The image names of a process table in the 32-bit layout of the system's process query, in
// chain order; entries without a name are left out.
std::vector<std::wstring> ProcessNamesOfTable(const std::vector<unsigned char>& table);

// Replaces the reading of the process table with |names| (an empty function restores the
// system's table), so that tests can act out running applications.
void SetProcessListHookForTesting(std::function<std::vector<std::wstring>()> names);
