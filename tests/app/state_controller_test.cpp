#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/install_state_controller.h"
#include "platform/edition.h"
#include "platform/launch_helpers.h"
#include "platform/resources.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/browser_association.h"

namespace {

struct MoveRow {
  int from;
  unsigned facts;
  int to;
};

using StatePolicies = WizardFixture;

TEST_F(StatePolicies, NextStateFollowsEveryRow) {
  const MoveRow rows[] = {
      {License, fact::Hosts, ChooseHost},
      {License, fact::Hosts | fact::Offered, ChooseHost},
      {License, fact::Offered, CustomInstall},
      {License, fact::None, ChooseShortcuts},
      {License, fact::Running, ChooseShortcuts},
      {ChooseHost, fact::Hosts | fact::Custom, CustomInstall},
      {ChooseHost, fact::Hosts, ChooseShortcuts},
      {CustomInstall, fact::Custom, ChooseShortcuts},
      {CustomInstall, fact::Running, ChooseShortcuts},
      {ChooseShortcuts, fact::Running, HostRunning},
      {ChooseShortcuts, fact::None, Progress},
      {HostRunning, fact::Running, Progress},
      {HostRunning, fact::None, Progress},
      {Progress, fact::Failed, InstallError},
      {Progress, fact::None, Complete},
      {Complete, fact::None, Quit},
      {InstallError, fact::Failed, Quit},
      {NotAdmin, fact::Unlicensed, Quit},
      {Unsupported, fact::Unlicensed, Quit},
      {Quit, fact::None, Quit},
      {1, fact::None, 1},
      {3, fact::Hosts, 3},
  };
  const InstallPerformStateChangePolicyFull policy;
  for (const MoveRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << ", facts " << row.facts);
    EXPECT_EQ(policy.NextState(row.from, *ModelWith(row.facts)), row.to);
  }
}

TEST_F(StatePolicies, NextStateFromStartDependsOnTheMachine) {
  const struct {
    bool wow64;
    bool administrator;
    int to;
  } rows[] = {
      {true, true, License},
      {true, false, NotAdmin},
      {false, true, Unsupported},
      {false, false, Unsupported},
  };
  const InstallPerformStateChangePolicyFull policy;
  const auto model = ModelWith(fact::Unlicensed);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "64-bit " << row.wow64 << ", administrator " << row.administrator);
    SetWow64OverrideForTesting(row.wow64);
    InstallModel::SetAdministratorOverrideForTesting(row.administrator);
    EXPECT_EQ(model->IsUserAdministrator(), row.administrator);
    EXPECT_EQ(policy.NextState(Start, *model), row.to);
  }
}

TEST_F(StatePolicies, PreviousStateFollowsEveryRow) {
  const MoveRow rows[] = {
      {License, fact::Hosts, Quit},
      {NotAdmin, fact::Unlicensed, Quit},
      {Unsupported, fact::Unlicensed, Quit},
      {ChooseHost, fact::Hosts, License},
      {CustomInstall, fact::Hosts | fact::Custom, ChooseHost},
      {CustomInstall, fact::Custom, License},
      {ChooseShortcuts, fact::Custom, License},
      {ChooseShortcuts, fact::Hosts | fact::Custom, CustomInstall},
      {ChooseShortcuts, fact::Hosts, ChooseHost},
      {HostRunning, fact::Hosts | fact::Running, ChooseHost},
      {HostRunning, fact::Running, ChooseHost},
      {Complete, fact::Hosts, ChooseHost},
      {Complete, fact::None, CustomInstall},
      {InstallError, fact::Hosts | fact::Failed, ChooseHost},
      {InstallError, fact::Failed, CustomInstall},
      {Start, fact::Hosts, Start},
      {Progress, fact::Hosts, Progress},
      {Quit, fact::Hosts, Quit},
      {1, fact::None, 1},
      {3, fact::None, 3},
  };
  const InstallPerformStateChangePolicyFull policy;
  for (const MoveRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << ", facts " << row.facts);
    EXPECT_EQ(policy.PreviousState(row.from, *ModelWith(row.facts)), row.to);
  }
}

