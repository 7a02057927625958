#pragma once
// The wizard's navigation rules: the page title, the button texts and which buttons are enabled
// or shown, as functions of the current state and the install model. Texts come from the string
// table in the user's language.

#include <string>

namespace lumivane {

class IInstallStateController;
class InstallModel;

class WizardNavigation {
 public:
  // Both must outlive the navigation.
  WizardNavigation(const InstallModel& model, const IInstallStateController& stateController)
      : model_(model), stateController_(stateController) {}

  std::wstring Title() const;
  std::wstring BackText() const;
  std::wstring NextText() const;
  std::wstring CustomText() const;
  bool IsBackEnabled() const;
  bool IsNextEnabled() const;
  bool IsCustomVisible() const;
  bool IsCustomEnabled() const;

 private:
  // True when at least one host is selected and every selected host has a plug-in folder.
  bool HaveCustomFolders() const;

  const InstallModel& model_;
  const IInstallStateController& stateController_;
};

}  // namespace lumivane
