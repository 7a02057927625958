// The run-time step with a package of the test's own (the stand-in program), and the folder
// deletion that cleans up after it.

#include "integration/runtime_components.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/install_context.h"
#include "engine/install_step.h"
#include "engine/journal.h"
#include "engine/zip_archive.h"
#include "integration/pending_file_operations.h"
#include "platform/fault_seam.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/system_calls.h"
#include "platform/system_facts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/integration/directory_junction.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/integration/runtime_step_job.h"
#include "tests/support/error_recorder.h"
#include "tests/support/folder_security.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

bool IsLinkPath(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The package folder's protection: a DACL of its own granting full control to the administrators
// and then to the system, and to nobody else.
const FolderSecurity kPackageFolderSecurity{
    std::nullopt,
    {{WinBuiltinAdministratorsSid, FILE_ALL_ACCESS}, {WinLocalSystemSid, FILE_ALL_ACCESS}},
    L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"};

// The step with its run folder in the test's temporary folder, where the test can watch it.
class RuntimeStepTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRunFolderParentsForTesting({NormalizePath(temp_.Path())}); }
  void TearDown() override {
    SetPackageWaitHookForTesting(nullptr);
    SetRunFolderParentsForTesting({});
  }

  RedirectedTempFolder temp_;
  RuntimeStepJob job_;
  EventRecorder sink_;
};

// The pending restart operations that name something at or below |folder|.
std::vector<std::wstring> PendingBelow(const std::wstring& folder) {
  std::vector<std::wstring> named;
  for (const std::wstring& entry :
       ReadMultiString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                       L"PendingFileRenameOperations"))
    if (!entry.empty() && entry.find(folder) != std::wstring::npos) named.push_back(entry);
  return named;
}

TEST_F(RuntimeStepTest, RunsThePackageQuietlyFromAFolderOfTheRunsOwnTicksAndDeletesTheFolder) {
  int slices = 0;
  std::vector<std::wstring> runFolders;
  SetPackageWaitHookForTesting([&](HANDLE process, DWORD milliseconds) -> DWORD {
    EXPECT_EQ(milliseconds, 125u);
    runFolders = temp_.RunFolders();
    // Three slices end with the package still running; the fourth waits for its end.
    return ++slices <= 3 ? WAIT_TIMEOUT : WaitForSingleObject(process, INFINITE);
  });

  // The stand-in exits with a failure code: the step does not care.
  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), 0);

  EXPECT_EQ(sink_.events, std::vector<ProgressEvent>(3, ProgressEvent::Tick));
  // One unit per unpacked member, one per tick.
  EXPECT_EQ(job_.ProgressPosition(), CountZipMembers(L"ZIP_FILE_REDIST") + 3);
  EXPECT_EQ(job_.CurrentText(), LoadResourceString(254));
  EXPECT_FALSE(job_.CurrentText().empty());
  EXPECT_TRUE(job_.LogLines().empty());
  ASSERT_EQ(runFolders.size(), 1u);
  const std::string log = ReadTestFile(temp_.Path() + L"package stand-in.log");
  const std::wstring commandLine(reinterpret_cast<const wchar_t*>(log.data()),
                                 log.size() / sizeof(wchar_t));
  EXPECT_EQ(commandLine, L"\"" + runFolders[0] + L"\\vs2017\\vcredist_x64.exe\" /q\r\n");
  EXPECT_TRUE(temp_.RunFolders().empty());
  EXPECT_FALSE(PathExists(temp_.Path() + L"vs2017"));
}

TEST_F(RuntimeStepTest, ThePackageRunsFromAFolderMadeAfreshThatCannotBeMovedAsideMeanwhile) {
  // Another program of the user puts a library where an earlier installer put the package.
  const std::wstring planted = temp_.Path() + L"vs2017\\version.dll";
  WriteTestFile(planted, "planted");
  bool ran = false;
  SetPackageWaitHookForTesting([&](HANDLE process, DWORD) -> DWORD {
    ran = true;
    const std::vector<std::wstring> runFolders = temp_.RunFolders();
    EXPECT_EQ(runFolders.size(), 1u);
    for (const std::wstring& folder : runFolders) {
      EXPECT_FALSE(PathExists(folder + L"\\vs2017\\version.dll"));
      EXPECT_TRUE(PathExists(folder + L"\\vs2017\\vcredist_x64.exe"));
      EXPECT_FALSE(MoveFileW(folder.c_str(), (temp_.Path() + L"moved").c_str()));
    }
    return WaitForSingleObject(process, INFINITE);
  });

  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), 0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(temp_.RunFolders().empty());
  EXPECT_FALSE(PathExists(temp_.Path() + L"moved"));
  EXPECT_EQ(ReadTestFile(planted), "planted") << "not the step's to touch";
}

