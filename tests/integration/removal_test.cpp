#include "integration/removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/held_folder.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/system_facts.h"
#include "platform/text.h"
#include "tests/integration/registry_access.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// --- Files of the installation log and their folders ---

struct FolderCase {
  const char* name;
  std::vector<std::wstring> logged;        // files named in the log
  std::vector<std::wstring> unlogged;      // files made beside them, not in the log
  std::vector<std::wstring> emptyFolders;  // folders made beforehand, holding nothing
  std::vector<std::wstring> remaining;     // what must still exist afterwards
  std::vector<std::wstring> gone;          // what must have disappeared
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const FolderCase kFolderCases[] = {
    {"FullyLoggedTreeDisappearsWithQuarnel",
     {L"Quarnel\\Lumivane X4\\Plugins\\Deep\\deep.dll", L"Quarnel\\Lumivane X4\\core.dll",
      L"Quarnel\\top.txt",
      L"Quarnel\\\x00DC"
      L"bersicht \x4E2D\\f.dat"},
     {},
     {},
     {L""},
     {L"Quarnel"}},
    {"UserFileKeepsItsFolderAndEveryFolderAbove",
     {L"Quarnel\\Lumivane X4\\Presets\\a.xmp", L"Quarnel\\Lumivane X4\\Other\\c.dll"},
     {L"Quarnel\\Lumivane X4\\Presets\\mine.xmp"},
     {},
     {L"Quarnel\\Lumivane X4\\Presets\\mine.xmp", L"Quarnel\\Lumivane X4\\Presets"},
     {L"Quarnel\\Lumivane X4\\Presets\\a.xmp", L"Quarnel\\Lumivane X4\\Other"}},
    {"FileOutsideQuarnelLeavesItsFolder",
     {L"Host\\Presets\\Lumivane X4.lrtemplate"},
     {},
     {},
     {L"Host\\Presets"},
     {L"Host\\Presets\\Lumivane X4.lrtemplate"}},
    {"QuarnelIsMatchedInItsExactCase",
     {L"quarnel\\Lumivane X4\\f.dll"},
     {},
     {},
     {L"quarnel\\Lumivane X4"},
     {L"quarnel\\Lumivane X4\\f.dll"}},
    {"FoldersOffTheLoggedPathsStay",
     {L"Quarnel\\Lumivane X4\\a.dll"},
     {},
     {L"Quarnel\\Empty"},
     {L"Quarnel\\Empty"},
     {L"Quarnel\\Lumivane X4"}},
    {"NearestQuarnelEndsTheWalk",
     {L"Quarnel\\Vendor\\Quarnel\\f.dll"},
     {},
     {},
     {L"Quarnel\\Vendor"},
     {L"Quarnel\\Vendor\\Quarnel"}},
};

// Writes the log the way the installation does: UTF-8, CRLF after every line.
void WriteLog(const std::wstring& path, const std::vector<std::wstring>& files) {
  std::string text;
  for (const std::wstring& file : files) text += ToUtf8(file) + "\r\n";
  WriteTestFile(path, text);
}

class InstalledFilesTest : public testing::Test {
 protected:
  std::wstring At(const std::wstring& relative) const {
    return relative.empty() ? folder_.Path() : folder_ / relative;
  }
  void MakeFolders(const std::wstring& relative) const {
    std::wstring folder = folder_.Path();
    const PathParts parts(relative);
    for (const std::wstring& component : parts.Components())
      CreateDirectoryW((folder += L"\\" + component).c_str(), nullptr);
  }
  std::wstring LogPath() const { return folder_ / L"Lumivane X4 Uninstaller.log"; }
  void WriteLogOf(const std::vector<std::wstring>& relatives) const {
    std::vector<std::wstring> files;
    for (const std::wstring& relative : relatives) files.push_back(At(relative));
    WriteLog(LogPath(), files);
  }

