#pragma once
// One installation of Adobe Photoshop, made from its registry key.

#include "hosts/quarnel_host.h"

class PhotoshopHost : public IQuarnelHost {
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
