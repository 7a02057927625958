#include "engine/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/member_pipeline.h"
#include "platform/fault_seam.h"
#include "platform/held_folder.h"
#include "platform/protected_folder.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// A run in a scratch folder of its own, with registry keys of its own (HKCU, and HKLM in the
// 64-bit view), whose journal lies in the scratch folder too.
class Journal : public testing::Test {
 protected:
  // Declared first because journalPath is built from it, and members are initialised in the order
  // of their declaration.
  ScratchFolder folder;
  const std::wstring journalPath = folder / L"run.journal";
  // The process id keeps test processes running at the same time out of each other's keys.
  const std::wstring key =
      L"Software\\LumivaneJournalTests\\Run" + std::to_wstring(GetCurrentProcessId());

  void SetUp() override {
    WriteTestFile(folder / L"files\\kept.txt", "kept before");
    WriteTestFile(folder / L"files\\replaced.dll", "replaced before");
    WriteTestFile(folder / L"files\\deleted.f1s", "deleted before");
    WriteTestFile(folder / L"files\\in the way", "in the way before");
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, key, L"overwritten", L"old", RegistryView::Default),
              0);
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, key + L"\\tree\\deeper", L"inside", L"tree data",
                          RegistryView::Default),
              0);
    ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"machine", L"old", RegistryView::Bits64), 0);
  }
  void TearDown() override {
    (void)DeleteKeyTree(HKEY_CURRENT_USER, key, RegistryView::Default);
    (void)DeleteKeyTree(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64);
  }

  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  HeldFolder Held(const std::wstring& path) {
    HeldFolder held;
    EXPECT_EQ(HeldFolder::Open(path, FolderCreation::OpenExisting, &held), 0u);
    return held;
  }

  // What a run does, each change noted first: a file replaced, a file deleted, a folder and a file
  // made, a value overwritten, a value and a key added, a tree deleted, a machine value rewritten.
  void ChangeEverything(RunJournal& journal) {
    journal.BeginStep();
    HeldFolder files = Held(folder / L"files");
    ASSERT_EQ(journal.MoveAside(files, L"replaced.dll"), 0u);
    ASSERT_EQ(journal.WillCreateFile(folder / L"files\\replaced.dll"), 0u);
    WriteTestFile(folder / L"files\\replaced.dll", "replaced by the run");
    // As a member stored read-only leaves it: Windows renames nothing over such a file.
    ASSERT_TRUE(
        SetFileAttributesW((folder / L"files\\replaced.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(journal.MoveAside(files, L"deleted.f1s"), 0u);
    // A file that vanished before it could go aside: the one made in its place is the run's.
    ASSERT_EQ(journal.MoveAside(files, L"vanished.txt"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(journal.WillCreateFile(folder / L"files\\vanished.txt"), 0u);
    WriteTestFile(folder / L"files\\vanished.txt", "made by the run");
    // An entry renamed out of the way of a folder the run makes in its place.
    ASSERT_EQ(journal.WillRename(files, L"in the way", L"in the way.moved"), 0u);
    ASSERT_EQ(files.RenameEntry(L"in the way", L"in the way.moved"), 0u);
    ASSERT_EQ(journal.WillCreateFolder(folder / L"files\\in the way"), 0u);
    ASSERT_EQ(journal.WillCreateFile(folder / L"files\\in the way\\inside.txt"), 0u);
    WriteTestFile(folder / L"files\\in the way\\inside.txt", "made by the run");
    journal.BeginStep();
    ASSERT_EQ(journal.WillCreateFolder(folder / L"files\\new"), 0u);
    ASSERT_EQ(journal.WillCreateFile(folder / L"files\\new\\added.txt"), 0u);
    WriteTestFile(folder / L"files\\new\\added.txt", "added by the run");
    for (const wchar_t* name : {L"overwritten", L"added"}) {
      ASSERT_EQ(journal.RecordRegistryValue(HKEY_CURRENT_USER, key, name, RegistryView::Default),
                0u);
      ASSERT_EQ(WriteString(HKEY_CURRENT_USER, key, name, L"new", RegistryView::Default), 0);
    }
    ASSERT_EQ(journal.RecordRegistryValue(HKEY_CURRENT_USER, key + L"\\made\\deeper", L"v",
                                          RegistryView::Default),
              0u);
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, key + L"\\made\\deeper", L"v", L"new",
                          RegistryView::Default),
              0);
    ASSERT_EQ(journal.RecordRegistryTree(HKEY_CURRENT_USER, key + L"\\tree", RegistryView::Default),
              0u);
    ASSERT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, key + L"\\tree", RegistryView::Default), 0);
    ASSERT_EQ(
        journal.RecordRegistryValue(HKEY_LOCAL_MACHINE, key, L"machine", RegistryView::Bits64), 0u);
    ASSERT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"machine", L"new", RegistryView::Bits64), 0);
  }

  void ExpectAsBefore() {
    EXPECT_EQ(ReadTestFile(folder / L"files\\kept.txt"), "kept before");
    EXPECT_EQ(ReadTestFile(folder / L"files\\replaced.dll"), "replaced before");
    EXPECT_EQ(ReadTestFile(folder / L"files\\deleted.f1s"), "deleted before");
    EXPECT_FALSE(PathExists(folder / L"files\\new"));
    EXPECT_FALSE(PathExists(folder / L"files\\vanished.txt"));
    EXPECT_EQ(ReadTestFile(folder / L"files\\in the way"), "in the way before");
    EXPECT_FALSE(PathExists(folder / L"files\\in the way.moved"));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"overwritten", RegistryView::Default), L"old");
    EXPECT_EQ(EnumValueNames(HKEY_CURRENT_USER, key, RegistryView::Default),
              std::vector<std::wstring>{L"overwritten"});
    EXPECT_EQ(EnumSubKeys(HKEY_CURRENT_USER, key, RegistryView::Default),
              std::vector<std::wstring>{L"tree"});
    EXPECT_EQ(
        ReadString(HKEY_CURRENT_USER, key + L"\\tree\\deeper", L"inside", RegistryView::Default),
        L"tree data");
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"machine", RegistryView::Bits64), L"old");
  }

  // Nothing of the journal is left: neither its file, nor one beside it, nor a backup folder.
  void ExpectNoJournalLeft() {
    EXPECT_FALSE(PathExists(journalPath));
    for (const wchar_t* pattern : {L"*.journal", L"*Backup*"}) {
      WIN32_FIND_DATAW found;
      HANDLE find = FindFirstFileW((folder / pattern).c_str(), &found);
      EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "left: " << ToUtf8(found.cFileName);
      if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
  }
};

