#include "app/wizard_navigation.h"

#include <gtest/gtest.h>

#include "platform/resources.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/fake_host.h"

namespace {

// A state controller that stays where the test puts it.
class FixedState final : public IInstallStateController {
 public:
  int Next(const InstallModel&) override { return state; }
  int Back(const InstallModel&) override { return state; }
  int State() const override { return state; }
  void AddObserver(IStateChangeNotify*) override {}

  int state = Start;
};

const int kAllStates[] = {
    Start,        License,  CustomInstall,   Progress,    Complete,    ChooseHost, Quit,
    InstallError, NotAdmin, ChooseShortcuts, HostRunning, Unsupported, 1,          3};

class Navigation : public WizardFixture {
 protected:
  FixedState state_;
};

struct TextRow {
  int state;
  UINT title;
  UINT back;
  UINT next;
};

TEST_F(Navigation, TitlesAndButtonTextsOfEveryState) {
  const TextRow rows[] = {
      {Start, 231, 199, 202},
      {License, 238, 207, 202},
      {CustomInstall, 240, 199, 202},
      {Progress, 243, 199, 202},
      {Complete, 273, 199, 274},
      {ChooseHost, 210, 199, 202},
      {Quit, 231, 199, 202},
      {InstallError, 241, 199, 207},
      {NotAdmin, 262, 207, 207},
      {ChooseShortcuts, 265, 199, 202},
      {HostRunning, 231, 199, 202},
      {Unsupported, 231, 199, 202},
      {1, 231, 199, 202},
  };
  const auto model = ModelWith(fact::None);
  const WizardNavigation navigation(*model, state_);
  for (const TextRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << row.state);
    state_.state = row.state;
    ASSERT_FALSE(LoadString(row.title).empty());
    EXPECT_EQ(navigation.Title(), LoadString(row.title));
    EXPECT_EQ(navigation.BackText(), LoadString(row.back));
    EXPECT_EQ(navigation.NextText(), LoadString(row.next));
    EXPECT_EQ(navigation.CustomText(), LoadString(220));
  }
}

TEST_F(Navigation, EnglishTextsComeFromTheStringTable) {
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_ENGLISH) GTEST_SKIP() << "not English";
  const auto model = ModelWith(fact::None);
  const WizardNavigation navigation(*model, state_);
  state_.state = License;
  EXPECT_EQ(navigation.Title(), L"License Agreement");
  EXPECT_EQ(navigation.BackText(), L"Quit");
  EXPECT_EQ(navigation.NextText(), L"Next");
  EXPECT_EQ(navigation.CustomText(), L"Custom Install...");
  state_.state = Complete;
  EXPECT_EQ(navigation.NextText(), L"Finish");
}

TEST_F(Navigation, BackIsDisabledOnlyWhileCopyingAndForNonAdministrators) {
  const auto model = ModelWith(fact::None);
  const WizardNavigation navigation(*model, state_);
  for (const int state : kAllStates) {
    state_.state = state;
    EXPECT_EQ(navigation.IsBackEnabled(), state != Progress && state != NotAdmin) << state;
  }
}

TEST_F(Navigation, NextOnEveryOtherStateIsEnabled) {
  const auto model = ModelWith(fact::Unlicensed | fact::Running);
  const WizardNavigation navigation(*model, state_);
  for (const int state : kAllStates) {
    if (state == License || state == CustomInstall || state == Progress || state == HostRunning)
      continue;
    state_.state = state;
    EXPECT_TRUE(navigation.IsNextEnabled()) << state;
  }
}

TEST_F(Navigation, NextFollowsTheLicenseTheCopyingAndTheRunningApplications) {
  struct Row {
    int state;
    unsigned facts;
    bool enabled;
  };
  const Row rows[] = {
      {License, fact::Unlicensed, false}, {License, fact::None, true},
      {Progress, fact::None, false},      {HostRunning, fact::Running, false},
      {HostRunning, fact::None, true},    {ChooseHost, fact::Hosts | fact::Unlicensed, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << row.state << ", facts " << row.facts);
    const auto model = ModelWith(row.facts);
    const WizardNavigation navigation(*model, state_);
    state_.state = row.state;
    EXPECT_EQ(navigation.IsNextEnabled(), row.enabled);
  }
}

TEST_F(Navigation, NextOnTheCustomInstallPageNeedsAFolderForEverySelectedHost) {
  const auto model = ModelWith(fact::Offered);
  const WizardNavigation navigation(*model, state_);
  state_.state = CustomInstall;
  FakeHost withFolder(L"Custom 64", L"Photoshop.exe", true, L"C:\\Plug-ins");
  FakeHost withoutFolder(L"Custom 32", L"Photoshop.exe", false, L"");

  EXPECT_FALSE(navigation.IsNextEnabled());
  model->AddSelectedHost(&withFolder);
  EXPECT_TRUE(navigation.IsNextEnabled());
  model->AddSelectedHost(&withoutFolder);
  EXPECT_FALSE(navigation.IsNextEnabled());
  withoutFolder.SetPath(PluginFolder, L"D:\\Plug-ins");
  EXPECT_TRUE(navigation.IsNextEnabled());
}

TEST_F(Navigation, TheCustomButtonBelongsToTheHostPage) {
  const auto model = ModelWith(fact::Hosts);
  const WizardNavigation navigation(*model, state_);
  FakeHost host(L"Photoshop", L"PhotoShop.exe");
  for (const int state : kAllStates) {
    SCOPED_TRACE(testing::Message() << "state " << state);
    state_.state = state;
    EXPECT_FALSE(navigation.IsCustomVisible());
    EXPECT_EQ(navigation.IsCustomEnabled(), state == ChooseHost);
  }
  state_.state = ChooseHost;
  model->OfferCustomInstall();
  EXPECT_TRUE(navigation.IsCustomVisible());
  model->AddSelectedHost(&host);
  EXPECT_FALSE(navigation.IsCustomEnabled());
  EXPECT_TRUE(navigation.IsCustomVisible());
  state_.state = CustomInstall;
  EXPECT_FALSE(navigation.IsCustomVisible());
}

}  // namespace
