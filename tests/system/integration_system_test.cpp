// The entries a quiet installation leaves in Windows, read back with Win32 calls: the uninstall
// entry, the associations, the settings component, the shortcuts and the run-time package's run.
// Also the removal of those entries.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integration/file_associations.h"
#include "integration/shortcuts.h"
#include "integration/uninstall_entry.h"
#include "platform/known_folders.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/integration/registry_probes.h"
#include "tests/integration/shell_link_probe.h"
#include "tests/support/installer_process.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

using Values = std::map<std::wstring, std::wstring>;

// Drives the built installer with /quiet and compares what it leaves in the registry and the shell
// folders with expected values spelled out here. The first suite installs twice before its tests,
// so an entry doubled or a default taken over by the second run shows up. The second suite
// installs once more, and its tests call the product's removal functions in this process, each
// test on a different group of entries, so they can share that installation. The helpers at the
// top work out the expected paths and name the registry view in the calls where the 32-bit and
// 64-bit views matter.
constexpr REGSAM kView64 = KEY_WOW64_64KEY;
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::wstring kEntryName = L"Lumivane Software Lumivane X4";
const std::wstring kEntryKey = kUninstallKey + L"\\" + kEntryName;
// Ends in a backslash, so a ProgID or an extension with its dot is appended directly.
const std::wstring kClasses = L"Software\\Classes\\";
// Lies below HKEY_CURRENT_USER. Each value is named "<product> | <place>" and holds the full path
// of the link.
const std::wstring kShortcutRecord = L"Software\\Quarnel\\Lumivane X4\\installation\\shortcuts";
const std::wstring kStandInLog = L"Lumivane vcredist stand-in.log";
// Written without the leading dot; the tests put it in front when they build the key names.
const wchar_t* const kPhotoExtensions[] = {
    L"jpeg", L"jpg", L"tif", L"tiff", L"cr2", L"crw", L"nef", L"dng", L"raw", L"erf",
    L"raf",  L"3fr", L"fff", L"arw",  L"dcr", L"kdc", L"mrw", L"mos", L"iiq", L"rwl",
    L"mef",  L"mfw", L"nrw", L"orf",  L"rw2", L"pef", L"srw", L"x3f", L"srf", L"sr2"};

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Reads the folder from the 64-bit view, because a 32-bit process reading the redirected view
// would get the x86 Program Files folder. Empty when the value is missing.
std::wstring ProgramFiles() {
  return ProbeText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   L"ProgramFilesDir", kView64)
      .value_or(L"");
}

std::wstring ProductExecutable() {
  return ProgramFiles() + L"\\Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe";
}

// Empty when the shell has no such folder; the FALSE means that a missing folder is not created.
std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  return SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) ? path : L"";
}

// The user's Quick Launch folder, made when missing, as every Windows since Vista has one; empty
// where the system does not know the folder (Wine's shell does not), and then the installer makes
// no quick-launch shortcut.
std::wstring QuickLaunchFolder() {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_QuickLaunch, KF_FLAG_CREATE, nullptr, &path);
  // Takes the buffer before the result is tested, since the caller has to free it whether or not
  // the call succeeded. The returned string is copied from |path| before |owner| frees it.
  UniqueCoTaskMemory owner(path);
  return SUCCEEDED(result) && path ? path : L"";
}

// One value of the shortcut record: its name, and the link path that is its data.
struct Shortcut {
  std::wstring recordName;
  std::wstring link;
};

