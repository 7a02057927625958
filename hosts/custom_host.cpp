#include "hosts/custom_host.h"

std::wstring CustomHost::GetInfo(int key) const {
  switch (key) {
    case IsCustomFolder:
      return L"1";
    case ApplicationName:
      return L"Photoshop";
    default:
      return {};
  }
}

std::wstring CustomHost::GetDisplayName() const { return name_ + (is64_ ? L" 64" : L" 32"); }

std::wstring CustomHost::*CustomHost::FolderField(int kind) {
  switch (kind) {
    case PluginFolder:
      return &CustomHost::pluginFolder_;
    case PanelsFolder:
      return &CustomHost::panelsFolder_;
    case ScriptsFolder:
      return &CustomHost::scriptsFolder_;
    default:
      return nullptr;
  }
}

std::wstring CustomHost::GetPath(int kind) const {
  if (kind == Executable) return L"Photoshop.exe";
  const auto field = FolderField(kind);
  return field ? this->*field : std::wstring();
}

void CustomHost::SetPath(int kind, const std::wstring& text) {
  if (const auto field = FolderField(kind)) this->*field = text;
}
