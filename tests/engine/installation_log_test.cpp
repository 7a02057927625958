#include "engine/installation_log.h"

#include <gtest/gtest.h>

#include "engine/member_pipeline.h"
#include "platform/fault_seam.h"
#include "platform/text.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

TEST(InstallationLog, WritesUtf8LinesWithCrLfAndReadsThemBack) {
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  // U+00DC takes two bytes in UTF-8 (C3 9C) and U+4E2D three (E4 B8 AD). The literals are split
  // because a hex escape takes in every hex digit that follows: the "b" would become part of the
  // character.
  const std::wstring nonAscii =
      L"C:\\Programme\\Quarnel\\\x00DC"
      L"bersicht \x4E2D.dat";
  EXPECT_EQ(WriteLogFile(path, {"C:\\a\\b.dll",
                                "C:\\Programme\\Quarnel\\\xC3\x9C"
                                "bersicht \xE4\xB8\xAD.dat"}),
            0u);
  EXPECT_EQ(ReadTestFile(path),
            "C:\\a\\b.dll\r\nC:\\Programme\\Quarnel\\\xC3\x9C"
            "bersicht \xE4\xB8\xAD.dat\r\n");
  EXPECT_EQ(ReadInstallationLog(path), (std::vector<std::wstring>{L"C:\\a\\b.dll", nonAscii}));
}

TEST(InstallationLog, EmptyRunWritesAZeroByteFileThatReplacesTheOldOne) {
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  WriteTestFile(path, "C:\\old.txt\r\n");
  // An empty list is still written, so the paths of an earlier run do not stay behind as if they
  // were this run's.
  EXPECT_EQ(WriteLogFile(path, {}), 0u);
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(ReadTestFile(path), "");
}

TEST(InstallationLog, ReaderTakesLfLinesAndSkipsShortOnes) {
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  // LF and CR LF both end a line. "x" and the empty line are dropped as too short, while the last
  // path counts although nothing ends it.
  WriteTestFile(path, "C:\\one\nx\r\n\r\nC:\\two\r\nC:\\last-without-end");
  EXPECT_EQ(ReadInstallationLog(path),
            (std::vector<std::wstring>{L"C:\\one", L"C:\\two", L"C:\\last-without-end"}));
}

