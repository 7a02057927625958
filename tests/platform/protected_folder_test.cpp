// The installer's own folders in folders that others can write to: what counts as the installer's,
// and what a standard user made there beforehand being moved aside rather than taken over.

#include "platform/protected_folder.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/fault_seam.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/support/folder_security.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

TEST(InstallersSecurity, IsTheAdministratorsOrTheSystemsWithTheProtectionTheInstallerGives) {
  const wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
  const struct {
    std::wstring security;
    InstallerEntry entry;
    bool installers;
  } cases[] = {
      {kInstallerOwnedSecurity, InstallerEntry::MakerFolder, true},
      {L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
       InstallerEntry::MakerFolder, true},
      // A user's folder, however protected.
      {std::wstring(L"O:") + kUser + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
       InstallerEntry::MakerFolder, false},
      {L"O:BUD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
       InstallerEntry::MakerFolder, false},
      // The administrators', with what ProgramData passes on or a grant of the user's own.
      {L"O:BAD:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)",
       InstallerEntry::MakerFolder, false},
      {std::wstring(L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;") + kUser + L")",
       InstallerEntry::MakerFolder, false},
      {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", InstallerEntry::MakerFolder,
       false},
      {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", InstallerEntry::MakerFolder, false},
      {L"O:BAD:NO_ACCESS_CONTROL", InstallerEntry::MakerFolder, false},
      // Below the maker's folder: only what it passes on.
      {L"O:BAD:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)", InstallerEntry::Below,
       true},
      {L"O:SYD:(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", InstallerEntry::Below, true},
      {std::wstring(L"O:") + kUser + L"D:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)",
       InstallerEntry::Below, false},
      {std::wstring(L"O:BAD:(A;OICI;FA;;;") + kUser + L")(A;OICIID;FA;;;SY)", InstallerEntry::Below,
       false},
      {L"O:BAD:P(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)", InstallerEntry::Below, false},
      {L"O:BAD:", InstallerEntry::Below, false},
  };
  for (const auto& c : cases) {
    UniqueLocalMemory descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        c.security.c_str(), SDDL_REVISION_1, descriptor.put(), nullptr))
        << ToUtf8(c.security);
    EXPECT_EQ(IsInstallersSecurity(descriptor.get(), c.entry), c.installers) << ToUtf8(c.security);
  }
  EXPECT_FALSE(IsInstallersSecurity(nullptr, InstallerEntry::Below));
}

// The names in |folder| that begin with |name| and the mark of an entry moved aside.
std::vector<std::wstring> MovedAside(const std::wstring& folder, const std::wstring& name) {
  std::vector<std::wstring> moved;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\" + name + L".moved-*").c_str(), &entry));
  if (!find) return moved;
  do moved.push_back(entry.cFileName);
  while (FindNextFileW(find.get(), &entry));
  return moved;
}

const std::vector<std::wstring> kNames = {L"Quarnel", L"Lumivane X4"};

class InstallerOwnedFolder : public testing::Test {
 protected:
  DWORD Open(HeldFolder* folder, std::wstring* refused = nullptr) {
    return OpenInstallerOwnedFolder(root.Path(), kNames, folder, refused);
  }
  ScratchFolder root;
  const std::wstring maker = root / L"Quarnel";
  const std::wstring product = maker + L"\\Lumivane X4";
};

