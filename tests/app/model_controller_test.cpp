#include <gtest/gtest.h>

#include <string>

#include "app/install_model_controller.h"
#include "tests/app/wizard_fixture.h"
#include "tests/support/fake_host.h"
#include "tests/support/remembered_folders.h"

using namespace lumivane;

namespace {

// The model, the state controller and the model controller of one wizard run.
struct Wizard {
  // Members are initialised in the order of their declaration, so model and controller exist
  // before modelController receives references to them. Moving modelController up would hand it a
  // dereferenced null pointer and a controller not yet constructed. Destruction runs the other way
  // round, so the model controller goes first.
  explicit Wizard(std::unique_ptr<InstallModel> preparedModel)
      : model(std::move(preparedModel)), modelController(*model, controller) {}
  std::unique_ptr<InstallModel> model;
  InstallStateController controller;
  InstallModelController modelController;
};

class ModelController : public WizardFixture {
 protected:
  // A wizard whose model has |facts|, and installFinished when |finished|; the flag is set
  // before the model controller listens.
  std::unique_ptr<Wizard> MakeWizard(unsigned facts, bool finished = false) {
    std::unique_ptr<InstallModel> model = ModelWith(facts);
    model->SetInstallFinished(finished);
    // The wizard is built on the heap so that the addresses given to its model controller stay the
    // same when it is returned.
    return std::make_unique<Wizard>(std::move(model));
  }
  // The model gets pointers to fixture members. They outlive the wizard, which is a local of the
  // test body.
  void SelectCustomHosts(InstallModel& model) {
    model.AddSelectedHost(&host64_);
    model.AddSelectedHost(&host32_);
  }
  static void ExpectFlags(const InstallModel& model, bool finished, bool failed, bool custom) {
    EXPECT_EQ(model.IsInstallFinished(), finished);
    EXPECT_EQ(model.IsInstallFailed(), failed);
    EXPECT_EQ(model.IsCustomInstall(), custom);
  }

  FakeHost host64_{L"Custom 64", L"Photoshop.exe", true, L"C:\\Custom\\Plug-ins 64"};
  FakeHost host32_{L"Custom 32", L"Photoshop.exe", false, L"C:\\Custom\\Plug-ins 32"};
  ScopedRememberedFolders savedFolders_;
};

TEST_F(ModelController, FinishedInstallationMovesTheWizardOn) {
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "succeeded");
    // Without discovered hosts three moves reach the progress page: License, ChooseShortcuts,
    // Progress.
    const auto wizard = MakeWizard(failed ? fact::Failed : fact::None);
    for (int i = 0; i < 3; ++i) wizard->controller.Next(*wizard->model);
    ASSERT_EQ(wizard->controller.State(), WizardState::Progress);
    // Nobody calls Next after this line. The model controller hears of the flag and makes the move
    // before the setter returns, and the failed flag decides which page follows.
    wizard->model->SetInstallFinished(true);
    EXPECT_EQ(wizard->controller.State(),
              failed ? WizardState::InstallError : WizardState::Complete);
  }
}

// The folders are kept for the run; the installation itself writes them to the registry (see
// InstallIntoHost), so that a run taken back leaves them as they were.
TEST_F(ModelController, LeavingCustomInstallForwardsKeepsTheFoldersForTheRun) {
  for (const WizardState target :
       {WizardState::Progress, WizardState::ChooseShortcuts, WizardState::HostRunning}) {
    SCOPED_TRACE(testing::Message() << "to " << target);
    ScopedRememberedFolders clean;
    const auto wizard = MakeWizard(fact::Custom);
    SelectCustomHosts(*wizard->model);
    wizard->modelController.StateChanging(WizardState::CustomInstall, target);
    EXPECT_EQ(wizard->model->RememberedPluginFolder(true), L"C:\\Custom\\Plug-ins 64");
    EXPECT_EQ(wizard->model->RememberedPluginFolder(false), L"C:\\Custom\\Plug-ins 32");
    EXPECT_EQ(ScopedRememberedFolders::Read(kRemembered64), L"");
    EXPECT_EQ(ScopedRememberedFolders::Read(kRemembered32), L"");
    EXPECT_EQ(wizard->model->SelectedHostCount(), 2u);
    EXPECT_TRUE(wizard->model->IsCustomInstall());
  }
}