TEST_F(Journal, IsOneLineOfTextPerRecordAndOnlyOneRunAtATime) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  // A tab separates the fields of a record, so a tab within a path is written as %09. The percent
  // sign becomes %25, or a path that really contains "%09" would be read back as one with a tab.
  ASSERT_EQ(journal->WillCreateFile(L"C:\\Program Files\\Tab\there%.txt"), 0u);
  const std::string text = ReadTestFile(journalPath);
  EXPECT_EQ(text,
            "Lumivane X4 installation journal 1\r\nfile\tC:\\Program Files\\Tab%09here%25.txt\r\n");
  std::unique_ptr<RunJournal> second;
  // While the first run's journal file exists a second run cannot begin, and its pointer stays
  // empty.
  EXPECT_EQ(RunJournal::Begin(journalPath, &second), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(second);
}

// A value's record names the outermost key that its write makes, however much of the way is
// missing, and the value itself where its key is there.
TEST_F(Journal, RecordsTheOutermostKeyThatAValuesWriteMakes) {
  const std::wstring top = L"LumivaneJournalTop" + std::to_wstring(GetCurrentProcessId());
  const struct {
    std::wstring keyPath;
    std::wstring record;
  } cases[] = {
      {key, L"value\tHKLM\t64\t" + key + L"\tv\tabsent\t"},
      {key + L"\\one", L"key\tHKLM\t64\t" + key + L"\\one"},
      {key + L"\\two\\levels\\deep", L"key\tHKLM\t64\t" + key + L"\\two"},
      {top + L"\\below", L"key\tHKLM\t64\t" + top},
  };
  for (const auto& c : cases) {
    std::unique_ptr<RunJournal> journal;
    ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
    EXPECT_EQ(
        journal->RecordRegistryValue(HKEY_LOCAL_MACHINE, c.keyPath, L"v", RegistryView::Bits64),
        0u);
    EXPECT_EQ(ReadTestFile(journalPath),
              "Lumivane X4 installation journal 1\r\n" + ToUtf8(c.record) + "\r\n")
        << ToUtf8(c.keyPath);
    journal->RollBack();
    journal.reset();
  }
}

