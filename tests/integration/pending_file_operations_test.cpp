#include "integration/pending_file_operations.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/registry.h"
#include "tests/integration/registry_access.h"

using namespace lumivane;

namespace {

using namespace std::string_literals;

const std::wstring kTestKey = L"Software\\Quarnel Removal Tests\\Session Manager";
const std::wstring kValue = L"PendingFileRenameOperations";
const std::wstring kProduct = L"Lumivane X4";

// The pair an earlier removal leaves for the uninstaller, and pairs of other programs.
const std::wstring kUninstallerPair =
    L"\\??\\C:\\Program Files\\Lumivane Software\\Lumivane X4 Uninstaller.exe\0\0"s;
const std::wstring kOtherDelete = L"\\??\\C:\\Program Files\\Other\\old.dll\0\0"s;
const std::wstring kOtherRename = L"\\??\\C:\\Other\\new.tmp\0\\??\\C:\\Other\\new.dll\0"s;
const std::wstring kProductAsDestination =
    L"\\??\\C:\\Windows\\Temp\\q.tmp\0\\??\\C:\\Program Files\\Quarnel\\Lumivane X4\\q.dll\0"s;
const std::wstring kOtherCase =
    L"\\??\\C:\\Program Files\\lumivane x4\\a.dll\0\0"s
    L"\\??\\C:\\LUMIVANE X4\\b.tmp\0\\??\\C:\\LUMIVANE X4\\b.dll\0"s;
const std::wstring kOrphan = L"\\??\\C:\\Other\\orphan.tmp\0"s;
const std::wstring kEnd = L"\0"s;

struct PendingCase {
  const char* name;
  std::wstring before;                // the stored data
  std::optional<std::wstring> after;  // nothing: the value is deleted
};

void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }

const PendingCase kPendingCases[] = {
    {"MixedPairsLoseOnlyTheProducts",
     kOtherDelete + kUninstallerPair + kOtherRename + kProductAsDestination + kOtherDelete + kEnd,
     kOtherDelete + kOtherRename + kOtherDelete + kEnd},
    {"OnlyTheProductsPairsDeleteTheValue", kUninstallerPair + kProductAsDestination + kEnd,
     std::nullopt},
    // Without the list's final zero a rewrite would add one, so equal data proves no write.
    {"OtherLetterCaseIsNotTheProductAndNothingIsWritten", kOtherCase, kOtherCase},
    {"UnpairedLastStringStaysAtTheEnd", kOtherRename + kUninstallerPair + kOrphan + kEnd,
     kOtherRename + kOrphan + kEnd},
    {"UnpairedLastStringAloneRemains", kUninstallerPair + kOrphan + kEnd, kOrphan + kEnd},
    {"UnpairedLastStringNamingTheProductIsNoPair",
     kOtherDelete + kUninstallerPair + L"C:\\Lumivane X4\\x\0"s + kEnd,
     kOtherDelete + L"C:\\Lumivane X4\\x\0"s + kEnd},
    {"EmptyListStays", kEnd, kEnd},
};

class PendingFileOperationsTest : public testing::Test {
 protected:
  void TearDown() override {
    (void)DeleteTree(HKEY_CURRENT_USER, L"Software", L"Quarnel Removal Tests",
                     RegistryView::Default);
  }
  std::optional<std::wstring> Stored() const {
    return ReadRawValue(HKEY_CURRENT_USER, kTestKey, kValue);
  }
};

class PendingListTest : public PendingFileOperationsTest,
                        public testing::WithParamInterface<PendingCase> {};

TEST_P(PendingListTest, WithdrawsThePairsThatNameTheProduct) {
  ASSERT_EQ(WriteRawMultiString(HKEY_CURRENT_USER, kTestKey, kValue, GetParam().before), 0);
  EXPECT_EQ(CancelPendingFileOperationsIn(HKEY_CURRENT_USER, kTestKey, kProduct), 0);
  EXPECT_EQ(Stored(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Lists, PendingListTest, testing::ValuesIn(kPendingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PendingFileOperationsTest, MissingValueStaysMissing) {
  EXPECT_EQ(CancelPendingFileOperationsIn(HKEY_CURRENT_USER, kTestKey, kProduct), 0);
  EXPECT_EQ(Stored(), std::nullopt);
}

TEST_F(PendingFileOperationsTest, AnEmptyProductNameWithdrawsNothing) {
  const std::wstring list = kOtherDelete + kOtherRename + kEnd;
  ASSERT_EQ(WriteRawMultiString(HKEY_CURRENT_USER, kTestKey, kValue, list), 0);
  EXPECT_EQ(CancelPendingFileOperationsIn(HKEY_CURRENT_USER, kTestKey, L""), 0);
  EXPECT_EQ(Stored(), list);
}

TEST_F(PendingFileOperationsTest, AStringValueIsNoListAndStays) {
  const std::wstring text = L"C:\\Lumivane X4\\a.dll";
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, kTestKey, kValue, text, RegistryView::Default), 0);
  EXPECT_EQ(CancelPendingFileOperationsIn(HKEY_CURRENT_USER, kTestKey, kProduct), 0);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kTestKey, kValue, RegistryView::Default), text);
}

}  // namespace
