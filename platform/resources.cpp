#include "platform/resources.h"

#include <cstring>

#include "platform/edition.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

LANGID uiLanguageOverride = 0;

HMODULE OwnModule() { return GetModuleHandleW(nullptr); }

// Looks the resource up in the chosen language, then in the neutral one. Null when both fail;
// the platform's last error then tells why.
HRSRC FindInOwnModule(const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceExW(OwnModule(), type, name, ChooseLanguage());
  if (!found) found = FindResourceExW(OwnModule(), type, name, 0);
  return found;
}

// Entry |id| of the string-table block |block|; empty when the block is missing, has no data or
// holds no text for the entry.
std::wstring StringEntry(HRSRC block, UINT id) {
  if (!block) return {};
  HGLOBAL loaded = LoadResource(OwnModule(), block);
  const auto* entry = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : nullptr;
  const DWORD size = SizeofResource(OwnModule(), block);
  if (!entry || size == 0) return {};
  const WCHAR* end = entry + size / sizeof(WCHAR);
  for (UINT skip = id % 16; skip > 0 && entry < end; --skip) entry += 1 + *entry;
  if (entry >= end || *entry == 0 || entry + 1 + *entry > end) return {};
  return std::wstring(entry + 1, *entry);
}

}  // namespace

WORD ChooseLanguageFor(LANGID userInterfaceLanguage, const char* localeTag) {
  if (std::strlen(localeTag) == 5 && std::strcmp(localeTag, "zh_CN") == 0) return 4;
  switch (PRIMARYLANGID(userInterfaceLanguage)) {
    case LANG_FRENCH:
      return 1036;
    case LANG_GERMAN:
      return 1031;
    default:
      return 0;
  }
}

WORD ChooseLanguage() {
  const LANGID ui = uiLanguageOverride ? uiLanguageOverride : GetThreadUILanguage();
  return ChooseLanguageFor(ui, IsChineseEdition() ? "zh_CN" : "");
}

void SetUserInterfaceLanguageForTesting(LANGID language) { uiLanguageOverride = language; }

std::wstring LoadResourceString(UINT id) {
  const auto block = MAKEINTRESOURCEW(id / 16 + 1);
  const auto type = MAKEINTRESOURCEW(6);  // RT_STRING
  std::wstring text = StringEntry(FindInOwnModule(block, type), id);
  // A language that lacks the entry, or leaves it empty, shows the English text.
  if (text.empty())
    text = StringEntry(
        FindResourceExW(OwnModule(), type, block, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
        id);
  return text;
}

DWORD FindResourceData(const wchar_t* name, const wchar_t* type, const BYTE** data, DWORD* size) {
  HRSRC found = FindInOwnModule(name, type);
  if (!found) return GetLastError();
  HGLOBAL loaded = LoadResource(OwnModule(), found);
  if (!loaded) return GetLastError();
  const void* bytes = LockResource(loaded);
  if (!bytes) return ERROR_UNIDENTIFIED_ERROR;
  const DWORD bytesSize = SizeofResource(OwnModule(), found);
  if (bytesSize == 0) return GetLastError();
  *data = static_cast<const BYTE*>(bytes);
  if (size) *size = bytesSize;
  return 0;
}

HRESULT ResourceToStream(const wchar_t* name, const wchar_t* type, IStream** stream) {
  *stream = nullptr;
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  if (DWORD error = FindResourceData(name, type, &bytes, &size)) return HRESULT_FROM_WIN32(error);
  UniqueGlobalMemory copy(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
  if (!copy) return E_OUTOFMEMORY;
  if (void* target = GlobalLock(copy.get())) {
    std::memcpy(target, bytes, size);
    GlobalUnlock(copy.get());
  }
  if (FAILED(CreateStreamOnHGlobal(copy.get(), TRUE, stream))) return E_OUTOFMEMORY;
  copy.release();  // the stream frees it now
  return 0;
}

}  // namespace lumivane
