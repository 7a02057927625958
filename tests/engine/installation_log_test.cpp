#include "engine/installation_log.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

TEST(InstallationLog, WritesUtf8LinesWithCrLfAndReadsThemBack) {
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  const std::wstring nonAscii =
      L"C:\\Programme\\Quarnel\\\x00DC"
      L"bersicht \x4E2D.dat";
  WriteLogFile(path, {"C:\\a\\b.dll",
                      "C:\\Programme\\Quarnel\\\xC3\x9C"
                      "bersicht \xE4\xB8\xAD.dat"});
  EXPECT_EQ(ReadTestFile(path),
            "C:\\a\\b.dll\r\nC:\\Programme\\Quarnel\\\xC3\x9C"
            "bersicht \xE4\xB8\xAD.dat\r\n");
  EXPECT_EQ(ReadInstallationLog(path), (std::vector<std::wstring>{L"C:\\a\\b.dll", nonAscii}));
}

TEST(InstallationLog, EmptyRunWritesAZeroByteFileThatReplacesTheOldOne) {
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  WriteTestFile(path, "C:\\old.txt\r\n");
  WriteLogFile(path, {});
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(ReadTestFile(path), "");
}

TEST(InstallationLog, ReaderTakesLfLinesAndSkipsShortOnes) {
  ScratchFolder folder;
  const std::wstring path = folder / L"test.log";
  WriteTestFile(path, "C:\\one\nx\r\n\r\nC:\\two\r\nC:\\last-without-end");
  EXPECT_EQ(ReadInstallationLog(path),
            (std::vector<std::wstring>{L"C:\\one", L"C:\\two", L"C:\\last-without-end"}));
}

TEST(InstallationLog, MissingFileGivesNoPathsAndAMissingFolderWritesNothing) {
  ScratchFolder folder;
  EXPECT_TRUE(ReadInstallationLog(folder / L"none.log").empty());
  WriteLogFile(folder / L"missing\\test.log", {"C:\\x"});
  EXPECT_FALSE(PathExists(folder / L"missing\\test.log"));
}

TEST(InstallationLog, AStoppedRunKeepsTheEarlierFilesThatStillExistOnceAfterItsOwnLines) {
  ScratchFolder folder;
  const std::wstring kept = folder / L"kept.f1s";
  const std::wstring again = folder / L"again.dll";
  WriteTestFile(kept, "x");
  WriteTestFile(again, "x");
  CreateDirectoryW((folder / L"now a folder").c_str(), nullptr);
  const std::vector<std::string> thisRun = {ToUtf8(again), ToUtf8(again), "C:\\new.txt"};
  std::wstring againInOtherCase = again;
  CharUpperBuffW(&againInOtherCase[0], static_cast<DWORD>(againInOtherCase.size()));

  EXPECT_EQ(LinesKeepingEarlierFiles(thisRun, {folder / L"gone.txt", againInOtherCase, kept,
                                               folder / L"now a folder", kept}),
            (std::vector<std::string>{ToUtf8(again), ToUtf8(again), "C:\\new.txt", ToUtf8(kept)}));
}

TEST(InstallationLog, LivesBesideTheUninstaller) {
  const std::wstring path = InstallationLogPath();
  const std::wstring tail = L"\\Lumivane Software\\Lumivane X4 Uninstaller.log";
  ASSERT_GT(path.size(), tail.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}

}  // namespace