// Wine shows these: a file or a link in the place of a folder is never the installer's.
TEST_F(InstallerOwnedFolder, AFileOrALinkInTheWayIsMovedAsideAndTheFolderMadeAnew) {
  WriteTestFile(maker, "a user's file");
  HeldFolder folder;
  ASSERT_EQ(Open(&folder), 0u);
  EXPECT_EQ(folder.Path(), product);
  EXPECT_TRUE(GetFileAttributesW(maker.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  const std::vector<std::wstring> moved = MovedAside(root.Path(), L"Quarnel");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(ReadTestFile(root / moved[0]), "a user's file");
  folder.Release();

  // The product's folder replaced by a link (a stand-in where links cannot be made).
  ScratchFolder elsewhere;
  RemoveTree(product);
  ASSERT_TRUE(CreateDirectoryW(product.c_str(), nullptr));
  WriteTestFile(product + L"\\elsewhere.txt", "elsewhere");
  {
    ScopedLinkStandIns links({product});
    ASSERT_EQ(Open(&folder), 0u);
    EXPECT_FALSE(PathExists(product + L"\\elsewhere.txt"));
    folder.Release();
  }
  const std::vector<std::wstring> movedLink = MovedAside(maker, L"Lumivane X4");
  ASSERT_EQ(movedLink.size(), 1u);
  EXPECT_EQ(ReadTestFile(maker + L"\\" + movedLink[0] + L"\\elsewhere.txt"), "elsewhere");
}

TEST_F(InstallerOwnedFolder, AnEntryThatCannotBeMovedAsideFailsNamingIt) {
  WriteTestFile(maker, "a user's file");
  // Read and write shared, deletion not: it can be neither moved nor renamed.
  UniqueFileHandle holder(CreateFileW(maker.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  ASSERT_TRUE(holder);
  HeldFolder folder;
  std::wstring refused;
  EXPECT_NE(Open(&folder, &refused), 0u);
  EXPECT_EQ(refused, maker);
  EXPECT_FALSE(folder.IsHeld());
}

// A look at an existing folder that fails is no finding that the folder is somebody else's:
// whichever call fails, the installer's folders stay where they are with what is in them, and
// the failure is told with the entry. (A security that may not be read is an answer where the
// volume keeps security, so the errors here are others than access denied.)
TEST_F(InstallerOwnedFolder, ALookThatFailsMovesNothingAside) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  HeldFolder made;
  ASSERT_EQ(Open(&made), 0u);
  made.Release();
  WriteTestFile(product + L"\\preset.f1s", "the installer's");
  for (const DWORD error :
       {static_cast<DWORD>(ERROR_SHARING_VIOLATION), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)}) {
    for (unsigned long long call = 1;; ++call) {
      HeldFolder folder;
      std::wstring refused;
      SetFaultPlanForTesting({call, false, error});
      const DWORD opened = Open(&folder, &refused);
      const bool failed = FailedCalls() > 0;
      ClearFaultPlanForTesting();
      folder.Release();
      EXPECT_TRUE(MovedAside(root.Path(), L"Quarnel").empty()) << "call " << call;
      EXPECT_TRUE(MovedAside(maker, L"Lumivane X4").empty()) << "call " << call;
      EXPECT_EQ(ReadTestFile(product + L"\\preset.f1s"), "the installer's") << "call " << call;
      if (!failed) {
        EXPECT_EQ(opened, 0u);
        break;
      }
      if (opened) EXPECT_FALSE(refused.empty()) << "call " << call;
    }
  }
}

// Program Files' security, as the maker's folder gets it.
const FolderSecurity kMakerSecurity{
    WinBuiltinAdministratorsSid,
    {{WinLocalSystemSid, FILE_ALL_ACCESS},
     {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
     {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}},
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"};

// Where the file system keeps security (Windows): folders a user made beforehand, with grants of
// their own anywhere below, are moved aside; the installer's own are kept.
TEST_F(InstallerOwnedFolder, FoldersWithAnotherProtectionAnywhereBelowAreMovedAside) {
  if (!KeepsFolderSecurity(root / L"probe", kMakerSecurity))
    GTEST_SKIP() << "this file system keeps no owners and access control lists to read back";
  // What a user could make before the first installation: the folders, granting themselves
  // (here: the users) full control, which everything below them inherits.
  UniqueLocalMemory usersFolder;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;OICI;FA;;;BU)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", SDDL_REVISION_1, usersFolder.put(),
      nullptr));
  SECURITY_ATTRIBUTES users{sizeof users, usersFolder.get(), FALSE};
  ASSERT_TRUE(CreateDirectoryW(maker.c_str(), &users));
  ASSERT_TRUE(CreateDirectoryW(product.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((product + L"\\Presets").c_str(), nullptr));

  HeldFolder folder;
  ASSERT_EQ(Open(&folder), 0u);
  folder.Release();
  EXPECT_EQ(FolderSecurityFault(maker, kMakerSecurity), "");
  EXPECT_FALSE(PathExists(product + L"\\Presets"));
  ASSERT_EQ(MovedAside(root.Path(), L"Quarnel").size(), 1u);

  // The installer's folders stay; a folder of another protection made below them goes aside.
  ASSERT_TRUE(CreateDirectoryW((product + L"\\Kept").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((product + L"\\Presets").c_str(), &users));
  ASSERT_EQ(Open(&folder), 0u);
  folder.Release();
  EXPECT_TRUE(PathExists(product + L"\\Kept"));
  EXPECT_FALSE(PathExists(product + L"\\Presets"));
  EXPECT_EQ(MovedAside(product, L"Presets").size(), 1u);
  EXPECT_EQ(MovedAside(root.Path(), L"Quarnel").size(), 1u);
}

}  // namespace
