#include "hosts/external_editor_info.h"

namespace lumivane {

std::wstring ExternalEditorInfo::GetInfo(InfoKey key) const {
  return key == InfoKey::ApplicationName ? name_ : std::wstring();
}

void ExternalEditorInfo::SetInfo(InfoKey key, const std::wstring& text) {
  if (key == InfoKey::ApplicationName) name_ = text;
}

std::wstring ExternalEditorInfo::GetPath(HostPathKind kind) const {
  return kind == HostPathKind::Executable ? executablePath_ : std::wstring();
}

void ExternalEditorInfo::SetPath(HostPathKind kind, const std::wstring& text) {
  if (kind == HostPathKind::Executable) executablePath_ = text;
}

}  // namespace lumivane