TEST_F(ModelController, LeavingCustomInstallElsewhereDropsTheCustomChoice) {
  for (const WizardState target :
       {WizardState::ChooseHost, WizardState::License, WizardState::Complete, WizardState::Quit}) {
    SCOPED_TRACE(testing::Message() << "to " << target);
    const auto wizard = MakeWizard(fact::Custom);
    SelectCustomHosts(*wizard->model);
    wizard->modelController.StateChanging(WizardState::CustomInstall, target);
    EXPECT_EQ(wizard->model->SelectedHostCount(), 0u);
    EXPECT_FALSE(wizard->model->IsCustomInstall());
    EXPECT_EQ(wizard->model->RememberedPluginFolder(true), L"");
    EXPECT_EQ(wizard->model->RememberedPluginFolder(false), L"");
  }
}

TEST_F(ModelController, LeavingCompleteStartsAFreshPass) {
  for (const bool custom : {true, false}) {
    SCOPED_TRACE(custom ? "custom install" : "discovered hosts");
    const auto wizard = MakeWizard(custom ? fact::Custom : fact::Hosts, true);
    SelectCustomHosts(*wizard->model);
    wizard->modelController.StateChanging(
        WizardState::Complete, custom ? WizardState::CustomInstall : WizardState::ChooseHost);
    // The selection is dropped only together with a custom choice. In the other pass the two hosts
    // added above stay selected, although the finished flag is cleared in both.
    EXPECT_EQ(wizard->model->SelectedHostCount(), custom ? 0u : 2u);
    ExpectFlags(*wizard->model, false, false, false);
    // Clearing the finished flag also changes the model that the controller listens to, and must
    // not be mistaken for an installation that ended and move the wizard.
    EXPECT_EQ(wizard->controller.State(), WizardState::Start);
  }
}

// One way into the host page: where the wizard came from, the facts of the model before the move,
// and the selection and custom flag expected after it. Two hosts are selected beforehand, so
// selectedAfter is 2 when the selection is kept and 0 when it is dropped.
struct EnterHostPageRow {
  WizardState from;
  unsigned facts;
  size_t selectedAfter;
  bool customAfter;
};

TEST_F(ModelController, EnteringTheHostPageResetsThePass) {
  const EnterHostPageRow rows[] = {
      {WizardState::Complete, fact::Hosts | fact::Custom, 0, false},
      {WizardState::InstallError, fact::Hosts | fact::Failed | fact::Custom, 0, false},
      {WizardState::License, fact::Hosts, 2, false},
      {WizardState::HostRunning, fact::Hosts | fact::Custom, 0, false},
      // Back from the shortcut page keeps the custom choice.
      {WizardState::ChooseShortcuts, fact::Hosts | fact::Custom, 0, true},
      {WizardState::ChooseShortcuts, fact::Hosts, 2, false},
  };
  for (const EnterHostPageRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << ", facts " << row.facts);
    // Finished is set for every row, even where the wizard would not have it at that point, so
    // each row proves that entering the page clears it.
    const auto wizard = MakeWizard(row.facts, true);
    SelectCustomHosts(*wizard->model);
    wizard->modelController.StateChanged(row.from, WizardState::ChooseHost);
    EXPECT_EQ(wizard->model->SelectedHostCount(), row.selectedAfter);
    ExpectFlags(*wizard->model, false, false, row.customAfter);
  }
}

TEST_F(ModelController, OtherMovesLeaveTheModelAlone) {
  const WizardState moves[][2] = {{WizardState::License, WizardState::ChooseShortcuts},
                                  {WizardState::ChooseShortcuts, WizardState::Progress},
                                  {WizardState::ChooseHost, WizardState::CustomInstall},
                                  {WizardState::Progress, WizardState::InstallError},
                                  {WizardState::HostRunning, WizardState::Progress},
                                  {WizardState::Start, WizardState::License}};
  for (const auto& move : moves) {
    SCOPED_TRACE(testing::Message() << move[0] << " to " << move[1]);
    const auto wizard = MakeWizard(fact::Hosts | fact::Custom | fact::Failed, true);
    SelectCustomHosts(*wizard->model);
    wizard->modelController.StateChanging(move[0], move[1]);
    wizard->modelController.StateChanged(move[0], move[1]);
    EXPECT_EQ(wizard->model->SelectedHostCount(), 2u);
    ExpectFlags(*wizard->model, true, true, true);
    EXPECT_EQ(ScopedRememberedFolders::Read(kRemembered64), L"");
  }
}

