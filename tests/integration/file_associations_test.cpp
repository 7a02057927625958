// The names the association and shortcut steps build on.

#include "integration/file_associations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>

#include "tests/integration/registry_probes.h"

using namespace lumivane;

namespace {

std::wstring ProgramFiles64FromRegistry() {
  return ProbeText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   L"ProgramFilesDir", KEY_WOW64_64KEY)
      .value_or(L"");
}

TEST(ProductExecutablePath, TheMainApplicationLivesWithTheMakerAnyOtherWithThePublisher) {
  const std::wstring programFiles = ProgramFiles64FromRegistry();
  ASSERT_FALSE(programFiles.empty());
  const struct {
    const wchar_t* product;
    const wchar_t* below;
  } cases[] = {
      {L"Lumivane X4", L"\\Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe"},
      {L"Lumivane Denoise", L"\\Lumivane Software\\Lumivane Denoise\\Lumivane Denoise x64.exe"},
      {L"Lumivane X4 Pro", L"\\Lumivane Software\\Lumivane X4 Pro\\Lumivane X4 Pro x64.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProductExecutablePath(c.product), programFiles + c.below);
}

TEST(AssociatedExtensions, ReplacesTheListWithThirtyBareLowerCaseNames) {
  std::vector<std::wstring> list = {L"stale"};
  AssociatedExtensions(list);
  ASSERT_EQ(list.size(), 30u);
  EXPECT_EQ(list.front(), L"jpeg");
  EXPECT_EQ(list.back(), L"sr2");
  EXPECT_EQ(std::set<std::wstring>(list.begin(), list.end()).size(), list.size());
  for (const std::wstring& extension : list) {
    EXPECT_FALSE(extension.empty());
    EXPECT_TRUE(std::none_of(extension.begin(), extension.end(), [](wchar_t c) {
      return c == L'.' || std::iswupper(c);
    })) << extension;
  }
}

}  // namespace
