// The look-ups of the folders that the steps write to, and what they tell when they give none.

#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fault_seam.h"
#include "platform/path_parts.h"
#include "platform/text.h"

using namespace lumivane;

namespace {

// A look-up that the system refuses says why, until a look-up gives the folder again; one that
// gives it leaves nothing to tell.
TEST(FolderLookUps, ARefusedLookUpGivesTheSystemsErrorForItsSource) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const struct {
    const char* folder;
    std::function<std::wstring()> lookUp;
    const wchar_t* source;
  } cases[] = {
      {"Program Files", ProgramFiles64, kProgramFiles64Source},
      {"ProgramData", CommonAppData, kCommonAppDataSource},
      {"AppData", UserAppData, kUserAppDataSource},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.folder);
    SetFaultPlanForTesting({0, false, ERROR_ACCESS_DENIED});
    const std::wstring folder = test.lookUp();
    const unsigned long long calls = CountedCalls();
    ClearFaultPlanForTesting();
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
  const struct {
    const char* folder;
    std::function<std::wstring()> lookUp;
    const wchar_t* source;  // null for a look-up that tells no error
  } cases[] = {
      {"Program Files", ProgramFiles64, kProgramFiles64Source},
      {"ProgramData", CommonAppData, kCommonAppDataSource},
      {"AppData", UserAppData, kUserAppDataSource},
      {"profiles", UserProfilesFolder, nullptr},
      {"temporary folder", TempFolder, nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.folder);
    SetFaultPlanForTesting({0, false, ERROR_ACCESS_DENIED});
    const std::wstring folder = test.lookUp();
    const unsigned long long calls = CountedCalls();
    ClearFaultPlanForTesting();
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
