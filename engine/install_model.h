#pragma once
// Everything the installation is about: the discovered and selected hosts, the shortcut and
// external-editor choices, and the flags the wizard consults. Observed through
// IInstallModelChangedNotify.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host_list.h"
#include "engine/info_by_key.h"

namespace lumivane {

class IQuarnelHost;

// What else of the model changed, besides what the notifications name.
enum class ModelEventCode {
  RunningApplicationsChanged = 1,
  CustomInstallOffered = 2,
};

class IInstallModelChangedNotify {
 public:
  virtual void HostsChanged() {}
  virtual void LicenseAcceptedChanged() {}
  virtual void InstallFinishedChanged() {}
  virtual void CustomInstallChanged() {}
  virtual void HostFoldersChanged() {}
  virtual void ModelEvent(ModelEventCode /*what*/) {}

 protected:
  ~IInstallModelChangedNotify() = default;
};

class InstallModel : public InfoByKey {
 public:
  // A model without discovered hosts.
  InstallModel();
  // Takes |hosts| as the discovered ones and owns them; null stands for none.
  explicit InstallModel(std::unique_ptr<HostList> hosts);
  InstallModel(const InstallModel&) = delete;
  InstallModel& operator=(const InstallModel&) = delete;
  ~InstallModel();

  // The shortcut choices: "1" or "0"; SetInfo takes only those keys.
  std::wstring GetInfo(InfoKey key) const override;
  void SetInfo(InfoKey key, const std::wstring& value) override;

  bool IsLicenseAccepted() const { return licenseAccepted_; }
  bool IsInstallFinished() const { return installFinished_; }
  bool IsInstallFailed() const { return installFailed_; }
  bool IsCustomInstall() const { return customInstall_; }
  bool IsLaunchOnFinish() const { return launchOnFinish_; }
  bool IsCustomInstallOffered() const { return customInstallOffered_; }
  bool IsConfigureExternalEditors() const { return configureExternalEditors_; }

  bool HasDiscoveredHosts() const { return !CopyDiscoveredHosts().empty(); }
  std::vector<IQuarnelHost*> CopyDiscoveredHosts() const;
  // What the discovery of the hosts could not look at (see HostList); empty without hosts.
  std::vector<HostDiscoveryFailure> DiscoveryFailures() const;
  std::vector<IQuarnelHost*> CopySelectedHosts() const { return selectedHosts_; }
  size_t SelectedHostCount() const { return selectedHosts_.size(); }

  // The last custom plug-in folder for hosts of 64 bits (|is64|) or 32: the one this wizard run
  // kept when it left the custom install page forwards (RememberPluginFolder), else the one the
  // current user's "Software\Quarnel\Installer" remembers ("Plugins64" or "Plugins32").
  std::wstring RememberedPluginFolder(bool is64) const;
  // Keeps |folder| as the last custom plug-in folder for the rest of the run; the installation
  // writes it to the registry (see InstallIntoHost), so that a run taken back leaves it as it
  // was.
  void RememberPluginFolder(bool is64, const std::wstring& folder);

  // True when the application list names at least one application.
  bool HasApplications() const;
  // True when the process token is a member of the Administrators group.
  bool IsUserAdministrator() const;
  // Lets tests act out a user who is (true) or is not (false) an administrator, or restore the
  // real answer (std::nullopt).
  static void SetAdministratorOverrideForTesting(std::optional<bool> administrator);

  void SetLicenseAccepted(bool accepted);
  void SetInstallFinished(bool finished);
  void SetCustomInstall(bool custom);
  void SetInstallFailed(bool failed) { installFailed_ = failed; }
  void SetConfigureExternalEditors(bool configure) { configureExternalEditors_ = configure; }
  void SetLaunchOnFinish(bool launch) { launchOnFinish_ = launch; }
  void OfferCustomInstall();
  void AddSelectedHost(IQuarnelHost* host);
  void RemoveSelectedHost(IQuarnelHost* host);
  void ClearSelectedHosts();
  void NotifyHostFoldersChanged();
  void NotifyModelEvent(ModelEventCode what);
  void AddObserver(IInstallModelChangedNotify* observer);

 private:
  template <typename Notification>
  void NotifyObservers(Notification notification);

  std::unique_ptr<HostList> discoveredHosts_;
  bool licenseAccepted_ = false;
  bool installFinished_ = false;
  bool installFailed_ = false;
  bool customInstall_ = false;
  bool launchOnFinish_ = false;
  bool customInstallOffered_ = false;
  std::vector<IQuarnelHost*> selectedHosts_;
  std::vector<IInstallModelChangedNotify*> observers_;
  bool startMenuShortcut_ = true;
  bool quickLaunchShortcut_ = true;
  bool desktopShortcut_ = true;
  bool configureExternalEditors_ = true;
  std::optional<std::wstring> rememberedFolders_[2];  // 32-bit, 64-bit
};

}  // namespace lumivane