TEST_F(RuntimeStepTest, ThePackageFolderGrantsFullControlToTheAdministratorsAndTheSystemOnly) {
  if (!KeepsFolderSecurity(temp_.Path() + L"protection probe", kPackageFolderSecurity))
    GTEST_SKIP() << "this file system keeps no access control lists";
  std::string fault = "the package did not run";
  SetPackageWaitHookForTesting([&](HANDLE process, DWORD) -> DWORD {
    const std::vector<std::wstring> runFolders = temp_.RunFolders();
    fault = runFolders.size() == 1 ? FolderSecurityFault(runFolders[0], kPackageFolderSecurity)
                                   : "not one run folder";
    return WaitForSingleObject(process, INFINITE);
  });

  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), 0);
  EXPECT_EQ(fault, "");
}

TEST_F(RuntimeStepTest, ALinkWhereEarlierInstallersPutThePackageIsLeftAlone) {
  ScratchFolder elsewhere;
  WriteTestFile(elsewhere / L"kept.txt", "kept");
  const std::wstring folder = temp_.Path() + L"vs2017";
  ScopedDirectoryJunction link(folder, elsewhere.Path());
  if (link.Error()) GTEST_SKIP() << link.SkipReason();
  bool ranFromItsOwn = false;
  SetPackageWaitHookForTesting([&](HANDLE process, DWORD) -> DWORD {
    const std::vector<std::wstring> runFolders = temp_.RunFolders();
    ranFromItsOwn =
        runFolders.size() == 1 && PathExists(runFolders[0] + L"\\vs2017\\vcredist_x64.exe");
    return WaitForSingleObject(process, INFINITE);
  });

  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), 0);
  EXPECT_TRUE(ranFromItsOwn);
  EXPECT_TRUE(IsLinkPath(folder));
  EXPECT_EQ(ReadTestFile(elsewhere / L"kept.txt"), "kept");
  EXPECT_FALSE(PathExists(elsewhere / L"vcredist_x64.exe"));
}

TEST_F(RuntimeStepTest, AFolderOfAnEarlierNameIsNeitherClearedNorLeftForTheRestart) {
  // Planted where a later link could turn a deletion at the restart into one in System32.
  const std::wstring stale = temp_.Path() + L"vs2017";
  const std::wstring victim = stale + L"\\System32\\victim.dll";
  WriteTestFile(victim, "another program's");
  UniqueFileHandle holder(CreateFileW(victim.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  SetPackageWaitHookForTesting(
      [](HANDLE process, DWORD) -> DWORD { return WaitForSingleObject(process, INFINITE); });

  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), 0);
  const std::vector<std::wstring> pending = PendingBelow(stale);
  holder.reset();
  (void)CancelPendingFileOperations(stale);

  EXPECT_EQ(pending, std::vector<std::wstring>{});
  EXPECT_EQ(ReadTestFile(victim), "another program's");
  EXPECT_TRUE(temp_.RunFolders().empty());
}

// The package installs while the steps after it go on: the job waits for it, and deletes its
// folder, after the last step that runs, also when a later step ends the chain.
TEST_F(RuntimeStepTest, ThePackageRunsBesideTheLaterStepsAndIsWaitedForAtTheirEnd) {
  SetWow64OverrideForTesting(true);
  for (const bool laterStepFails : {false, true}) {
    SCOPED_TRACE(laterStepFails ? "a later step ends the chain" : "the chain runs to its end");
    std::vector<std::string> order;
    bool packageFolderThere = false;
    SetPackageWaitHookForTesting([&](HANDLE process, DWORD) -> DWORD {
      order.push_back("wait");
      return WaitForSingleObject(process, INFINITE);
    });
    const auto laterStep = [&](const char* name, bool fails) {
      return InstallStep{FromUtf8(name),
                         [&, name, fails](InstallContext&) {
                           order.push_back(name);
                           packageFolderThere = temp_.RunFolders().size() == 1;
                           return fails ? StepResult::FromWindowsError(ERROR_WRITE_FAULT)
                                        : StepResult();
                         },
                         StepCondition::Always,
                         ProgressShare::Units(0),
                         FailureRule::EndsChain,
                         StopRule::EndsChain};
    };
    RuntimeStepJob job(
        {{L"run-time components", InstallRuntimeComponents, StepCondition::On64BitWindows,
          ProgressShare::Units(80), FailureRule::ReportedAndEndsChain, StopRule::GoesOn},
         laterStep("program files", laterStepFails),
         laterStep("program data", false)});
    job.SetLogWriterForTesting([] {});
    EventRecorder sink;
    job.Run(&sink);
    EXPECT_EQ(order, laterStepFails
                         ? (std::vector<std::string>{"program files", "wait"})
                         : (std::vector<std::string>{"program files", "program data", "wait"}));
    EXPECT_TRUE(packageFolderThere) << "the package's folder was gone before its end";
    EXPECT_EQ(job.Succeeded(), !laterStepFails);
    EXPECT_TRUE(temp_.RunFolders().empty());
  }
  SetWow64OverrideForTesting(std::nullopt);
}

