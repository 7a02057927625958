#include "app/wizard_navigation.h"

#include <windows.h>

#include "app/install_state_controller.h"
#include "engine/install_model.h"
#include "hosts/quarnel_host.h"
#include "hosts/running_processes.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"

namespace lumivane {

namespace {

// The string table's texts of the buttons and titles.
constexpr UINT kBackString = IDS_BACK;
constexpr UINT kNextString = IDS_NEXT;
constexpr UINT kQuitString = IDS_QUIT;
constexpr UINT kHostSelectionTitle = IDS_HOST_SELECTION_TITLE;
constexpr UINT kCustomInstallButton = IDS_CUSTOM_INSTALL_BUTTON;
constexpr UINT kInstallationTitle = IDS_INSTALLATION;
constexpr UINT kLicenseTitle = IDS_LICENSE_TITLE;
constexpr UINT kCustomInstallTitle = IDS_CUSTOM_INSTALL_TITLE;
constexpr UINT kErrorTitle = IDS_ERROR_TITLE;
constexpr UINT kCopyingTitle = IDS_COPYING_TITLE;
constexpr UINT kNotAdminTitle = IDS_NOT_ADMIN_TITLE;
constexpr UINT kChooseShortcutsTitle = IDS_CHOOSE_SHORTCUTS_TITLE;
constexpr UINT kCompleteTitle = IDS_COMPLETE_TITLE;
constexpr UINT kFinishString = IDS_FINISH;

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
