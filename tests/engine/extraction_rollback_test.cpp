// An extraction that replaces an earlier installation's files, with the system failing from some
// call on: what the run could not take back is named, and the next start takes back the rest.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/install_context.h"
#include "engine/install_job.h"
#include "engine/journal.h"
#include "platform/fault_seam.h"
#include "platform/file_system.h"
#include "tests/support/error_recorder.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Whichever call fails from there on (also the rollback's own, and the temporary files' clean-up),
// every entry that differs afterwards from the earlier installation is named by an Error of the
// run (or the journal is, when even it cannot be read back), and the next start puts the folder
// back as it was (or, where the commit mark had reached the journal, keeps the whole run): no
// temporary file stays.
TEST(ExtractionRollback, WhatAPersistentFaultLeavesIsNamedAndTheNextStartTakesItBack) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  ScratchFolder folder;
  ScratchFolder journalFolder;
  const std::wstring journal = journalFolder / L"test.journal";
  {
    InstallJob earlier(nullptr);
    ASSERT_FALSE(earlier.ExtractZipResource(L"ORDERED", folder.Path(), nullptr, false).Failed());
  }
  // The earlier installation's files differ from the new ones, so that each is replaced.
  for (const auto& [relative, bytes] : FolderContents(folder.Path()))
    if (bytes) WriteTestFile(folder / relative, "the earlier installation's");
  const auto before = FolderContents(folder.Path());
  // What a run that is kept leaves.
  ScratchFolder fresh;
  {
    InstallJob good(nullptr);
    ASSERT_FALSE(good.ExtractZipResource(L"ORDERED", fresh.Path(), nullptr, false).Failed());
  }
  const auto installed = FolderContents(fresh.Path());

  for (unsigned long long call = 1;; ++call) {
    InstallJob job(nullptr, {{L"files",
                              [&](InstallContext& context) {
                                return context.ExtractZipResource(L"ORDERED", folder.Path());
                              },
                              StepCondition::Always, ProgressShare::Units(0),
                              FailureRule::EndsChain, StopRule::GoesOn}});
    job.SetRollbackRule(RollbackRule::UnfinishedRunOrError, journal);
    job.SetLogWriterForTesting([] {});
    ErrorRecorder sink(job);
    SetFaultPlanForTesting({call, true, ERROR_ACCESS_DENIED});
    job.Run(&sink);
    const bool failed = FailedCalls() > 0;
    ClearFaultPlanForTesting();
    SCOPED_TRACE(testing::Message() << "from call " << call);
    if (!failed) {
      EXPECT_TRUE(job.Succeeded());
      break;
    }
    // Once the commit mark is on the disk the run is kept, and the next start deletes what its
    // end could not.
    if (job.Succeeded()) {
      EXPECT_TRUE(RecoverInterruptedRun(journal).Complete());
      ExpectSameFolderContents(installed, FolderContents(folder.Path()));
      EXPECT_FALSE(PathExists(journal));
      // The earlier installation again, for the next call.
      for (const auto& [relative, bytes] : FolderContents(folder.Path()))
        if (bytes) WriteTestFile(folder / relative, "the earlier installation's");
      continue;
    }
    // What differs now is named by an Error, as its item or in its text; where even the journal
    // could not be read back, the journal is named as what the next start finishes.
    std::vector<std::wstring> named;
    for (const ErrorRecorder::Error& error : sink.errors)
      named.push_back(Lower(error.item + L" " + error.text));
    const bool journalNamed =
        std::any_of(named.begin(), named.end(),
                    [&](const std::wstring& item) { return item.rfind(Lower(journal), 0) == 0; });
    const auto now = FolderContents(folder.Path());
    for (const auto& [relative, bytes] : now) {
      const auto earlier = before.find(relative);
      if (earlier != before.end() && earlier->second == bytes) continue;
      const std::wstring path = folder / relative;
      const bool isNamed = std::any_of(named.begin(), named.end(), [&](const std::wstring& item) {
        return item.find(Lower(path)) != std::wstring::npos;
      });
      EXPECT_TRUE(isNamed || journalNamed) << testing::PrintToString(path);
    }
    EXPECT_TRUE(RecoverInterruptedRun(journal).Complete());
    // A commit mark that reached the journal's file before its flush failed, with nothing
    // written after it, keeps the run at the next start: a whole installation, never a mix.
    const auto recovered = FolderContents(folder.Path());
    if (recovered != installed) ExpectSameFolderContents(before, recovered);
    EXPECT_FALSE(PathExists(journal));
    for (const auto& [relative, bytes] : recovered)
      if (bytes) WriteTestFile(folder / relative, "the earlier installation's");
  }
}

}  // namespace
