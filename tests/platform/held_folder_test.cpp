// Held folders: reached without following a link, held against renaming and replacement, and the
// files in them made, opened and deleted relative to the held folder. Wine makes no links, so the
// cases with links run twice: with a stand-in everywhere, with a real junction where the platform
// can make one (Windows).

#include "platform/held_folder.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include "platform/fault_seam.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "tests/integration/directory_junction.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

void CreateFolders(const std::wstring& path) {
  std::wstring folder;
  const PathParts names(path);
  for (const std::wstring& name : names.Components()) {
    folder += folder.empty() ? name : L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
}

DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

class HeldFolderTest : public testing::Test {
 protected:
  ScratchFolder scratch;
};

TEST_F(HeldFolderTest, TheFolderAndEveryFolderOnItsWayCanBeNeitherMovedNorDeletedWhileHeld) {
  const std::wstring way[] = {scratch / L"a", scratch / L"a\\b", scratch / L"a\\b\\c"};
  CreateFolders(way[2]);
  HeldFolder held;
  ASSERT_EQ(HeldFolder::Open(way[2], FolderCreation::OpenExisting, &held), 0u);
  EXPECT_EQ(held.Path(), way[2]);
  for (const std::wstring& folder : way) {
    EXPECT_FALSE(MoveFileW(folder.c_str(), (folder + L"-moved").c_str())) << ToUtf8(folder);
    EXPECT_FALSE(
        MoveFileExW(folder.c_str(), (scratch / L"moved").c_str(), MOVEFILE_REPLACE_EXISTING))
        << ToUtf8(folder);
  }
  // Emptied of what is not held, the folders still stay where they are.
  EXPECT_FALSE(RemoveDirectoryW(way[2].c_str()));
  EXPECT_TRUE(PathExists(way[2]));

  // A copy holds as long as the original did; once both let go, the way is free again.
  HeldFolder copy = held;
  held.Release();
  EXPECT_FALSE(MoveFileW(way[0].c_str(), (way[0] + L"-moved").c_str()));
  copy.Release();
  EXPECT_TRUE(MoveFileW(way[0].c_str(), (way[0] + L"-moved").c_str()));
}

TEST_F(HeldFolderTest, MakesMissingFoldersOnlyWhenAsked) {
  const std::wstring folder = scratch / L"made\\on\\the way";
  HeldFolder held;
  EXPECT_EQ(HeldFolder::Open(folder, FolderCreation::OpenExisting, &held),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(held.IsHeld());
  EXPECT_FALSE(PathExists(scratch / L"made"));

  ASSERT_EQ(HeldFolder::Open(folder, FolderCreation::CreateMissing, &held), 0u);
  EXPECT_TRUE(AttributesOf(folder) & FILE_ATTRIBUTE_DIRECTORY);
  HeldFolder below;
  ASSERT_EQ(held.OpenFolder(L"x/y", FolderCreation::CreateMissing, &below), 0u);
  EXPECT_EQ(below.Path(), folder + L"\\x\\y");
  EXPECT_TRUE(PathExists(folder + L"\\x\\y"));

  WriteTestFile(folder + L"\\file", "a file");
  EXPECT_EQ(held.OpenFolder(L"file", FolderCreation::CreateMissing, &below),
            static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(HeldFolderTest, FilesAreMadeOpenedListedAndDeletedRelativeToTheHeldFolder) {
  HeldFolder held;
  ASSERT_EQ(HeldFolder::Open(scratch.Path(), FolderCreation::OpenExisting, &held), 0u);

  UniqueFileHandle file;
  ASSERT_EQ(held.CreateNewFile(L"new.txt", FILE_ATTRIBUTE_READONLY, 0, &file), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), "written", 7, &written, nullptr));
  file.reset();
  EXPECT_EQ(ReadTestFile(scratch / L"new.txt"), "written");
  EXPECT_EQ(held.CreateNewFile(L"new.txt", 0, 0, &file), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  DWORD attributes = 0;
  ASSERT_EQ(held.Attributes(L"new.txt", &attributes), 0u);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(held.Attributes(L"missing.txt", &attributes), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  CreateFolders(scratch / L"sub\\deeper");
  std::vector<HeldEntry> entries;
  ASSERT_EQ(held.List(&entries), 0u);
  ASSERT_EQ(entries.size(), 2u);
  for (const HeldEntry& entry : entries) {
    EXPECT_EQ(entry.IsFolder(), entry.name == L"sub") << ToUtf8(entry.name);
    EXPECT_FALSE(entry.IsLink());
  }

  ASSERT_EQ(held.OpenFile(L"new.txt", GENERIC_READ, FILE_SHARE_READ, false, &file), 0u);
  char buffer[16];
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "written");
  file.reset();

  // A read-only file goes; a real folder is no file to delete, and only an empty one is removed.
  EXPECT_EQ(held.DeleteEntry(L"new.txt"), 0u);
  EXPECT_FALSE(PathExists(scratch / L"new.txt"));
  EXPECT_EQ(held.DeleteEntry(L"sub"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(held.RemoveFolder(L"sub"), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  HeldFolder sub;
  ASSERT_EQ(held.OpenFolder(L"sub", FolderCreation::OpenExisting, &sub), 0u);
  EXPECT_EQ(sub.RemoveFolder(L"deeper"), 0u);
  EXPECT_EQ(held.RemoveFolder(L"sub"), static_cast<DWORD>(ERROR_SHARING_VIOLATION))
      << "a held folder is not even removed by its holder";
  sub.Release();
  EXPECT_EQ(held.RemoveFolder(L"sub"), 0u);
  EXPECT_FALSE(PathExists(scratch / L"sub"));
}

TEST_F(HeldFolderTest, AFileWithAnotherNameElsewhereIsNeverWrittenNorStripped) {
  ScratchFolder elsewhere;
  const std::wstring outside = elsewhere / L"someone else's.dat";
  WriteTestFile(outside, "someone else's");
  ASSERT_TRUE(SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateHardLinkW((scratch / L"planted.f1s").c_str(), outside.c_str(), nullptr));
  HeldFolder held;
  ASSERT_EQ(HeldFolder::Open(scratch.Path(), FolderCreation::OpenExisting, &held), 0u);

  UniqueFileHandle file;
  EXPECT_EQ(held.OpenFile(L"planted.f1s", GENERIC_WRITE, 0, false, &file), kRefusedLinkError);
  EXPECT_EQ(held.ClearReadOnly(L"planted.f1s"), 0u);
  EXPECT_TRUE(AttributesOf(outside) & FILE_ATTRIBUTE_READONLY);

  EXPECT_EQ(held.DeleteEntry(L"planted.f1s"), 0u);
  EXPECT_FALSE(PathExists(scratch / L"planted.f1s"));
  EXPECT_EQ(ReadTestFile(outside), "someone else's");
  EXPECT_TRUE(AttributesOf(outside) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HeldFolderTest, NamesThatAreNoPlainEntryNamesAreRefused) {
  CreateFolders(scratch / L"inside");
  WriteTestFile(scratch / L"beside.txt", "beside");
  HeldFolder held;
  ASSERT_EQ(HeldFolder::Open(scratch / L"inside", FolderCreation::OpenExisting, &held), 0u);
  UniqueFileHandle file;
  for (const std::wstring name :
       {L"..", L".", L"", L"a:stream", L"trailing.", L"trailing ", L"..\\beside.txt", L"a*b"}) {
    EXPECT_EQ(held.CreateNewFile(name, 0, 0, &file), static_cast<DWORD>(ERROR_INVALID_NAME))
        << ToUtf8(name);
    EXPECT_EQ(held.DeleteEntry(name), static_cast<DWORD>(ERROR_INVALID_NAME)) << ToUtf8(name);
  }
  HeldFolder up;
  EXPECT_EQ(held.OpenFolder(L"x\\..\\..", FolderCreation::CreateMissing, &up),
            static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(ReadTestFile(scratch / L"beside.txt"), "beside");
}

// The way a\b\c below the scratch folder, with b a link to |elsewhere|: made either as a stand-in
// or as a real junction.
class LinkOnTheWay : public HeldFolderTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WriteTestFile(elsewhere / L"c\\target.txt", "elsewhere");
    CreateFolders(scratch / L"a");
    if (GetParam()) {
      junction = std::make_unique<ScopedDirectoryJunction>(link, elsewhere.Path());
      if (junction->Error()) GTEST_SKIP() << junction->SkipReason();
      // An elevated test's junction is the administrators' own: below the temporary folder, a
      // root that users can write to, it is refused all the same.
    } else {
      // Wine follows nothing it could not make: the stand-in is a real folder with the same
      // content, and the layer is told it is a link.
      WriteTestFile(link + L"\\c\\target.txt", "elsewhere");
      standIns = std::make_unique<ScopedLinkStandIns>(std::vector<std::wstring>{link});
    }
  }

  ScratchFolder elsewhere;
  const std::wstring link = scratch / L"a\\b";
  std::unique_ptr<ScopedDirectoryJunction> junction;
  std::unique_ptr<ScopedLinkStandIns> standIns;
};

TEST_P(LinkOnTheWay, IsRefusedAndNothingIsMadeOrOpenedBeyondIt) {
  HeldFolder held;
  for (const FolderCreation creation :
       {FolderCreation::OpenExisting, FolderCreation::CreateMissing})
    for (const std::wstring& folder : {link, link + L"\\c", link + L"\\c\\new"})
      EXPECT_EQ(HeldFolder::Open(folder, creation, &held), kRefusedLinkError) << ToUtf8(folder);
  EXPECT_FALSE(held.IsHeld());

  HeldFolder a;
  ASSERT_EQ(HeldFolder::Open(scratch / L"a", FolderCreation::OpenExisting, &a), 0u);
  EXPECT_EQ(a.OpenFolder(L"b\\c", FolderCreation::CreateMissing, &held), kRefusedLinkError);
  std::vector<HeldEntry> entries;
  ASSERT_EQ(a.List(&entries), 0u);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].IsLink());
  DWORD attributes = 0;
  ASSERT_EQ(a.Attributes(L"b", &attributes), 0u);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);

  EXPECT_FALSE(PathExists(link + L"\\c\\new"));
  EXPECT_FALSE(PathExists(elsewhere / L"c\\new"));
  EXPECT_EQ(ReadTestFile(elsewhere / L"c\\target.txt"), "elsewhere");
}

TEST_P(LinkOnTheWay, IsDeletedAsTheLinkItself) {
  if (!GetParam()) RemoveTree(link + L"\\c");  // a stand-in link holds nothing of its own
  HeldFolder a;
  ASSERT_EQ(HeldFolder::Open(scratch / L"a", FolderCreation::OpenExisting, &a), 0u);
  EXPECT_EQ(a.DeleteEntry(L"b"), 0u);
  EXPECT_FALSE(PathExists(link));
  EXPECT_EQ(ReadTestFile(elsewhere / L"c\\target.txt"), "elsewhere");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkOnTheWay, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Junction" : "StandIn"; });

TEST(TrustedLinkOwners, AreTheSystemTheAdministratorsAndTrustedInstallerOnly) {
  const struct {
    const wchar_t* sid;
    bool trusted;
  } cases[] = {
      {L"S-1-5-18", true},      // SYSTEM
      {L"S-1-5-32-544", true},  // Administrators
      {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
       true},                                                     // TrustedInstaller
      {L"S-1-5-32-545", false},                                   // Users
      {L"S-1-5-11", false},                                       // Authenticated Users
      {L"S-1-1-0", false},                                        // Everyone
      {L"S-1-5-21-1004336348-1177238915-682003330-1001", false},  // a user
      {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", false},  // one off
  };
  for (const auto& entry : cases) {
    UniqueLocalMemory sid;
    ASSERT_TRUE(ConvertStringSidToSidW(entry.sid, reinterpret_cast<PSID*>(sid.put())));
    EXPECT_EQ(IsTrustedLinkOwner(sid.get()), entry.trusted) << ToUtf8(entry.sid);
  }
  EXPECT_FALSE(IsTrustedLinkOwner(nullptr));
}

TEST(LinkRule, BelowAWritableRootNoLinkIsFollowedAndElsewhereOnlyAProtectedTrustedOne) {
  const struct {
    bool belowWritableRoot;
    bool trustedOwner;
    bool othersMayChange;
    bool followed;
  } cases[] = {
      {false, true, false, true},    // "Documents and Settings"
      {false, true, true, false},    // the administrators' folder that a user may change
      {false, false, false, false},  // a user's link
      {false, false, true, false},
      {true, true, false, false},  // below the profiles, ProgramData
                                   // or the temporary folder
      {true, true, true, false},
      {true, false, false, false},
      {true, false, true, false},
  };
  for (const auto& c : cases) {
    LinkFacts facts;
    facts.belowWritableRoot = c.belowWritableRoot;
    facts.trustedOwner = c.trustedOwner;
    facts.othersMayChange = c.othersMayChange;
    EXPECT_EQ(WalkFollowsLink(facts), c.followed)
        << c.belowWritableRoot << c.trustedOwner << c.othersMayChange;
  }
}

TEST(LinkRule, OnlyTheSystemTheAdministratorsAndTrustedInstallerMayChangeAFollowedLink) {
  const struct {
    const wchar_t* security;
    bool othersMayChange;
  } cases[] = {
      // Program Files' own: users read and run.
      {L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", false},
      // "Documents and Settings": everybody may read, nobody may list.
      {L"D:P(D;;CC;;;WD)(A;;0x1200a9;;;WD)(A;;FA;;;SY)(A;;FA;;;BA)", false},
      {L"D:P(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)", false},
      // What a folder made by the installer in a user's tree inherits.
      {L"D:(A;;FA;;;BA)(A;ID;FA;;;S-1-5-21-1004336348-1177238915-682003330-1001)", true},
      {L"D:(A;;FA;;;SY)(A;;0x100;;;BU)", true},  // the attributes, a link's target among them
      {L"D:(A;;FA;;;SY)(A;;FW;;;AU)", true},
      {L"D:(A;;FA;;;SY)(A;;SD;;;BU)", true},
      {L"D:(A;;FA;;;SY)(A;;WD;;;WD)", true},
      {L"D:(A;;FA;;;SY)(A;;WO;;;BU)", true},
      {L"D:(A;;FA;;;SY)(A;;GA;;;BU)", true},
      // For what the folder's entries inherit only, or taken away.
      {L"D:(A;;FA;;;SY)(A;OICIIO;FA;;;BU)", false},
      {L"D:(D;;FA;;;BU)(A;;FA;;;BA)", false},
      {L"D:(A;;FA;;;CO)(A;;FA;;;BA)", false},
      {L"D:", false},
  };
  for (const auto& c : cases) {
    UniqueLocalMemory descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.security, SDDL_REVISION_1,
                                                                     descriptor.put(), nullptr))
        << ToUtf8(c.security);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
    EXPECT_EQ(AccessListLetsOthersChange(present ? dacl : nullptr), c.othersMayChange)
        << ToUtf8(c.security);
  }
  // No access list at all lets everybody do everything.
  EXPECT_TRUE(AccessListLetsOthersChange(nullptr));
}

// Windows' own link from the old profiles folder, owned by the system and changed by nobody else,
// leads to the profiles; the way on below them follows no link.
TEST_F(HeldFolderTest, TheSystemsLinkOnTheWayToTheProfilesLeadsThere) {
  const PathParts profiles(UserProfilesFolder());
  ASSERT_GT(profiles.Count(), 1u);
  const std::wstring oldProfiles = profiles.Components()[0] + L"\\Documents and Settings";
  const DWORD attributes = AttributesOf(oldProfiles);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "this system has no link " << ToUtf8(oldProfiles);
  const PathParts scratchPath(scratch.Path());
  bool belowProfiles = scratchPath.Count() > profiles.Count();
  for (size_t i = 0; belowProfiles && i < profiles.Count(); ++i)
    belowProfiles = CompareStringOrdinal(scratchPath.Components()[i].c_str(), -1,
                                         profiles.Components()[i].c_str(), -1, TRUE) == CSTR_EQUAL;
  if (!belowProfiles) GTEST_SKIP() << "the scratch folder is not below the profiles";
  PathParts viaLink(oldProfiles);
  for (size_t i = profiles.Count(); i < scratchPath.Count(); ++i)
    viaLink.Append(scratchPath.Components()[i]);
  CreateFolders(scratch / L"inside");
  HeldFolder held;
  ASSERT_EQ(HeldFolder::Open(viaLink.Join() + L"\\inside", FolderCreation::OpenExisting, &held),
            0u);
  EXPECT_EQ(held.Path(), viaLink.Join() + L"\\inside");
}

TEST(AdministratorsOnlyFiles, BelongToTheSystemOrTheAdministratorsAndNobodyElseMayChangeThem) {
  const struct {
    const wchar_t* security;
    bool administratorsOnly;
  } cases[] = {
      // As Program Files and the protected maker's folder pass it on.
      {L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", true},
      {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)"
       L"(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)",
       true},
      // What applies to the file's children only, and what denies, grants nothing here.
      {L"O:BAD:(A;;FA;;;BA)(A;OICIIO;GA;;;BU)(D;;FA;;;WD)", true},
      {L"O:BAD:(A;;FA;;;BA)(A;;FRFX;;;WD)", true},
      // Another owner, no DACL, or anybody else who may change the file.
      {L"O:BUD:(A;;FA;;;SY)(A;;FA;;;BA)", false},
      {L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;FA;;;BA)", false},
      {L"O:BA", false},
      {L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", false},  // modify
      {L"O:BAD:(A;;FA;;;BA)(A;;FW;;;WD)", false},
      {L"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", false},  // delete
      {L"O:BAD:(A;;FA;;;BA)(A;;WD;;;AU)", false},  // change the DACL
      {L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", false},
  };
  for (const auto& entry : cases) {
    UniqueLocalMemory descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        entry.security, SDDL_REVISION_1, descriptor.put(), nullptr))
        << ToUtf8(entry.security);
    EXPECT_EQ(IsAdministratorsOnlySecurity(descriptor.get(), HeldKind::File),
              entry.administratorsOnly)
        << ToUtf8(entry.security);
  }
  EXPECT_FALSE(IsAdministratorsOnlySecurity(nullptr, HeldKind::File));
  // Program Files' own folders belong to TrustedInstaller; its files are never left alone.
  const wchar_t installers[] =
      L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:(A;;FA;;;SY)";
  UniqueLocalMemory descriptor;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(installers, SDDL_REVISION_1,
                                                                   descriptor.put(), nullptr));
  EXPECT_TRUE(IsAdministratorsOnlySecurity(descriptor.get(), HeldKind::Folder));
  EXPECT_FALSE(IsAdministratorsOnlySecurity(descriptor.get(), HeldKind::File));

  // A file of the test's own, in the temporary folder, is its user's too.
  ScratchFolder scratch;
  WriteTestFile(scratch / L"mine.txt", "mine");
  UniqueFileHandle file(CreateFileW((scratch / L"mine.txt").c_str(), READ_CONTROL, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);
  EXPECT_FALSE(IsAdministratorsOnlyEntry(file.get(), scratch / L"mine.txt", HeldKind::File));
  HeldFolder held;
  ASSERT_EQ(HeldFolder::Open(scratch.Path(), FolderCreation::OpenExisting, &held), 0u);
  EXPECT_FALSE(held.IsAdministratorsOnly());
}

TEST(TrustedRoots, AreTheProfilesTheSharedApplicationDataAndTheTemporaryFolder) {
  const std::wstring profiles = UserProfilesFolder();
  const std::wstring programData = CommonAppData();
  for (const std::wstring& root : {profiles, programData, NormalizePath(TempFolder())}) {
    ASSERT_GE(root.size(), 4u);
    EXPECT_TRUE(IsBelowTrustedRoot(root)) << ToUtf8(root);
    EXPECT_TRUE(IsBelowTrustedRoot(root + L"\\Quarnel\\x.f1s")) << ToUtf8(root);
  }
  std::wstring upper = programData;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  EXPECT_TRUE(IsBelowTrustedRoot(upper + L"\\Quarnel"));
  // A name that merely begins like a root is no folder below it.
  EXPECT_FALSE(IsBelowTrustedRoot(programData + L"2\\Quarnel"));
  EXPECT_FALSE(IsBelowTrustedRoot(PathParts(programData).Components()[0] + L"\\"));
}

// A root that cannot be looked up may be the one that holds a path: no path counts as outside
// the roots then, so that no link on its way is followed.
TEST(TrustedRoots, HoldEveryPathWhileTheyCannotBeLookedUp) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring outside = PathParts(CommonAppData()).Components()[0] + L"\\Outside";
  ASSERT_FALSE(IsBelowTrustedRoot(outside));
  SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
  const bool below = IsBelowTrustedRoot(outside);
  ClearFaultPlanForTesting();
  EXPECT_TRUE(below);
}

// Kept, each root is the folder the system names, from the first of its look-ups that gave one:
// a look-up that failed (each of a walk's first four calls in turn) leaves every path below a
// root for that walk and is asked again by the next, and once all are kept, the walks ask the
// system nothing more.
TEST(TrustedRoots, AreKeptAsTheSystemNamesThemAndAFailedLookUpIsNot) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring profiles = UserProfilesFolder();
  const std::wstring programData = CommonAppData();
  const std::wstring temp = NormalizePath(TempFolder());
  const std::wstring outside = PathParts(programData).Components()[0] + L"\\Outside";
  for (unsigned long long call = 1; call <= 4; ++call) {
    const KeptFolderLookUps kept;
    SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
    const bool belowWhileFailing = IsBelowTrustedRoot(outside);
    const std::wstring failed = FirstFailedCall();
    ClearFaultPlanForTesting();
    EXPECT_TRUE(belowWhileFailing) << ToUtf8(failed);
    EXPECT_FALSE(IsBelowTrustedRoot(outside)) << ToUtf8(failed);
    SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
    bool allBelow = true;
    for (const std::wstring& root : {profiles, programData, temp})
      allBelow = IsBelowTrustedRoot(root + L"\\Quarnel") && allBelow;
    const bool outsideBelow = IsBelowTrustedRoot(outside);
    const unsigned long long asked = CountedCalls();
    ClearFaultPlanForTesting();
    EXPECT_TRUE(allBelow) << ToUtf8(failed);
    EXPECT_FALSE(outsideBelow) << ToUtf8(failed);
    EXPECT_EQ(asked, 0u) << ToUtf8(failed);
  }
  // Without a keeper the walks ask again.
  SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
  const bool below = IsBelowTrustedRoot(outside);
  ClearFaultPlanForTesting();
  EXPECT_TRUE(below);
}

// While a root cannot be looked up, the drive stands for it: the way begins at the drive's root,
// follows no link, and leads to the very folder it names, wherever the program's current folder
// on that drive is (the uninstaller runs from its own).
TEST_F(HeldFolderTest, WhileARootCannotBeLookedUpTheWayStillLeadsToItsFolder) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring folder = scratch / L"a\\b";
  CreateFolders(folder);
  CreateFolders(scratch / L"current");
  wchar_t current[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW((scratch / L"current").c_str()));
  struct BackToCurrent {
    const wchar_t* folder;
    ~BackToCurrent() { SetCurrentDirectoryW(folder); }
  } back{current};
  // A walk's first calls are the look-ups of the profiles, ProgramData and the temporary folder.
  for (unsigned long long call = 1; call <= 4; ++call) {
    SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
    HeldFolder held;
    const DWORD error = HeldFolder::Open(folder, FolderCreation::OpenExisting, &held);
    const std::wstring failed = FirstFailedCall();
    ClearFaultPlanForTesting();
    ASSERT_EQ(error, 0u) << ToUtf8(failed);
    EXPECT_EQ(held.Path(), folder);
    UniqueFileHandle file;
    const std::wstring name = L"made " + std::to_wstring(call);
    ASSERT_EQ(held.CreateNewFile(name, FILE_ATTRIBUTE_NORMAL, 0, &file), 0u) << ToUtf8(failed);
    EXPECT_TRUE(PathExists(folder + L"\\" + name)) << ToUtf8(failed);
  }
}

}  // namespace
