// The built installer and uninstaller, elevated, against what a standard user may have laid out
// beforehand in the folders they can write to: files in a maker's folder the user made below
// ProgramData, a shortcut record naming another file, a package folder of the temporary folder
// with a file held open. Nothing outside the product's own files may change.
//
// Wine makes no links, so the planted files here are hard links (other names of files outside
// the product's folders) and plain files; the case with a junction on the way runs on Windows.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/zip_archive.h"
#include "integration/pending_file_operations.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/integration/directory_junction.h"
#include "tests/support/installer_process.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

constexpr DWORD kInstallFailure = 1603;

void CreateFolders(const std::wstring& path) {
  std::wstring folder;
  const PathParts names(path);
  for (const std::wstring& name : names.Components()) {
    folder += folder.empty() ? name : L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
}

std::wstring FolderPath(const std::wstring& path) {
  PathParts folder(path);
  folder.RemoveLast();
  return folder.Join();
}

// Makes |path| another name of |file|, in place of whatever had that name.
void PlantOtherName(const std::wstring& path, const std::wstring& file) {
  CreateFolders(FolderPath(path));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
  ASSERT_TRUE(CreateHardLinkW(path.c_str(), file.c_str(), nullptr)) << ToUtf8(path);
}

// A file outside the product's folders, with its content and attributes as they were made.
struct OutsideFile {
  OutsideFile(const ScratchFolder& folder, const std::wstring& name, DWORD attributes)
      : path(folder / name), content("someone else's " + ToUtf8(name)), attributes(attributes) {
    WriteTestFile(path, content);
    SetFileAttributesW(path.c_str(), attributes);
  }
  ~OutsideFile() { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); }
  void ExpectUnchanged() const {
    EXPECT_EQ(ReadTestFile(path), content) << ToUtf8(path);
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
        << ToUtf8(path);
  }
  std::wstring path;
  std::string content;
  DWORD attributes;
};

// The ProgramData archive's members as this test program carries them too.
struct ProgramDataMembers {
  ProgramDataMembers() {
    EXPECT_EQ(OpenZipResource(L"ZIP_FILE_PROGRAMDATA", &archive), 0u);
    if (!archive) return;
    for (int i = 0; i < archive->MemberCount(); ++i) {
      const ZipMember& member = archive->Member(i);
      if (member.IsFolder()) continue;
      if (settingsFile.empty() && EndsWith(member.name, L".f1s")) settingsFile = member.name;
      if (otherFile < 0 && !EndsWith(member.name, L".f1s")) otherFile = i;
    }
  }
  // The bytes of member |index|.
  std::string Content(int index) const {
    ZipReader reader(*archive);
    EXPECT_EQ(reader.Open(index), ZipResult::Success);
    std::string content;
    char buffer[65536];
    for (unsigned got = 0; reader.Read(buffer, sizeof buffer, &got) == ZipResult::Success && got;)
      content.append(buffer, got);
    EXPECT_EQ(reader.Close(), ZipResult::Success);
    return content;
  }

  std::unique_ptr<ZipArchive> archive;
  std::wstring settingsFile;
  int otherFile = -1;
};

class ElevatedSteps : public testing::Test {
 protected:
  const std::wstring programData = NormalizePath(CommonAppData());
  const std::wstring productData = programData + L"\\Quarnel\\Lumivane X4";
  ScratchFolder elsewhere;
};

TEST_F(ElevatedSteps, FilesPlantedInTheMakersFolderAreReplacedOrRemovedAndWhatTheyNameIsKept) {
  ProgramDataMembers members;
  ASSERT_FALSE(members.settingsFile.empty());
  ASSERT_GE(members.otherFile, 0);
  const std::wstring memberFile =
      PathParts(programData).Append(members.archive->Member(members.otherFile).name).Join();
  const std::wstring plantedSettings =
      FolderPath(PathParts(programData).Append(members.settingsFile).Join()) + L"\\planted.f1s";
  const std::wstring list = productData + L"\\ExternalEditors.csv";

  // The maker's folder as a standard user could have made it, with other names of files outside.
  const OutsideFile outsideList(elsewhere, L"list.csv", FILE_ATTRIBUTE_NORMAL);
  const OutsideFile outsideSettings(elsewhere, L"settings.f1s", FILE_ATTRIBUTE_READONLY);
  const OutsideFile outsideMember(elsewhere, L"member.dat", FILE_ATTRIBUTE_READONLY);
  PlantOtherName(list, outsideList.path);
  PlantOtherName(plantedSettings, outsideSettings.path);
  PlantOtherName(memberFile, outsideMember.path);
  // A sibling product, so that the editor list has a line to write.
  const std::wstring sibling =
      PathParts(ProgramFiles64()).Append(L"Quarnel\\Ostrel 3\\Quarnel Ostrel 3 x64.exe").Join();
  const bool siblingExisted = PathExists(sibling);
  if (!siblingExisted) WriteTestFile(sibling, "sibling");

  const DWORD exitCode = RunInstaller(L"/quiet");
  if (!siblingExisted) {
    DeleteFileW(sibling.c_str());
    RemoveDirectoryW(FolderPath(sibling).c_str());
  }

  EXPECT_EQ(exitCode, 0u);
  outsideList.ExpectUnchanged();
  outsideSettings.ExpectUnchanged();
  outsideMember.ExpectUnchanged();
  EXPECT_FALSE(PathExists(plantedSettings)) << "superseded by the archive's settings files";
  EXPECT_EQ(ReadTestFile(memberFile), members.Content(members.otherFile));
  EXPECT_EQ(ReadTestFile(list), ToUtf8(sibling) + ",Ostrel 3,4,2,1003,100,ORIGINAL,\n");
}

