// A quiet installation removed again through the command line of its uninstall entry, and the
// next installation withdrawing the uninstaller's deletion that the removal left for the restart.

#include <gtest/gtest.h>
#include <shlobj.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/installation_log.h"
#include "engine/journal.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/integration/registry_access.h"
#include "tests/support/installer_process.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

using namespace std::string_literals;

// Runs one installation and one removal for the whole program and checks the outcome from many
// sides. The first use of TheRemoval() installs, notes what was recorded, plants files and records
// of others, and starts the uninstaller; the tests then compare the machine with the noted state.
// Some tests delete what was planted once they have checked it. The order matters towards the end:
// the repeated removal runs last in its suite, and the test that installs again comes after it,
// because it puts back the product whose absence the others check.
const std::wstring kUninstallEntryKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane Software Lumivane X4";
const std::wstring kSessionManagerKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const std::wstring kPendingValue = L"PendingFileRenameOperations";
const std::wstring kClassesKey = L"Software\\Classes\\";
const std::wstring kImageProgId = L"Quarnel.LumivaneX.1.Image";
const std::wstring kSidecarProgId = L"Quarnel.LumivaneX.1.Sidecar";
const std::wstring kCommandProgId = L"Quarnel.LumivaneX.1.Command";
const wchar_t* const kImageExtensions[] = {
    L"jpeg", L"jpg", L"tif", L"tiff", L"cr2", L"crw", L"nef", L"dng", L"raw", L"erf",
    L"raf",  L"3fr", L"fff", L"arw",  L"dcr", L"kdc", L"mrw", L"mos", L"iiq", L"rwl",
    L"mef",  L"mfw", L"nrw", L"orf",  L"rw2", L"pef", L"srw", L"x3f", L"srf", L"sr2"};
constexpr REGSAM k64 = KEY_WOW64_64KEY;

// Works in place on its own copy. Paths are lowered before they are compared or looked up in a
// set, since Windows file names do not depend on case while std::set and == do.
std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Depends on case, so callers lower both texts first. The size check comes first because the
// subtraction would wrap around for a text shorter than its tail.
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the extension without its dot: "jpg" gives Software\Classes\.jpg\OpenWithProgIds.
std::wstring OpenWithKey(const std::wstring& extension) {
  return kClassesKey + L"." + extension + L"\\OpenWithProgIds";
}

std::wstring FolderOf(const std::wstring& path) {
  PathParts parts(path);
  parts.RemoveLast();
  return parts.Join();
}

// The folders from the file's folder up to the nearest one named "Quarnel"; none without one.
std::vector<std::wstring> FoldersUpToMaker(const std::wstring& file) {
  std::vector<std::wstring> folders;
  // For C:\Program Files\Quarnel\Lumivane X4\a.exe this collects the "Lumivane X4" folder and then
  // "Quarnel", nearest first. The folders gathered on the way are dropped when the walk gets down
  // to one part without meeting "Quarnel".
  for (PathParts folder(FolderOf(file)); folder.Count() > 1; folder.RemoveLast()) {
    folders.push_back(folder.Join());
    if (folder.Last() == L"Quarnel") return folders;
  }
  return {};
}

// True when |folder| holds something that keeps it: a file that is not logged, or a folder that
// is not one of the removal's candidates or holds such a thing itself.
bool HoldsWhatStays(const std::wstring& folder, const std::set<std::wstring>& loggedLower,
                    const std::set<std::wstring>& candidatesLower) {
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  // A folder that cannot be listed, such as one that does not exist, counts as holding nothing.
  if (!find) return false;
  do {
    const std::wstring name = entry.cFileName;
    // These two have to be skipped: neither "folder\." nor "folder\.." is among the candidates, so
    // each folder would seem to hold something that stays.
    if (name == L"." || name == L"..") continue;
    const std::wstring child = folder + L"\\" + name;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // One file missing from the log settles the answer. A subfolder that is a candidate is
      // searched in turn, so a file deep below keeps the folders above it as well.
      if (!loggedLower.count(Lower(child))) return true;
    } else if (!candidatesLower.count(Lower(child)) ||
               HoldsWhatStays(child, loggedLower, candidatesLower)) {
      return true;
    }
  } while (FindNextFileW(find.get(), &entry));
  return false;
}