// The quick-launch shortcut has to stay last: TheThirdShortcutIsInTheQuickLaunchFolder takes it
// from the back of the list. There are two shortcuts where the system knows no Quick Launch
// folder, three otherwise.
std::vector<Shortcut> ExpectedShortcuts() {
  std::vector<Shortcut> shortcuts = {
      {L"Lumivane X4 | desktop", ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Lumivane X4.lnk"},
      {L"Lumivane X4 | start_menu",
       ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Lumivane Software\\Lumivane X4.lnk"},
  };
  const std::wstring quickLaunch = QuickLaunchFolder();
  if (!quickLaunch.empty())
    shortcuts.push_back({L"Lumivane X4 | quick_launch", quickLaunch + L"\\Lumivane X4.lnk"});
  return shortcuts;
}

// Writes a text value in the 64-bit view, making the key when it is missing, and returns the Win32
// error code. An empty |name| writes the key's default value. The size passed on is in bytes and
// counts the terminator: "abc" gives (3 + 1) * 2 = 8.
LONG WriteText64(HKEY root, const std::wstring& keyPath, const std::wstring& name,
                 const std::wstring& text) {
  UniqueHkey key;
  LONG result = RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView64,
                                nullptr, key.put(), nullptr);
  if (result != ERROR_SUCCESS) {
    // No key was opened, so the wrapper must not try to close one.
    key.release();
    return result;
  }
  return RegSetValueExW(key.get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Lists the direct subkeys in the 64-bit view. A key that cannot be opened gives an empty list,
// the same as a key without subkeys.
std::vector<std::wstring> SubkeyNames64(HKEY root, const std::wstring& keyPath) {
  std::vector<std::wstring> names;
  UniqueHkey key;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | kView64, key.put()) !=
      ERROR_SUCCESS) {
    key.release();
    return names;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // The call reads this as the buffer's capacity and overwrites it with the length of the name
    // without its terminator, so it is set again for each key. Key names have at most 255
    // characters, so 256 leaves room for the terminator.
    DWORD length = 256;
    if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(name, length);
  }
  return names;
}

// Compares without regard to case, because the shell may hand a path back in another spelling than
// the one it was given.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Two quiet installations in a row, with a default program of ".jpg" that belongs to another
// application seeded before them.
class QuietInstallationEntries : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. The old default has to be saved before the foreign one is
  // written, and the foreign one has to be in place before the first installation. EXPECT records
  // a failure here but still lets the tests run.
  static void SetUpTestSuite() {
    savedJpegDefault_ = ProbeText(HKEY_LOCAL_MACHINE, kClasses + L".jpg", L"", kView64);
    EXPECT_EQ(WriteText64(HKEY_LOCAL_MACHINE, kClasses + L".jpg", L"", kOtherJpegProgram),
              ERROR_SUCCESS);
    // Windows keeps a Quick Launch folder in every profile; make sure this one has it too.
    (void)QuickLaunchFolder();
    // A log left by an earlier run would add its lines to the two that the run-time package test
    // counts.
    DeleteFileW((TempFolder() + kStandInLog).c_str());
    for (int run = 0; run < 2; ++run) EXPECT_EQ(RunInstaller(L"/quiet"), 0u) << "run " << run;
  }
  static void TearDownTestSuite() {
    // An absent default and an empty one are different states: with nothing saved the value is
    // deleted again instead of being written as empty text.
    if (savedJpegDefault_)
      (void)WriteText64(HKEY_LOCAL_MACHINE, kClasses + L".jpg", L"", *savedJpegDefault_);
    else
      RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, (kClasses + L".jpg").c_str(), nullptr);
  }

  // A ProgID that is none of the product's, so finding it after the installations proves that the
  // default was left alone.
  static constexpr const wchar_t* kOtherJpegProgram = L"Another.Viewer.Jpeg";
  static inline std::optional<std::wstring> savedJpegDefault_;
};

TEST_F(QuietInstallationEntries, OneUninstallEntryOfFourValuesIn64BitViewOnly) {
  const std::wstring uninstaller =
      ProgramFiles() + L"\\Lumivane Software\\Lumivane X4 Uninstaller.exe";
  // The whole map is compared, so a fifth text value would fail as well as a missing one. The
  // uninstaller and its argument are quoted separately with one blank between them, a form that
  // the removal has to be able to take apart.
  EXPECT_EQ(ProbeTexts(HKEY_LOCAL_MACHINE, kEntryKey, kView64),
            (Values{{L"DisplayName", kEntryName},
                    {L"UninstallString", Quoted(uninstaller) + L" \"Lumivane X4\""},
                    {L"Publisher", L"Lumivane Software"},
                    {L"DisplayIcon", Quoted(uninstaller)}}));
  EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kEntryKey, kView32));

  // Counts by display name over all the subkeys, so a second installation that registered itself
  // under another key name would make this 2.
  int entries = 0;
  for (const std::wstring& name : SubkeyNames64(HKEY_LOCAL_MACHINE, kUninstallKey))
    if (ProbeText(HKEY_LOCAL_MACHINE, kUninstallKey + L"\\" + name, L"DisplayName", kView64) ==
        kEntryName)
      ++entries;
  EXPECT_EQ(entries, 1);
}

// The expected command has the closing quote of the program directly followed by the opening quote
// of the file name, as in "C:\a.exe""%1". The number after the comma in the icon text selects the
// icon within the executable.
TEST_F(QuietInstallationEntries, TheProgIdsOpenTheProductWithNoBlankBeforeTheFileName) {
  const std::wstring executable = Quoted(ProductExecutable());
  const struct {
    const wchar_t* progId;
    const wchar_t* description;
    const wchar_t* icon;
  } progIds[] = {
      {L"Quarnel.LumivaneX.1.Image", L"Quarnel Photo File", L",0"},
      {L"Quarnel.LumivaneX.1.Sidecar", L"Quarnel Adjustments File", L",0"},
      {L"Quarnel.LumivaneX.1.Command", L"Lumivane Command File", L",1"},
  };
  for (const auto& entry : progIds) {
    const std::wstring key = kClasses + entry.progId;
    EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, key, L"", kView64), entry.description);
    EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, key + L"\\DefaultIcon", L"", kView64),
              executable + entry.icon);
    EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, key + L"\\shell\\open\\command", L"", kView64),
              executable + L"\"%1\"");
  }
}

