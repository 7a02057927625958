#include "platform/path_parts.h"

#include <gtest/gtest.h>

#include "platform/text.h"

using namespace lumivane;

namespace {

struct JoinCase {
  const wchar_t* text;
  const wchar_t* joined;
};

class PathPartsJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(PathPartsJoin, NormalisesSeparators) {
  EXPECT_EQ(PathParts(GetParam().text).Join(), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PathPartsJoin,
    testing::Values(JoinCase{L"C:\\Program Files\\\\Lumivane Software/Lumivane X4/",
                             L"C:\\Program Files\\Lumivane Software\\Lumivane X4"},
                    JoinCase{L"C:\\", L"C:"},
                    JoinCase{L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
                    JoinCase{L"\\\\\\server\\share", L"server\\share"},
                    JoinCase{L"\\lead", L"lead"}, JoinCase{L"a/b\\c", L"a\\b\\c"},
                    JoinCase{L"", L""}, JoinCase{L"///", L""}));

TEST(PathParts, AppendRemoveLastAndLast) {
  PathParts path(L"C:\\X");
  path.Append(L"");
  EXPECT_EQ(path.Count(), 2u);
  path.Append(L"a/b/c.dll");
  EXPECT_EQ(path.Join(), L"C:\\X\\a\\b\\c.dll");
  EXPECT_EQ(path.Last(), L"c.dll");
  path.RemoveLast();
  EXPECT_EQ(path.JoinedLength(), 8u);

  PathParts empty;
  empty.RemoveLast();
  EXPECT_EQ(empty.Count(), 0u);
  EXPECT_EQ(empty.Last(), L"");
}

TEST(PathParts, UncPrefixOnlyForTheFirstText) {
  PathParts path(L"C:");
  path.Append(L"\\\\server");
  EXPECT_EQ(path.Join(), L"C:\\server");
}

TEST(PathParts, JoinUtf8KeepsNonAscii) {
  EXPECT_EQ(PathParts(L"C:\\Programme\\Übersicht").JoinUtf8(),
            "C:\\Programme\\\xC3\x9C"
            "bersicht");
}

TEST(Split, EmptyPiecesCountButEmptyTextGivesNone) {
  EXPECT_TRUE(Split(std::wstring(), L";").empty());
  EXPECT_EQ(Split(std::wstring(L"a;;b;"), L";"), (std::vector<std::wstring>{L"a", L"", L"b", L""}));
  EXPECT_EQ(Split(std::string("Lumivane X4"), ";"), std::vector<std::string>{"Lumivane X4"});
  EXPECT_EQ(Split(std::string("a/b/c"), "/"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Utf8, RoundTripKeepsEmbeddedZeros) {
  const std::wstring wide(L"a\0\x00E9\x4E2D", 4);
  const std::string narrow = ToUtf8(wide);
  EXPECT_EQ(narrow, std::string("a\0\xC3\xA9\xE4\xB8\xAD", 7));
  EXPECT_EQ(FromUtf8(narrow), wide);
  EXPECT_EQ(ToUtf8(L""), "");
  EXPECT_EQ(FromUtf8(""), L"");
}

}  // namespace