// Wherever the user's environment points the temporary folder, the package runs from a folder of
// the machine's.
TEST(RuntimeStepRunFolder, LiesInATemporaryFolderOfTheMachineNeverInTheUsersOwn) {
  RedirectedTempFolder temp;
  RuntimeStepJob job;
  EventRecorder sink;
  const std::vector<std::wstring> machine = MachineTempFolders();
  ASSERT_FALSE(machine.empty());
  SetPackageWaitHookForTesting(
      [](HANDLE process, DWORD) -> DWORD { return WaitForSingleObject(process, INFINITE); });
  EXPECT_EQ(job.InstallRuntimeComponents(&sink), 0);
  SetPackageWaitHookForTesting(nullptr);
  const std::string log = ReadTestFile(temp.Path() + L"package stand-in.log");
  const std::wstring ranFrom(reinterpret_cast<const wchar_t*>(log.data()),
                             log.size() / sizeof(wchar_t));
  ASSERT_GT(ranFrom.size(), 1u);
  EXPECT_TRUE(temp.RunFolders().empty());
  bool inMachineFolder = false;
  for (const std::wstring& folder : machine) {
    const std::wstring start = L"\"" + folder + L"\\Lumivane X4 Setup-";
    inMachineFolder =
        inMachineFolder || CompareStringOrdinal(ranFrom.c_str(), static_cast<int>(start.size()),
                                                start.c_str(), -1, TRUE) == CSTR_EQUAL;
  }
  EXPECT_TRUE(inMachineFolder) << testing::PrintToString(ranFrom);
  // Gone again afterwards.
  const PathParts command(ranFrom.substr(1, ranFrom.find(L"\\vs2017\\") - 1));
  EXPECT_FALSE(PathExists(command.Join())) << testing::PrintToString(command.Join());
}

TEST(RunFolderVolumes, OnlyFixedAndRamDisksOfTheMachineAreLocal) {
  const struct {
    UINT type;
    bool local;
  } cases[] = {{DRIVE_FIXED, true},       {DRIVE_RAMDISK, true}, {DRIVE_REMOTE, false},
               {DRIVE_REMOVABLE, false},  {DRIVE_CDROM, false},  {DRIVE_UNKNOWN, false},
               {DRIVE_NO_ROOT_DIR, false}};
  for (const auto& c : cases) EXPECT_EQ(IsLocalDriveType(c.type), c.local) << c.type;
}

