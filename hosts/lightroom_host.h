#pragma once
// Adobe Lightroom Classic: the Lightroom settings folders of the installing user and of every
// user profile of the machine, found once at construction.

#include <string>
#include <vector>

#include "engine/host_list.h"
#include "hosts/quarnel_host.h"

namespace lumivane {

class LightroomHost final : public IQuarnelHost {
 public:
  // Looks in the installing user's roaming application-data folder and in the machine's
  // user-profiles folder.
  LightroomHost();
  // Looks below |userAppData| (a roaming application-data folder) and |profilesFolder| (a folder
  // of user profiles; empty text looks at no profile). Entries of |profilesFolder| that are links
  // are not profiles.
  LightroomHost(const std::wstring& userAppData, const std::wstring& profilesFolder);

  std::wstring GetInfo(InfoKey key) const override;
  void SetInfo(InfoKey, const std::wstring&) override {}
  bool IsInstalled() const override { return installed_; }
  bool SupportsScripts() const override { return false; }
  bool SupportsPanels() const override { return false; }
  bool Is64Bit() const override { return is64_; }
  std::wstring GetDisplayName() const override { return name_; }
  std::wstring GetPath(HostPathKind kind) const override;
  void SetPath(HostPathKind, const std::wstring&) override {}

  // The Lightroom folders of every profile, in the order the profiles folder lists them.
  const std::vector<std::wstring>& ProfileFolders() const { return profileFolders_; }

  // What could not be looked at, each with the folder or value it concerns: a profiles folder or
  // a Lightroom folder that cannot be read is not one without Lightroom.
  const std::vector<HostDiscoveryFailure>& DiscoveryFailures() const { return failures_; }

 private:
  void Discover(const std::wstring& userAppData, const std::wstring& profilesFolder);
  // Whether |folder| is there; a look that fails is noted and answers no.
  bool FolderIsThere(const std::wstring& folder);

  std::wstring name_ = L"Adobe Lightroom Classic";
  bool is64_;
  bool installed_ = false;
  std::wstring currentUserFolder_;
  std::vector<std::wstring> profileFolders_;
  std::vector<HostDiscoveryFailure> failures_;
};

}  // namespace lumivane
