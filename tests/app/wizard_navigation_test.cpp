/*
 * Drives the navigation logic over a real install model and a state that the test assigns
 * directly, and checks the title, button texts, enabled flags and visibility it answers. A test
 * builds its model through the fixture, constructs one navigation object on it and on the shared
 * state, then changes the state, the selected hosts or the offer between queries. The answers
 * therefore have to be worked out at each call, since nothing tells the navigation about a change.
 */
#include "app/wizard_navigation.h"

#include <gtest/gtest.h>

#include "platform/resources.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/fake_host.h"

using namespace lumivane;

namespace {

// A state controller that stays where the test puts it.
class FixedState final : public IInstallStateController {
 public:
  // Both moves answer with the state already set, so only an assignment to |state| changes what
  // State() reports.
  WizardState Next(const InstallModel&) override { return state; }
  WizardState Back(const InstallModel&) override { return state; }
  WizardState State() const override { return state; }
  // The observer is dropped, so assigning |state| notifies nobody.
  void AddObserver(IStateChangeNotify*) override {}

  WizardState state = WizardState::Start;
};

// Kept by hand: a state missing here is skipped by the loops below without any failure. The two
// cast numbers check the answers for a state that has no page of its own.
const WizardState kAllStates[] = {WizardState::Start,
                                  WizardState::License,
                                  WizardState::CustomInstall,
                                  WizardState::Progress,
                                  WizardState::Complete,
                                  WizardState::ChooseHost,
                                  WizardState::Quit,
                                  WizardState::InstallError,
                                  WizardState::NotAdmin,
                                  WizardState::ChooseShortcuts,
                                  WizardState::HostRunning,
                                  WizardState::Unsupported,
                                  Unused(1),
                                  Unused(3)};

class Navigation : public WizardFixture {
 protected:
  // The navigation has to hold this by reference, because the tests assign |state| after
  // constructing it.
  FixedState state_;
};

struct TextRow {
  WizardState state;
  UINT title;
  UINT back;
  UINT next;
};

TEST_F(Navigation, TitlesAndButtonTextsOfEveryState) {
  // String table ids. 231, 199 and 202 are what a state without texts of its own gets, the unused
  // number included. 207 is the Quit text, as the English test shows for the License page;
  // InstallError has it on Next and NotAdmin on both buttons.
  const TextRow rows[] = {
      {WizardState::Start, 231, 199, 202},
      {WizardState::License, 238, 207, 202},
      {WizardState::CustomInstall, 240, 199, 202},
      {WizardState::Progress, 243, 199, 202},
      {WizardState::Complete, 273, 199, 274},
      {WizardState::ChooseHost, 210, 199, 202},
      {WizardState::Quit, 231, 199, 202},
      {WizardState::InstallError, 241, 199, 207},
      {WizardState::NotAdmin, 262, 207, 207},
      {WizardState::ChooseShortcuts, 265, 199, 202},
      {WizardState::HostRunning, 231, 199, 202},
      {WizardState::Unsupported, 231, 199, 202},
      {Unused(1), 231, 199, 202},
  };
  const auto model = ModelWith(fact::None);
  const WizardNavigation navigation(*model, state_);
  for (const TextRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << row.state);
    state_.state = row.state;
    // Without this, an id missing from the table could pass the comparison below with an empty
    // string on both sides.
    ASSERT_FALSE(LoadResourceString(row.title).empty());
    EXPECT_EQ(navigation.Title(), LoadResourceString(row.title));
    EXPECT_EQ(navigation.BackText(), LoadResourceString(row.back));
    EXPECT_EQ(navigation.NextText(), LoadResourceString(row.next));
    EXPECT_EQ(navigation.CustomText(), LoadResourceString(220));
  }
}

TEST_F(Navigation, EnglishTextsComeFromTheStringTable) {
  // Compares the primary language only, so British and American English both run the test.
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_ENGLISH) GTEST_SKIP() << "not English";
  const auto model = ModelWith(fact::None);
  const WizardNavigation navigation(*model, state_);
  state_.state = WizardState::License;
  EXPECT_EQ(navigation.Title(), L"License Agreement");
  EXPECT_EQ(navigation.BackText(), L"Quit");
  EXPECT_EQ(navigation.NextText(), L"Next");
  EXPECT_EQ(navigation.CustomText(), L"Custom Install...");
  state_.state = WizardState::Complete;
  EXPECT_EQ(navigation.NextText(), L"Finish");
}