// The pending list as entries; the removal's own pair is the one whose destination is empty and
// whose source names the uninstaller.
std::vector<std::wstring> PendingEntries() {
  // Sources are at the even positions and their destinations at the odd ones.
  return ReadMultiString(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue);
}

// Looks for the product's name anywhere in the path, with the case as written, so it covers more
// than the uninstaller's own file.
bool NamesProduct(const std::wstring& text) {
  return text.find(Product().product) != std::wstring::npos;
}

// What the installation left and what the removal was given, seen just before the removal ran.
struct Removal {
  std::string failure;  // why the removal could not be made; empty when it was
  std::wstring uninstaller;
  std::vector<std::wstring> shortcutFiles;
  bool shortcutFilesExisted = true;
  std::vector<std::wstring> serverPathNames;
  bool serverPathKeysExisted = true;
  bool associationsExisted = false;
  std::vector<std::wstring> loggedFiles;
  std::wstring userFile;     // not logged, beside a logged file below "Quarnel"
  std::wstring outsideFile;  // logged, with no "Quarnel" folder above it
  std::vector<std::pair<std::wstring, bool>> candidates;  // folder, whether it must stay
  std::wstring foreignKey;                                // planted in the product-key record
  std::wstring foreignLink;                               // planted in the shortcut record
  std::wstring heldBackupFolder;  // of a committed run whose backup another program held
  std::vector<std::wstring> pendingAfterRemoval;
  // Also 0 when the uninstaller was never started, which is why |failure| has to be checked first.
  DWORD exitCode = 0;
};

// A committed run whose backup another program holds (as a host holds a plug-in it has loaded),
// which the removal's start cannot finish: the backup folder in |run|. The holder's handle stays
// open in |holder|.
void CommitWithAHeldBackup(Removal& run, UniqueFileHandle* holder) {
  const std::wstring publisher = FolderOf(run.uninstaller);
  const std::wstring plugIn = publisher + L"\\Held plug-in.dll";
  WriteTestFile(plugIn, "held");
  holder->reset(CreateFileW(plugIn.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr));
  std::unique_ptr<RunJournal> journal;
  HeldFolder folder;
  if (!*holder || RunJournal::Begin(JournalPath(), &journal) ||
      HeldFolder::Open(publisher, FolderCreation::OpenExisting, &folder) ||
      journal->MoveAside(folder, L"Held plug-in.dll")) {
    run.failure = "no run with a held backup could be made";
    return;
  }
  run.heldBackupFolder = journal->BackupFoldersForTesting().at(0);
  if (journal->Commit() || journal->LeftForNextStart().empty())
    run.failure = "the run with a held backup could not be committed with the backup left";
}

