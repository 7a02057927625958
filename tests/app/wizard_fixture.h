#pragma once
// The world of a wizard test: an install model with or without a discovered host, 64-bit
// Windows, and a process list of the test's choosing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/install_state_controller.h"
#include "engine/install_model.h"
#include "hosts/discovered_hosts.h"
#include "hosts/photoshop_host.h"
#include "hosts/running_processes.h"
#include "platform/system_facts.h"

// The model facts a table row can ask for.
namespace fact {
enum : unsigned {
  None = 0,
  Hosts = 1,        // a host was discovered
  Offered = 2,      // the custom install was offered
  Custom = 4,       // the custom install was chosen
  Running = 8,      // the product's application runs
  Failed = 16,      // the installation failed
  Unlicensed = 32,  // the license is not accepted (every other row has it accepted)
};
}  // namespace fact

// The image name by which the product's application is recognised.
inline const wchar_t kProductProcess[] = L"Quarnel Lumivane X4 x64.exe";

class WizardFixture : public testing::Test {
 protected:
  // 64-bit Windows and an administrator, whoever runs the tests; a test changes either.
  void SetUp() override {
    lumivane::SetWow64OverrideForTesting(true);
    lumivane::InstallModel::SetAdministratorOverrideForTesting(true);
    lumivane::SetProcessListHookForTesting([this] { return runningProcesses_; });
  }
  void TearDown() override {
    lumivane::SetProcessListHookForTesting({});
    lumivane::InstallModel::SetAdministratorOverrideForTesting(std::nullopt);
    lumivane::SetWow64OverrideForTesting(std::nullopt);
  }

  // A model whose discovered-host list holds one Photoshop installation that is not installed,
  // or none.
  static std::unique_ptr<lumivane::InstallModel> MakeModel(bool withDiscoveredHost) {
    lumivane::DiscoveredHosts hosts;
    if (withDiscoveredHost)
      hosts.Add(std::make_unique<lumivane::PhotoshopHost>(
          L"SOFTWARE\\Adobe\\Photoshop\\LumivaneWizardTestMissing\\120.0", true));
    return std::make_unique<lumivane::InstallModel>(
        std::make_unique<lumivane::DiscoveredHosts>(std::move(hosts)));
  }

  // A model with |facts|; the process list follows fact::Running.
  std::unique_ptr<lumivane::InstallModel> ModelWith(unsigned facts) {
    std::unique_ptr<lumivane::InstallModel> model = MakeModel(facts & fact::Hosts);
    if (facts & fact::Offered) model->OfferCustomInstall();
    if (facts & fact::Custom) model->SetCustomInstall(true);
    if (facts & fact::Failed) model->SetInstallFailed(true);
    if (!(facts & fact::Unlicensed)) model->SetLicenseAccepted(true);
    SetProductRunning(facts & fact::Running);
    return model;
  }

  void SetRunningProcesses(std::vector<std::wstring> names) {
    runningProcesses_ = std::move(names);
  }
  void SetProductRunning(bool running) {
    SetRunningProcesses(running ? std::vector<std::wstring>{L"explorer.exe", kProductProcess}
                                : std::vector<std::wstring>{L"explorer.exe"});
  }

 private:
  std::vector<std::wstring> runningProcesses_{L"explorer.exe"};
};

// Records the notifications of the state controller, with the state the controller reported
// at the time.
class StateRecorder final : public lumivane::IStateChangeNotify {
 public:
  struct Call {
    std::string what;
    lumivane::WizardState oldState;
    lumivane::WizardState newState;
    lumivane::WizardState stateSeen;
    bool operator==(const Call& o) const {
      return what == o.what && oldState == o.oldState && newState == o.newState &&
             stateSeen == o.stateSeen;
    }
  };

  StateRecorder(const lumivane::IInstallStateController& controller, std::string name,
                std::vector<Call>* calls)
      : controller_(controller), name_(std::move(name)), calls_(calls) {}

  void StateChanging(lumivane::WizardState oldState, lumivane::WizardState newState) override {
    calls_->push_back({name_ + " changing", oldState, newState, controller_.State()});
  }
  void StateChanged(lumivane::WizardState oldState, lumivane::WizardState newState) override {
    calls_->push_back({name_ + " changed", oldState, newState, controller_.State()});
  }

 private:
  const lumivane::IInstallStateController& controller_;
  std::string name_;
  std::vector<Call>* calls_;
};

// The states 1 and 3, which the wizard does not use.
inline lumivane::WizardState Unused(int number) {
  return static_cast<lumivane::WizardState>(number);
}

namespace lumivane {

inline std::ostream& operator<<(std::ostream& out, WizardState state) {
  return out << static_cast<int>(state);
}

}  // namespace lumivane

inline std::ostream& operator<<(std::ostream& out, const StateRecorder::Call& call) {
  return out << call.what << "(" << call.oldState << ", " << call.newState << ") in "
             << call.stateSeen;
}
