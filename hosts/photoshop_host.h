#pragma once
// One installation of Adobe Photoshop, made from its version key below the discovery key
// (HKEY_LOCAL_MACHINE, 64-bit view) and fixed from then on.

#include <string>

#include "hosts/quarnel_host.h"

namespace lumivane {

class PhotoshopHost final : public IQuarnelHost {
 public:
  // Reads the version from the key's last component and the folders from its "PluginPath" and
  // "ApplicationPath" values; newer versions share the Common Files plug-in folder.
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

 private:
  std::wstring name_;
  std::wstring pluginFolder_;
  std::wstring scriptsFolder_;
  std::wstring panelsFolder_;
  std::wstring applicationFolder_;
  bool is64_;
  bool installed_ = false;
  float version_ = 0;
};

}  // namespace lumivane