struct AllowRow {
  int from;
  int to;
  unsigned facts;
  bool allowed;
};

TEST_F(StatePolicies, AllowRules) {
  const AllowRow rows[] = {
      // Without the license only the first pages and the way out are open.
      {Start, License, fact::Unlicensed, true},
      {Start, NotAdmin, fact::Unlicensed, true},
      {Start, Unsupported, fact::Unlicensed, true},
      {License, Quit, fact::Unlicensed, true},
      {License, ChooseHost, fact::Unlicensed | fact::Hosts, false},
      {License, ChooseShortcuts, fact::Unlicensed, false},
      {License, CustomInstall, fact::Unlicensed | fact::Offered, false},
      {License, ChooseHost, fact::Hosts, true},
      {License, ChooseShortcuts, fact::None, true},
      // The custom install page needs the choice when there are hosts to choose from.
      {ChooseHost, CustomInstall, fact::Hosts, false},
      {ChooseHost, CustomInstall, fact::Hosts | fact::Custom, true},
      {License, CustomInstall, fact::Offered, true},
      {Complete, CustomInstall, fact::None, true},
      // Start is never entered again.
      {License, Start, fact::None, false},
      {Quit, Start, fact::Unlicensed, false},
      {Start, Start, fact::None, false},
      // The installation starts from the host-running page exactly when nothing runs.
      {HostRunning, Progress, fact::Running, false},
      {HostRunning, Progress, fact::None, true},
      {HostRunning, Progress, fact::Unlicensed, true},
      {ChooseShortcuts, Progress, fact::Running, true},
      {ChooseShortcuts, HostRunning, fact::Running, true},
      {HostRunning, ChooseHost, fact::Running | fact::Hosts, true},
  };
  const InstallAllowStateChangePolicy policy;
  for (const AllowRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.from << " to " << row.to << ", facts " << row.facts);
    EXPECT_EQ(policy.IsAllowed(row.from, row.to, *ModelWith(row.facts)), row.allowed);
  }
}

class StateController : public WizardFixture {
 protected:
  InstallStateController controller_;
  std::vector<StateRecorder::Call> calls_;
};

TEST_F(StateController, TellsObserversInOrderBeforeAndAfterTheMove) {
  const auto model = ModelWith(fact::Unlicensed);
  StateRecorder first(controller_, "first", &calls_);
  StateRecorder second(controller_, "second", &calls_);
  controller_.AddObserver(&first);
  controller_.AddObserver(&second);
  controller_.AddObserver(&first);

  const int reached = controller_.Next(*model);
  EXPECT_EQ(reached, controller_.State());
  EXPECT_NE(reached, Start);
  const std::vector<StateRecorder::Call> expected = {
      {"first changing", Start, reached, Start},
      {"second changing", Start, reached, Start},
      {"first changed", Start, reached, reached},
      {"second changed", Start, reached, reached},
  };
  EXPECT_EQ(calls_, expected);
}

TEST_F(StateController, RefusedAndSameStateMovesTellNobody) {
  const auto model = ModelWith(fact::Unlicensed);
  ASSERT_EQ(controller_.Next(*model), License);
  StateRecorder recorder(controller_, "observer", &calls_);
  controller_.AddObserver(&recorder);

  EXPECT_EQ(controller_.Next(*model), License);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(controller_.Back(*model), Quit);
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(controller_.Next(*model), Quit);
  EXPECT_EQ(controller_.Back(*model), Quit);
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(StateController, AUserWhoIsNotAnAdministratorCanOnlyQuit) {
  InstallModel::SetAdministratorOverrideForTesting(false);
  const auto model = ModelWith(fact::Hosts);
  EXPECT_EQ(controller_.Next(*model), NotAdmin);
  EXPECT_EQ(controller_.Next(*model), Quit);
}

TEST_F(StateController, ThirtyTwoBitWindowsEndsInUnsupported) {
  SetWow64OverrideForTesting(false);
  const auto model = ModelWith(fact::Unlicensed | fact::Hosts);
  EXPECT_EQ(controller_.Next(*model), Unsupported);
  EXPECT_EQ(controller_.Back(*model), Quit);
}

// A wizard pass, step by step: the move asked for and the state it must reach.
struct Step {
  enum Move { NextMove, BackMove } move;
  int reached;
};

class WizardWalk : public StateController {
 protected:
  void Walk(InstallModel& model, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "step " << i);
      const int reached =
          steps[i].move == Step::NextMove ? controller_.Next(model) : controller_.Back(model);
      ASSERT_EQ(reached, steps[i].reached);
    }
  }
};

