#pragma once
// What the removal's tests read and lay down in the registry, straight through the Win32 calls:
// keys and values by existence, and multi-string values as their stored data, byte for byte, so
// that lists can be compared exactly, malformed ones included.

#include <windows.h>

#include <optional>
#include <string>

#include "platform/unique_handles.h"

// |view| is 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY.
inline bool KeyExists(HKEY root, const std::wstring& keyPath, REGSAM view = 0) {
  lumivane::UniqueHkey key;
  const bool exists =
      RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) == ERROR_SUCCESS;
  if (!exists) key.release();
  return exists;
}

inline bool ValueExists(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                        REGSAM view = 0) {
  lumivane::UniqueHkey key;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) != ERROR_SUCCESS) {
    key.release();
    return false;
  }
  return RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// The value's data as 16-bit units, or nothing when the key or the value is missing.
inline std::optional<std::wstring> ReadRawValue(HKEY root, const std::wstring& keyPath,
                                                const std::wstring& valueName) {
  lumivane::UniqueHkey key;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    key.release();
    return std::nullopt;
  }
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::wstring data((size + 1) / sizeof(wchar_t), L'\0');
  if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size / sizeof(wchar_t));
  return data;
}

// Stores |data| unchanged as a REG_MULTI_SZ value, creating the key. Returns the Windows error.
inline LONG WriteRawMultiString(HKEY root, const std::wstring& keyPath,
                                const std::wstring& valueName, const std::wstring& data) {
  lumivane::UniqueHkey key;
  LONG result = RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (result != ERROR_SUCCESS) {
    key.release();
    return result;
  }
  return RegSetValueExW(key.get(), valueName.c_str(), 0, REG_MULTI_SZ,
                        reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}