// Several threads record at once, some of them the same value and several values below one key
// that the writes make: each value and the key are noted once.
TEST_F(Journal, RecordsFromSeveralThreadsAtOnceNoteEachValueAndEachMadeKeyOnce) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  constexpr int kValues = 8;
  std::vector<DWORD> errors(4 * kValues);
  ForEachOnWorkers(static_cast<int>(errors.size()), 8, [&](int i) {
    const std::wstring name = L"v" + std::to_wstring(i % kValues);
    const std::wstring keyPath = i % (2 * kValues) < kValues ? key : key + L"\\made\\below";
    errors[static_cast<size_t>(i)] =
        journal->RecordRegistryValue(HKEY_LOCAL_MACHINE, keyPath, name, RegistryView::Bits64);
  });
  EXPECT_TRUE(std::all_of(errors.begin(), errors.end(), [](DWORD error) { return error == 0; }));
  std::vector<std::string> lines;
  std::istringstream text(ReadTestFile(journalPath));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::vector<std::string> expected = {"Lumivane X4 installation journal 1\r",
                                       ToUtf8(L"key\tHKLM\t64\t" + key + L"\\made") + "\r"};
  for (int v = 0; v < kValues; ++v)
    expected.push_back(
        ToUtf8(L"value\tHKLM\t64\t" + key + L"\tv" + std::to_wstring(v) + L"\tabsent\t") + "\r");
  std::sort(lines.begin() + 1, lines.end());
  std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(lines, expected);
  (void)journal->RollBack();
}

TEST_F(Journal, MovesAsideByRenameIntoAProtectedFolderOfTheRun) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  HeldFolder files = Held(folder / L"files");
  ASSERT_EQ(journal->MoveAside(files, L"replaced.dll"), 0u);
  EXPECT_FALSE(PathExists(folder / L"files\\replaced.dll"));
  const std::vector<std::wstring> backups = journal->BackupFoldersForTesting();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(journal->MoveAside(files, L"none.txt"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The run holds its backups as long as it lasts.
  journal.reset();
  EXPECT_EQ(ReadTestFile(backups[0] + L"\\1\\1"), "replaced before");
}

TEST_F(Journal, RollbackUndoesEverythingLatestFirstAndLeavesNothingOfItself) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  ChangeEverything(*journal);
  const RollbackOutcome outcome = journal->RollBack();
  EXPECT_TRUE(outcome.rolledBack);
  // front() is undefined on an empty list, but googletest evaluates the message only when the
  // check has failed.
  EXPECT_TRUE(outcome.Complete()) << outcome.notRestored.front();
  journal.reset();
  ExpectAsBefore();
  ExpectNoJournalLeft();
}

TEST_F(Journal, ReplayingAJournalTwiceIsHarmless) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  ChangeEverything(*journal);
  // The journal as a killed run left it, before any rollback marked a record.
  const std::string left = ReadTestFile(journalPath);
  ASSERT_TRUE(journal->RollBack().Complete());
  journal.reset();
  // Everything is already restored and the backups are gone, so the replayed records find nothing
  // left to undo. That must count as done, not as a failure.
  WriteTestFile(journalPath, left);
  EXPECT_TRUE(RecoverInterruptedRun(journalPath).Complete());
  ExpectAsBefore();
  ExpectNoJournalLeft();
}

TEST_F(Journal, ARecoveryFinishesAKilledRunAndIgnoresItsCutLastLine) {
  {
    // Leaving the block destroys the journal with neither RollBack nor Commit, which leaves its
    // file and backups on the disk.
    std::unique_ptr<RunJournal> journal;
    ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
    ChangeEverything(*journal);
  }
  // The record of a change that never began, cut off in the middle.
  WriteTestFile(journalPath, ReadTestFile(journalPath) + "file\tC:\\kept.t");
  // The cut line has no CR LF at its end. It must count neither as a record nor as something that
  // was not restored.
  const RollbackOutcome outcome = RecoverInterruptedRun(journalPath);
  EXPECT_TRUE(outcome.rolledBack);
  EXPECT_TRUE(outcome.Complete());
  ExpectAsBefore();
  ExpectNoJournalLeft();
  // With the journal file gone, a further recovery has nothing to undo and says so.
  EXPECT_FALSE(RecoverInterruptedRun(journalPath).rolledBack);
}