void InstallAndRemove(Removal& run) {
  const ProductIdentity& product = Product();
  if (const DWORD code = RunInstaller(L"/quiet")) {
    run.failure = "the quiet installation ended with " + std::to_string(code);
    return;
  }
  const std::wstring command =
      ReadString(HKEY_LOCAL_MACHINE, kUninstallEntryKey, L"UninstallString", RegistryView::Bits64);
  const size_t closingQuote = command.find(L'"', 1);
  if (command.empty() || command[0] != L'"' || closingQuote == std::wstring::npos ||
      command.compare(closingQuote + 1, 1, L" ") != 0) {
    run.failure = "no quoted program in UninstallString: " + ToUtf8(command);
    return;
  }
  run.uninstaller = command.substr(1, closingQuote - 1);
  const std::wstring arguments = command.substr(closingQuote + 2);

  const std::wstring shortcutsKey = product.installationKey + L"\\shortcuts";
  for (const std::wstring& name :
       EnumValueNames(HKEY_CURRENT_USER, shortcutsKey, RegistryView::Default)) {
    run.shortcutFiles.push_back(
        ReadString(HKEY_CURRENT_USER, shortcutsKey, name, RegistryView::Default));
    run.shortcutFilesExisted = run.shortcutFilesExisted && PathExists(run.shortcutFiles.back());
  }
  run.serverPathNames = EnumValueNames(
      HKEY_CURRENT_USER, product.installationKey + L"\\ServerPaths", RegistryView::Default);
  for (const std::wstring& name : run.serverPathNames)
    run.serverPathKeysExisted = run.serverPathKeysExisted &&
                                KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Quarnel\\" + name, k64);
  run.associationsExisted = KeyExists(HKEY_LOCAL_MACHINE, kClassesKey + kImageProgId, k64) &&
                            ValueExists(HKEY_LOCAL_MACHINE, OpenWithKey(L"jpg"), kImageProgId, k64);

  // A preset put into a host application's own folder, recorded as the installation records it.
  run.outsideFile = TempFolder() + L"Lumivane Removal Host\\Presets\\Lumivane X4.lrtemplate";
  WriteTestFile(run.outsideFile, "preset");
  const std::wstring log = InstallationLogPath();
  WriteTestFile(log, ReadTestFile(log) + ToUtf8(run.outsideFile) + "\r\n");
  run.loggedFiles = ReadInstallationLog(log);

  // The user's own file beside the first logged file that lies deeper than "Quarnel" itself.
  for (const std::wstring& file : run.loggedFiles) {
    if (FoldersUpToMaker(file).size() < 2) continue;
    run.userFile = FolderOf(file) + L"\\My own notes.txt";
    WriteTestFile(run.userFile, "the user's");
    break;
  }

  std::set<std::wstring> loggedLower;
  std::set<std::wstring> candidatesLower;
  std::set<std::wstring> candidates;
  for (const std::wstring& file : run.loggedFiles) {
    loggedLower.insert(Lower(file));
    for (const std::wstring& folder : FoldersUpToMaker(file)) {
      candidates.insert(folder);
      candidatesLower.insert(Lower(folder));
    }
  }
  for (const std::wstring& folder : candidates)
    run.candidates.emplace_back(folder, HoldsWhatStays(folder, loggedLower, candidatesLower));

  // What the user's own programs can write into the records: another product's key and another
  // program's link on the all-users desktop.
  run.foreignKey = L"Software\\Quarnel\\Ostrel 3";
  (void)WriteString(HKEY_LOCAL_MACHINE, run.foreignKey, L"ServerPath", L"C:\\Ostrel 3\\o.exe",
                    RegistryView::Bits64);
  (void)WriteString(HKEY_CURRENT_USER, product.installationKey + L"\\ServerPaths", L"Ostrel 3", L"",
                    RegistryView::Default);
  run.foreignLink = SpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Other Program.lnk";
  WriteTestFile(run.foreignLink, "another program's link");
  (void)WriteString(HKEY_CURRENT_USER, shortcutsKey, L"Other Program | desktop", run.foreignLink,
                    RegistryView::Default);

  UniqueFileHandle holder;
  CommitWithAHeldBackup(run, &holder);
  run.exitCode = RunProgram(run.uninstaller, arguments + L" /quiet");
  run.pendingAfterRemoval = PendingEntries();
}

const Removal& TheRemoval() {
  // The initializer of a local static runs once, at the first call, so all the tests see the same
  // removal. A failed attempt is kept too and is not repeated.
  static const Removal run = [] {
    Removal made;
    InstallAndRemove(made);
    return made;
  }();
  return run;
}

class RemovalThroughTheUninstaller : public testing::Test {
 protected:
  // A failed ASSERT here keeps the test's body from running, so the tests do not report
  // differences that only follow from a removal that did not take place.
  void SetUp() override {
    ASSERT_TRUE(TheRemoval().failure.empty()) << TheRemoval().failure;
    ASSERT_EQ(TheRemoval().exitCode, 0u);
  }
  // Initialized when the fixture is constructed, so the first test of the suite performs the
  // removal even before its SetUp.
  const Removal& run_ = TheRemoval();
};

TEST_F(RemovalThroughTheUninstaller, ShortcutsAndTheirRecordAreGone) {
  // These two checks keep the loop below from passing merely because there were no shortcuts or
  // they were never made.
  EXPECT_FALSE(run_.shortcutFiles.empty());
  EXPECT_TRUE(run_.shortcutFilesExisted);
  for (const std::wstring& file : run_.shortcutFiles) EXPECT_FALSE(PathExists(file)) << file;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product().installationKey + L"\\shortcuts"));
}

