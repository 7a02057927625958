#include "platform/registry.h"

#include <sddl.h>
#include <shlwapi.h>

#include "platform/system_calls.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

// The longest name of a value in characters, without its final zero. Names of keys are far shorter
// (255), so a buffer of one character more serves both enumerations.
constexpr DWORD kMaxKeyNameLength = 16383;
// Deleting a tree needs the rights to delete, list and query; KEY_SET_VALUE is needed to delete
// values, be it a single one or those of a key that is emptied but kept.
constexpr REGSAM kDeleteAccess = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;

// Without IsWow64() the result is 0 and the call goes to the process's own view. The reading
// functions ask ViewMissing first and stop there; WriteString, DeleteValue and DeleteTree do not
// ask it.
REGSAM ViewFlag(RegistryView view) {
  return view == RegistryView::Bits64 && IsWow64() ? KEY_WOW64_64KEY : 0;
}

// Bits64 reads on 32-bit Windows have no view to read from.
bool ViewMissing(RegistryView view) { return view == RegistryView::Bits64 && !IsWow64(); }

// A failed open gives an empty handle, which callers test before they use the key; the reason is
// in |error| when one is passed.
UniqueHkey OpenKey(HKEY root, const std::wstring& keyPath, REGSAM access, LONG* error = nullptr) {
  UniqueHkey key;
  const LONG result = sys::RegOpenKeyExW(root, keyPath.c_str(), 0, access, key.put());
  if (error) *error = result;
  if (result != ERROR_SUCCESS) key.release();
  return key;
}

// The raw data of a value, as 16-bit units (rounded up), and its type. Returns the Windows error.
LONG QueryValueData(HKEY key, const std::wstring& valueName, DWORD* type, std::wstring* data,
                    DWORD* byteSize) {
  // Without a buffer the query gives only the type and the size in bytes.
  DWORD size = 0;
  if (const LONG error =
          sys::RegQueryValueExW(key, valueName.c_str(), nullptr, type, nullptr, &size))
    return error;
  // The value may grow between the two queries. ERROR_MORE_DATA then brings the size now needed,
  // and the reading is tried again with that.
  for (;;) {
    // 5 bytes need (5 + 1) / 2 = 3 units, so an odd last byte has room too. The exact count goes
    // out in |byteSize|, since the rounded length no longer tells it.
    data->assign((size + 1) / sizeof(wchar_t), L'\0');
    DWORD got = size;
    const LONG result = sys::RegQueryValueExW(key, valueName.c_str(), nullptr, type,
                                              reinterpret_cast<BYTE*>(data->data()), &got);
    if (result == ERROR_MORE_DATA) {
      size = got;
      continue;
    }
    if (result != ERROR_SUCCESS) return result;
    // The value may also have shrunk since its size was asked for; the surplus zeros go.
    data->resize((got + 1) / sizeof(wchar_t));
    *byteSize = got;
    return 0;
  }
}

