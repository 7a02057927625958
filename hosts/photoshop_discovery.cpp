#include "hosts/photoshop_discovery.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/step_failures.h"
#include "engine/zip_archive.h"
#include "hosts/photoshop_host.h"
#include "hosts/version_number.h"
#include "platform/registry.h"

namespace lumivane {

namespace {

// Versions before CS6 (registered as 13.0 or 60.0) are not served; CS5.1 registered as 55.0.
bool IsTakenVersion(float version) { return version >= 13 && !(version > 50 && version < 60); }

}  // namespace

void AddPhotoshopHosts(DiscoveredHosts& list, const std::wstring& key) {
  std::vector<std::wstring> names;
  if (const LONG error = EnumSubKeys(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64, &names);
      error && error != ERROR_FILE_NOT_FOUND) {
    // The versions listed before the failure are not all there are.
    list.AddFailure({RegistryKeyText(HKEY_LOCAL_MACHINE, key), static_cast<DWORD>(error)});
    return;
  }
  std::sort(names.begin(), names.end(), std::greater<std::wstring>());
  for (const std::wstring& name : names) {
    if (!IsTakenVersion(ReadNumber(name))) continue;
    auto host = std::make_unique<PhotoshopHost>(key + L"\\" + name, true);
    // A host that could not be read is neither listed nor taken for missing.
    if (!host->DiscoveryFailures().empty()) {
      for (const HostDiscoveryFailure& failure : host->DiscoveryFailures())
        list.AddFailure(failure);
      continue;
    }
    if (!IsDuplicateHost(list.Hosts(), *host) && host->IsInstalled()) list.Add(std::move(host));
  }
}

bool IsDuplicateHost(const std::vector<IQuarnelHost*>& hosts, const IQuarnelHost& candidate) {
  return IsDuplicateHost(hosts, candidate, HasApplicationArchive());
}

bool IsDuplicateHost(const std::vector<IQuarnelHost*>& hosts, const IQuarnelHost& candidate,
                     bool hasApplicationArchive) {
  const std::wstring pluginFolder = candidate.GetPath(HostPathKind::PluginFolder);
  const auto same = std::find_if(hosts.begin(), hosts.end(), [&](const IQuarnelHost* host) {
    return host->GetPath(HostPathKind::PluginFolder) == pluginFolder;
  });
  if (same == hosts.end()) return false;
  if (!hasApplicationArchive) return true;
  return (*same)->GetPath(HostPathKind::ApplicationFolder) ==
         candidate.GetPath(HostPathKind::ApplicationFolder);
}

bool HasApplicationArchive() { return CountZipMembers(L"ZIP_FILE_PHOTOSHOP") > 0; }

}  // namespace lumivane
