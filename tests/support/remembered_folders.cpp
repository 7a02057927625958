#include "tests/support/remembered_folders.h"

#include <gtest/gtest.h>

#include "platform/product_identity.h"
#include "platform/registry.h"

using namespace lumivane;

ScopedRememberedFolders::ScopedRememberedFolders(const std::wstring& folder64,
                                                 const std::wstring& folder32)
    : saved64_(Read(kRemembered64)), saved32_(Read(kRemembered32)) {
  Set(kRemembered64, folder64);
  Set(kRemembered32, folder32);
}

ScopedRememberedFolders::~ScopedRememberedFolders() {
  Set(kRemembered64, saved64_);
  Set(kRemembered32, saved32_);
}

std::wstring ScopedRememberedFolders::Read(const wchar_t* value) {
  return ReadString(HKEY_CURRENT_USER, kInstallerSettingsKey, value, RegistryView::Default);
}

void ScopedRememberedFolders::Set(const wchar_t* value, const std::wstring& folder) {
  if (folder.empty())
    (void)DeleteValue(HKEY_CURRENT_USER, kInstallerSettingsKey, value, RegistryView::Default);
  else
    EXPECT_EQ(
        WriteString(HKEY_CURRENT_USER, kInstallerSettingsKey, value, folder, RegistryView::Default),
        0)
        << "the remembered folder cannot be set";
}
