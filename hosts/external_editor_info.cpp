#include "hosts/external_editor_info.h"

std::wstring ExternalEditorInfo::GetInfo(int key) const {
  return key == ApplicationName ? name_ : std::wstring();
}

void ExternalEditorInfo::SetInfo(int key, const std::wstring& text) {
  if (key == ApplicationName) name_ = text;
}

std::wstring ExternalEditorInfo::GetPath(int kind) const {
  return kind == Executable ? executablePath_ : std::wstring();
}

void ExternalEditorInfo::SetPath(int kind, const std::wstring& text) {
  if (kind == Executable) executablePath_ = text;
}