TEST_F(ElevatedSteps, AJunctionOnTheWayIntoTheMakersFolderIsRefusedAndNothingLandsBeyondIt) {
  ProgramDataMembers members;
  ASSERT_FALSE(members.settingsFile.empty());
  const std::wstring settingsFolder =
      FolderPath(PathParts(programData).Append(members.settingsFile).Join());
  const std::wstring settingsName = PathParts(members.settingsFile).Last();
  const OutsideFile outside(elsewhere, settingsName, FILE_ATTRIBUTE_NORMAL);
  RemoveTree(settingsFolder);
  CreateFolders(FolderPath(settingsFolder));
  {
    ScopedDirectoryJunction junction(settingsFolder, elsewhere.Path());
    if (junction.Error()) GTEST_SKIP() << junction.SkipReason();
    EXPECT_EQ(RunInstaller(L"/quiet"), kInstallFailure) << "the refused files raise Error";
    outside.ExpectUnchanged();
  }
  // The next installation finds the folder made afresh.
  EXPECT_EQ(RunInstaller(L"/quiet"), 0u);
  EXPECT_TRUE(PathExists(settingsFolder + L"\\" + settingsName));
}

TEST_F(ElevatedSteps, TheUninstallerDeletesNoRecordedFileButTheProductsOwnShortcuts) {
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);
  const std::wstring record = Product().installationKey + L"\\shortcuts";
  std::vector<std::wstring> links;
  for (const std::wstring& name : EnumValueNames(HKEY_CURRENT_USER, record, RegistryView::Default))
    links.push_back(ReadString(HKEY_CURRENT_USER, record, name, RegistryView::Default));
  ASSERT_FALSE(links.empty());
  // What another program of the user wrote into the record.
  const OutsideFile document(elsewhere, L"document.txt", FILE_ATTRIBUTE_NORMAL);
  const OutsideFile otherLink(elsewhere, L"Another Program.lnk", FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, record, L"Lumivane X4 | planted", document.path,
                        RegistryView::Default),
            0);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, record, L"Lumivane X4 | planted link", otherLink.path,
                        RegistryView::Default),
            0);

  const std::wstring uninstaller =
      PathParts(ProgramFiles64()).Append(L"Lumivane Software\\Lumivane X4 Uninstaller.exe").Join();
  EXPECT_EQ(RunProgram(uninstaller, L"\"Lumivane X4\" /quiet"), 0u);
  document.ExpectUnchanged();
  otherLink.ExpectUnchanged();
  for (const std::wstring& link : links) EXPECT_FALSE(PathExists(link)) << ToUtf8(link);
  EXPECT_TRUE(EnumValueNames(HKEY_CURRENT_USER, record, RegistryView::Default).empty());
}

TEST_F(ElevatedSteps, AFolderWhereEarlierInstallersPutThePackageIsLeftAsItWasAndNotScheduled) {
  // As SYSTEM the temporary folder is one that users may create folders in: a file held open
  // there, once scheduled for the restart by its path, would be deleted wherever a link put in
  // the folder's place leads by then.
  const std::wstring temp = TempFolder();
  const std::wstring stale = temp + L"vs2017";
  const std::wstring victim = stale + L"\\System32\\victim.dll";
  const std::wstring standInLog = temp + L"Lumivane vcredist stand-in.log";
  RemoveTree(stale);
  WriteTestFile(victim, "held by another program");
  DeleteFileW(standInLog.c_str());
  std::vector<std::wstring> pending;
  {
    UniqueFileHandle holder(CreateFileW(victim.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_EQ(RunInstaller(L"/quiet"), 0u);
    for (const std::wstring& entry :
         ReadMultiString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                         L"PendingFileRenameOperations"))
      if (!entry.empty() && entry.find(stale) != std::wstring::npos) pending.push_back(entry);
  }
  (void)CancelPendingFileOperations(stale);

  EXPECT_EQ(pending, std::vector<std::wstring>{});
  EXPECT_EQ(ReadTestFile(victim), "held by another program");
  // The package ran from a folder of the run's own in a temporary folder of the machine, which is
  // gone again.
  const std::string log = ReadTestFile(standInLog);
  std::string ranFrom;
  for (const std::wstring& folder : MachineTempFolders()) {
    const std::string start = "\"" + ToUtf8(folder) + "\\Lumivane X4 Setup-";
    if (log.size() >= start.size() &&
        CompareStringOrdinal(FromUtf8(log.substr(0, start.size())).c_str(), -1,
                             FromUtf8(start).c_str(), -1, TRUE) == CSTR_EQUAL)
      ranFrom = log.substr(0, start.size());
  }
  ASSERT_FALSE(ranFrom.empty()) << log;
  const std::string tail = "\\vs2017\\vcredist_x64.exe\" /q\r\n";
  ASSERT_EQ(log.find(ranFrom), 0u) << log;
  ASSERT_EQ(log.size(), ranFrom.size() + 8 + tail.size()) << log;
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_FALSE(PathExists(FromUtf8(log.substr(1, ranFrom.size() - 1 + 8))));
  RemoveTree(stale);
}

}  // namespace
