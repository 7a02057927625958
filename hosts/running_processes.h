#pragma once
// Which processes run: the image names of the system's process table, the prefix test for a
// host's executable, and which selected hosts and which of the product's applications are running.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/info_by_key.h"

namespace lumivane {

class InstallModel;
class IQuarnelHost;

// A running application of the application list, as the running-application query reports it.
class RunningStandalone : public InfoByKey {
 public:
  explicit RunningStandalone(std::wstring name) : name_(std::move(name)) {}
  virtual ~RunningStandalone() = default;
  // Key 6 (ApplicationName) gives the name; every other key empty text.
  std::wstring GetInfo(InfoKey key) const override;
  void SetInfo(InfoKey, const std::wstring&) override {}

 private:
  std::wstring name_;
};

// What the running-application query found: running selected hosts (not owned) first, then the
// running applications of the list (owned here).
struct RunningApplicationList {
  std::vector<InfoByKey*> entries;
  std::vector<std::unique_ptr<RunningStandalone>> owned;
};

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

// The running-application entries of the model's selected hosts and the product's applications.
RunningApplicationList RunningApplications(const InstallModel& model);
// True when RunningApplications(model) finds at least one entry.
bool IsAnyApplicationRunning(const InstallModel& model);

// The image names of a process table in the 32-bit layout of the system's process query, in
// chain order; entries without a name are left out.
std::vector<std::wstring> ProcessNamesOfTable(const std::vector<unsigned char>& table);

// Replaces the reading of the process table with |names| (an empty function restores the
// system's table), so that tests can act out running applications.
void SetProcessListHookForTesting(std::function<std::vector<std::wstring>()> names);

}  // namespace lumivane
