#include "hosts/custom_host.h"

namespace lumivane {

std::wstring CustomHost::GetInfo(InfoKey key) const {
  switch (key) {
    case InfoKey::IsCustomFolder:
      return L"1";
    case InfoKey::ApplicationName:
      return L"Photoshop";
    default:
      return {};
  }
}

std::wstring CustomHost::GetDisplayName() const { return name_ + (is64_ ? L" 64" : L" 32"); }

std::wstring CustomHost::*CustomHost::FolderField(HostPathKind kind) {
  switch (kind) {
    case HostPathKind::PluginFolder:
      return &CustomHost::pluginFolder_;
    case HostPathKind::PanelsFolder:
      return &CustomHost::panelsFolder_;
    case HostPathKind::ScriptsFolder:
      return &CustomHost::scriptsFolder_;
    default:
      return nullptr;
  }
}

std::wstring CustomHost::GetPath(HostPathKind kind) const {
  if (kind == HostPathKind::Executable) return L"Photoshop.exe";
  const auto field = FolderField(kind);
  return field ? this->*field : std::wstring();
}

void CustomHost::SetPath(HostPathKind kind, const std::wstring& text) {
  if (const auto field = FolderField(kind)) this->*field = text;
}

}  // namespace lumivane
