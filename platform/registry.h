#pragma once
// The registry operations every step uses. Each names its view, because a 32-bit process installs
// a 64-bit product. Nothing throws: reads give empty results, writes return Windows error codes.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handles.h"

namespace lumivane {

enum class RegistryView {
  Default,  // no view flag: what a 32-bit program sees of redirected keys
  Bits64,   // the 64-bit view; on 32-bit Windows reads give nothing and writes use no flag
};

// A string or multi-string value up to its last zero character (all of it when there is none), a
// 32-bit number as unsigned decimal text; any other type, or a missing key or value, gives empty
// text.
std::wstring ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                        RegistryView view);
// The same into |text|. Returns 0, ERROR_FILE_NOT_FOUND for a missing key or value or one of
// another type, or the Windows error of the read: a value that could not be read is not absent.
[[nodiscard]] LONG ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                              RegistryView view, std::wstring* text);

// The entries of a multi-string value in stored order, empty entries included (default view).
std::vector<std::wstring> ReadMultiString(HKEY root, const std::wstring& keyPath,
                                          const std::wstring& valueName);
// The same into |entries|. Returns 0, ERROR_FILE_NOT_FOUND when the key or the value is missing
// or the value is no multi-string, or the Windows error of the read.
[[nodiscard]] LONG ReadMultiString(HKEY root, const std::wstring& keyPath,
                                   const std::wstring& valueName,
                                   std::vector<std::wstring>* entries);

// Creates the key path as needed and sets a string value, its terminating zero counted. An empty
// |valueName| sets the key's default value. Returns the Windows error code.
[[nodiscard]] LONG WriteString(HKEY root, const std::wstring& keyPath,
                               const std::wstring& valueName, const std::wstring& text,
                               RegistryView view);

// Creates the key path as needed and opens the key for writing into |key|, as a root for many
// writes below it (their |view| still names the view). Returns the Windows error code.
[[nodiscard]] LONG CreateKeyForWriting(HKEY root, const std::wstring& keyPath, RegistryView view,
                                       UniqueHkey* key);

// Sets a multi-string value of |entries| (default view); with no entry, deletes the value
// instead (a value that is not there counts as deleted). Returns the Windows error code.
[[nodiscard]] LONG WriteMultiString(HKEY root, const std::wstring& keyPath,
                                    const std::wstring& valueName,
                                    const std::vector<std::wstring>& entries);

// Deletes one value. Returns the Windows error code.
LONG DeleteValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                 RegistryView view);

// Deletes |subkeyName| below root\keyPath with everything under it; with an empty |subkeyName|
// empties root\keyPath and keeps the key. Returns the open's error code when the key cannot be
// opened, otherwise the tree deletion's result.
LONG DeleteTree(HKEY root, const std::wstring& keyPath, const std::wstring& subkeyName,
                RegistryView view);

// The direct subkeys' names in enumeration order; empty when the key cannot be opened.
std::vector<std::wstring> EnumSubKeys(HKEY root, const std::wstring& keyPath, RegistryView view);
// The same into |names|. Returns 0, ERROR_FILE_NOT_FOUND for a missing key, or the Windows error
// of opening or enumerating it: a list that could not be read is no empty list.
[[nodiscard]] LONG EnumSubKeys(HKEY root, const std::wstring& keyPath, RegistryView view,
                               std::vector<std::wstring>* names);

// The names of the key's values in enumeration order; empty when the key cannot be opened.
std::vector<std::wstring> EnumValueNames(HKEY root, const std::wstring& keyPath, RegistryView view);
// The same into |names|, with the errors of EnumSubKeys.
[[nodiscard]] LONG EnumValueNames(HKEY root, const std::wstring& keyPath, RegistryView view,
                                  std::vector<std::wstring>* names);

// A value as the registry holds it: its type and its bytes.
struct RegistryValueData {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  friend bool operator==(const RegistryValueData& a, const RegistryValueData& b) {
    return a.type == b.type && a.bytes == b.bytes;
  }
};

// Reads the value |valueName| (empty: the default value) of root\keyPath. Returns 0,
// ERROR_FILE_NOT_FOUND when the key or the value is missing, or another Windows error: only "not
// found" is absence.
// |keyThere|, when given, tells whether the key itself is there.
[[nodiscard]] LONG ReadRawValue(HKEY root, const std::wstring& keyPath,
                                const std::wstring& valueName, RegistryView view,
                                RegistryValueData* value, bool* keyThere = nullptr);

// Creates the key path as needed and sets the value to |value| exactly. Returns the Windows error.
[[nodiscard]] LONG WriteRawValue(HKEY root, const std::wstring& keyPath,
                                 const std::wstring& valueName, RegistryView view,
                                 const RegistryValueData& value);

// Whether root\keyPath exists. Returns 0 (|exists| set) or the Windows error of a key that exists
// but cannot be opened.
[[nodiscard]] LONG KeyExists(HKEY root, const std::wstring& keyPath, RegistryView view,
                             bool* exists);

// One key or one value of a key tree, named relative to the tree's key ("" is the key itself).
struct RegistryTreeEntry {
  std::wstring relativeKey;
  bool isValue = false;
  std::wstring valueName;
  RegistryValueData value;
  friend bool operator==(const RegistryTreeEntry& a, const RegistryTreeEntry& b) {
    return a.relativeKey == b.relativeKey && a.isValue == b.isValue && a.valueName == b.valueName &&
           a.value == b.value;
  }
};

// Everything below and in root\keyPath, each key before its values and its subkeys. Returns 0,
// ERROR_FILE_NOT_FOUND when the key is missing, or the Windows error of a key or value that
// could not be read.
[[nodiscard]] LONG ReadTree(HKEY root, const std::wstring& keyPath, RegistryView view,
                            std::vector<RegistryTreeEntry>* entries);

// Makes the keys and values of |entries| below root\keyPath (as ReadTree gave them). Returns 0 or
// the first Windows error; the other entries are still written.
[[nodiscard]] LONG WriteTree(HKEY root, const std::wstring& keyPath, RegistryView view,
                             const std::vector<RegistryTreeEntry>& entries);

// Deletes root\keyPath with everything below it; a missing key is fine. Returns 0 or the Windows
// error.
[[nodiscard]] LONG DeleteKeyTree(HKEY root, const std::wstring& keyPath, RegistryView view);

// The current user's hive as HKEY_USERS names it: the text form of the process token's user SID;
// empty when it cannot be read.
std::wstring CurrentUserSid();

}  // namespace lumivane