  ScratchFolder folder_;
};

class FolderWalkTest : public InstalledFilesTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(FolderWalkTest, DeletesLoggedFilesAndTheFoldersTheyEmptied) {
  const FolderCase& c = GetParam();
  for (const std::wstring& file : c.logged) WriteTestFile(At(file), "logged");
  for (const std::wstring& file : c.unlogged) WriteTestFile(At(file), "the user's");
  for (const std::wstring& empty : c.emptyFolders) MakeFolders(empty);
  WriteLogOf(c.logged);

  RemoveInstalledFiles(LogPath());

  for (const std::wstring& file : c.logged) EXPECT_FALSE(PathExists(At(file))) << ToUtf8(file);
  for (const std::wstring& path : c.remaining) EXPECT_TRUE(PathExists(At(path))) << ToUtf8(path);
  for (const std::wstring& path : c.gone) EXPECT_FALSE(PathExists(At(path))) << ToUtf8(path);
  EXPECT_FALSE(PathExists(LogPath()));
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderWalkTest, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstalledFilesTest, NothingIsDeletedThroughALinkAndALinkedFileGoesAsItsOwnName) {
  const std::vector<std::wstring> logged = {L"Quarnel\\Lumivane X4\\Presets\\a.xmp",
                                            L"Quarnel\\Lumivane X4\\b.f1s"};
  for (const std::wstring& file : logged) WriteTestFile(At(file), "logged");
  // b.f1s is another name of someone else's file, read-only as it was.
  ScratchFolder elsewhere;
  const std::wstring outside = elsewhere / L"someone else's.dat";
  WriteTestFile(outside, "someone else's");
  SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(DeleteFileW(At(logged[1]).c_str()));
  ASSERT_TRUE(CreateHardLinkW(At(logged[1]).c_str(), outside.c_str(), nullptr));
  WriteLogOf(logged);
  ScopedLinkStandIns links({At(L"Quarnel\\Lumivane X4\\Presets")});

  // The file that cannot be reached keeps the log, for the next removal.
  EXPECT_EQ(RemoveInstalledFiles(LogPath()), kRefusedLinkError);
  EXPECT_TRUE(PathExists(LogPath()));
  EXPECT_TRUE(PathExists(At(logged[0])));
  EXPECT_FALSE(PathExists(At(logged[1])));
  EXPECT_EQ(ReadTestFile(outside), "someone else's");
  EXPECT_TRUE(GetFileAttributesW(outside.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(InstalledFilesTest, ReadOnlyLoggedFileIsDeleted) {
  const std::wstring file = At(L"Quarnel\\Lumivane X4\\read-only.dll");
  WriteTestFile(file, "logged");
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  WriteLog(LogPath(), {file});

  RemoveInstalledFiles(LogPath());

  EXPECT_FALSE(PathExists(file));
  EXPECT_FALSE(PathExists(At(L"Quarnel")));
}

// A one-character line would name a file relative to the current folder.
TEST_F(InstalledFilesTest, OneCharacterLineIsSkipped) {
  wchar_t previous[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.Path().c_str()));
  WriteTestFile(At(L"x"), "not the installation's");
  const std::wstring logged = At(L"Quarnel\\a.dll");
  WriteTestFile(logged, "logged");
  WriteTestFile(LogPath(), "x\r\n" + ToUtf8(logged) + "\r\n");

  RemoveInstalledFiles(LogPath());
  SetCurrentDirectoryW(previous);

  EXPECT_TRUE(PathExists(At(L"x")));
  EXPECT_FALSE(PathExists(logged));
}

TEST_F(InstalledFilesTest, WithoutALogNothingIsDeleted) {
  const std::wstring file = At(L"Quarnel\\Lumivane X4\\core.dll");
  WriteTestFile(file, "installed");

  RemoveInstalledFiles(LogPath());

  EXPECT_TRUE(PathExists(file));
  EXPECT_EQ(InstallationLogError(LogPath()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(InstallationLogError(L""), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  WriteLog(LogPath(), {file});
  EXPECT_EQ(InstallationLogError(LogPath()), 0u);
}

// --- Product keys and the product-key record ---

const std::wstring kTestRoot = L"Quarnel Removal Tests";
const std::wstring kRecordParent = L"Software\\" + kTestRoot + L"\\installation";
const std::wstring kRecord = kRecordParent + L"\\ServerPaths";
const std::wstring kProductKeys = L"Software\\" + kTestRoot;
// The names the tests' installer writes.
const std::vector<std::wstring> kWrittenNames = {L"Alpha", L"Beta", L"Gamma"};

class ServerPathsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
      ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, kProductKeys + L"\\" + name, L"ServerPath",
                            L"C:\\x.exe", RegistryView::Bits64),
                0);
    ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, kProductKeys + L"\\Alpha\\Deep", L"v", L"1",
                          RegistryView::Bits64),
              0);
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, kRecordParent + L"\\shortcuts", L"kept", L"C:\\a.lnk",
                          RegistryView::Default),
              0);
  }
  void TearDown() override {
    (void)DeleteTree(HKEY_LOCAL_MACHINE, L"Software", kTestRoot, RegistryView::Bits64);
    (void)DeleteTree(HKEY_LOCAL_MACHINE, L"Software", kTestRoot, RegistryView::Default);
    (void)DeleteTree(HKEY_CURRENT_USER, L"Software", kTestRoot, RegistryView::Default);
  }
  static void Record(const std::wstring& name) {
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, kRecord, name, L"", RegistryView::Default), 0);
  }
  static bool ProductKeyExists(const std::wstring& name, REGSAM view = KEY_WOW64_64KEY) {
    return KeyExists(HKEY_LOCAL_MACHINE, kProductKeys + L"\\" + name, view);
  }
};

