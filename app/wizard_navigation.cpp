#include "app/wizard_navigation.h"

#include <windows.h>

#include "app/install_state_controller.h"
#include "engine/install_model.h"
#include "hosts/quarnel_host.h"
#include "hosts/running_processes.h"
#include "platform/resources.h"

namespace lumivane {

namespace {

// The string table's texts of the buttons and titles.
constexpr UINT kBackString = 199;
constexpr UINT kNextString = 202;
constexpr UINT kQuitString = 207;
constexpr UINT kHostSelectionTitle = 210;
constexpr UINT kCustomInstallButton = 220;
constexpr UINT kInstallationTitle = 231;
constexpr UINT kLicenseTitle = 238;
constexpr UINT kCustomInstallTitle = 240;
constexpr UINT kErrorTitle = 241;
constexpr UINT kCopyingTitle = 243;
constexpr UINT kNotAdminTitle = 262;
constexpr UINT kChooseShortcutsTitle = 265;
constexpr UINT kCompleteTitle = 273;
constexpr UINT kFinishString = 274;

struct StateTitle {
  WizardState state;
  UINT title;
};

constexpr StateTitle kTitles[] = {
    {WizardState::License, kLicenseTitle},
    {WizardState::CustomInstall, kCustomInstallTitle},
    {WizardState::Progress, kCopyingTitle},
    {WizardState::Complete, kCompleteTitle},
    {WizardState::ChooseHost, kHostSelectionTitle},
    {WizardState::InstallError, kErrorTitle},
    {WizardState::NotAdmin, kNotAdminTitle},
    {WizardState::ChooseShortcuts, kChooseShortcutsTitle},
};

}  // namespace

std::wstring WizardNavigation::Title() const {
  const WizardState state = stateController_.State();
  for (const StateTitle& entry : kTitles)
    if (entry.state == state) return LoadResourceString(entry.title);
  return LoadResourceString(kInstallationTitle);
}

std::wstring WizardNavigation::BackText() const {
  const WizardState state = stateController_.State();
  return LoadResourceString(
      state == WizardState::License || state == WizardState::NotAdmin ? kQuitString : kBackString);
}

std::wstring WizardNavigation::NextText() const {
  switch (stateController_.State()) {
    case WizardState::Complete:
      return LoadResourceString(kFinishString);
    case WizardState::InstallError:
    case WizardState::NotAdmin:
      return LoadResourceString(kQuitString);
    default:
      return LoadResourceString(kNextString);
  }
}

std::wstring WizardNavigation::CustomText() const {
  return LoadResourceString(kCustomInstallButton);
}

bool WizardNavigation::IsBackEnabled() const {
  const WizardState state = stateController_.State();
  return state != WizardState::Progress && state != WizardState::NotAdmin;
}

bool WizardNavigation::IsNextEnabled() const {
  switch (stateController_.State()) {
    case WizardState::License:
      return model_.IsLicenseAccepted();
    case WizardState::CustomInstall:
      return HaveCustomFolders();
    case WizardState::Progress:
      return false;
    case WizardState::HostRunning:
      return !IsAnyApplicationRunning(model_);
    default:
      return true;
  }
}

bool WizardNavigation::IsCustomVisible() const {
  return stateController_.State() == WizardState::ChooseHost && model_.IsCustomInstallOffered();
}

bool WizardNavigation::IsCustomEnabled() const {
  return stateController_.State() == WizardState::ChooseHost && model_.SelectedHostCount() == 0;
}

bool WizardNavigation::HaveCustomFolders() const {
  const std::vector<IQuarnelHost*> hosts = model_.CopySelectedHosts();
  if (hosts.empty()) return false;
  for (const IQuarnelHost* host : hosts)
    if (host->GetPath(HostPathKind::PluginFolder).empty()) return false;
  return true;
}

}  // namespace lumivane