TEST_F(RemovalThroughTheUninstaller, ServerPathKeysAndTheirRecordAreGone) {
  // The names were read before "Ostrel 3" was planted, so the product's own name has to be the
  // only one.
  EXPECT_EQ(run_.serverPathNames, std::vector<std::wstring>{Product().product});
  EXPECT_TRUE(run_.serverPathKeysExisted);
  for (const std::wstring& name : run_.serverPathNames)
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Quarnel\\" + name, k64)) << name;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product().installationKey + L"\\ServerPaths"));
}

TEST_F(RemovalThroughTheUninstaller, PlantedRecordsGoAsRecordsAndWhatTheyNameStays) {
  // The record in the user's hive named this key, but the key is another product's and has to
  // outlast the removal. The same goes for the link on the desktop; both record keys disappear
  // with the planted values in them.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, run_.foreignKey, k64));
  EXPECT_EQ(ReadTestFile(run_.foreignLink), "another program's link");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product().installationKey + L"\\ServerPaths"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Product().installationKey + L"\\shortcuts"));
  (void)DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Quarnel", L"Ostrel 3", RegistryView::Bits64);
  // The planted key and link are gone from here on, so other tests must not count on them.
  DeleteFileW(run_.foreignLink.c_str());
}

TEST_F(RemovalThroughTheUninstaller, ImageAndSidecarGoWhileTheCommandAndOwnExtensionsStay) {
  EXPECT_TRUE(run_.associationsExisted);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClassesKey + kImageProgId, k64));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClassesKey + kSidecarProgId, k64));
  for (const wchar_t* extension : kImageExtensions)
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, OpenWithKey(extension), kImageProgId, k64))
        << extension;
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kClassesKey + kCommandProgId, k64));
  // The sidecar's value stays below the product's own extension although the ProgID it names was
  // deleted.
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, OpenWithKey(L"lumivane"), kSidecarProgId, k64));
  EXPECT_TRUE(
      ValueExists(HKEY_LOCAL_MACHINE, OpenWithKey(L"lumivaneCommand"), kCommandProgId, k64));
}

TEST_F(RemovalThroughTheUninstaller, EveryLoggedFileAndTheLogAreGone) {
  EXPECT_FALSE(run_.loggedFiles.empty());
  for (const std::wstring& file : run_.loggedFiles) {
    // The running uninstaller cannot delete itself; it goes at the next restart.
    if (Lower(file) == Lower(run_.uninstaller)) continue;
    EXPECT_FALSE(PathExists(file)) << file;
  }
  EXPECT_FALSE(PathExists(InstallationLogPath()));
}

TEST_F(RemovalThroughTheUninstaller, FoldersBelowQuarnelGoUnlessTheyHoldWhatWasNotLogged) {
  // Without a user's file the checks below would test empty paths.
  ASSERT_FALSE(run_.userFile.empty());
  EXPECT_TRUE(PathExists(run_.userFile));
  for (const std::wstring& folder : FoldersUpToMaker(run_.userFile))
    EXPECT_TRUE(PathExists(folder)) << folder;
  size_t removed = 0;
  for (const auto& [folder, stays] : run_.candidates) {
    // Checks both directions: a folder with something unlogged must still exist, and one without
    // must be gone.
    EXPECT_EQ(PathExists(folder), stays) << folder;
    removed += !stays;
  }
  // Makes sure that at least one folder was expected to go; with all of them staying, the loop
  // would pass without any folder removed.
  EXPECT_GT(removed, 0u);
}

TEST_F(RemovalThroughTheUninstaller, FileOutsideQuarnelGoesWhileItsFolderStays) {
  // The file was logged and goes, but with no "Quarnel" folder above it none of its folders is a
  // candidate for removal. The uninstaller's own folder stays as well.
  EXPECT_FALSE(PathExists(run_.outsideFile));
  EXPECT_TRUE(PathExists(FolderOf(run_.outsideFile)));
  EXPECT_TRUE(PathExists(FolderOf(run_.uninstaller)));
  RemoveTree(TempFolder() + L"Lumivane Removal Host");
}

TEST_F(RemovalThroughTheUninstaller, UninstallEntryIsGone) {
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallEntryKey, k64));
}

