// The built installer against what a standard user plants in the folders that users can write to:
// libraries beside the installer in a Downloads folder, a file held open in the product's
// ProgramData folder, another file's name where the quiet run writes its report.

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "integration/file_associations.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/folder_security.h"
#include "tests/support/installer_process.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"
#include "tests/ui/gui_driver.h"
#include "ui/wizard_ids.h"

using namespace lumivane;

namespace {

// Names that Windows' own libraries, and the libraries they load, go by.
const wchar_t* const kPlantedNames[] = {
    L"shcore.dll",  L"Msftedit.DLL", L"propsys.dll",  L"RICHED20.DLL", L"shlwapi.dll",
    L"shell32.dll", L"comctl32.dll", L"user32.dll",   L"gdi32.dll",    L"gdiplus.dll",
    L"ole32.dll",   L"oleaut32.dll", L"advapi32.dll", L"rpcrt4.dll",   L"wininet.dll",
    L"uxtheme.dll", L"version.dll",  L"dwmapi.dll",   L"userenv.dll",  L"winmm.dll",
    L"secur32.dll", L"cryptbase.dll"};

// The marker library, from the test program's second argument (CTest passes it).
std::wstring PlantedLibraryPath() {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 2 ? WindowsPathFromArgument(arguments[2].c_str()) : std::wstring();
}

// The search-order probe, from the test program's third argument.
std::wstring SearchOrderProbePath() {
  const std::vector<std::string> arguments = testing::internal::GetArgvs();
  return arguments.size() > 3 ? WindowsPathFromArgument(arguments[3].c_str()) : std::wstring();
}

// A folder of the test's own in the current user's Downloads folder, holding a copy of the
// installer and the marker library under every planted name.
class PlantedDownloads : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring downloads = SpecialFolderPath(CSIDL_PROFILE) + L"\\Downloads";
    CreateDirectoryW(downloads.c_str(), nullptr);
    folder = downloads + L"\\Lumivane planted test";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    installer = folder + L"\\Lumivane X4 Installer.exe";
    ASSERT_TRUE(CopyFileW(InstallerPath().c_str(), installer.c_str(), FALSE));
    for (const wchar_t* name : kPlantedNames)
      ASSERT_TRUE(CopyFileW(PlantedLibraryPath().c_str(), (folder + L"\\" + name).c_str(), FALSE))
          << ToUtf8(name);
  }
  void TearDown() override { RemoveTree(folder); }

  // The planted libraries that some process loaded.
  std::vector<std::wstring> Loaded() const {
    std::vector<std::wstring> loaded;
    for (const wchar_t* name : kPlantedNames)
      if (PathExists(folder + L"\\" + name + L".loaded")) loaded.push_back(name);
    return loaded;
  }

  std::wstring folder;
  std::wstring installer;
};

TEST_F(PlantedDownloads, NoLibraryBesideTheInstallerIsLoadedByTheQuietRunOrTheWizard) {
  const std::wstring product = ProductExecutablePath(L"Lumivane X4");
  DeleteFileW(product.c_str());
  EXPECT_EQ(RunProgram(installer, L"/quiet"), 0u);
  EXPECT_TRUE(PathExists(product)) << "the product is installed";
  EXPECT_EQ(Loaded(), std::vector<std::wstring>{}) << "after the quiet run";

  gui::DrivenProcess wizard;
  ASSERT_TRUE(wizard.Start(installer));
  const HWND window = wizard.WaitForWindow(WizardIds::kWindowClass, 60000);
  ASSERT_TRUE(window) << "the wizard opens";
  // Every page made and the first one drawn: the pictures are decoded by then.
  ASSERT_TRUE(gui::Settle(window));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(wizard.WaitForExit(60000), std::optional<DWORD>(0));
  EXPECT_EQ(Loaded(), std::vector<std::wstring>{}) << "after the wizard";
}