// The empty-subkey form of the shell's fallback: remove every subkey and value of |key|.
void EmptyKeyWithShell(HKEY key) {
  // The index stays 0 because each deletion moves the remaining subkeys up; counting on would skip
  // every second one. A subkey that cannot be deleted ends the loop, which would otherwise meet it
  // again without end.
  for (;;) {
    wchar_t name[kMaxKeyNameLength + 1];
    // Holds the room including the final zero before the call and the length without it
    // afterwards, so it is set anew for each name.
    DWORD length = kMaxKeyNameLength + 1;
    if (sys::RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    if (sys::SHDeleteKeyW(key, name) != ERROR_SUCCESS) break;
  }
  // Values go the same way, again from index 0; the key's default value is listed under an empty
  // name.
  for (;;) {
    wchar_t name[kMaxKeyNameLength + 1];
    DWORD length = kMaxKeyNameLength + 1;
    if (sys::RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    if (sys::RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
  }
}

}  // namespace

// Empty text may mean a missing value, a type that is not read, an error or a value that really is
// empty. Callers that must tell these apart use the overload with the error.
std::wstring ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                        RegistryView view) {
  std::wstring text;
  (void)ReadString(root, keyPath, valueName, view, &text);
  return text;
}

LONG ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                RegistryView view, std::wstring* text) {
  text->clear();
  if (ViewMissing(view)) return ERROR_FILE_NOT_FOUND;
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, KEY_READ | ViewFlag(view), &error);
  if (!key) return error;
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::wstring data;
  if (const LONG queryError = QueryValueData(key.get(), valueName, &type, &data, &size))
    return queryError;
  switch (type) {
    case REG_SZ:
    case REG_MULTI_SZ: {
      // Only whole characters count: the half character of an odd size, for which the data was
      // rounded up, is cut off here.
      data.resize(size / sizeof(wchar_t));
      // Cut at the last zero, not the first. A list of a and b, stored as a 0 b 0 0, becomes a 0 b
      // 0 and keeps its inner zeros; text stored without any zero stays whole.
      const size_t lastZero = data.rfind(L'\0');
      if (lastZero != std::wstring::npos) data.resize(lastZero);
      *text = data;
      return 0;
    }
    case REG_DWORD: {
      // The registry does not enforce the size of a REG_DWORD; with fewer than 4 bytes there is no
      // number to read, and the value counts as missing.
      if (size < sizeof(DWORD)) return ERROR_FILE_NOT_FOUND;
      // The number becomes unsigned decimal text: 0xFFFFFFFF gives 4294967295, not -1.
      DWORD number = 0;
      memcpy(&number, data.data(), sizeof number);
      *text = std::to_wstring(static_cast<unsigned long>(number));
      return 0;
    }
    // Other types count as missing, REG_EXPAND_SZ among them: no variables are expanded here.
    default:
      return ERROR_FILE_NOT_FOUND;
  }
}

std::vector<std::wstring> ReadMultiString(HKEY root, const std::wstring& keyPath,
                                          const std::wstring& valueName) {
  std::vector<std::wstring> entries;
  (void)ReadMultiString(root, keyPath, valueName, &entries);
  return entries;
}

LONG ReadMultiString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                     std::vector<std::wstring>* read) {
  read->clear();
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, KEY_READ, &error);
  if (!key) return error;
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::wstring data;
  if (const LONG queryError = QueryValueData(key.get(), valueName, &type, &data, &size))
    return queryError;
  // A single REG_SZ is not taken for a list of one entry.
  if (type != REG_MULTI_SZ) return ERROR_FILE_NOT_FOUND;
  std::vector<std::wstring>& entries = *read;
  // Read by the data's length: an empty entry is a real entry, not the end of the list.
  data.resize(size / sizeof(wchar_t));
  if (!data.empty() && data.back() == L'\0') data.pop_back();  // the list's final zero
  if (!data.empty() && data.back() == L'\0') data.pop_back();  // the last entry's own zero
  // Data of one zero or of two leaves nothing here and gives an empty list.
  if (data.empty()) return 0;
  size_t start = 0;
  // The entries a, empty and b are stored as a 0 0 b 0 0 and arrive here as a 0 0 b. The zeros at
  // 1 and 2 end a and the empty entry; b, which has no zero left behind it, is added after the
  // loop.
  for (size_t zero = data.find(L'\0'); zero != std::wstring::npos; zero = data.find(L'\0', start)) {
    entries.push_back(data.substr(start, zero - start));
    start = zero + 1;
  }
  entries.push_back(data.substr(start));
  return 0;
}

LONG CreateKeyForWriting(HKEY root, const std::wstring& keyPath, RegistryView view,
                         UniqueHkey* key) {
  UniqueHkey created;
  const LONG result =
      sys::RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_WRITE | ViewFlag(view), nullptr, created.put(), nullptr);
  if (result != ERROR_SUCCESS) {
    created.release();
    return result;
  }
  *key = std::move(created);
  return 0;
}