// What cannot be deleted is reported, stays in the run folder, and without a journal to take it
// away only the run folder and what is in it are named for the restart.
TEST_F(RuntimeStepTest, WhatIsHeldOpenStaysInTheRunFolderAndOnlyThatIsNamedForTheRestart) {
  UniqueFileHandle holder;
  std::wstring runFolder;
  SetPackageWaitHookForTesting([&](HANDLE process, DWORD) -> DWORD {
    const std::vector<std::wstring> runFolders = temp_.RunFolders();
    if (runFolders.size() == 1) {
      runFolder = runFolders[0];
      holder.reset(CreateFileW((runFolder + L"\\vs2017\\vcredist_x64.exe").c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    return WaitForSingleObject(process, INFINITE);
  });

  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(holder) << "the package was not held open";
  EXPECT_EQ(sink_.events, std::vector<ProgressEvent>{ProgressEvent::Error});
  EXPECT_EQ(job_.CurrentText(), runFolder + L"\\vs2017\\vcredist_x64.exe");
  const std::vector<std::wstring> named = PendingBelow(temp_.Path());
  holder.reset();
  (void)CancelPendingFileOperations(runFolder);

  EXPECT_TRUE(PathExists(runFolder + L"\\vs2017\\vcredist_x64.exe"));
  ASSERT_FALSE(named.empty());
  bool namesTheFolder = false;
  for (const std::wstring& entry : named) {
    EXPECT_NE(entry.find(runFolder), std::wstring::npos) << ToUtf8(entry);
    namesTheFolder = namesTheFolder || EndsWith(entry, runFolder);
  }
  EXPECT_TRUE(namesTheFolder);
  RemoveTree(runFolder);
}

// Whichever call of the step and its run fails, once or from there on: a failure is an Error that
// names the file or folder it concerns, and once the run is taken back (at the latest by the next
// start) no run folder stays and nothing is left for the restart.
TEST_F(RuntimeStepTest, AFailingCallIsReportedWithItsFileAndTheRollbackLeavesNoRunFolder) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  // The package has ended whatever the counted wait answers.
  SetPackageWaitHookForTesting([](HANDLE process, DWORD milliseconds) -> DWORD {
    WaitForSingleObject(process, INFINITE);
    return sys::WaitForSingleObject(process, milliseconds);
  });
  ScratchFolder journalFolder;
  const std::wstring journal = journalFolder / L"test.journal";
  for (const bool persistent : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      InstallJob job(nullptr, {{L"run-time components", InstallRuntimeComponents,
                                StepCondition::Always, ProgressShare::Units(80),
                                FailureRule::ReportedAndEndsChain, StopRule::GoesOn}});
      job.SetRollbackRule(RollbackRule::UnfinishedRunOrError, journal);
      job.SetLogWriterForTesting([] {});
      ErrorRecorder sink(job);
      SetFaultPlanForTesting({call, persistent, ERROR_ACCESS_DENIED});
      job.Run(&sink);
      const bool failed = FailedCalls() > 0;
      ClearFaultPlanForTesting();
      SCOPED_TRACE(testing::Message() << "call " << call << (persistent ? " on" : ""));
      if (!job.Succeeded()) {
        ASSERT_FALSE(sink.errors.empty());
      }
      // An archive member is named below the folder that its error text names.
      for (const ErrorRecorder::Error& error : sink.errors)
        EXPECT_NE((error.item + error.text).find(L'\\'), std::wstring::npos)
            << testing::PrintToString(error.item);
      EXPECT_TRUE(RecoverInterruptedRun(journal).Complete());
      EXPECT_TRUE(temp_.RunFolders().empty());
      EXPECT_TRUE(PendingBelow(temp_.Path()).empty());
      EXPECT_FALSE(PathExists(journal));
      if (!failed) {
        EXPECT_TRUE(job.Succeeded());
        break;
      }
    }
  }
}

TEST(RuntimeStepWithoutTemporaryFolder, APackageFolderThatCannotBeMadeRunsNothing) {
  RedirectedTempFolder temp(L"absent");
  SetRunFolderParentsForTesting({NormalizePath(temp.Path())});
  RuntimeStepJob job;
  EventRecorder sink;
  bool ran = false;
  SetPackageWaitHookForTesting([&ran](HANDLE process, DWORD) -> DWORD {
    ran = true;
    return WaitForSingleObject(process, INFINITE);
  });

  EXPECT_EQ(job.InstallRuntimeComponents(&sink), ERROR_PATH_NOT_FOUND);
  SetPackageWaitHookForTesting(nullptr);
  SetRunFolderParentsForTesting({});
  EXPECT_FALSE(ran);
  EXPECT_FALSE(PathExists(temp.Path()));
  EXPECT_EQ(job.ProgressPosition(), 0);
}

// Relative paths below a scratch current folder, so that a fault cannot reach a real drive root.
class DeleteFolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.resize(GetCurrentDirectoryW(0, nullptr));
    GetCurrentDirectoryW(static_cast<DWORD>(saved_.size()), saved_.data());
    ASSERT_TRUE(SetCurrentDirectoryW(scratch_.Path().c_str()));
  }
  void TearDown() override { SetCurrentDirectoryW(saved_.c_str()); }

  ScratchFolder scratch_;
  std::wstring saved_;
};

TEST_F(DeleteFolderTreeTest, APathShorterThanFourCharactersIsRefusedUntouched) {
  for (const std::wstring path : {L"abc", L"ab", L"a"}) {
    WriteTestFile(scratch_ / path + L"\\kept.txt", "kept");
    EXPECT_EQ(DeleteFolderTree(path), ERROR_BAD_PATHNAME) << path;
    EXPECT_TRUE(PathExists(scratch_ / path + L"\\kept.txt")) << path;
  }
  EXPECT_EQ(DeleteFolderTree(L""), ERROR_BAD_PATHNAME);
  WriteTestFile(scratch_ / L"abcd\\gone.txt", "gone");
  EXPECT_NE(DeleteFolderTree(L"abcd"), ERROR_BAD_PATHNAME);
  EXPECT_FALSE(PathExists(scratch_ / L"abcd"));
}

