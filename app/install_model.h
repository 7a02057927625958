#pragma once
// Everything the installation is about: the discovered and selected hosts, the shortcut and
// external-editor choices, and the flags the wizard consults. Observed through
// IInstallModelChangedNotify.

#include <memory>
#include <string>
#include <vector>

#include "app/info_by_key.h"
#include "hosts/discovered_hosts.h"

class IQuarnelHost;

class IInstallModelChangedNotify {
 public:
  virtual void HostsChanged() {}
  virtual void LicenseAcceptedChanged() {}
  virtual void InstallFinishedChanged() {}
  virtual void CustomInstallChanged() {}
  virtual void HostFoldersChanged() {}
  // 1: the set of running applications changed; 2: the custom install was offered.
  virtual void ModelEvent(int /*what*/) {}

 protected:
  ~IInstallModelChangedNotify() = default;
};

enum ModelEventCode {
  RunningApplicationsChanged = 1,
  CustomInstallOffered = 2,
};

// A running application of the application list, as the running-application query reports it.
class RunningStandalone : public InfoByKey {
 public:
  explicit RunningStandalone(std::wstring name) : name_(std::move(name)) {}
  virtual ~RunningStandalone() = default;
  std::wstring GetInfo(int key) const override;
  void SetInfo(int, const std::wstring&) override {}

 private:
  std::wstring name_;
};

// What RunningApplications() found: running selected hosts (not owned) first, then the running
// applications of the list (owned here).
struct RunningApplicationList {
  std::vector<InfoByKey*> entries;
  std::vector<std::unique_ptr<RunningStandalone>> owned;
};

class InstallModel : public InfoByKey {
 public:
  // Discovers the hosts of the machine.
  InstallModel();
  // Takes the given hosts as the discovered ones.
  explicit InstallModel(DiscoveredHosts hosts);
  InstallModel(const InstallModel&) = delete;
  InstallModel& operator=(const InstallModel&) = delete;
  ~InstallModel();

  // Keys 1 desktop, 2 quick-launch, 3 start-menu shortcut: "1" or "0"; SetInfo takes only those.
  std::wstring GetInfo(int key) const override;
  void SetInfo(int key, const std::wstring& value) override;

  bool IsLicenseAccepted() const { return licenseAccepted_; }
  bool IsInstallFinished() const { return installFinished_; }
  bool IsInstallFailed() const { return installFailed_; }
  bool IsCustomInstall() const { return customInstall_; }
  bool IsLaunchOnFinish() const { return launchOnFinish_; }
  bool IsCustomInstallOffered() const { return customInstallOffered_; }
  bool IsConfigureExternalEditors() const { return configureExternalEditors_; }

  bool HasDiscoveredHosts() const { return !discoveredHosts_.Hosts().empty(); }
  std::vector<IQuarnelHost*> CopyDiscoveredHosts() const { return discoveredHosts_.Hosts(); }
  std::vector<IQuarnelHost*> CopySelectedHosts() const { return selectedHosts_; }
  size_t SelectedHostCount() const { return selectedHosts_.size(); }

  // True when the application list names at least one application.
  bool HasApplications() const;
  RunningApplicationList RunningApplications() const;
  bool IsAnyApplicationRunning() const;
  // True when the process token is a member of the Administrators group.
  bool IsUserAdministrator() const;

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
  void NotifyModelEvent(int what);
  void AddObserver(IInstallModelChangedNotify* observer);

 private:
  template <typename Notification>
  void NotifyObservers(Notification notification);

  DiscoveredHosts discoveredHosts_;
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
};

// The keys of the model's shortcut choices.
enum ShortcutKey {
  DesktopShortcutKey = 1,
  QuickLaunchShortcutKey = 2,
  StartMenuShortcutKey = 3,
};