LONG WriteString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                 const std::wstring& text, RegistryView view) {
  UniqueHkey key;
  if (const LONG result = CreateKeyForWriting(root, keyPath, view, &key)) return result;
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return sys::RegSetValueExW(key.get(), valueName.empty() ? nullptr : valueName.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

LONG WriteMultiString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                      const std::vector<std::wstring>& entries) {
  // An empty list is kept as no value at all. The key is not created for it, and a value or key
  // that is already missing counts as success.
  if (entries.empty()) {
    const LONG error = DeleteValue(root, keyPath, valueName, RegistryView::Default);
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  // Each entry ends in a zero and one more ends the list: a and b become a 0 b 0 0, which is 5
  // units or 10 bytes.
  std::wstring data;
  for (const std::wstring& entry : entries) {
    data += entry;
    data += L'\0';
  }
  data += L'\0';
  UniqueHkey key;
  if (const LONG error =
          sys::RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_WRITE, nullptr, key.put(), nullptr)) {
    key.release();
    return error;
  }
  return sys::RegSetValueExW(key.get(), valueName.c_str(), 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

// A missing key or value comes back as an error; whether that counts as success is for the caller
// to decide, as WriteMultiString does.
LONG DeleteValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                 RegistryView view) {
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, kDeleteAccess | ViewFlag(view), &error);
  if (!key) return error;
  return sys::RegDeleteValueW(key.get(), valueName.c_str());
}

LONG DeleteTree(HKEY root, const std::wstring& keyPath, const std::wstring& subkeyName,
                RegistryView view) {
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, kDeleteAccess | ViewFlag(view), &error);
  if (!key) return error;
  // With a null name RegDeleteTreeW removes everything inside the opened key and leaves the key
  // itself; with a name, that subkey goes as well.
  const LPCWSTR subkey = subkeyName.empty() ? nullptr : subkeyName.c_str();
  const LONG deleted = sys::RegDeleteTreeW(key.get(), subkey);
  // ERROR_PROC_NOT_FOUND is taken to mean that the system has no RegDeleteTreeW, and only then is
  // the shell's deletion used. Any other result, success included, is final.
  if (deleted != ERROR_PROC_NOT_FOUND) return deleted;
  if (subkey)
    (void)sys::SHDeleteKeyW(key.get(), subkey);
  else
    EmptyKeyWithShell(key.get());
  return 0;
}

namespace {

// The names that |enumerate| gives for the indexes 0, 1, ... of root\keyPath opened with
// |access|. Returns 0, or the error of opening the key or of an enumeration (the names read
// until then are kept).
using EnumerateName = LONG (*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
LONG EnumNames(HKEY root, const std::wstring& keyPath, RegistryView view, REGSAM access,
               EnumerateName enumerate, std::vector<std::wstring>* names) {
  names->clear();
  if (ViewMissing(view)) return ERROR_FILE_NOT_FOUND;
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, access | ViewFlag(view), &error);
  if (!key) return error;
  // One buffer serves all passes. Each name is copied out by its returned length, so remains of a
  // longer earlier name do not get in.
  std::wstring name(kMaxKeyNameLength + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxKeyNameLength + 1;
    const LONG result =
        enumerate(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) return 0;
    if (result != ERROR_SUCCESS) return result;
    names->emplace_back(name.data(), length);
  }
}

// RegEnumKeyExW in the form of RegEnumValueW: its last argument is the time of the last change.
LONG EnumerateSubKey(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved, LPDWORD,
                     LPBYTE, LPDWORD) {
  // EnumNames passes null for type, data and size, so nothing is lost by leaving them out here.
  return sys::RegEnumKeyExW(key, index, name, length, reserved, nullptr, nullptr, nullptr);
}

}  // namespace

std::vector<std::wstring> EnumSubKeys(HKEY root, const std::wstring& keyPath, RegistryView view) {
  std::vector<std::wstring> names;
  (void)EnumSubKeys(root, keyPath, view, &names);
  return names;
}

LONG EnumSubKeys(HKEY root, const std::wstring& keyPath, RegistryView view,
                 std::vector<std::wstring>* names) {
  // Only the right to list subkeys is asked for, so a key whose values may not be read can still
  // be listed.
  return EnumNames(root, keyPath, view, KEY_ENUMERATE_SUB_KEYS, EnumerateSubKey, names);
}

