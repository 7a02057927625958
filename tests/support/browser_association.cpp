#include "tests/support/browser_association.h"

#include <windows.h>

#include "platform/launch_helpers.h"
#include "platform/registry.h"

using namespace lumivane;

namespace {

// Windows guards the real http choice of the user, so the tests keep theirs in a key of their own.
const wchar_t kTestsKey[] = L"Software\\LumivaneTests";
const wchar_t kChoiceName[] = L"BrowserChoice";
const wchar_t kProgIdValue[] = L"Progid";
const wchar_t kTestProgId[] = L"LumivaneWizardTest.Browser";

std::wstring ChoiceKey() { return std::wstring(kTestsKey) + L"\\" + kChoiceName; }

}  // namespace

ScopedBrowserAssociation::ScopedBrowserAssociation(const std::wstring& command) {
  active_ = WriteString(HKEY_CURRENT_USER, ChoiceKey(), kProgIdValue, kTestProgId,
                        RegistryView::Default) == ERROR_SUCCESS;
  if (!command.empty())
    active_ = active_ &&
              WriteString(HKEY_CLASSES_ROOT, std::wstring(kTestProgId) + L"\\Shell\\Open\\Command",
                          L"", command, RegistryView::Default) == ERROR_SUCCESS;
  SetBrowserChoiceKeyForTesting(ChoiceKey());
}

ScopedBrowserAssociation::~ScopedBrowserAssociation() {
  SetBrowserChoiceKeyForTesting(L"");
  (void)DeleteTree(HKEY_CLASSES_ROOT, L"", kTestProgId, RegistryView::Default);
  (void)DeleteTree(HKEY_CURRENT_USER, kTestsKey, kChoiceName, RegistryView::Default);
}
