#pragma once
// The registry operations every step uses. Each names its view, because a 32-bit process installs
// a 64-bit product. Nothing throws: reads give empty results, writes return Windows error codes.

#include <windows.h>

#include <string>
#include <vector>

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

// The entries of a multi-string value in stored order, empty entries included (default view).
std::vector<std::wstring> ReadMultiString(HKEY root, const std::wstring& keyPath,
                                          const std::wstring& valueName);

// Creates the key path as needed and sets a string value, its terminating zero counted. An empty
// |valueName| sets the key's default value. Returns the Windows error code.
[[nodiscard]] LONG WriteString(HKEY root, const std::wstring& keyPath,
                               const std::wstring& valueName, const std::wstring& text,
                               RegistryView view);

// Sets a multi-string value of |entries| (default view); with no entry, deletes the value
// instead. Returns 0.
LONG WriteMultiString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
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

// The names of the key's values in enumeration order; empty when the key cannot be opened.
std::vector<std::wstring> EnumValueNames(HKEY root, const std::wstring& keyPath, RegistryView view);

}  // namespace lumivane
