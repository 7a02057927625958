// The look-ups of the folders that the steps write to, and what they tell when they give none.

#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fault_seam.h"
#include "platform/path_parts.h"
#include "platform/text.h"

using namespace lumivane;

namespace {

// A folder look-up and the source its error names; null for a look-up that tells no error.
struct FolderLookUp {
  const char* folder;
  std::function<std::wstring()> lookUp;
  const wchar_t* source;
};

const FolderLookUp kLookUps[] = {
    {"Program Files", ProgramFiles64, kProgramFiles64Source},
    {"ProgramData", CommonAppData, kCommonAppDataSource},
    {"AppData", UserAppData, kUserAppDataSource},
    {"profiles", UserProfilesFolder, nullptr},
    {"temporary folder", TempFolder, nullptr},
};

// The folder that |test| gives when no call fails, and the counted calls it makes for it.
std::wstring FolderWithCalls(const FolderLookUp& test, unsigned long long* calls) {
  SetFaultPlanForTesting({0, false, ERROR_ACCESS_DENIED});
  const std::wstring folder = test.lookUp();
  *calls = CountedCalls();
  ClearFaultPlanForTesting();
  return folder;
}

// A look-up that the system refuses says why, until a look-up gives the folder again; one that
// gives it leaves nothing to tell.
TEST(FolderLookUps, ARefusedLookUpGivesTheSystemsErrorForItsSource) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  for (const FolderLookUp& test : kLookUps) {
    if (!test.source) continue;
    SCOPED_TRACE(test.folder);
    unsigned long long calls = 0;
    const std::wstring folder = FolderWithCalls(test, &calls);
    ASSERT_FALSE(folder.empty());
    ASSERT_GT(calls, 0u);
    EXPECT_EQ(FolderLookUpError(test.source), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    int refusals = 0;
    for (unsigned long long call = 1; call <= calls; ++call) {
      SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
      const std::wstring refused = test.lookUp();
      const std::wstring failed = FirstFailedCall();
      ClearFaultPlanForTesting();
      SCOPED_TRACE(ToUtf8(failed));
      if (!refused.empty()) continue;  // a call whose failure costs nothing
      ++refusals;
      EXPECT_EQ(FolderLookUpError(test.source), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(test.lookUp(), folder);
    EXPECT_EQ(FolderLookUpError(test.source), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
}

// While a keeper lives, each folder is what its first look-up with an answer gave: whichever of
// its calls the system refuses, the refused answer is not kept and the next look-up gives the
// folder; once kept, the folder comes without a call and with nothing to tell. Without a keeper
// every look-up asks the system again.
TEST(FolderLookUps, AKeptFolderIsTheFirstAnswerAndARefusedOneIsNotKept) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  for (const FolderLookUp& test : kLookUps) {
    SCOPED_TRACE(test.folder);
    unsigned long long calls = 0;
    const std::wstring folder = FolderWithCalls(test, &calls);
    ASSERT_GE(NormalizePath(folder).size(), kShortestFolderPath);
    ASSERT_GT(calls, 0u);
    for (unsigned long long call = 1; call <= calls; ++call) {
      const KeptFolderLookUps kept;
      SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
      (void)test.lookUp();
      const std::wstring failed = FirstFailedCall();
      ClearFaultPlanForTesting();
      SCOPED_TRACE(ToUtf8(failed));
      EXPECT_EQ(test.lookUp(), folder);
      SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
      const std::wstring again = test.lookUp();
      const unsigned long long asked = CountedCalls();
      ClearFaultPlanForTesting();
      EXPECT_EQ(again, folder);
      EXPECT_EQ(asked, 0u);
      if (test.source)
        EXPECT_EQ(FolderLookUpError(test.source), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
    const std::wstring refused = test.lookUp();
    ClearFaultPlanForTesting();
    EXPECT_NE(refused, folder);
  }
}

}  // namespace
