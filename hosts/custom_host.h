#pragma once
// A plug-in folder picked by hand on the custom install page, which owns the one instance and
// fills it through SetPath.

#include <string>

#include "hosts/quarnel_host.h"

namespace lumivane {

class CustomHost final : public IQuarnelHost {
 public:
  std::wstring GetInfo(InfoKey key) const override;
  void SetInfo(InfoKey, const std::wstring&) override {}
  bool IsInstalled() const override { return true; }
  bool SupportsScripts() const override { return false; }
  bool SupportsPanels() const override { return false; }
  bool Is64Bit() const override { return is64_; }
  // "Custom Install" followed by " 64" or " 32".
  std::wstring GetDisplayName() const override;
  std::wstring GetPath(HostPathKind kind) const override;
  // Stores the plug-in, panels or scripts folder; other kinds are ignored.
  void SetPath(HostPathKind kind, const std::wstring& text) override;

  void SetIs64Bit(bool is64) { is64_ = is64; }

 private:
  // The field that keeps a folder kind, or null for the kinds this host does not keep.
  static std::wstring CustomHost::*FolderField(HostPathKind kind);

  std::wstring name_ = L"Custom Install";
  std::wstring pluginFolder_;
  std::wstring scriptsFolder_;
  std::wstring panelsFolder_;
  bool is64_ = false;
};

}  // namespace lumivane
