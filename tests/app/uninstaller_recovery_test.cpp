#include "app/uninstaller_recovery.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/resources.h"
#include "resources/resource_ids.h"

using namespace lumivane;

namespace {

struct RecoveryRow {
  const wchar_t* commandLine;
  bool complete;
  DWORD exitCode;  // 0: the removal goes on
  bool told;
};

// A recovery that cannot finish keeps the removal from removing anything; only the interactive
// uninstaller says so, and names what could not be restored.
TEST(UninstallerRecovery, AnUnfinishedRecoveryEnds1603AndOnlyTheInteractiveRemovalSaysWhy) {
  const RecoveryRow rows[] = {
      {L"uninstaller.exe \"Lumivane X4\"", true, 0, false},
      {L"uninstaller.exe \"Lumivane X4\" /quiet", true, 0, false},
      {L"uninstaller.exe \"Lumivane X4\"", false, ERROR_INSTALL_FAILURE, true},
      {L"uninstaller.exe \"Lumivane X4\" /quiet", false, ERROR_INSTALL_FAILURE, false},
      {L"uninstaller.exe \"Another Product\"", false, ERROR_INSTALL_FAILURE, false},
  };
  for (const RecoveryRow& row : rows) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(row.commandLine))
                                    << (row.complete ? ", complete" : ", unfinished"));
    RollbackOutcome outcome;
    outcome.rolledBack = true;
    if (!row.complete)
      outcome.notRestored = {L"C:\\Program Files\\Quarnel\\in use.dll (in use)",
                             L"HKEY_USERS\\S-1-5-21\\Software\\Quarnel"};
    std::vector<std::wstring> told;
    EXPECT_EQ(EndOfRecovery(row.commandLine, outcome,
                            [&](const std::wstring& text) { told.push_back(text); }),
              row.exitCode);
    ASSERT_EQ(told.size(), row.told ? 1u : 0u);
    if (!row.told) continue;
    const std::wstring pattern = LoadResourceString(IDS_RECOVERY_NOT_FINISHED);
    const std::wstring lead = pattern.substr(0, pattern.find(L"%s"));
    ASSERT_FALSE(lead.empty()) << "the message is not among the program's texts";
    EXPECT_EQ(told[0].rfind(lead, 0), 0u);
    for (const std::wstring& entry : outcome.notRestored)
      EXPECT_NE(told[0].find(entry), std::wstring::npos) << testing::PrintToString(entry);
  }
}

}  // namespace