TEST_F(Navigation, BackIsDisabledOnlyWhileCopyingAndForNonAdministrators) {
  const auto model = ModelWith(fact::None);
  const WizardNavigation navigation(*model, state_);
  for (const WizardState state : kAllStates) {
    state_.state = state;
    // The expected value is computed, so the loop checks both directions: two states disable Back,
    // and the other twelve, Quit and Complete among them, must leave it enabled.
    EXPECT_EQ(navigation.IsBackEnabled(),
              state != WizardState::Progress && state != WizardState::NotAdmin)
        << state;
  }
}

TEST_F(Navigation, NextOnEveryOtherStateIsEnabled) {
  // These are the facts that block Next on the License and HostRunning pages; here they must have
  // no effect.
  const auto model = ModelWith(fact::Unlicensed | fact::Running);
  const WizardNavigation navigation(*model, state_);
  for (const WizardState state : kAllStates) {
    // Next depends on the model or is off in these four states, which the next two tests cover.
    if (state == WizardState::License || state == WizardState::CustomInstall ||
        state == WizardState::Progress || state == WizardState::HostRunning)
      continue;
    state_.state = state;
    EXPECT_TRUE(navigation.IsNextEnabled()) << state;
  }
}

TEST_F(Navigation, NextFollowsTheLicenseTheCopyingAndTheRunningApplications) {
  struct Row {
    WizardState state;
    unsigned facts;
    bool enabled;
  };
  const Row rows[] = {
      {WizardState::License, fact::Unlicensed, false},
      {WizardState::License, fact::None, true},
      {WizardState::Progress, fact::None, false},
      {WizardState::HostRunning, fact::Running, false},
      {WizardState::HostRunning, fact::None, true},
      {WizardState::ChooseHost, fact::Hosts | fact::Unlicensed, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << row.state << ", facts " << row.facts);
    // ModelWith also replaces the process list, so the running application of one HostRunning row
    // is gone in the next.
    const auto model = ModelWith(row.facts);
    const WizardNavigation navigation(*model, state_);
    state_.state = row.state;
    EXPECT_EQ(navigation.IsNextEnabled(), row.enabled);
  }
}

TEST_F(Navigation, NextOnTheCustomInstallPageNeedsAFolderForEverySelectedHost) {
  const auto model = ModelWith(fact::Offered);
  const WizardNavigation navigation(*model, state_);
  state_.state = WizardState::CustomInstall;
  FakeHost withFolder(L"Custom 64", L"Photoshop.exe", true, L"C:\\Plug-ins");
  FakeHost withoutFolder(L"Custom 32", L"Photoshop.exe", false, L"");

  // An empty selection blocks Next as well, so having no host without a folder is not enough.
  EXPECT_FALSE(navigation.IsNextEnabled());
  model->AddSelectedHost(&withFolder);
  EXPECT_TRUE(navigation.IsNextEnabled());
  model->AddSelectedHost(&withoutFolder);
  EXPECT_FALSE(navigation.IsNextEnabled());
  // The folder is set on the host itself after its selection, so it has to be read at query time.
  withoutFolder.SetPath(HostPathKind::PluginFolder, L"D:\\Plug-ins");
  EXPECT_TRUE(navigation.IsNextEnabled());
}

TEST_F(Navigation, TheCustomButtonBelongsToTheHostPage) {
  const auto model = ModelWith(fact::Hosts);
  const WizardNavigation navigation(*model, state_);
  FakeHost host(L"Photoshop", L"PhotoShop.exe");
  for (const WizardState state : kAllStates) {
    SCOPED_TRACE(testing::Message() << "state " << state);
    state_.state = state;
    // Without the offer the button stays hidden even on the host page, where it already counts as
    // enabled: the two answers are independent.
    EXPECT_FALSE(navigation.IsCustomVisible());
    EXPECT_EQ(navigation.IsCustomEnabled(), state == WizardState::ChooseHost);
  }
  // The loop left the state at its last entry, Unused(3).
  state_.state = WizardState::ChooseHost;
  model->OfferCustomInstall();
  EXPECT_TRUE(navigation.IsCustomVisible());
  // Selecting a host disables the button but does not hide it.
  model->AddSelectedHost(&host);
  EXPECT_FALSE(navigation.IsCustomEnabled());
  EXPECT_TRUE(navigation.IsCustomVisible());
  state_.state = WizardState::CustomInstall;
  EXPECT_FALSE(navigation.IsCustomVisible());
}

}  // namespace
