// The version record of the shipped programs, read the way Explorer's Properties and PowerShell's
// VersionInfo read it. The programs' paths come as the first two arguments.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// Has to be three dotted numbers without leading zeros, because the fixed-part test builds its
// text that way.
const std::wstring kVersion = FromUtf8(LUMIVANE_VERSION);

struct Program {
  // Index into the command line, where 0 is the test program itself.
  int argument;
  const wchar_t* description;
};

// A path without a backslash comes back whole: npos + 1 wraps to 0.
std::wstring FileName(const std::wstring& path) {
  return path.substr(path.find_last_of(L'\\') + 1);
}

class VersionRecord : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    const std::vector<std::string> arguments = testing::internal::GetArgvs();
    // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so the bodies can rely
    // on a filled record_.
    ASSERT_GT(arguments.size(), static_cast<size_t>(GetParam().argument));
    path_ = WindowsPathFromArgument(arguments[GetParam().argument].c_str());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version record in " << testing::PrintToString(path_);
    record_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, record_.data()));
  }

  // The string value |name| of the record's first translation; nothing when it is missing.
  std::optional<std::wstring> Value(const std::wstring& name) {
    struct Translation {
      WORD language;
      WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    // For the translation list |length| counts bytes; anything shorter than one language and code
    // page pair counts as missing.
    if (!VerQueryValueW(record_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
      return std::nullopt;
    wchar_t block[64] = {};
    // The block is named by eight hex digits: language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\.
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
             translations[0].codePage);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(record_.data(), (block + name).c_str(), reinterpret_cast<void**>(&value),
                        &length) ||
        !value)
      return std::nullopt;
    // For a string value |length| counts characters with the terminating null, which is cut off
    // here; the test for 0 keeps the subtraction from wrapping. The result is a copy, as |value|
    // points into record_.
    return std::wstring(value, length > 0 ? length - 1 : 0);
  }

  std::wstring path_;
  std::vector<BYTE> record_;
};

TEST_P(VersionRecord, NamesProductMakerVersionAndFile) {
  // A missing value is an empty optional, which equals no string and so fails the comparison.
  EXPECT_EQ(Value(L"ProductName"), L"Lumivane X4");
  EXPECT_EQ(Value(L"CompanyName"), L"Lumivane Software");
  EXPECT_EQ(Value(L"ProductVersion"), kVersion);
  EXPECT_EQ(Value(L"FileVersion"), kVersion);
  EXPECT_EQ(Value(L"FileDescription"), GetParam().description);
  EXPECT_EQ(Value(L"OriginalFilename"), FileName(path_)) << "the name the program is shipped by";
}

TEST_P(VersionRecord, FixedPartCarriesTheSameVersionForAnApplication) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(record_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two numbers, the higher one first: MS 0x00040001 and LS 0x00020000 give
  // 4.1.2.
  const std::wstring version = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, kVersion);
  // The fourth number has no place in the three-part text, so it must be 0.
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // The mask says which flag bits are valid; the others are left out of the check.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release build";
}

INSTANTIATE_TEST_SUITE_P(ShippedPrograms, VersionRecord,
                         testing::Values(Program{1, L"Lumivane X4 Installer"},
                                         Program{2, L"Lumivane X4 Uninstaller"}),
                         [](const testing::TestParamInfo<Program>& info) {
                           // GoogleTest takes no spaces in a test name, so the descriptions cannot
                           // serve as names.
                           return info.param.argument == 1 ? "Installer" : "Uninstaller";
                         });

}  // namespace
