#pragma once
// A host of the tests' own: a name, an executable, a bitness and a plug-in folder.

#include <string>

#include "hosts/quarnel_host.h"

class FakeHost final : public lumivane::IQuarnelHost {
 public:
  explicit FakeHost(std::wstring name = L"fake", std::wstring executable = L"", bool is64 = true,
                    std::wstring pluginFolder = L"C:\\Plug-ins")
      : name_(std::move(name)),
        executable_(std::move(executable)),
        pluginFolder_(std::move(pluginFolder)),
        is64_(is64) {}

  std::wstring GetInfo(lumivane::InfoKey key) const override {
    return key == lumivane::InfoKey::ApplicationName ? name_ : L"";
  }
  void SetInfo(lumivane::InfoKey, const std::wstring&) override {}
  bool IsInstalled() const override { return true; }
  bool SupportsScripts() const override { return false; }
  bool SupportsPanels() const override { return false; }
  bool Is64Bit() const override { return is64_; }
  std::wstring GetDisplayName() const override { return name_; }
  std::wstring GetPath(lumivane::HostPathKind kind) const override {
    return kind == lumivane::HostPathKind::PluginFolder ? pluginFolder_
           : kind == lumivane::HostPathKind::Executable ? executable_
                                                        : L"";
  }
  void SetPath(lumivane::HostPathKind kind, const std::wstring& text) override {
    if (kind == lumivane::HostPathKind::PluginFolder) pluginFolder_ = text;
  }

 private:
  std::wstring name_;
  std::wstring executable_;
  std::wstring pluginFolder_;
  bool is64_;
};
