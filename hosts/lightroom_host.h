#pragma once
// Adobe Lightroom Classic: the Lightroom folders of the installing user and of every profile.

#include "hosts/quarnel_host.h"

class LightroomHost : public IQuarnelHost {
 public:
  std::wstring GetInfo(int) const override { return {}; }
  void SetInfo(int, const std::wstring&) override {}
  bool IsInstalled() const override { return false; }
  bool SupportsScripts() const override { return false; }
  bool SupportsPanels() const override { return false; }
  bool Is64Bit() const override { return true; }
  std::wstring GetDisplayName() const override { return {}; }
  std::wstring GetPath(int) const override { return {}; }
  void SetPath(int, const std::wstring&) override {}
};