std::vector<std::wstring> EnumValueNames(HKEY root, const std::wstring& keyPath,
                                         RegistryView view) {
  std::vector<std::wstring> names;
  (void)EnumValueNames(root, keyPath, view, &names);
  return names;
}

LONG EnumValueNames(HKEY root, const std::wstring& keyPath, RegistryView view,
                    std::vector<std::wstring>* names) {
  // RegEnumValueW already has the form that EnumNames calls, so it needs no adapter. An unnamed
  // default value that is set appears as an empty name.
  return EnumNames(root, keyPath, view, KEY_QUERY_VALUE, sys::RegEnumValueW, names);
}

}  // namespace lumivane

namespace lumivane {

namespace {

// What a missing key or value gives: both count as absence.
bool IsAbsence(LONG error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Keeps the bytes exactly as stored, odd sizes and missing final zeros included, where
// QueryValueData rounds up to characters. The first query gives the size, and the loop repeats
// only while the value outgrows it.
LONG QueryRaw(HKEY key, const std::wstring& valueName, RegistryValueData* value) {
  DWORD size = 0;
  LONG result =
      sys::RegQueryValueExW(key, valueName.c_str(), nullptr, &value->type, nullptr, &size);
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    value->bytes.assign(size, 0);
    DWORD got = size;
    result = sys::RegQueryValueExW(key, valueName.c_str(), nullptr, &value->type,
                                   value->bytes.empty() ? nullptr : value->bytes.data(), &got);
    if (result == ERROR_SUCCESS) {
      value->bytes.resize(got);
      return 0;
    }
    if (result != ERROR_MORE_DATA) break;
    size = got;
  }
  return result;
}

// Opens the key when it exists; otherwise it is created together with the missing keys above it.
LONG CreateKey(HKEY root, const std::wstring& keyPath, RegistryView view, UniqueHkey* key) {
  const LONG result =
      sys::RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_WRITE | ViewFlag(view), nullptr, key->put(), nullptr);
  if (result != ERROR_SUCCESS) key->release();
  return result;
}

std::wstring Below(const std::wstring& keyPath, const std::wstring& relative) {
  return relative.empty() ? keyPath : keyPath + L"\\" + relative;
}

LONG ReadTreeBelow(HKEY root, const std::wstring& keyPath, const std::wstring& relative,
                   RegistryView view, std::vector<RegistryTreeEntry>* entries) {
  LONG error = 0;
  UniqueHkey key = OpenKey(root, Below(keyPath, relative),
                           KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | ViewFlag(view), &error);
  if (!key) return error;
  // The key gets an entry of its own before its values, so that a key without values is not lost
  // when the list is written back.
  entries->push_back({relative, false, L"", {}});
  std::wstring name(kMaxKeyNameLength + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxKeyNameLength + 1;
    const LONG result = sys::RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr,
                                           nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return result;
    RegistryTreeEntry entry{relative, true, std::wstring(name.data(), length), {}};
    // A value deleted since it was listed ends the whole reading with an error rather than leaving
    // a gap in the list.
    if (const LONG read = QueryRaw(key.get(), entry.valueName, &entry.value)) return read;
    entries->push_back(std::move(entry));
  }
  // The subkeys are listed in full first, so an error in the listing returns before anything below
  // is read. The key stays open during the descent, which costs one handle for each level.
  std::vector<std::wstring> subkeys;
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxKeyNameLength + 1;
    const LONG result = sys::RegEnumKeyExW(key.get(), index, name.data(), &length, nullptr, nullptr,
                                           nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return result;
    subkeys.emplace_back(name.data(), length);
  }
  for (const std::wstring& subkey : subkeys)
    if (const LONG read = ReadTreeBelow(root, keyPath, Below(relative, subkey), view, entries))
      return read;
  return 0;
}

}  // namespace