TEST_F(QuietInstallationEntries, TheProductJoinsTheOpenWithListsAndTakesNoDefaultOver) {
  // The two extensions of the product's own plus the thirty photo extensions make 32 checks.
  std::vector<std::pair<std::wstring, std::wstring>> openWith = {
      {L".lumivane", L"Quarnel.LumivaneX.1.Sidecar"},
      {L".lumivaneCommand", L"Quarnel.LumivaneX.1.Command"}};
  for (const wchar_t* extension : kPhotoExtensions)
    openWith.emplace_back(std::wstring(L".") + extension, L"Quarnel.LumivaneX.1.Image");
  // Membership is a value named after the ProgID with no data. The comparison with empty text
  // therefore requires the value to exist; a missing one would read as nullopt.
  for (const auto& [extension, progId] : openWith)
    EXPECT_EQ(
        ProbeText(HKEY_LOCAL_MACHINE, kClasses + extension + L"\\OpenWithProgIds", progId, kView64),
        L"")
        << extension;

  // The seeded foreign default has survived both installations, and the product's own extensions
  // have no default value at all, which nullopt tells apart from an empty one.
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, kClasses + L".jpg", L"", kView64), kOtherJpegProgram);
  for (const wchar_t* own : {L".lumivane", L".lumivaneCommand"})
    EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, kClasses + own, L"", kView64), std::nullopt) << own;
}

TEST_F(QuietInstallationEntries, TheSettingsComponentIsRecordedIn32BitViewAndOwnsF1s) {
  const std::wstring folder = ProgramFiles() + L"\\Quarnel\\Corvalen";
  const std::wstring componentKey = L"Software\\Quarnel\\Shared Components\\Corvalen";
  // The component is recorded in the 32-bit view alone; the 64-bit view must not show the value.
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, componentKey, L"Lumivane X4", kView32), folder);
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, componentKey, L"Lumivane X4", kView64), std::nullopt);

  const std::wstring program = Quoted(folder + L"\\Corvalen.exe");
  const std::wstring progIdKey = kClasses + L"Quarnel.SettingDocument.1";
  // Unlike the photo extensions, .f1s gets the component's ProgID as its default program.
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, kClasses + L".f1s", L"", kView64),
            L"Quarnel.SettingDocument.1");
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, progIdKey, L"", kView64), L"Quarnel Setting File");
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, progIdKey + L"\\DefaultIcon", L"", kView64),
            program + L",1");
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, progIdKey + L"\\shell\\open\\command", L"", kView64),
            program + L"\"%1\"");
}

TEST_F(QuietInstallationEntries, TheShortcutsStartTheProductAndAreRecorded) {
  // Shell links are read through COM objects, so COM has to be initialized on this thread for as
  // long as the links are probed.
  ScopedComInitialization com;
  ASSERT_TRUE(com.succeeded());
  Values expectedRecord;
  for (const Shortcut& shortcut : ExpectedShortcuts()) {
    // The expected record grows with the links checked and is compared as a whole after the loop,
    // so a record value without a matching shortcut fails too.
    expectedRecord[shortcut.recordName] = shortcut.link;
    const std::optional<ShellLinkFacts> link = ProbeShellLink(shortcut.link);
    ASSERT_TRUE(link) << shortcut.link;
    EXPECT_TRUE(SamePath(link->target, ProductExecutable())) << link->target;
    EXPECT_EQ(link->description, L"Lumivane X4");
  }
  EXPECT_EQ(ProbeTexts(HKEY_CURRENT_USER, kShortcutRecord), expectedRecord);
}

TEST_F(QuietInstallationEntries, TheThirdShortcutIsInTheQuickLaunchFolder) {
  const std::wstring quickLaunch = QuickLaunchFolder();
  if (quickLaunch.empty()) {
    GTEST_SKIP() << "the system knows no Quick Launch folder (Wine's shell does not): the "
                    "installer makes two shortcuts, and only those are checked";
  }
  const std::vector<Shortcut> shortcuts = ExpectedShortcuts();
  // Has to hold before back() is used, which would otherwise name the start menu shortcut.
  ASSERT_EQ(shortcuts.size(), 3u);
  EXPECT_EQ(shortcuts.back().link, quickLaunch + L"\\Lumivane X4.lnk");
  EXPECT_TRUE(PathExists(shortcuts.back().link));
}