TEST_F(ServerPathsTest, RecordedKeysGoWithEverythingBelowThemAndSoDoesTheRecord) {
  Record(L"Alpha");
  Record(L"Beta");
  // A key of the same name in the 32-bit view is not the product's.
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, kProductKeys + L"\\Alpha", L"ServerPath", L"32",
                        RegistryView::Default),
            0);

  RemoveServerPaths(kRecordParent, kProductKeys, kWrittenNames);

  EXPECT_FALSE(ProductKeyExists(L"Alpha"));
  EXPECT_FALSE(ProductKeyExists(L"Beta"));
  EXPECT_TRUE(ProductKeyExists(L"Gamma"));
  if (IsWow64()) {
    EXPECT_TRUE(ProductKeyExists(L"Alpha", KEY_WOW64_32KEY));
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kRecord, 0));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kRecordParent + L"\\shortcuts", 0));
}

// What the record names decides what goes: only the product keys the installer writes.
struct RecordCase {
  const char* name;
  std::vector<std::wstring> records;  // the names in the record
  std::vector<std::wstring> gone;     // the product keys that go
};

class ServerPathRecords : public ServerPathsTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(ServerPathRecords, OnlyTheInstallersRecordedKeysGoAndTheRecordWithThem) {
  // Another product of the maker, with a key the installer never writes.
  ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, kProductKeys + L"\\Ostrel 3", L"ServerPath",
                        L"C:\\o.exe", RegistryView::Bits64),
            0);
  for (const std::wstring& name : GetParam().records) Record(name);

  RemoveServerPaths(kRecordParent, kProductKeys, kWrittenNames);

  for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma", L"Ostrel 3"}) {
    const std::vector<std::wstring>& gone = GetParam().gone;
    EXPECT_EQ(ProductKeyExists(name), std::find(gone.begin(), gone.end(), name) == gone.end())
        << ToUtf8(name);
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kRecord, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ServerPathRecords,
    testing::Values(RecordCase{"an_unnamed_value_names_no_key", {L"", L"Beta"}, {L"Beta"}},
                    RecordCase{"a_name_the_installer_does_not_write_keeps_its_key",
                               {L"Ostrel 3", L"Beta", L"Gamma\\..\\Alpha"},
                               {L"Beta"}},
                    RecordCase{"without_a_record_nothing_goes", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallerProductKeyNames, AreTheApplicationsOfTheProgramFilesArchive) {
  EXPECT_EQ(InstallerProductKeyNames(), std::vector<std::wstring>{L"Lumivane X4"});
}

}  // namespace