TEST_F(RemovalThroughTheUninstaller, UninstallerIsScheduledForDeletionAtRestart) {
  const std::vector<std::wstring> entries = PendingEntries();
  bool scheduled = false;
  // Steps over whole pairs; the bound i + 1 keeps an odd last entry from being read as a pair.
  for (size_t i = 0; i + 1 < entries.size(); i += 2)
    scheduled = scheduled ||
                (EndsWith(Lower(entries[i]), Lower(run_.uninstaller)) && entries[i + 1].empty());
  EXPECT_TRUE(scheduled);
}

// The removal is not held up by a committed run whose backup is held, and leaves its journal
// nowhere to block a later run: the restart deletes the backup, its folders and the journal,
// after the uninstaller.
TEST_F(RemovalThroughTheUninstaller, AHeldBackupOfACommittedRunIsLeftToTheRestart) {
  const std::wstring journal = JournalPath();
  const std::wstring waiting = journal.substr(0, journal.size() - 8) + L" committed-1.journal";
  const std::vector<std::wstring> expected = {run_.uninstaller, run_.heldBackupFolder + L"\\1\\1",
                                              run_.heldBackupFolder + L"\\1", run_.heldBackupFolder,
                                              waiting};
  std::vector<std::wstring> deleted;
  const std::vector<std::wstring>& entries = run_.pendingAfterRemoval;
  for (size_t i = 0; i + 1 < entries.size(); i += 2)
    for (const std::wstring& path : expected)
      if (entries[i + 1].empty() && EndsWith(Lower(entries[i]), Lower(path)))
        deleted.push_back(path);
  EXPECT_EQ(deleted, expected);
  EXPECT_FALSE(PathExists(journal));
}

// Runs last in its suite: the repeated removal schedules the uninstaller once more.
TEST_F(RemovalThroughTheUninstaller, RemovingAgainWithoutALogReportsIt) {
  // The first removal deleted the installation log, and the uninstaller reports that as a file not
  // found instead of success.
  EXPECT_EQ(RunProgram(run_.uninstaller, L"\"" + Product().product + L"\" /quiet"),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(InstallationAfterRemoval, WithdrawsTheUninstallersPairAndKeepsOtherProgramsByteForByte) {
  ASSERT_TRUE(TheRemoval().failure.empty()) << TheRemoval().failure;
  const std::vector<std::wstring> entries = PendingEntries();
  ASSERT_EQ(entries.size() % 2, 0u);
  std::wstring current;
  std::wstring others;
  std::vector<std::wstring> otherEntries;
  bool productPair = false;
  for (size_t i = 0; i < entries.size(); i += 2) {
    const std::wstring pair = entries[i] + L'\0' + entries[i + 1] + L'\0';
    current += pair;
    if (NamesProduct(entries[i]) || NamesProduct(entries[i + 1])) {
      productPair = true;
    } else {
      others += pair;
      otherEntries.insert(otherEntries.end(), {entries[i], entries[i + 1]});
    }
  }
  ASSERT_TRUE(productPair);
  // Another program's delete and rename pairs on either side of the product's.
  const std::wstring before =
      L"\\??\\C:\\Other Program\\old.dll\0\0"s
      L"\\??\\C:\\Other Program\\new.tmp\0\\??\\C:\\Other Program\\new.dll\0"s;
  const std::wstring after = L"\\??\\C:\\Other Program\\Temp\\x.dat\0\0"s;
  ASSERT_EQ(WriteRawMultiString(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue,
                                before + current + after + L'\0'),
            0);

  EXPECT_EQ(RunInstaller(L"/quiet"), 0u);
  // Nothing is left of the committed run whose backup was held during the removal.
  for (const wchar_t* pattern : {L"\\*.journal", L"\\*Backup*"}) {
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(FindFirstFileW((FolderOf(JournalPath()) + pattern).c_str(), &found));
    EXPECT_FALSE(find) << "left: " << ToUtf8(found.cFileName);
  }

  EXPECT_EQ(ReadRawValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue),
            before + others + after + L'\0');
  // Leave the machine's own pairs only; with none the value goes.
  (void)WriteMultiString(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue, otherEntries);
}

}  // namespace
