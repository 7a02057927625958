#pragma once
// An external editor named in the product's editor list: an executable and its name, filled
// through SetPath(Executable, ...) and SetInfo(ApplicationName, ...).

#include <string>

#include "hosts/quarnel_host.h"

namespace lumivane {

class ExternalEditorInfo final : public IQuarnelHost {
 public:
  std::wstring GetInfo(InfoKey key) const override;
  // Stores the name for ApplicationName; other keys are ignored.
  void SetInfo(InfoKey key, const std::wstring& text) override;
  bool IsInstalled() const override { return true; }
  bool SupportsScripts() const override { return false; }
  bool SupportsPanels() const override { return false; }
  bool Is64Bit() const override { return false; }
  std::wstring GetDisplayName() const override { return name_; }
  std::wstring GetPath(HostPathKind kind) const override;
  // Stores the executable's path for Executable; other kinds are ignored.
  void SetPath(HostPathKind kind, const std::wstring& text) override;

 private:
  std::wstring executablePath_;
  std::wstring name_;
};

}  // namespace lumivane
