#pragma once
// One installation of Adobe Photoshop, made from its version key below the discovery key
// (HKEY_LOCAL_MACHINE, 64-bit view) and fixed from then on.

#include <string>
#include <vector>

#include "engine/host_list.h"
#include "hosts/quarnel_host.h"

namespace lumivane {

class PhotoshopHost final : public IQuarnelHost {
 public:
  // Reads the version from the key's last component and the folders from its "PluginPath" and
  // "ApplicationPath" values; newer versions share the Common Files plug-in folder. A value or a
  // folder that could not be read is one of DiscoveryFailures(), not a missing one.
  PhotoshopHost(const std::wstring& keyPath, bool is64);

  std::wstring GetInfo(InfoKey key) const override;
  void SetInfo(InfoKey, const std::wstring&) override {}
  bool IsInstalled() const override { return installed_; }
  bool SupportsScripts() const override { return version_ >= 9; }
  bool SupportsPanels() const override { return version_ >= 11; }
  bool Is64Bit() const override { return is64_; }
  std::wstring GetDisplayName() const override { return name_; }
  std::wstring GetPath(HostPathKind kind) const override;
  void SetPath(HostPathKind, const std::wstring&) override {}

  // What could not be looked at; a host with failures is not known to be installed or not.
  const std::vector<HostDiscoveryFailure>& DiscoveryFailures() const { return failures_; }

 private:
  // Reads the string value |valueName| of the host's key into |text|: a missing value gives empty
  // text, any other failure is noted.
  void ReadValue(const std::wstring& keyPath, const wchar_t* valueName, std::wstring* text);

  std::wstring name_;
  std::wstring pluginFolder_;
  std::wstring scriptsFolder_;
  std::wstring panelsFolder_;
  std::wstring applicationFolder_;
  bool is64_;
  bool installed_ = false;
  float version_ = 0;
  std::vector<HostDiscoveryFailure> failures_;
};

}  // namespace lumivane
