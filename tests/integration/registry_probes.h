#pragma once
// What the tests read back from the registry, straight through the Win32 calls, so that a fault of
// the installer's own registry helpers cannot hide a fault of the step that used them.

#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "platform/unique_handles.h"

// A string value as stored; nullopt when the key or value is missing, is not REG_SZ, or its size
// does not count exactly one terminating zero.
inline std::optional<std::wstring> ProbeText(HKEY root, const std::wstring& keyPath,
                                             const std::wstring& valueName, REGSAM view = 0) {
  lumivane::UniqueHkey key;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) {
    key.release();
    return std::nullopt;
  }
  DWORD type = REG_NONE;
  DWORD size = 0;
  const wchar_t* name = valueName.empty() ? nullptr : valueName.c_str();
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size < sizeof(wchar_t) || size % sizeof(wchar_t) != 0)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                       &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (text.back() != L'\0') return std::nullopt;
  text.pop_back();
  if (text.find(L'\0') != std::wstring::npos) return std::nullopt;
  return text;
}

inline bool ProbeKeyExists(HKEY root, const std::wstring& keyPath, REGSAM view = 0) {
  lumivane::UniqueHkey key;
  const bool exists =
      RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) == ERROR_SUCCESS;
  if (!exists) key.release();
  return exists;
}

// Every value of the key by name, with its text (empty for a value that is not a proper REG_SZ).
inline std::map<std::wstring, std::wstring> ProbeTexts(HKEY root, const std::wstring& keyPath,
                                                       REGSAM view = 0) {
  std::map<std::wstring, std::wstring> values;
  lumivane::UniqueHkey key;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) {
    key.release();
    return values;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD length = 16384;
    if (RegEnumValueW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    const std::wstring valueName(name, length);
    values[valueName] = ProbeText(root, keyPath, valueName, view).value_or(L"");
  }
  return values;
}
