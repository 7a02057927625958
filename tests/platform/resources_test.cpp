#include "platform/resources.h"

#include <gtest/gtest.h>

#include "platform/edition.h"
#include "platform/known_folders.h"
#include "platform/system_facts.h"

using namespace lumivane;

namespace {

class LocalizedStrings : public testing::Test {
 protected:
  void TearDown() override { SetUserInterfaceLanguageForTesting(0); }
};

struct LanguageCase {
  LANGID ui;
  UINT id;
  const wchar_t* text;
};

const wchar_t kNotAdminText[] =
    L"On Windows XP, you must be logged in as Administrator to install this software. Please log "
    L"in as Administrator and try again or <A "
    L"HREF=\"https://www.lumivane-software.com/support\">contact Quarnel for technical "
    L"support.</A>";

class LoadStringIn : public LocalizedStrings, public testing::WithParamInterface<LanguageCase> {};

TEST_P(LoadStringIn, FindsTheUsersLanguageOrFallsBack) {
  SetUserInterfaceLanguageForTesting(GetParam().ui);
  EXPECT_EQ(LoadResourceString(GetParam().id), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LoadStringIn,
    testing::Values(LanguageCase{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), 199,
                                 L"Zur\x00FC"
                                 L"ck"},
                    LanguageCase{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), 202, L"Weiter"},
                    LanguageCase{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN), 202, L"Suivant"},
                    LanguageCase{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 207, L"Quit"},
                    // A Spanish user interface leaves the choice to the neutral lookup.
                    LanguageCase{MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), 207, L"Quit"},
                    // 261 exists in English and Chinese only: German and French show the English.
                    LanguageCase{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), 261, kNotAdminText},
                    LanguageCase{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), 261, kNotAdminText},
                    LanguageCase{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 200, L""},
                    LanguageCase{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 4000, L""}));

TEST(ChooseLanguage, FollowsTheUserInterfaceAndTheEdition) {
  EXPECT_EQ(ChooseLanguageFor(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_SWISS), ""), 1036);
  EXPECT_EQ(ChooseLanguageFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), ""), 1031);
  EXPECT_EQ(ChooseLanguageFor(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), ""), 0);
  EXPECT_EQ(ChooseLanguageFor(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "zh_CN"), 4);
  EXPECT_EQ(ChooseLanguageFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "zh_CN"), 4);
  EXPECT_EQ(ChooseLanguageFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "zh_CNx"), 1031);
}

TEST_F(LocalizedStrings, TheChineseEditionSpeaksChineseOnAnEnglishSystem) {
  SetUserInterfaceLanguageForTesting(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  SetChineseEditionForTesting(true);
  EXPECT_EQ(ChooseLanguage(), 4);
  EXPECT_EQ(LoadResourceString(199), L"\x8FD4\x56DE");  // 返回
  SetChineseEditionForTesting(std::nullopt);
  EXPECT_EQ(LoadResourceString(199), L"Back");
}

TEST(FindResourceData, ReportsTheLookupError) {
  const BYTE* data = nullptr;
  EXPECT_EQ(FindResourceData(L"NO_SUCH_RESOURCE", L"TYPE_ZIP_FILE", &data, nullptr),
            static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  IStream* stream = nullptr;
  EXPECT_EQ(ResourceToStream(L"NO_SUCH_RESOURCE", L"TYPE_ZIP_FILE", &stream),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(stream, nullptr);
}

TEST(FindResourceData, ReadsInPlaceAndStreamsACopy) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(FindResourceData(L"TEST_BYTES", L"TYPE_TEST", &data, &size), 0u);
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "bytes");

  IStream* stream = nullptr;
  ASSERT_EQ(ResourceToStream(L"TEST_BYTES", L"TYPE_TEST", &stream), S_OK);
  char copy[8] = {};
  ULONG read = 0;
  EXPECT_TRUE(SUCCEEDED(stream->Read(copy, sizeof copy, &read)));
  EXPECT_EQ(std::string(copy, read), "bytes");
  stream->Release();
}

TEST(KnownFolders, AreFullPathsWithoutTrailingSeparators) {
  ASSERT_TRUE(IsWow64());
  for (const std::wstring& folder : {ProgramFiles64(), CommonAppData(), UserAppData()}) {
    ASSERT_GE(folder.size(), 4u);
    EXPECT_EQ(folder[1], L':');
    EXPECT_NE(folder.back(), L'\\');
  }
  EXPECT_EQ(ProgramFiles64().find(L"(x86)"), std::wstring::npos);
  EXPECT_EQ(TempFolder().back(), L'\\');
  SetWow64OverrideForTesting(false);
  EXPECT_EQ(ProgramFiles64(), L"");
  SetWow64OverrideForTesting(std::nullopt);
}

}  // namespace
