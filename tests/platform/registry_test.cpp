#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/system_facts.h"

using namespace lumivane;

namespace {

// A key of the test's own below HKLM\Software, in both views, removed afterwards. Its parent is
// this program's alone: other test programs remove their shared parent key when they end.
class RegistryViews : public testing::Test {
 protected:
  const std::wstring key =
      L"Software\\LumivaneRegistryTests\\Registry" + std::to_wstring(GetCurrentProcessId());

  void TearDown() override {
    for (RegistryView view : {RegistryView::Default, RegistryView::Bits64}) {
      (void)DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\LumivaneRegistryTests",
                       L"Registry" + std::to_wstring(GetCurrentProcessId()), view);
    }
    SetWow64OverrideForTesting(std::nullopt);
  }

  void SetRaw(DWORD type, const void* data, DWORD size, REGSAM view = 0) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, L"raw", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
  }
};

TEST_F(RegistryViews, EachViewKeepsItsOwnValues) {
  ASSERT_TRUE(IsWow64()) << "needs 64-bit Windows";
  EXPECT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"where", L"64", RegistryView::Bits64), 0);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"where", RegistryView::Bits64), L"64");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"where", RegistryView::Default), L"");

  EXPECT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"where", L"32", RegistryView::Default), 0);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"where", RegistryView::Default), L"32");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"where", RegistryView::Bits64), L"64");
}

TEST_F(RegistryViews, StringsAreStoredWithTheirTerminator) {
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"", L"abc", RegistryView::Default), 0);
  HKEY handle = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  RegQueryValueExW(handle, nullptr, nullptr, &type, nullptr, &size);
  RegCloseKey(handle);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 4 * sizeof(wchar_t));
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"", RegistryView::Default), L"abc");
}

TEST_F(RegistryViews, ReadStringFollowsTheTypeRules) {
  const DWORD allBits = 0xFFFFFFFF;
  SetRaw(REG_DWORD, &allBits, sizeof allBits);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"raw", RegistryView::Default), L"4294967295");

  const wchar_t expandable[] = L"%TEMP%\\x";
  SetRaw(REG_EXPAND_SZ, expandable, sizeof expandable);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"raw", RegistryView::Default), L"");

  const wchar_t multi[] = L"a\0b\0";  // plus the literal's own zero
  SetRaw(REG_MULTI_SZ, multi, sizeof multi);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"raw", RegistryView::Default),
            std::wstring(L"a\0b\0", 4));

  const wchar_t unterminated[] = {L'x', L'y'};
  SetRaw(REG_SZ, unterminated, sizeof unterminated);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"raw", RegistryView::Default), L"xy");

  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"missing", RegistryView::Default), L"");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key + L"\\missing", L"", RegistryView::Default), L"");
}

TEST_F(RegistryViews, MultiStringRoundTripKeepsEmptyEntries) {
  const std::vector<std::wstring> entries{L"\\??\\C:\\a", L"", L"\\??\\C:\\b", L"!\\??\\C:\\c",
                                          L""};
  EXPECT_EQ(WriteMultiString(HKEY_LOCAL_MACHINE, key, L"list", entries), 0);
  EXPECT_EQ(ReadMultiString(HKEY_LOCAL_MACHINE, key, L"list"), entries);

  EXPECT_EQ(WriteMultiString(HKEY_LOCAL_MACHINE, key, L"list", {}), 0);
  EXPECT_TRUE(ReadMultiString(HKEY_LOCAL_MACHINE, key, L"list").empty());
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"list", RegistryView::Default), L"");
}

TEST_F(RegistryViews, DeleteTreeWithoutSubkeyEmptiesTheKeyAndKeepsIt) {
  for (RegistryView view : {RegistryView::Default, RegistryView::Bits64}) {
    ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"value", L"1", view), 0);
    ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key + L"\\sub\\deeper", L"value", L"1", view), 0);
    EXPECT_EQ(DeleteTree(HKEY_LOCAL_MACHINE, key, L"", view), 0);
    EXPECT_TRUE(EnumSubKeys(HKEY_LOCAL_MACHINE, key, view).empty());
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"value", view), L"");
    HKEY handle = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0,
                      KEY_READ | (view == RegistryView::Bits64 ? KEY_WOW64_64KEY : 0), &handle),
        ERROR_SUCCESS);
    if (handle) RegCloseKey(handle);
  }
}

TEST_F(RegistryViews, DeleteTreeAndDeleteValueReportErrors) {
  EXPECT_EQ(DeleteTree(HKEY_LOCAL_MACHINE, key + L"\\missing", L"x", RegistryView::Bits64),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key + L"\\sub", L"v", L"1", RegistryView::Bits64), 0);
  EXPECT_EQ(DeleteTree(HKEY_LOCAL_MACHINE, key, L"sub", RegistryView::Bits64), 0);
  EXPECT_TRUE(EnumSubKeys(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64).empty());
  EXPECT_EQ(DeleteValue(HKEY_LOCAL_MACHINE, key, L"none", RegistryView::Bits64),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryViews, EnumeratesSubkeysAndValueNames) {
  for (const wchar_t* name : {L"13.0", L"60.0", L"Settings"})
    ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key + L"\\" + name, L"", L"", RegistryView::Bits64),
              0);
  std::vector<std::wstring> names = EnumSubKeys(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"13.0", L"60.0", L"Settings"}));
  EXPECT_TRUE(EnumSubKeys(HKEY_LOCAL_MACHINE, key, RegistryView::Default).empty());

  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"one", L"", RegistryView::Default), 0);
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"two", L"", RegistryView::Default), 0);
  std::vector<std::wstring> values = EnumValueNames(HKEY_LOCAL_MACHINE, key, RegistryView::Default);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::wstring>{L"one", L"two"}));
}

TEST_F(RegistryViews, ARawReadTellsWhetherTheKeyIsThere) {
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"v", L"x", RegistryView::Default), 0);
  const struct {
    std::wstring keyPath, valueName;
    LONG read;
    bool keyThere;
  } cases[] = {
      {key, L"v", 0, true},
      {key, L"missing", ERROR_FILE_NOT_FOUND, true},
      {key + L"\\missing", L"v", ERROR_FILE_NOT_FOUND, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyPath << L"|" << c.valueName);
    RegistryValueData value;
    bool keyThere = !c.keyThere;
    EXPECT_EQ(ReadRawValue(HKEY_LOCAL_MACHINE, c.keyPath, c.valueName, RegistryView::Default,
                           &value, &keyThere),
              c.read);
    EXPECT_EQ(keyThere, c.keyThere);
  }
}

TEST_F(RegistryViews, On32BitWindowsBits64ReadsGiveNothing) {
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key + L"\\sub", L"v", L"x", RegistryView::Default), 0);
  SetWow64OverrideForTesting(false);
  EXPECT_TRUE(EnumSubKeys(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64).empty());
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key + L"\\sub", L"v", RegistryView::Bits64), L"");
  // Writes still happen, without a view flag.
  EXPECT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"w", L"y", RegistryView::Bits64), 0);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"w", RegistryView::Default), L"y");
}

}  // namespace