TEST_F(QuietInstallationEntries, TheRunTimePackageRanQuietlyOncePerInstallationAndIsGone) {
  const std::string log = ReadTestFile(TempFolder() + kStandInLog);
  // Each run ends its line with a line end, so "a\r\nb\r\n" splits into "a", "b" and an empty
  // text: three parts.
  const std::vector<std::string> lines = Split(log, "\r\n");
  ASSERT_EQ(lines.size(), 3u) << log;  // two runs, then the empty text after the last line end
  for (size_t i = 0; i < 2; ++i) {
    const std::string& line = lines[i];
    // The line has to begin with a quote and end with this text. What lies between, the folder the
    // package was unpacked to, is left open.
    const std::string tail = "\\vs2017\\vcredist_x64.exe\" /q";
    EXPECT_EQ(line.substr(0, 1), "\"") << line;
    // Without this check a line shorter than |tail| would make the unsigned subtraction below wrap
    // around.
    ASSERT_GE(line.size(), tail.size()) << line;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  }
  // The folder of the unpacked package has been removed from the temporary folder again.
  EXPECT_FALSE(PathExists(TempFolder() + L"vs2017"));
}

// The removal's part of the entries, after a quiet installation of its own.
class RemovalOfTheEntries : public ::testing::Test {
 protected:
  // One installation serves all three tests, since each removes entries that the others do not
  // look at.
  static void SetUpTestSuite() { EXPECT_EQ(RunInstaller(L"/quiet"), 0u); }
};

TEST_F(RemovalOfTheEntries, AssociationsLoseImageAndSidecarButKeepTheCommandFiles) {
  RemoveFileAssociations();
  for (const wchar_t* gone : {L"Quarnel.LumivaneX.1.Image", L"Quarnel.LumivaneX.1.Sidecar"})
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kClasses + gone, kView64)) << gone;
  // Only the product's value goes; the OpenWithProgIds key itself stays, as other programs may
  // have their values in it.
  for (const wchar_t* extension : kPhotoExtensions) {
    const std::wstring openWith = kClasses + L"." + extension + L"\\OpenWithProgIds";
    EXPECT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, openWith, kView64)) << extension;
    EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, openWith, L"Quarnel.LumivaneX.1.Image", kView64),
              std::nullopt)
        << extension;
  }
  EXPECT_TRUE(
      ProbeKeyExists(HKEY_LOCAL_MACHINE, kClasses + L"Quarnel.LumivaneX.1.Command", kView64));
  // The value below .lumivane stays even though the ProgID it names was removed above.
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, kClasses + L".lumivane\\OpenWithProgIds",
                      L"Quarnel.LumivaneX.1.Sidecar", kView64),
            L"");
  EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, kClasses + L".lumivaneCommand\\OpenWithProgIds",
                      L"Quarnel.LumivaneX.1.Command", kView64),
            L"");
}

TEST_F(RemovalOfTheEntries, TheUninstallEntryGoesWithWhatOthersAddedToIt) {
  // A foreign value and a foreign subkey are put into the entry first. A registry key that still
  // has subkeys cannot be deleted by a plain key deletion, so the entry goes only when its whole
  // tree is removed.
  ASSERT_EQ(WriteText64(HKEY_LOCAL_MACHINE, kEntryKey, L"EstimatedSize", L"added by another"),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteText64(HKEY_LOCAL_MACHINE, kEntryKey + L"\\Added", L"", L"by another"),
            ERROR_SUCCESS);
  EXPECT_EQ(RemoveUninstallEntry(), 0u);
  EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kEntryKey, kView64));
}

TEST_F(RemovalOfTheEntries, TheRecordedShortcutsAndTheRecordGoButTheStartMenuFolderStays) {
  const std::vector<Shortcut> shortcuts = ExpectedShortcuts();
  // The links have to exist beforehand, or their absence after the removal would prove nothing.
  for (const Shortcut& shortcut : shortcuts)
    ASSERT_TRUE(PathExists(shortcut.link)) << shortcut.link;
  EXPECT_EQ(RemoveShortcuts(), 0u);
  for (const Shortcut& shortcut : shortcuts)
    EXPECT_FALSE(PathExists(shortcut.link)) << shortcut.link;
  EXPECT_FALSE(ProbeKeyExists(HKEY_CURRENT_USER, kShortcutRecord));
  // The product's link is gone from this folder, but the folder itself is kept.
  EXPECT_TRUE(PathExists(ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Lumivane Software"));
}

}  // namespace