LONG ReadRawValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                  RegistryView view, RegistryValueData* value, bool* keyThere) {
  *value = {};
  if (keyThere) *keyThere = false;
  if (ViewMissing(view)) return ERROR_FILE_NOT_FOUND;
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, KEY_QUERY_VALUE | ViewFlag(view), &error);
  if (!key) return IsAbsence(error) ? ERROR_FILE_NOT_FOUND : error;
  if (keyThere) *keyThere = true;
  const LONG result = QueryRaw(key.get(), valueName, value);
  return IsAbsence(result) ? ERROR_FILE_NOT_FOUND : result;
}

LONG WriteRawValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                   RegistryView view, const RegistryValueData& value) {
  UniqueHkey key;
  if (const LONG result = CreateKey(root, keyPath, view, &key)) return result;
  // Type and bytes go in unchanged: no final zero is added, so what ReadRawValue read is stored
  // again byte for byte.
  return sys::RegSetValueExW(key.get(), valueName.empty() ? nullptr : valueName.c_str(), 0,
                             value.type, value.bytes.empty() ? nullptr : value.bytes.data(),
                             static_cast<DWORD>(value.bytes.size()));
}

LONG KeyExists(HKEY root, const std::wstring& keyPath, RegistryView view, bool* exists) {
  *exists = false;
  if (ViewMissing(view)) return 0;
  LONG error = 0;
  UniqueHkey key = OpenKey(root, keyPath, KEY_QUERY_VALUE | ViewFlag(view), &error);
  // A refusal shows that the key is there, so |exists| becomes true although the error is returned
  // too. A caller that looks at the error first, as DeleteKeyTree does, stops.
  if (key || error == ERROR_ACCESS_DENIED) {
    *exists = true;
    return key ? 0 : error;
  }
  return IsAbsence(error) ? 0 : error;
}

LONG ReadTree(HKEY root, const std::wstring& keyPath, RegistryView view,
              std::vector<RegistryTreeEntry>* entries) {
  entries->clear();
  if (ViewMissing(view)) return ERROR_FILE_NOT_FOUND;
  const LONG result = ReadTreeBelow(root, keyPath, L"", view, entries);
  // Half a tree is never handed out. A subkey or value that vanishes during the reading therefore
  // gives an empty list and ERROR_FILE_NOT_FOUND, just as a missing top key does.
  if (result) entries->clear();
  return IsAbsence(result) && entries->empty() ? ERROR_FILE_NOT_FOUND : result;
}

// Goes on after a failure, so that as much as possible is written, and returns the first error.
// Keys and values that exist but are not in |entries| stay as they are.
LONG WriteTree(HKEY root, const std::wstring& keyPath, RegistryView view,
               const std::vector<RegistryTreeEntry>& entries) {
  LONG first = 0;
  for (const RegistryTreeEntry& entry : entries) {
    LONG result = 0;
    if (entry.isValue) {
      result = WriteRawValue(root, Below(keyPath, entry.relativeKey), entry.valueName, view,
                             entry.value);
    } else {
      UniqueHkey key;
      result = CreateKey(root, Below(keyPath, entry.relativeKey), view, &key);
    }
    if (result && !first) first = result;
  }
  return first;
}

LONG DeleteKeyTree(HKEY root, const std::wstring& keyPath, RegistryView view) {
  // Software\A\B is split into the parent Software\A and the name B; a path without a backslash
  // gets an empty parent, which opens the root itself. The path must end in a key's name: given an
  // empty name, DeleteTree would empty the parent.
  const size_t split = keyPath.rfind(L'\\');
  const std::wstring parent = split == std::wstring::npos ? L"" : keyPath.substr(0, split);
  const std::wstring name = split == std::wstring::npos ? keyPath : keyPath.substr(split + 1);
  bool exists = false;
  if (const LONG error = KeyExists(root, keyPath, view, &exists)) return error;
  if (!exists) return 0;
  const LONG result = DeleteTree(root, parent, name, view);
  // The key may have gone since the check, which is as good as deleting it.
  return IsAbsence(result) ? 0 : result;
}

std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!sys::OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  UniqueHandle owner(token);
  DWORD size = 0;
  (void)GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (!size || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return {};
  UniqueLocalMemory textOwner(text);
  return text;
}

}  // namespace lumivane
