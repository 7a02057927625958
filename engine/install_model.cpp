/*
 * Holds the choices and progress flags of an installation wizard and tells registered observers
 * when they change. Callers change state through the setters; those that notify store the new
 * value first and then call the observers one after another on the calling thread, so an observer
 * that reads the model back sees the new state. Discovered hosts come from the owned host list,
 * while selected hosts and observers are plain pointers that the model does not own and that must
 * stay valid as long as it uses them. Shortcut choices, the failure flag and remembered folders
 * change without a notification.
 */
#include "engine/install_model.h"

#include <windows.h>

#include <algorithm>

#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

InstallModel::InstallModel() = default;

std::wstring InstallModel::RememberedPluginFolder(bool is64) const {
  // Slot 1 is for 64-bit hosts, slot 0 for 32-bit ones. A kept empty string still counts as kept,
  // so the registry is read only when nothing was remembered in this run.
  if (const std::optional<std::wstring>& kept = rememberedFolders_[is64 ? 1 : 0]) return *kept;
  return ReadString(HKEY_CURRENT_USER, kInstallerSettingsKey, is64 ? L"Plugins64" : L"Plugins32",
                    RegistryView::Default);
}

void InstallModel::RememberPluginFolder(bool is64, const std::wstring& folder) {
  rememberedFolders_[is64 ? 1 : 0] = folder;
}

InstallModel::InstallModel(std::unique_ptr<HostList> hosts) : discoveredHosts_(std::move(hosts)) {}

InstallModel::~InstallModel() = default;

std::wstring InstallModel::GetInfo(InfoKey key) const {
  switch (key) {
    case InfoKey::DesktopShortcut:
      return InfoText(desktopShortcut_);
    case InfoKey::QuickLaunchShortcut:
      return InfoText(quickLaunchShortcut_);
    case InfoKey::StartMenuShortcut:
      return InfoText(startMenuShortcut_);
    default:
      return {};
  }
}

void InstallModel::SetInfo(InfoKey key, const std::wstring& value) {
  bool* choice = key == InfoKey::DesktopShortcut       ? &desktopShortcut_
                 : key == InfoKey::QuickLaunchShortcut ? &quickLaunchShortcut_
                 : key == InfoKey::StartMenuShortcut   ? &startMenuShortcut_
                                                       : nullptr;
  if (!choice) return;
  // Other text, such as "true" or an empty string, leaves the choice as it was.
  if (value == L"1") *choice = true;
  if (value == L"0") *choice = false;
}

std::vector<IQuarnelHost*> InstallModel::CopyDiscoveredHosts() const {
  return discoveredHosts_ ? discoveredHosts_->Hosts() : std::vector<IQuarnelHost*>();
}

std::vector<HostDiscoveryFailure> InstallModel::DiscoveryFailures() const {
  return discoveredHosts_ ? discoveredHosts_->DiscoveryFailures()
                          : std::vector<HostDiscoveryFailure>();
}

bool InstallModel::HasApplications() const { return !Split(kApplicationList, L";").empty(); }

namespace {

// Shared by all models in the process, so a test has to reset it to std::nullopt to keep it from
// affecting later ones.
std::optional<bool> administratorOverride;

}  // namespace

void InstallModel::SetAdministratorOverrideForTesting(std::optional<bool> administrator) {
  administratorOverride = administrator;
}

bool InstallModel::IsUserAdministrator() const {
  if (administratorOverride) return *administratorOverride;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  UniqueSid administrators;
  // Builds the well-known SID S-1-5-32-544 from two subauthorities; a failure here counts as not
  // an administrator.
  if (!sys::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                     DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                     administrators.put()))
    return false;
  BOOL member = FALSE;
  // The call's success and its answer are separate, so both must hold. Under UAC, an
  // administrator's process that is not elevated gets false, because the group is deny-only in its
  // filtered token.
  return sys::CheckTokenMembership(nullptr, administrators.get(), &member) && member;
}

// Indexing with the size read anew each round survives a reallocation of the vector, and an
// observer added during the round gets the current notification too.
template <typename Notification>
void InstallModel::NotifyObservers(Notification notification) {
  // Observers are never removed, but one may register another while being notified.
  for (size_t i = 0; i < observers_.size(); ++i) notification(*observers_[i]);
}

void InstallModel::SetLicenseAccepted(bool accepted) {
  // Setting the same value again is silent, which also ends the recursion when an observer sets
  // the value it was just told about.
  if (licenseAccepted_ == accepted) return;
  licenseAccepted_ = accepted;
  NotifyObservers([](IInstallModelChangedNotify& o) { o.LicenseAcceptedChanged(); });
}

void InstallModel::SetInstallFinished(bool finished) {
  if (installFinished_ == finished) return;
  installFinished_ = finished;
  NotifyObservers([](IInstallModelChangedNotify& o) { o.InstallFinishedChanged(); });
}

void InstallModel::SetCustomInstall(bool custom) {
  if (customInstall_ == custom) return;
  customInstall_ = custom;
  NotifyObservers([](IInstallModelChangedNotify& o) { o.CustomInstallChanged(); });
}

// Notifies on each call, even when already offered; nothing here withdraws the offer.
void InstallModel::OfferCustomInstall() {
  customInstallOffered_ = true;
  NotifyModelEvent(ModelEventCode::CustomInstallOffered);
}

void InstallModel::AddSelectedHost(IQuarnelHost* host) {
  if (std::find(selectedHosts_.begin(), selectedHosts_.end(), host) != selectedHosts_.end()) return;
  selectedHosts_.push_back(host);
  NotifyObservers([](IInstallModelChangedNotify& o) { o.HostsChanged(); });
}

void InstallModel::RemoveSelectedHost(IQuarnelHost* host) {
  // Keeps the order of the rest: removing B from A, B, C shifts C forward and returns position 2,
  // where the erase cuts. An unselected host gives the end, and nobody is notified.
  const auto removed = std::remove(selectedHosts_.begin(), selectedHosts_.end(), host);
  if (removed == selectedHosts_.end()) return;
  selectedHosts_.erase(removed, selectedHosts_.end());
  NotifyObservers([](IInstallModelChangedNotify& o) { o.HostsChanged(); });
}

// Notifies even if the selection was already empty.
void InstallModel::ClearSelectedHosts() {
  selectedHosts_.clear();
  NotifyObservers([](IInstallModelChangedNotify& o) { o.HostsChanged(); });
}

void InstallModel::NotifyHostFoldersChanged() {
  NotifyObservers([](IInstallModelChangedNotify& o) { o.HostFoldersChanged(); });
}

void InstallModel::NotifyModelEvent(ModelEventCode what) {
  NotifyObservers([what](IInstallModelChangedNotify& o) { o.ModelEvent(what); });
}

void InstallModel::AddObserver(IInstallModelChangedNotify* observer) {
  // A second registration is ignored, so no observer is called twice per change. Registering
  // reports no current state; the observer reads that itself.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

}  // namespace lumivane
