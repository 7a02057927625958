// The names the association and shortcut steps build on.

#include "integration/file_associations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <set>

#include "engine/install_context.h"
#include "engine/install_job.h"
#include "engine/member_pipeline.h"
#include "engine/step_failures.h"
#include "platform/fault_seam.h"
#include "platform/registry.h"
#include "tests/integration/registry_probes.h"

using namespace lumivane;

namespace {

std::wstring ProgramFiles64FromRegistry() {
  return ProbeText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   L"ProgramFilesDir", KEY_WOW64_64KEY)
      .value_or(L"");
}

TEST(ProductExecutablePath, TheMainApplicationLivesWithTheMakerAnyOtherWithThePublisher) {
  const std::wstring programFiles = ProgramFiles64FromRegistry();
  ASSERT_FALSE(programFiles.empty());
  const struct {
    const wchar_t* product;
    const wchar_t* below;
  } cases[] = {
      {L"Lumivane X4", L"\\Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe"},
      {L"Lumivane Denoise", L"\\Lumivane Software\\Lumivane Denoise\\Lumivane Denoise x64.exe"},
      {L"Lumivane X4 Pro", L"\\Lumivane Software\\Lumivane X4 Pro\\Lumivane X4 Pro x64.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProductExecutablePath(c.product), programFiles + c.below);
}

TEST(AssociatedExtensions, ReplacesTheListWithThirtyBareLowerCaseNames) {
  std::vector<std::wstring> list = {L"stale"};
  AssociatedExtensions(list);
  ASSERT_EQ(list.size(), 30u);
  EXPECT_EQ(list.front(), L"jpeg");
  EXPECT_EQ(list.back(), L"sr2");
  EXPECT_EQ(std::set<std::wstring>(list.begin(), list.end()).size(), list.size());
  for (const std::wstring& extension : list) {
    EXPECT_FALSE(extension.empty());
    EXPECT_TRUE(std::none_of(extension.begin(), extension.end(), [](wchar_t c) {
      return c == L'.' || std::iswupper(c);
    })) << extension;
  }
}

// A job on which a test notes a step's failures, and the item of each Error event in order.
class FailureRecorder : public InstallJob, public IInstallProgressEventSink {
 public:
  FailureRecorder() : InstallJob(nullptr, {}) {}
  void OnProgress(ProgressEvent event) override {
    if (event == ProgressEvent::Error) items.push_back(CurrentText());
  }
  std::vector<std::wstring> items;
};

// The values go out on several threads; each failure is told, in the order of the values.
TEST(RegisterProgId, WritesEveryValueAndTellsEachFailureInTheValuesOrder) {
  const std::wstring progId = L"Quarnel.LumivaneX.Test.Parallel";
  const std::wstring key = L"Software\\Classes\\" + progId;
  const std::wstring program = L"C:\\Program Files\\Quarnel\\Test\\program.exe";
  SetExtractionLimitsForTesting(PipelineLimits{8, 16, 32ull << 20});
  struct Case {
    bool faults;
    const char* what;
  } cases[] = {{false, "without faults"}, {true, "with every registry call failing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.faults && !IsFaultSeamBuilt()) continue;
    FailureRecorder job;
    InstallContext context(job, &job);
    StepFailures failures(context);
    if (c.faults) SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
    RegisterProgId(progId, L"Parallel Test File", program, 2, failures);
    ClearFaultPlanForTesting();
    if (!c.faults) {
      EXPECT_TRUE(job.items.empty());
      EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, key, L"", KEY_WOW64_64KEY), L"Parallel Test File");
      EXPECT_EQ(ProbeText(HKEY_LOCAL_MACHINE, key + L"\\DefaultIcon", L"", KEY_WOW64_64KEY),
                L"\"" + program + L"\",2");
      EXPECT_EQ(
          ProbeText(HKEY_LOCAL_MACHINE, key + L"\\shell\\open\\command", L"", KEY_WOW64_64KEY),
          L"\"" + program + L"\"\"%1\"");
      EXPECT_FALSE(failures.Any());
    } else {
      const std::wstring root = L"HKEY_LOCAL_MACHINE\\" + key;
      EXPECT_EQ(job.items, (std::vector<std::wstring>{
                               root + L" \"(default)\"", root + L"\\DefaultIcon \"(default)\"",
                               root + L"\\shell\\open\\command \"(default)\""}));
      EXPECT_EQ(failures.Result().Code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    (void)DeleteKeyTree(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64);
  }
  SetExtractionLimitsForTesting(std::nullopt);
}

}  // namespace