TEST(InstallationLog, MissingFileGivesNoPathsAndAMissingFolderWritesNothing) {
  ScratchFolder folder;
  EXPECT_TRUE(ReadInstallationLog(folder / L"none.log").empty());
  // The stale entry shows that the list is emptied even when the reader returns an error.
  std::vector<std::wstring> paths{L"C:\\stale"};
  EXPECT_EQ(ReadInstallationLog(folder / L"none.log", &paths), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(WriteLogFile(folder / L"missing\\test.log", {"C:\\x"}), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(PathExists(folder / L"missing\\test.log"));
}

// The log is written from what is on the disk: the run's own files and then the earlier
// installation's, each once and only when it is there.
TEST(InstallationLog, NamesOnceEachFileOfTheRunAndOfTheEarlierLogThatIsThere) {
  ScratchFolder folder;
  const std::wstring kept = folder / L"kept.f1s";
  const std::wstring again = folder / L"again.dll";
  const std::wstring made = folder / L"made.txt";
  WriteTestFile(kept, "x");
  WriteTestFile(again, "x");
  WriteTestFile(made, "x");
  CreateDirectoryW((folder / L"now a folder").c_str(), nullptr);
  std::wstring againInOtherCase = again;
  CharUpperBuffW(&againInOtherCase[0], static_cast<DWORD>(againInOtherCase.size()));
  // A step's file that is gone again, a relative path, a folder, a file named twice.
  const std::vector<std::string> thisRun = {ToUtf8(again),
                                            ToUtf8(folder / L"taken away.8bf"),
                                            "Quarnel\\Lumivane X4\\ExternalEditors.csv",
                                            ToUtf8(folder / L"now a folder"),
                                            ToUtf8(made),
                                            ToUtf8(againInOtherCase)};

  EXPECT_EQ(LinesKeepingEarlierFiles(thisRun, {folder / L"gone.txt", againInOtherCase, kept,
                                               folder / L"now a folder", kept, L"relative.txt"}),
            (std::vector<std::string>{ToUtf8(again), ToUtf8(made), ToUtf8(kept)}));
}

// Only a file found missing loses its line: one whose look fails keeps it, so that the removal
// still tries it.
TEST(InstallationLog, AFileThatCannotBeLookedAtKeepsItsLine) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  ScratchFolder folder;
  const std::wstring there = folder / L"there.dll";
  WriteTestFile(there, "x");
  const std::vector<std::string> lines = {ToUtf8(folder / L"gone.8bf"), ToUtf8(there)};
  const std::vector<std::wstring> earlier = {folder / L"gone too.f1s"};
  const std::vector<std::string> all = {lines[0], lines[1], ToUtf8(earlier[0])};
  for (unsigned long long call = 1; call <= all.size(); ++call) {
    SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
    const std::vector<std::string> written = LinesKeepingEarlierFiles(lines, earlier);
    ClearFaultPlanForTesting();
    std::vector<std::string> expected;
    for (size_t at = 0; at < all.size(); ++at)
      if (at + 1 == call || all[at] == ToUtf8(there)) expected.push_back(all[at]);
    EXPECT_EQ(written, expected) << "call " << call;
  }
}

// The files are looked at on several threads: the lines keep the order of the run and then of the
// earlier log, a file found missing has none, one whose look fails (a name no file can have) keeps
// its line, and a file named again in other letter case is looked at and named once.
TEST(InstallationLog, KeepsTheOrderOfItsLinesWhenManyThreadsLookAtTheFiles) {
  ScratchFolder folder;
  std::vector<std::string> lines;
  std::vector<std::wstring> earlier;
  std::vector<std::string> expected;
  std::vector<std::string> expectedOfEarlier;
  for (int i = 0; i < 300; ++i) {
    const std::wstring number = std::to_wstring(i);
    std::wstring path;
    if (i % 3 == 0) {
      path = folder / (L"there " + number + L".dll");
      WriteTestFile(path, "x");
    } else {
      path = folder / ((i % 3 == 1 ? L"gone " : L"no|name ") + number + L".dll");
    }
    lines.push_back(ToUtf8(path));
    if (i % 3 != 1) expected.push_back(ToUtf8(path));
    std::wstring again = path;
    CharUpperBuffW(&again[0], static_cast<DWORD>(again.size()));
    earlier.push_back(again);
    if (i % 10 == 0) {
      const std::wstring kept = folder / (L"kept " + number + L".f1s");
      WriteTestFile(kept, "x");
      earlier.push_back(kept);
      expectedOfEarlier.push_back(ToUtf8(kept));
    }
  }
  expected.insert(expected.end(), expectedOfEarlier.begin(), expectedOfEarlier.end());
  PipelineLimits limits;
  limits.workers = 8;
  SetExtractionLimitsForTesting(limits);
  const std::vector<std::string> written = LinesKeepingEarlierFiles(lines, earlier);
  SetExtractionLimitsForTesting(std::nullopt);
  EXPECT_EQ(written, expected);
}

// Whichever call of the writing fails, the earlier log stays as it was and nothing is left
// beside it.
TEST(InstallationLog, AWriteThatFailsLeavesTheEarlierLog) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  // Each pass makes a later call fail. Once the number lies beyond the last call of the writing,
  // nothing fails, the write must succeed and the loop ends.
  for (unsigned long long call = 1;; ++call) {
    WriteTestFile(path, "C:\\old.txt\r\n");
    SetFaultPlanForTesting({call, false, ERROR_DISK_FULL});
    const DWORD error = WriteLogFile(path, {"C:\\new.txt"});
    const bool failed = FailedCalls() > 0;
    // The plan is cleared before the checks, so that their own file access is not made to fail.
    ClearFaultPlanForTesting();
    if (!failed) {
      EXPECT_EQ(error, 0u);
      EXPECT_EQ(ReadTestFile(path), "C:\\new.txt\r\n");
      break;
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL)) << "call " << call;
    EXPECT_EQ(ReadTestFile(path), "C:\\old.txt\r\n") << "call " << call;
    EXPECT_FALSE(PathExists(path + L".new")) << "call " << call;
  }
}

TEST(InstallationLog, LivesBesideTheUninstaller) {
  const std::wstring path = InstallationLogPath();
  const std::wstring tail = L"\\Lumivane Software\\Lumivane X4 Uninstaller.log";
  // Guards the subtraction below: the sizes are unsigned, and a shorter path would wrap round to a
  // huge position.
  ASSERT_GT(path.size(), tail.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}

}  // namespace
