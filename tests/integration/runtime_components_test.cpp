// The run-time step with a package of the test's own (the stand-in program), and the folder
// deletion that cleans up after it.

#include "integration/runtime_components.h"

#include <gtest/gtest.h>

#include "engine/zip_archive.h"
#include "platform/resources.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/integration/runtime_step_job.h"
#include "tests/support/test_folders.h"

namespace {

class RuntimeStepTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPackageWaitHookForTesting(nullptr); }

  RedirectedTempFolder temp_;
  RuntimeStepJob job_;
  EventRecorder sink_;
};

TEST_F(RuntimeStepTest, RunsThePackageQuietlyTicksWhileItRunsAndDeletesItsFolder) {
  int slices = 0;
  SetPackageWaitHookForTesting([&slices](HANDLE process, DWORD milliseconds) -> DWORD {
    EXPECT_EQ(milliseconds, 125u);
    // Three slices end with the package still running; the fourth waits for its end.
    return ++slices <= 3 ? WAIT_TIMEOUT : WaitForSingleObject(process, INFINITE);
  });

  // The stand-in exits with a failure code: the step does not care.
  EXPECT_EQ(job_.InstallRuntimeComponents(&sink_), 0);

  EXPECT_EQ(sink_.events, std::vector<int>(3, Tick));
  // One unit per unpacked member, one per tick.
  EXPECT_EQ(job_.ProgressPosition(), CountZipMembers(L"ZIP_FILE_REDIST") + 3);
  EXPECT_EQ(job_.CurrentText(), LoadString(254));
  EXPECT_FALSE(job_.CurrentText().empty());
  EXPECT_TRUE(job_.LogLines().empty());
  const std::string log = ReadTestFile(temp_.Path() + L"package stand-in.log");
  const std::wstring commandLine(reinterpret_cast<const wchar_t*>(log.data()),
                                 log.size() / sizeof(wchar_t));
  EXPECT_EQ(commandLine, L"\"" + temp_.Path() + L"vs2017\\vcredist_x64.exe\" /q\r\n");
  EXPECT_FALSE(PathExists(temp_.Path() + L"vs2017"));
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

}  // namespace