TEST_F(Journal, ACommitKeepsTheRunAndDeletesTheBackupsAlsoWhenItWasCutShort) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  ChangeEverything(*journal);
  ASSERT_EQ(journal->Commit(), 0u);
  journal.reset();
  EXPECT_EQ(ReadTestFile(folder / L"files\\replaced.dll"), "replaced by the run");
  EXPECT_FALSE(PathExists(folder / L"files\\deleted.f1s"));
  // What was renamed out of the way is not the run's to delete.
  EXPECT_EQ(ReadTestFile(folder / L"files\\in the way.moved"), "in the way before");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"overwritten", RegistryView::Default), L"new");
  ExpectNoJournalLeft();

  // A commit whose mark reached the disk but whose backups were not deleted yet.
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  ASSERT_EQ(journal->MoveAside(Held(folder / L"files"), L"kept.txt"), 0u);
  const std::wstring backups = journal->BackupFoldersForTesting().at(0);
  journal.reset();
  WriteTestFile(journalPath, ReadTestFile(journalPath) + "commit\r\n");
  const RollbackOutcome outcome = RecoverInterruptedRun(journalPath);
  EXPECT_FALSE(outcome.rolledBack);
  EXPECT_TRUE(outcome.Complete());
  EXPECT_FALSE(PathExists(folder / L"files\\kept.txt"));
  EXPECT_FALSE(PathExists(backups));
  ExpectNoJournalLeft();
}

// Whichever call of its beginning fails, a journal that cannot begin leaves neither its file nor
// the folder it made for itself.
TEST_F(Journal, AJournalThatCannotBeginLeavesNothing) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring own = folder / L"publisher";
  const std::wstring path = own + L"\\run.journal";
  for (unsigned long long call = 1;; ++call) {
    std::unique_ptr<RunJournal> journal;
    SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
    const DWORD error = RunJournal::Begin(path, &journal);
    const bool failed = FailedCalls() > 0;
    const std::string failedCall = ToUtf8(FirstFailedCall());
    ClearFaultPlanForTesting();
    if (!failed) {
      EXPECT_EQ(error, 0u);
      ASSERT_TRUE(journal);
      EXPECT_TRUE(journal->RollBack().Complete());
      break;
    }
    // A failed call that the journal could do without leaves a journal that works.
    if (!error) {
      ASSERT_TRUE(journal) << "call " << call;
      EXPECT_TRUE(journal->RollBack().Complete()) << "call " << call;
    }
    EXPECT_FALSE(PathExists(path)) << "call " << call << ", " << failedCall;
    EXPECT_FALSE(PathExists(own)) << "call " << call << ", " << failedCall;
  }
  EXPECT_FALSE(PathExists(own));
}

// Whichever call of a first move aside fails, once or from then on, the rollback leaves the file
// where it was and no backup folder.
TEST_F(Journal, AMoveAsideThatFailsIsTakenBackWithoutATrace) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  for (const bool persistent : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      SCOPED_TRACE((persistent ? "from call " : "call ") + std::to_string(call));
      std::unique_ptr<RunJournal> journal;
      ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
      DWORD error = 0;
      bool failed = false;
      {
        HeldFolder files = Held(folder / L"files");
        SetFaultPlanForTesting({call, persistent, ERROR_ACCESS_DENIED});
        error = journal->MoveAside(files, L"replaced.dll");
        failed = FailedCalls() > 0;
        ClearFaultPlanForTesting();
      }
      EXPECT_TRUE(journal->RollBack().Complete());
      journal.reset();
      ExpectAsBefore();
      ExpectNoJournalLeft();
      if (!failed) {
        EXPECT_EQ(error, 0u);
        break;
      }
    }
  }
}

