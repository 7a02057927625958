#include "app/wizard_navigation.h"

#include <windows.h>

#include "app/install_state_controller.h"
#include "engine/install_model.h"
#include "hosts/quarnel_host.h"
#include "hosts/running_processes.h"
#include "platform/resources.h"

namespace {

enum StringId : UINT {
  BackString = 199,
  NextString = 202,
  QuitString = 207,
  HostSelectionTitle = 210,
  CustomInstallButton = 220,
  InstallationTitle = 231,
  LicenseTitle = 238,
  CustomInstallTitle = 240,
  ErrorTitle = 241,
  CopyingTitle = 243,
  NotAdminTitle = 262,
  ChooseShortcutsTitle = 265,
  CompleteTitle = 273,
  FinishString = 274,
};

struct StateTitle {
  int state;
  UINT title;
};

constexpr StateTitle kTitles[] = {
    {License, LicenseTitle},   {CustomInstall, CustomInstallTitle},     {Progress, CopyingTitle},
    {Complete, CompleteTitle}, {ChooseHost, HostSelectionTitle},        {InstallError, ErrorTitle},
    {NotAdmin, NotAdminTitle}, {ChooseShortcuts, ChooseShortcutsTitle},
};

}  // namespace

std::wstring WizardNavigation::Title() const {
  const int state = stateController_.State();
  for (const StateTitle& entry : kTitles)
    if (entry.state == state) return LoadString(entry.title);
  return LoadString(InstallationTitle);
}

std::wstring WizardNavigation::BackText() const {
  const int state = stateController_.State();
  return LoadString(state == License || state == NotAdmin ? QuitString : BackString);
}

std::wstring WizardNavigation::NextText() const {
  switch (stateController_.State()) {
    case Complete:
      return LoadString(FinishString);
    case InstallError:
    case NotAdmin:
      return LoadString(QuitString);
    default:
      return LoadString(NextString);
  }
}

std::wstring WizardNavigation::CustomText() const { return LoadString(CustomInstallButton); }

bool WizardNavigation::IsBackEnabled() const {
  const int state = stateController_.State();
  return state != Progress && state != NotAdmin;
}

bool WizardNavigation::IsNextEnabled() const {
  switch (stateController_.State()) {
    case License:
      return model_.IsLicenseAccepted();
    case CustomInstall:
      return HaveCustomFolders();
    case Progress:
      return false;
    case HostRunning:
      return !IsAnyApplicationRunning(model_);
    default:
      return true;
  }
}

bool WizardNavigation::IsCustomVisible() const {
  return stateController_.State() == ChooseHost && model_.IsCustomInstallOffered();
}

bool WizardNavigation::IsCustomEnabled() const {
  return stateController_.State() == ChooseHost && model_.SelectedHostCount() == 0;
}

bool WizardNavigation::HaveCustomFolders() const {
  const std::vector<IQuarnelHost*> hosts = model_.CopySelectedHosts();
  if (hosts.empty()) return false;
  for (const IQuarnelHost* host : hosts)
    if (host->GetPath(PluginFolder).empty()) return false;
  return true;
}