TEST_F(DeleteFolderTreeTest, DeletesAWholeTreeReadOnlyFilesIncluded) {
  const std::wstring tree = scratch_ / L"package";
  for (const wchar_t* file : {L"a.txt", L"sub\\b.txt", L"sub\\deeper\\c.txt"}) {
    WriteTestFile(tree + L"\\" + file, "content");
    ASSERT_TRUE(SetFileAttributesW((tree + L"\\" + file).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  EXPECT_EQ(DeleteFolderTree(tree), 0);
  EXPECT_FALSE(PathExists(tree));
}

TEST_F(DeleteFolderTreeTest, WhatIsHeldOpenIsLeftForTheRestartWithEveryFolderAboveIt) {
  const std::wstring tree = scratch_ / L"package";
  WriteTestFile(tree + L"\\.dotted", "goes too");
  WriteTestFile(tree + L"\\sub\\held.dll", "held");
  WriteTestFile(tree + L"\\sub\\free.dll", "free");
  UniqueFileHandle holder(CreateFileW((tree + L"\\sub\\held.dll").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  EXPECT_EQ(DeleteFolderTree(tree), ERROR_SHARING_VIOLATION);
  const std::vector<std::wstring> pending =
      ReadMultiString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                      L"PendingFileRenameOperations");
  holder.reset();
  (void)CancelPendingFileOperations(tree);
  EXPECT_FALSE(PathExists(tree + L"\\.dotted"));
  EXPECT_FALSE(PathExists(tree + L"\\sub\\free.dll"));
  EXPECT_TRUE(PathExists(tree + L"\\sub\\held.dll"));
  // Each scheduled deletion is a pair: the path, then nothing.
  std::vector<std::wstring> scheduled;
  for (size_t i = 0; i + 1 < pending.size(); i += 2)
    if (pending[i].find(tree) != std::wstring::npos && pending[i + 1].empty())
      scheduled.push_back(pending[i].substr(pending[i].find(tree)));
  EXPECT_EQ(scheduled,
            (std::vector<std::wstring>{tree + L"\\sub\\held.dll", tree + L"\\sub", tree}));
}

TEST_F(DeleteFolderTreeTest, LinksGoThemselvesAndWhatTheyPointToStays) {
  const std::wstring elsewhere = scratch_ / L"elsewhere";
  WriteTestFile(elsewhere + L"\\kept.txt", "kept");
  WriteTestFile(scratch_ / L"package\\a.txt", "content");
  ScopedDirectoryJunction inside(scratch_ / L"package\\link", elsewhere);
  if (inside.Error()) GTEST_SKIP() << inside.SkipReason();
  ScopedDirectoryJunction inPlace(scratch_ / L"in place", elsewhere);
  ASSERT_EQ(inPlace.Error(), 0u);

  EXPECT_EQ(DeleteFolderTree(L"package"), 0);
  EXPECT_FALSE(PathExists(scratch_ / L"package"));
  EXPECT_EQ(DeleteFolderTree(L"in place"), 0);
  EXPECT_FALSE(PathExists(scratch_ / L"in place"));
  EXPECT_EQ(ReadTestFile(elsewhere + L"\\kept.txt"), "kept");
}

struct LeftoverCase {
  const wchar_t* name;
  DWORD attributes;
  LeftoverKind kind;
};

TEST(KindOfLeftover, ReparsePointsAreLinksAndOnlyTheFolderItselfAndItsParentAreSkipped) {
  const LeftoverCase cases[] = {
      {L"a.txt", FILE_ATTRIBUTE_ARCHIVE, LeftoverKind::File},
      {L"a.txt", FILE_ATTRIBUTE_READONLY, LeftoverKind::File},
      {L"sub", FILE_ATTRIBUTE_DIRECTORY, LeftoverKind::Folder},
      {L"sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, LeftoverKind::Folder},
      {L"junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, LeftoverKind::Link},
      {L"junction",
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY,
       LeftoverKind::Link},
      {L"file link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, LeftoverKind::Link},
      {L".", FILE_ATTRIBUTE_DIRECTORY, LeftoverKind::Skipped},
      {L"..", FILE_ATTRIBUTE_DIRECTORY, LeftoverKind::Skipped},
      // Nothing else is left behind for its name.
      {L".hidden", FILE_ATTRIBUTE_ARCHIVE, LeftoverKind::File},
      {L".hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, LeftoverKind::Link},
  };
  for (const LeftoverCase& c : cases)
    EXPECT_EQ(KindOfLeftover({c.name, c.attributes}), c.kind) << c.name << " " << c.attributes;
}

}  // namespace
