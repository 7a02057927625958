#include "tests/wizard/browser_association.h"

#include <windows.h>

#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/unique_handles.h"

namespace {

const wchar_t kUserChoiceKey[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
const wchar_t kProgIdValue[] = L"Progid";
const wchar_t kTestProgId[] = L"LumivaneWizardTest.Browser";

bool KeyExists(HKEY root, const std::wstring& path) {
  UniqueHkey key;
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::wstring& path, const std::wstring& name) {
  UniqueHkey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// The first key along |path| that does not exist yet, as its parent's path and its name; both
// empty when the whole path exists.
std::pair<std::wstring, std::wstring> FirstMissingKey(const std::wstring& path) {
  const PathParts parts(path);
  std::wstring parent;
  for (const std::wstring& name : parts.Components()) {
    const std::wstring key = parent.empty() ? name : parent + L"\\" + name;
    if (!KeyExists(HKEY_CURRENT_USER, key)) return {parent, name};
    parent = key;
  }
  return {};
}

}  // namespace

ScopedBrowserAssociation::ScopedBrowserAssociation(const std::wstring& command) {
  createdKey_ = FirstMissingKey(kUserChoiceKey);
  if (ValueExists(HKEY_CURRENT_USER, kUserChoiceKey, kProgIdValue))
    previousProgId_ =
        ReadString(HKEY_CURRENT_USER, kUserChoiceKey, kProgIdValue, RegistryView::Default);
  active_ = WriteString(HKEY_CURRENT_USER, kUserChoiceKey, kProgIdValue, kTestProgId,
                        RegistryView::Default) == ERROR_SUCCESS;
  if (!command.empty())
    active_ = active_ &&
              WriteString(HKEY_CLASSES_ROOT, std::wstring(kTestProgId) + L"\\Shell\\Open\\Command",
                          L"", command, RegistryView::Default) == ERROR_SUCCESS;
}

ScopedBrowserAssociation::~ScopedBrowserAssociation() {
  (void)DeleteTree(HKEY_CLASSES_ROOT, L"", kTestProgId, RegistryView::Default);
  if (previousProgId_) {
    (void)WriteString(HKEY_CURRENT_USER, kUserChoiceKey, kProgIdValue, *previousProgId_,
                      RegistryView::Default);
  } else if (createdKey_.second.empty()) {
    (void)DeleteValue(HKEY_CURRENT_USER, kUserChoiceKey, kProgIdValue, RegistryView::Default);
  } else {
    (void)DeleteTree(HKEY_CURRENT_USER, createdKey_.first, createdKey_.second,
                     RegistryView::Default);
  }
}