TEST_F(WizardWalk, WithoutHostsTheShortcutPageFollowsTheLicense) {
  const auto model = ModelWith(fact::Unlicensed);
  Walk(*model, {{Step::NextMove, License}});
  model->SetLicenseAccepted(true);
  Walk(*model, {{Step::NextMove, ChooseShortcuts},
                {Step::BackMove, License},
                {Step::NextMove, ChooseShortcuts},
                {Step::NextMove, Progress},
                {Step::BackMove, Progress}});
}

TEST_F(WizardWalk, TheHostRunningPageHoldsTheWizardUntilTheApplicationStops) {
  const auto model = ModelWith(fact::Hosts | fact::Running);
  Walk(*model, {{Step::NextMove, License},
                {Step::NextMove, ChooseHost},
                {Step::NextMove, ChooseShortcuts},
                {Step::NextMove, HostRunning},
                {Step::NextMove, HostRunning}});
  SetProductRunning(false);
  Walk(*model, {{Step::NextMove, Progress}});
  model->SetInstallFinished(true);
  Walk(*model, {{Step::NextMove, Complete}, {Step::NextMove, Quit}});
}

TEST_F(WizardWalk, TheCustomInstallPageNeedsTheChoiceWhenHostsWereFound) {
  const auto model = ModelWith(fact::Hosts | fact::Offered);
  Walk(*model, {{Step::NextMove, License}, {Step::NextMove, ChooseHost}});
  model->SetCustomInstall(true);
  Walk(*model, {{Step::NextMove, CustomInstall},
                {Step::NextMove, ChooseShortcuts},
                {Step::BackMove, CustomInstall},
                {Step::BackMove, ChooseHost}});
  model->SetCustomInstall(false);
  Walk(*model, {{Step::NextMove, ChooseShortcuts}, {Step::BackMove, ChooseHost}});
}

// The end of the wizard: the standard edition starts nothing, the Chinese edition opens the
// maker's redirect page first.
class WizardEnd : public WizardWalk {
 protected:
  void SetUp() override {
    WizardWalk::SetUp();
    SetBrowserStartHookForTesting(
        [this](const std::wstring& commandLine) { started_.push_back(commandLine); });
  }
  void TearDown() override {
    SetBrowserStartHookForTesting({});
    SetChineseEditionForTesting(std::nullopt);
    WizardWalk::TearDown();
  }
  void WalkToTheEnd() {
    const auto model = ModelWith(fact::None);
    Walk(
        *model,
        {{Step::NextMove, License}, {Step::NextMove, ChooseShortcuts}, {Step::NextMove, Progress}});
    model->SetInstallFinished(true);
    Walk(*model, {{Step::NextMove, Complete}});
    EXPECT_TRUE(started_.empty());
    Walk(*model, {{Step::NextMove, Quit}});
  }

  std::vector<std::wstring> started_;
};

TEST_F(WizardEnd, ChineseEditionOpensTheRedirectPage) {
  ScopedBrowserAssociation browser(L"\"C:\\Browser\\browser.exe\" \"%1\"");
  if (!browser.Active()) GTEST_SKIP() << ScopedBrowserAssociation::kNotWritten;
  SetChineseEditionForTesting(true);
  WalkToTheEnd();
  const std::wstring address = LoadString(278);
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(started_,
            std::vector<std::wstring>{L"\"C:\\Browser\\browser.exe\" \"" + address + L"\""});
}

TEST_F(WizardEnd, StandardEditionStartsNothing) {
  ScopedBrowserAssociation browser(L"\"C:\\Browser\\browser.exe\" \"%1\"");
  SetChineseEditionForTesting(false);
  WalkToTheEnd();
  EXPECT_TRUE(started_.empty());
}

}  // namespace