// Windows' own libraries load the libraries they need by their bare names, through the search
// order of the process; a program that begins as the installer's programs do gets them from the
// system folder, never from beside itself.
TEST_F(PlantedDownloads, ALibraryLoadedByItsBareNameComesFromTheSystemFolder) {
  const std::wstring probe = folder + L"\\search order probe.exe";
  ASSERT_TRUE(CopyFileW(SearchOrderProbePath().c_str(), probe.c_str(), FALSE));
  const std::wstring report = folder + L"\\loaded from.txt";
  ASSERT_EQ(RunProgram(probe, L"\"" + report + L"\""), 0u);
  PathParts loadedFrom(FromUtf8(ReadTestFile(report)));
  EXPECT_EQ(loadedFrom.Last(), L"version.dll");
  loadedFrom.RemoveLast();
  wchar_t systemFolder[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
  EXPECT_EQ(CompareStringOrdinal(loadedFrom.Join().c_str(), -1,
                                 PathParts(systemFolder).Join().c_str(), -1, TRUE),
            CSTR_EQUAL)
      << ToUtf8(loadedFrom.Join());
  EXPECT_EQ(Loaded(), std::vector<std::wstring>{});
}

// Program Files' security: the owner Administrators and a DACL of its own granting full control
// to the system and the administrators and reading and running to the users.
const FolderSecurity kProgramFilesLikeSecurity{
    WinBuiltinAdministratorsSid,
    {{WinLocalSystemSid, FILE_ALL_ACCESS},
     {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
     {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}},
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"};

TEST(PlantedProgramData, AnEditorListHeldOpenIsNotAdoptedAndTheRunFailsNamingIt) {
  RedirectedTempFolder temp;
  const std::wstring maker = PathParts(CommonAppData()).Append(L"Quarnel").Join();
  const std::wstring list = maker + L"\\Lumivane X4\\ExternalEditors.csv";
  WriteTestFile(list, "C:\\Users\\Public\\planted.exe,Planted,9,2,1003,100,ORIGINAL,\n");
  {
    // Read and write shared, deletion not: the installer can neither delete nor replace it.
    UniqueFileHandle holder(CreateFileW(list.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_EQ(RunInstaller(L"/quiet"), static_cast<DWORD>(ERROR_INSTALL_FAILURE));
  }
  EXPECT_EQ(ReadTestFile(list), "C:\\Users\\Public\\planted.exe,Planted,9,2,1003,100,ORIGINAL,\n")
      << "nothing written into the user's file";
  const QuietRunReportFile report(temp.Path() + L"Lumivane X4 Installation.txt");
  ASSERT_TRUE(report.wellFormed);
  const std::vector<std::wstring> errors = report.ErrorLines();
  // The list, or where the file system keeps security the user's folder on its way, which cannot
  // be moved aside while the user holds a file in it.
  bool named = false;
  for (const std::wstring& item : {list, maker + L"\\Lumivane X4", maker})
    named = named || std::find(errors.begin(), errors.end(), L"Error: " + item) != errors.end();
  EXPECT_TRUE(named) << ToUtf8(list);
  DeleteFileW(list.c_str());
  // Once the user lets go, the next installation makes the folder its own.
  EXPECT_EQ(RunInstaller(L"/quiet"), 0u);

  if (!KeepsFolderSecurity(PathParts(CommonAppData()).Append(L"Lumivane probe").Join(),
                           kProgramFilesLikeSecurity))
    GTEST_SKIP() << "this file system keeps no owners and access control lists to read back";
  EXPECT_EQ(FolderSecurityFault(maker, kProgramFilesLikeSecurity), "");
}

TEST(PlantedReport, AnotherFilesNameWhereTheReportGoesLeavesThatFileUnchanged) {
  RedirectedTempFolder temp;
  ScratchFolder elsewhere;
  const std::wstring other = elsewhere / L"read-only.txt";
  WriteTestFile(other, "someone else's");
  ASSERT_TRUE(SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::wstring reportPath = temp.Path() + L"Lumivane X4 Installation.txt";
  ASSERT_TRUE(CreateHardLinkW(reportPath.c_str(), other.c_str(), nullptr));

  EXPECT_EQ(RunInstaller(L"/quiet"), 0u);
  EXPECT_EQ(ReadTestFile(other), "someone else's");
  EXPECT_EQ(GetFileAttributesW(other.c_str()) & FILE_ATTRIBUTE_READONLY,
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(QuietRunReportFile(reportPath).wellFormed) << "the report is a file of its own";
  SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
