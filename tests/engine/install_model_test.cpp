/*
 * Checks a model of setup choices through its setters, getters and observer calls.
 * RecordingObserver turns each callback into a short text in a vector owned by the test, so two
 * observers writing to the same vector show both which calls came and in what order. The tests
 * without observers set values and read them back, or ask a fresh object. Info keys are reached by
 * number, through a cast to InfoKey.
 */
#include "engine/install_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/running_processes.h"
#include "tests/support/fake_host.h"

using namespace lumivane;

namespace {

// The key of number |number|, as the key table numbers them.
InfoKey Key(int number) { return static_cast<InfoKey>(number); }

// The log is not owned, so the vector must outlive the observer's last callback. The name in front
// tells two observers of one log apart: "a:license" is the license callback of observer "a".
class RecordingObserver : public IInstallModelChangedNotify {
 public:
  explicit RecordingObserver(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void HostsChanged() override { Note("hosts"); }
  void LicenseAcceptedChanged() override { Note("license"); }
  void InstallFinishedChanged() override { Note("finished"); }
  void CustomInstallChanged() override { Note("custom"); }
  void HostFoldersChanged() override { Note("folders"); }
  void ModelEvent(ModelEventCode what) override {
    Note("event" + std::to_string(static_cast<int>(what)));
  }

 private:
  void Note(const std::string& what) { log_->push_back(name_ + ":" + what); }
  std::vector<std::string>* log_;
  std::string name_;
};

TEST(InstallModel, DefaultsAreTheQuietRunsChoices) {
  InstallModel model;
  for (int key : {1, 2, 3}) EXPECT_EQ(model.GetInfo(Key(key)), L"1");
  EXPECT_TRUE(model.IsConfigureExternalEditors());
  // One check covers six flags, so a failure says that one of them is set but not which.
  EXPECT_FALSE(model.IsLicenseAccepted() || model.IsInstallFinished() || model.IsInstallFailed() ||
               model.IsCustomInstall() || model.IsLaunchOnFinish() ||
               model.IsCustomInstallOffered());
  EXPECT_FALSE(model.HasDiscoveredHosts());
  EXPECT_TRUE(model.HasApplications());
}

TEST(InstallModel, ShortcutKeysTakeOnlyOneAndZero) {
  InstallModel model;
  // Only the texts "1" and "0" are stored. The value must still read "1" here, not "true".
  model.SetInfo(Key(1), L"true");
  EXPECT_EQ(model.GetInfo(Key(1)), L"1");
  model.SetInfo(Key(1), L"0");
  EXPECT_EQ(model.GetInfo(Key(1)), L"0");
  model.SetInfo(Key(1), L"FALSE");
  EXPECT_EQ(model.GetInfo(Key(1)), L"0");
  // Key 3 goes off alone and key 2 keeps its "1", so each key has a value of its own.
  model.SetInfo(Key(3), L"0");
  EXPECT_EQ(model.GetInfo(Key(2)), L"1");
  EXPECT_EQ(model.GetInfo(Key(3)), L"0");
  EXPECT_EQ(model.GetInfo(Key(4)), L"");
  EXPECT_EQ(model.GetInfo(Key(0)), L"");
  model.SetInfo(Key(4), L"1");
  EXPECT_EQ(model.GetInfo(Key(4)), L"");
}

TEST(InfoByKey, TruthRule) {
  // The comparison is with exact texts, not without regard to case: "FALSE" is false but "False"
  // counts as true, as does " 0" with its leading blank.
  for (const wchar_t* falseText : {L"", L"0", L"false", L"FALSE"})
    EXPECT_FALSE(IsTrueInfo(falseText));
  for (const wchar_t* trueText : {L"1", L"False", L"yes", L" 0"}) EXPECT_TRUE(IsTrueInfo(trueText));
}

TEST(InstallModel, NotifiesInRegistrationOrderOnlyOnChange) {
  std::vector<std::string> log;
  RecordingObserver first(&log, "a"), second(&log, "b");
  InstallModel model;
  model.AddObserver(&first);
  model.AddObserver(&second);
  // Adding an observer again must not add a second entry; every change below logs one "a" and one
  // "b".
  model.AddObserver(&first);
  FakeHost host;

  model.SetLicenseAccepted(false);
  model.SetLicenseAccepted(true);
  model.SetLicenseAccepted(true);
  model.SetInstallFinished(true);
  model.SetCustomInstall(true);
  model.SetInstallFailed(true);
  // These five calls give three "hosts" callbacks per observer, so a repeat that changes nothing
  // is not announced.
  model.AddSelectedHost(&host);
  model.AddSelectedHost(&host);
  model.RemoveSelectedHost(&host);
  model.RemoveSelectedHost(&host);
  model.ClearSelectedHosts();
  // Unlike a setter given the value it already has, a repeated offer is announced again: "event2"
  // comes twice.
  model.OfferCustomInstall();
  model.OfferCustomInstall();
  model.NotifyHostFoldersChanged();
  model.NotifyModelEvent(ModelEventCode::RunningApplicationsChanged);

  EXPECT_EQ(log, (std::vector<std::string>{"a:license", "b:license", "a:finished", "b:finished",
                                           "a:custom",  "b:custom",  "a:hosts",    "b:hosts",
                                           "a:hosts",   "b:hosts",   "a:hosts",    "b:hosts",
                                           "a:event2",  "b:event2",  "a:event2",   "b:event2",
                                           "a:folders", "b:folders", "a:event1",   "b:event1"}));
  EXPECT_TRUE(model.IsInstallFailed());
  EXPECT_TRUE(model.IsCustomInstallOffered());
}

TEST(InstallModel, SelectionKeepsOrderWithoutDuplicates) {
  InstallModel model;
  FakeHost a, b;
  model.AddSelectedHost(&a);
  model.AddSelectedHost(&b);
  model.AddSelectedHost(&a);
  // The second add of a is dropped, not moved to the end, so the order stays a, b.
  EXPECT_EQ(model.CopySelectedHosts(), (std::vector<IQuarnelHost*>{&a, &b}));
  EXPECT_EQ(model.SelectedHostCount(), 2u);
  model.RemoveSelectedHost(&a);
  EXPECT_EQ(model.CopySelectedHosts(), std::vector<IQuarnelHost*>{&b});
}

TEST(InstallModel, ElevatedAdministratorIsAnAdministrator) {
  InstallModel model;
  EXPECT_TRUE(model.IsUserAdministrator());
}

TEST(RunningStandalone, AnswersItsNameForKeySix) {
  RunningStandalone running(L"Lumivane X4");
  EXPECT_EQ(running.GetInfo(Key(6)), L"Lumivane X4");
  EXPECT_EQ(running.GetInfo(Key(7)), L"");
  // The name is read-only through this interface: SetInfo leaves it as the constructor got it.
  running.SetInfo(Key(6), L"other");
  EXPECT_EQ(running.GetInfo(Key(6)), L"Lumivane X4");
}

}  // namespace