// Pass 1 comes to the host page forwards from the license, pass 2 backwards from Complete. The
// license stays accepted, while the finished flag must be down again before the second
// installation can report its end.
TEST_F(ModelController, ASecondInstallationRunsAfterComplete) {
  const auto wizard = MakeWizard(fact::Hosts | fact::Unlicensed);
  InstallModel& model = *wizard->model;
  IInstallStateController& controller = wizard->controller;
  ASSERT_EQ(controller.Next(model), WizardState::License);
  model.SetLicenseAccepted(true);
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    ASSERT_EQ(pass == 1 ? controller.Next(model) : controller.Back(model), WizardState::ChooseHost);
    ExpectFlags(model, false, false, false);
    // Going through CopyDiscoveredHosts selects a host the model found itself, not one of the
    // fixture's custom hosts.
    model.AddSelectedHost(model.CopyDiscoveredHosts().front());
    ASSERT_EQ(controller.Next(model), WizardState::ChooseShortcuts);
    ASSERT_EQ(controller.Next(model), WizardState::Progress);
    model.SetInstallFinished(true);
    ASSERT_EQ(controller.State(), WizardState::Complete);
  }
}

TEST_F(ModelController, ACustomInstallationKeepsItsFoldersOnTheWayForward) {
  const auto wizard = MakeWizard(fact::Hosts | fact::Offered);
  InstallModel& model = *wizard->model;
  IInstallStateController& controller = wizard->controller;
  ASSERT_EQ(controller.Next(model), WizardState::License);
  ASSERT_EQ(controller.Next(model), WizardState::ChooseHost);
  model.SetCustomInstall(true);
  ASSERT_EQ(controller.Next(model), WizardState::CustomInstall);
  SelectCustomHosts(model);
  ASSERT_EQ(controller.Next(model), WizardState::ChooseShortcuts);
  EXPECT_EQ(model.RememberedPluginFolder(true), L"C:\\Custom\\Plug-ins 64");
  EXPECT_EQ(model.RememberedPluginFolder(false), L"C:\\Custom\\Plug-ins 32");
  EXPECT_EQ(ScopedRememberedFolders::Read(kRemembered64), L"");
  ASSERT_EQ(controller.Back(model), WizardState::CustomInstall);
  ASSERT_EQ(controller.Back(model), WizardState::ChooseHost);
  EXPECT_EQ(model.SelectedHostCount(), 0u);
  EXPECT_FALSE(model.IsCustomInstall());
}

// Without discovered hosts the way back from a failed installation leads to the custom install
// page; the next pass must still reach its end.
TEST_F(ModelController, ASecondPassAfterAFailureWithoutHostsReachesTheEnd) {
  const auto wizard = MakeWizard(fact::Offered);
  InstallModel& model = *wizard->model;
  IInstallStateController& controller = wizard->controller;
  ASSERT_EQ(controller.Next(model), WizardState::License);
  ASSERT_EQ(controller.Next(model), WizardState::CustomInstall);
  SelectCustomHosts(model);
  ASSERT_EQ(controller.Next(model), WizardState::ChooseShortcuts);
  ASSERT_EQ(controller.Next(model), WizardState::Progress);
  // Failed has to be set before finished, because setting finished moves the wizard at once and
  // the page is chosen from the failed flag at that moment.
  model.SetInstallFailed(true);
  model.SetInstallFinished(true);
  ASSERT_EQ(controller.State(), WizardState::InstallError);

  ASSERT_EQ(controller.Back(model), WizardState::CustomInstall);
  // A failed flag left over from the first pass would send the second one to InstallError again
  // instead of Complete.
  ExpectFlags(model, false, false, false);
  ASSERT_EQ(controller.Next(model), WizardState::ChooseShortcuts);
  ASSERT_EQ(controller.Next(model), WizardState::Progress);
  model.SetInstallFinished(true);
  EXPECT_EQ(controller.State(), WizardState::Complete);
}

}  // namespace