// Whichever call of the commit fails, once or from then on: before the commit mark is on the
// disk, Commit fails and the run is taken back; after it, the run is kept, Commit succeeds and
// names what it could not delete, the next start's recovery deletes that; a single failure is
// tried again and leaves nothing.
TEST_F(Journal, ACommitThatCannotCleanUpKeepsTheRunAndTheNextStartFinishesIt) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  for (const bool persistent : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      SCOPED_TRACE((persistent ? "from call " : "call ") + std::to_string(call));
      TearDown();
      RemoveTree(folder / L"files");
      SetUp();
      std::unique_ptr<RunJournal> journal;
      ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
      ChangeEverything(*journal);
      SetFaultPlanForTesting({call, persistent, ERROR_ACCESS_DENIED});
      const DWORD error = journal->Commit();
      const bool failed = FailedCalls() > 0;
      ClearFaultPlanForTesting();
      if (error) {
        EXPECT_TRUE(journal->RollBack().Complete());
        journal.reset();
        ExpectAsBefore();
        ExpectNoJournalLeft();
        continue;
      }
      const std::vector<std::wstring> left = journal->LeftForNextStart();
      journal.reset();
      EXPECT_EQ(ReadTestFile(folder / L"files\\replaced.dll"), "replaced by the run");
      EXPECT_FALSE(PathExists(folder / L"files\\deleted.f1s"));
      EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"overwritten", RegistryView::Default), L"new");
      // A single failure is tried again; what stays is the journal (and its backups).
      EXPECT_EQ(left.empty(), !PathExists(journalPath));
      if (!left.empty()) {
        EXPECT_TRUE(persistent) << left[0];
        EXPECT_EQ(left[0].rfind(journalPath, 0), 0u) << left[0];
      }
      const RollbackOutcome next = RecoverInterruptedRun(journalPath);
      EXPECT_FALSE(next.rolledBack);
      EXPECT_TRUE(next.Complete());
      EXPECT_TRUE(next.leftForNextStart.empty());
      EXPECT_EQ(ReadTestFile(folder / L"files\\replaced.dll"), "replaced by the run");
      ExpectNoJournalLeft();
      if (!failed) break;
    }
  }
}

// Whichever call fails, once or from then on, while the maker's folders are made in a data folder
// where a user's file stands in the way (the volume probed first with a folder of the run's): the
// rollback leaves the data folder as it was.
TEST_F(Journal, MakingTheMakersFoldersIsTakenBackWhereverItFails) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring data = folder / L"data";
  WriteTestFile(data + L"\\Quarnel", "a user's file");
  const auto before = FolderContents(data);
  for (const bool persistent : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      SCOPED_TRACE((persistent ? "from call " : "call ") + std::to_string(call));
      std::unique_ptr<RunJournal> journal;
      ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
      journal->BeginStep();
      HeldFolder made;
      SetFaultPlanForTesting({call, persistent, ERROR_ACCESS_DENIED});
      (void)OpenInstallerOwnedFolder(data, {L"Quarnel", L"Lumivane X4"}, &made, nullptr,
                                     journal.get());
      const bool failed = FailedCalls() > 0;
      ClearFaultPlanForTesting();
      made.Release();
      const RollbackOutcome outcome = journal->RollBack();
      EXPECT_TRUE(outcome.Complete()) << outcome.notRestored.front();
      journal.reset();
      ExpectSameFolderContents(before, FolderContents(data));
      ExpectNoJournalLeft();
      if (!failed) break;
    }
  }
}

// |text| with every |from| in it replaced by |to|.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A killed run whose user is not logged on when another account finishes it: everything else is
// taken back at once and the journal goes, nothing is written below HKEY_USERS for that user,
// and the user's records wait in a journal of their own, which the first start while the user's
// registry is loaded finishes. (The test's user stands for the absent one under an unused SID.)
TEST_F(Journal, AnAbsentUsersRecordsWaitForTheUserAndHoldUpNothingElse) {
  const std::string user = ToUtf8(CurrentUserSid());
  ASSERT_FALSE(user.empty());
  const std::string absent = "S-1-5-21-1111111111-2222222222-3333333333-1001";
  bool loaded = true;
  ASSERT_EQ(KeyExists(HKEY_USERS, FromUtf8(absent), RegistryView::Default, &loaded), 0);
  ASSERT_FALSE(loaded);
  {
    std::unique_ptr<RunJournal> journal;
    ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
    ChangeEverything(*journal);
  }
  WriteTestFile(journalPath, Replaced(ReadTestFile(journalPath), user, absent));
  const std::wstring waiting = folder / (L"run " + FromUtf8(absent) + L".journal");

  for (int start = 0; start < 2; ++start) {
    const RollbackOutcome outcome = RecoverInterruptedRun(journalPath);
    EXPECT_TRUE(outcome.Complete()) << outcome.notRestored.front();
    // The first start names the four records that wait (two values, a made key and a tree).
    EXPECT_EQ(outcome.leftForNextStart.size(), start == 0 ? 4u : 0u);
    for (const std::wstring& left : outcome.leftForNextStart)
      EXPECT_EQ(left.rfind(L"HKEY_USERS\\" + FromUtf8(absent) + L"\\", 0), 0u) << ToUtf8(left);
    EXPECT_FALSE(PathExists(journalPath));
    EXPECT_TRUE(PathExists(waiting));
    EXPECT_EQ(ReadTestFile(folder / L"files\\replaced.dll"), "replaced before");
    EXPECT_FALSE(PathExists(folder / L"files\\new"));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, L"machine", RegistryView::Bits64), L"old");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"overwritten", RegistryView::Default), L"new");
    ASSERT_EQ(KeyExists(HKEY_USERS, FromUtf8(absent), RegistryView::Default, &loaded), 0);
    EXPECT_FALSE(loaded) << "nothing is written for a user who is not there";
  }

  // The user logs on: the records are the test user's again.
  const std::wstring own = folder / (L"run " + FromUtf8(user) + L".journal");
  WriteTestFile(own, Replaced(ReadTestFile(waiting), absent, user));
  ASSERT_TRUE(DeleteFileW(waiting.c_str()));
  const RollbackOutcome outcome = RecoverInterruptedRun(journalPath);
  EXPECT_TRUE(outcome.rolledBack);
  EXPECT_TRUE(outcome.Complete()) << outcome.notRestored.front();
  EXPECT_FALSE(PathExists(own));
  ExpectAsBefore();
  ExpectNoJournalLeft();
}

