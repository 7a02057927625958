/*
 * Tests the wizard's navigation in two layers. The policies are asked directly, row by row: one
 * names the next or previous state for a model, the other says whether a move is allowed.
 * InstallStateController then combines them, keeps the current state and tells observers before
 * and after a move. The walks drive it through whole passes, changing the model between moves as a
 * user or an installation would, and the last tests watch what is started when the wizard quits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/install_state_controller.h"
#include "platform/edition.h"
#include "platform/launch_helpers.h"
#include "platform/resources.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/browser_association.h"

using namespace lumivane;

namespace {

// One question to a policy: the state it starts from, the facts its model is built with, and the
// state it must name.
struct MoveRow {
  WizardState from;
  unsigned facts;
  WizardState to;
};

using StatePolicies = WizardFixture;

// The policy only proposes a state; whether the move may happen is left to the allow rules. That
// is why HostRunning leads to Progress even while the product runs, and why that fact matters only
// when leaving ChooseShortcuts. From the license page, discovered hosts win over an offered custom
// install, which in turn wins over going straight to the shortcuts. Quit and the unused values
// name themselves, which the controller takes as no move.
TEST_F(StatePolicies, NextStateFollowsEveryRow) {
  const MoveRow rows[] = {
      {WizardState::License, fact::Hosts, WizardState::ChooseHost},
      {WizardState::License, fact::Hosts | fact::Offered, WizardState::ChooseHost},
      {WizardState::License, fact::Offered, WizardState::CustomInstall},
      {WizardState::License, fact::None, WizardState::ChooseShortcuts},
      {WizardState::License, fact::Running, WizardState::ChooseShortcuts},
      {WizardState::ChooseHost, fact::Hosts | fact::Custom, WizardState::CustomInstall},
      {WizardState::ChooseHost, fact::Hosts, WizardState::ChooseShortcuts},
      {WizardState::CustomInstall, fact::Custom, WizardState::ChooseShortcuts},
      {WizardState::CustomInstall, fact::Running, WizardState::ChooseShortcuts},
      {WizardState::ChooseShortcuts, fact::Running, WizardState::HostRunning},
      {WizardState::ChooseShortcuts, fact::None, WizardState::Progress},
      {WizardState::HostRunning, fact::Running, WizardState::Progress},
      {WizardState::HostRunning, fact::None, WizardState::Progress},
      {WizardState::Progress, fact::Failed, WizardState::InstallError},
      {WizardState::Progress, fact::None, WizardState::Complete},
      {WizardState::Complete, fact::None, WizardState::Quit},
      {WizardState::InstallError, fact::Failed, WizardState::Quit},
      {WizardState::NotAdmin, fact::Unlicensed, WizardState::Quit},
      {WizardState::Unsupported, fact::Unlicensed, WizardState::Quit},
      {WizardState::Quit, fact::None, WizardState::Quit},
      {Unused(1), fact::None, Unused(1)},
      {Unused(3), fact::Hosts, Unused(3)},
  };
  const InstallPerformStateChangePolicyFull policy;
  for (const MoveRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << ", facts " << row.facts);
    // Each row gets a new model, which lives until the end of this statement, so no row sees the
    // facts of another.
    EXPECT_EQ(policy.NextState(row.from, *ModelWith(row.facts)), row.to);
  }
}

// The Windows check comes before the administrator check: on 32-bit Windows both rows end in
// Unsupported, whatever the user's rights are.
TEST_F(StatePolicies, NextStateFromStartDependsOnTheMachine) {
  const struct {
    bool wow64;
    bool administrator;
    WizardState to;
  } rows[] = {
      {true, true, WizardState::License},
      {true, false, WizardState::NotAdmin},
      {false, true, WizardState::Unsupported},
      {false, false, WizardState::Unsupported},
  };
  const InstallPerformStateChangePolicyFull policy;
  const auto model = ModelWith(fact::Unlicensed);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "64-bit " << row.wow64 << ", administrator " << row.administrator);
    SetWow64OverrideForTesting(row.wow64);
    InstallModel::SetAdministratorOverrideForTesting(row.administrator);
    // Makes sure the override took effect, so that a wrong state below can be blamed on the
    // policy.
    EXPECT_EQ(model->IsUserAdministrator(), row.administrator);
    EXPECT_EQ(policy.NextState(WizardState::Start, *model), row.to);
  }
}

// The way back depends mainly on whether hosts were discovered. Without them there is no host page
// to return to: CustomInstall goes back to License, and Complete and InstallError go to
// CustomInstall. From ChooseShortcuts the custom flag counts only when there are hosts; without
// them the way leads to License even if it is set. HostRunning goes to ChooseHost in both cases.
// Progress names itself, so a running installation cannot be backed out of.
TEST_F(StatePolicies, PreviousStateFollowsEveryRow) {
  const MoveRow rows[] = {
      {WizardState::License, fact::Hosts, WizardState::Quit},
      {WizardState::NotAdmin, fact::Unlicensed, WizardState::Quit},
      {WizardState::Unsupported, fact::Unlicensed, WizardState::Quit},
      {WizardState::ChooseHost, fact::Hosts, WizardState::License},
      {WizardState::CustomInstall, fact::Hosts | fact::Custom, WizardState::ChooseHost},
      {WizardState::CustomInstall, fact::Custom, WizardState::License},
      {WizardState::ChooseShortcuts, fact::Custom, WizardState::License},
      {WizardState::ChooseShortcuts, fact::Hosts | fact::Custom, WizardState::CustomInstall},
      {WizardState::ChooseShortcuts, fact::Hosts, WizardState::ChooseHost},
      {WizardState::HostRunning, fact::Hosts | fact::Running, WizardState::ChooseHost},
      {WizardState::HostRunning, fact::Running, WizardState::ChooseHost},
      {WizardState::Complete, fact::Hosts, WizardState::ChooseHost},
      {WizardState::Complete, fact::None, WizardState::CustomInstall},
      {WizardState::InstallError, fact::Hosts | fact::Failed, WizardState::ChooseHost},
      {WizardState::InstallError, fact::Failed, WizardState::CustomInstall},
      {WizardState::Start, fact::Hosts, WizardState::Start},
      {WizardState::Progress, fact::Hosts, WizardState::Progress},
      {WizardState::Quit, fact::Hosts, WizardState::Quit},
      {Unused(1), fact::None, Unused(1)},
      {Unused(3), fact::None, Unused(3)},
  };
  const InstallPerformStateChangePolicyFull policy;
  for (const MoveRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << ", facts " << row.facts);
    EXPECT_EQ(policy.PreviousState(row.from, *ModelWith(row.facts)), row.to);
  }
}

// A proposed move with the facts it is judged by. The policy gets both ends of the move, because
// the same target can be open from one page and closed from another.
struct AllowRow {
  WizardState from;
  WizardState to;
  unsigned facts;
  bool allowed;
};

// Running blocks Progress only from the host-running page. From the shortcut page the same pair of
// fact and target is allowed, since NextState sends the wizard to HostRunning in that case anyway.
TEST_F(StatePolicies, AllowRules) {
  const AllowRow rows[] = {
      // Without the license only the first pages and the way out are open.
      {WizardState::Start, WizardState::License, fact::Unlicensed, true},
      {WizardState::Start, WizardState::NotAdmin, fact::Unlicensed, true},
      {WizardState::Start, WizardState::Unsupported, fact::Unlicensed, true},
      {WizardState::License, WizardState::Quit, fact::Unlicensed, true},
      {WizardState::License, WizardState::ChooseHost, fact::Unlicensed | fact::Hosts, false},
      {WizardState::License, WizardState::ChooseShortcuts, fact::Unlicensed, false},
      {WizardState::License, WizardState::CustomInstall, fact::Unlicensed | fact::Offered, false},
      {WizardState::License, WizardState::ChooseHost, fact::Hosts, true},
      {WizardState::License, WizardState::ChooseShortcuts, fact::None, true},
      // The custom install page needs the choice when there are hosts to choose from.
      {WizardState::ChooseHost, WizardState::CustomInstall, fact::Hosts, false},
      {WizardState::ChooseHost, WizardState::CustomInstall, fact::Hosts | fact::Custom, true},
      {WizardState::License, WizardState::CustomInstall, fact::Offered, true},
      {WizardState::Complete, WizardState::CustomInstall, fact::None, true},
      // Start is never entered again.
      {WizardState::License, WizardState::Start, fact::None, false},
      {WizardState::Quit, WizardState::Start, fact::Unlicensed, false},
      {WizardState::Start, WizardState::Start, fact::None, false},
      // The installation starts from the host-running page exactly when nothing runs.
      {WizardState::HostRunning, WizardState::Progress, fact::Running, false},
      {WizardState::HostRunning, WizardState::Progress, fact::None, true},
      {WizardState::HostRunning, WizardState::Progress, fact::Unlicensed, true},
      {WizardState::ChooseShortcuts, WizardState::Progress, fact::Running, true},
      {WizardState::ChooseShortcuts, WizardState::HostRunning, fact::Running, true},
      {WizardState::HostRunning, WizardState::ChooseHost, fact::Running | fact::Hosts, true},
  };
  const InstallAllowStateChangePolicy policy;
  for (const AllowRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.from << " to " << row.to << ", facts " << row.facts);
    EXPECT_EQ(policy.IsAllowed(row.from, row.to, *ModelWith(row.facts)), row.allowed);
  }
}

// The controller starts in Start and keeps its state for the whole test. All recorders write to
// the one list, so the order of calls between different observers can be checked as well.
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
  // Adding an observer a second time must have no effect: the list below has two calls for
  // "first", not four.
  controller_.AddObserver(&first);

  const WizardState reached = controller_.Next(*model);
  EXPECT_EQ(reached, controller_.State());
  EXPECT_NE(reached, WizardState::Start);
  // The last value of each entry is the state the controller reported during the call. It is still
  // Start while the observers hear "changing", and already the new one when they hear "changed".
  // All observers get the first notice before any gets the second.
  const std::vector<StateRecorder::Call> expected = {
      {"first changing", WizardState::Start, reached, WizardState::Start},
      {"second changing", WizardState::Start, reached, WizardState::Start},
      {"first changed", WizardState::Start, reached, reached},
      {"second changed", WizardState::Start, reached, reached},
  };
  EXPECT_EQ(calls_, expected);
}

TEST_F(StateController, RefusedAndSameStateMovesTellNobody) {
  const auto model = ModelWith(fact::Unlicensed);
  ASSERT_EQ(controller_.Next(*model), WizardState::License);
  // The recorder joins after the first move, so calls_ starts out empty.
  StateRecorder recorder(controller_, "observer", &calls_);
  controller_.AddObserver(&recorder);

  // The next page would be ChooseShortcuts, which is refused while the license is not accepted.
  // The controller stays where it is and returns the current state.
  EXPECT_EQ(controller_.Next(*model), WizardState::License);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(controller_.Back(*model), WizardState::Quit);
  // One allowed move makes two calls, before and after.
  EXPECT_EQ(calls_.size(), 2u);
  // From Quit both directions name Quit again, so the count stays at 2.
  EXPECT_EQ(controller_.Next(*model), WizardState::Quit);
  EXPECT_EQ(controller_.Back(*model), WizardState::Quit);
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(StateController, AUserWhoIsNotAnAdministratorCanOnlyQuit) {
  InstallModel::SetAdministratorOverrideForTesting(false);
  // Discovered hosts and an accepted license do not help: the check happens on the first move out
  // of Start.
  const auto model = ModelWith(fact::Hosts);
  EXPECT_EQ(controller_.Next(*model), WizardState::NotAdmin);
  EXPECT_EQ(controller_.Next(*model), WizardState::Quit);
}

TEST_F(StateController, ThirtyTwoBitWindowsEndsInUnsupported) {
  SetWow64OverrideForTesting(false);
  const auto model = ModelWith(fact::Unlicensed | fact::Hosts);
  EXPECT_EQ(controller_.Next(*model), WizardState::Unsupported);
  EXPECT_EQ(controller_.Back(*model), WizardState::Quit);
}

// A wizard pass, step by step: the move asked for and the state it must reach.
struct Step {
  enum Move { NextMove, BackMove } move;
  WizardState reached;
};

class WizardWalk : public StateController {
 protected:
  // The state carries over from one call to the next, so a test can split a pass and change the
  // model in between. A wrong step ends this walk, because the later steps would start from the
  // wrong page; ASSERT_EQ leaves only this function, however, and the calling test goes on.
  void Walk(InstallModel& model, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "step " << i);
      const WizardState reached =
          steps[i].move == Step::NextMove ? controller_.Next(model) : controller_.Back(model);
      ASSERT_EQ(reached, steps[i].reached);
    }
  }
};

TEST_F(WizardWalk, WithoutHostsTheShortcutPageFollowsTheLicense) {
  const auto model = ModelWith(fact::Unlicensed);
  // The license is the first page whether or not it is accepted; acceptance is needed only to go
  // on from it.
  Walk(*model, {{Step::NextMove, WizardState::License}});
  model->SetLicenseAccepted(true);
  // Going back to the license does not withdraw the acceptance, so the second Next passes. The
  // last step shows that Back does nothing during the installation.
  Walk(*model, {{Step::NextMove, WizardState::ChooseShortcuts},
                {Step::BackMove, WizardState::License},
                {Step::NextMove, WizardState::ChooseShortcuts},
                {Step::NextMove, WizardState::Progress},
                {Step::BackMove, WizardState::Progress}});
}

TEST_F(WizardWalk, TheHostRunningPageHoldsTheWizardUntilTheApplicationStops) {
  const auto model = ModelWith(fact::Hosts | fact::Running);
  // The last Next is refused because the product still runs, so HostRunning appears twice.
  Walk(*model, {{Step::NextMove, WizardState::License},
                {Step::NextMove, WizardState::ChooseHost},
                {Step::NextMove, WizardState::ChooseShortcuts},
                {Step::NextMove, WizardState::HostRunning},
                {Step::NextMove, WizardState::HostRunning}});
  // The model looks at the running state anew on each move, so the same Next now succeeds.
  SetProductRunning(false);
  Walk(*model, {{Step::NextMove, WizardState::Progress}});
  // No model controller is attached here, so the flag alone moves nothing and Progress is left by
  // an explicit Next.
  model->SetInstallFinished(true);
  Walk(*model, {{Step::NextMove, WizardState::Complete}, {Step::NextMove, WizardState::Quit}});
}

TEST_F(WizardWalk, TheCustomInstallPageNeedsTheChoiceWhenHostsWereFound) {
  const auto model = ModelWith(fact::Hosts | fact::Offered);
  Walk(*model, {{Step::NextMove, WizardState::License}, {Step::NextMove, WizardState::ChooseHost}});
  model->SetCustomInstall(true);
  Walk(*model, {{Step::NextMove, WizardState::CustomInstall},
                {Step::NextMove, WizardState::ChooseShortcuts},
                {Step::BackMove, WizardState::CustomInstall},
                {Step::BackMove, WizardState::ChooseHost}});
  // The choice is read when Next is called, not remembered from the first time: with the flag
  // cleared the same page now leads straight to the shortcuts. Here the test has to clear it, as
  // no model controller does so on the way back.
  model->SetCustomInstall(false);
  Walk(*model,
       {{Step::NextMove, WizardState::ChooseShortcuts}, {Step::BackMove, WizardState::ChooseHost}});
}

// The end of the wizard: the standard edition starts nothing, the Chinese edition opens the
// maker's redirect page first.
class WizardEnd : public WizardWalk {
 protected:
  void SetUp() override {
    WizardWalk::SetUp();
    // Collects the command lines in started_, so the tests see what would have been started.
    SetBrowserStartHookForTesting(
        [this](const std::wstring& commandLine) { started_.push_back(commandLine); });
  }
  void TearDown() override {
    // The hook captured this fixture and has to be removed before the fixture is destroyed, or a
    // later start would write into a dead object. The edition override is cleared too, so that it
    // does not reach the next test.
    SetBrowserStartHookForTesting({});
    SetChineseEditionForTesting(std::nullopt);
    WizardWalk::TearDown();
  }
  void WalkToTheEnd() {
    const auto model = ModelWith(fact::None);
    Walk(*model, {{Step::NextMove, WizardState::License},
                  {Step::NextMove, WizardState::ChooseShortcuts},
                  {Step::NextMove, WizardState::Progress}});
    // Progress leads to Complete rather than InstallError because the failed flag was never set.
    model->SetInstallFinished(true);
    Walk(*model, {{Step::NextMove, WizardState::Complete}});
    // Checked just before the last move, which ties any start to the step into Quit and not to
    // reaching Complete.
    EXPECT_TRUE(started_.empty());
    Walk(*model, {{Step::NextMove, WizardState::Quit}});
  }

  std::vector<std::wstring> started_;
};

TEST_F(WizardEnd, ChineseEditionOpensTheRedirectPage) {
  // Registers a made-up browser, so the expected command line does not depend on the machine. The
  // test is skipped where the association could not be written, since the command line could not
  // be predicted then.
  ScopedBrowserAssociation browser(L"\"C:\\Browser\\browser.exe\" \"%1\"");
  if (!browser.Active()) GTEST_SKIP() << ScopedBrowserAssociation::kNotWritten;
  SetChineseEditionForTesting(true);
  WalkToTheEnd();
  const std::wstring address = LoadResourceString(278);
  ASSERT_FALSE(address.empty());
  // The address from the string table takes the place of %1 inside the association's own quotes,
  // and exactly one start is expected.
  EXPECT_EQ(started_,
            std::vector<std::wstring>{L"\"C:\\Browser\\browser.exe\" \"" + address + L"\""});
}

TEST_F(WizardEnd, StandardEditionStartsNothing) {
  // The same association is set up as in the test above, so the edition is what makes the
  // difference.
  ScopedBrowserAssociation browser(L"\"C:\\Browser\\browser.exe\" \"%1\"");
  SetChineseEditionForTesting(false);
  WalkToTheEnd();
  EXPECT_TRUE(started_.empty());
}

}  // namespace