// A backup that another program holds (as a host holds a replaced plug-in that it has loaded: it
// can be renamed, not deleted) across runs: the run that made it is kept with the backup left,
// every later run while it is held begins its own journal and is kept, and once it is free the
// next start leaves nothing of any run.
TEST_F(Journal, ABackupHeldAcrossRunsHoldsUpNoLaterRun) {
  const std::wstring plugIn = folder / L"files\\replaced.dll";
  HANDLE holder = CreateFileW(plugIn.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 0) {
      const RollbackOutcome start = RecoverInterruptedRun(journalPath);
      EXPECT_FALSE(start.rolledBack);
      EXPECT_TRUE(start.Complete()) << ToUtf8(start.notRestored.front());
      // The first run's journal waits beside, under a name of its own, named once.
      ASSERT_EQ(start.leftForNextStart.size(), 1u);
      EXPECT_EQ(start.leftForNextStart[0].rfind(folder / L"run ", 0), 0u)
          << ToUtf8(start.leftForNextStart[0]);
      EXPECT_FALSE(PathExists(journalPath));
    }
    std::unique_ptr<RunJournal> journal;
    ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
    journal->BeginStep();
    ASSERT_EQ(journal->MoveAside(Held(folder / L"files"), L"replaced.dll"), 0u);
    ASSERT_EQ(journal->WillCreateFile(plugIn), 0u);
    WriteTestFile(plugIn, "run " + std::to_string(run));
    ASSERT_EQ(journal->Commit(), 0u);
    EXPECT_EQ(journal->LeftForNextStart().empty(), run > 0);
  }
  CloseHandle(holder);
  const RollbackOutcome start = RecoverInterruptedRun(journalPath);
  EXPECT_TRUE(start.Complete()) << ToUtf8(start.notRestored.front());
  EXPECT_TRUE(start.leftForNextStart.empty()) << ToUtf8(start.leftForNextStart.front());
  EXPECT_EQ(ReadTestFile(plugIn), "run 2");
  ExpectNoJournalLeft();
}

TEST_F(Journal, ARollbackThatCannotFinishKeepsTheJournalAndTheNextRecoveryFinishesIt) {
  std::unique_ptr<RunJournal> journal;
  ASSERT_EQ(RunJournal::Begin(journalPath, &journal), 0u);
  ChangeEverything(*journal);
  const std::wstring added = folder / L"files\\new\\added.txt";
  // Another program holds the run's new file without letting it be deleted.
  HANDLE holder =
      CreateFileW(added.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const RollbackOutcome outcome = journal->RollBack();
  journal.reset();
  // The folder "new" cannot go while the held file is in it, but only the file is listed.
  ASSERT_EQ(outcome.notRestored.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks that the entry begins with
  // the path; more text may follow.
  EXPECT_EQ(outcome.notRestored[0].rfind(added, 0), 0u) << outcome.notRestored[0];
  EXPECT_TRUE(PathExists(journalPath));
  // One failure does not stop the undoing: replaced.dll was changed before added.txt, so its turn
  // comes later in the reverse order, and it is back.
  EXPECT_EQ(ReadTestFile(folder / L"files\\replaced.dll"), "replaced before");
  CloseHandle(holder);
  EXPECT_TRUE(RecoverInterruptedRun(journalPath).Complete());
  ExpectAsBefore();
  ExpectNoJournalLeft();
}

}  // namespace
