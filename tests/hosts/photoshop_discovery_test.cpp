#include "hosts/photoshop_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/install_model.h"
#include "hosts/photoshop_host.h"
#include "platform/fault_seam.h"
#include "platform/system_facts.h"
#include "platform/system_message.h"
#include "tests/hosts/host_test_support.h"
#include "tests/support/error_recorder.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

class PhotoshopDiscoveryTest : public testing::Test {
 protected:
  // Adds a version key whose plug-in folder is an existing folder of its own.
  void AddInstalled(const std::wstring& version, const std::wstring& applicationPath = L"") {
    // Each version gets its own folder because hosts with the same plug-in folder are merged into
    // one.
    const std::wstring plugins = scratch / (L"plug-ins " + version);
    CreateFolders(plugins);
    keys.Add(version, plugins, applicationPath);
  }

  DiscoveredHosts Discover() const {
    DiscoveredHosts list;
    AddPhotoshopHosts(list, keys.Key());
    return list;
  }

  static std::vector<std::wstring> Versions(const DiscoveredHosts& list) {
    std::vector<std::wstring> versions;
    for (const IQuarnelHost* host : list.Hosts())
      versions.push_back(host->GetInfo(InfoKey::Version));
    return versions;
  }

  ScratchFolder scratch;
  PhotoshopTestKeys keys;
  // Keeps a Common Files folder of the real machine out of the results. It is initialised from
  // |scratch|, which has to be declared first.
  ScopedHostFolders folders{{scratch / L"Program Files", {}, {}}};
};

// The keys are added out of order on purpose. 10, 11 and 12 are too old, 55 lies in the excluded
// range and Settings is no number, which leaves 70, 60 and 13; 60 itself is accepted.
TEST_F(PhotoshopDiscoveryTest, TakesVersionsFromThirteenExceptThoseBetweenFiftyAndSixty) {
  for (const wchar_t* version :
       {L"10.0", L"11.0", L"12.0", L"55.0", L"Settings", L"13.0", L"60.0", L"70.0"})
    AddInstalled(version);
  EXPECT_EQ(Versions(Discover()), (std::vector<std::wstring>{L"70", L"60", L"13"}));
}

TEST_F(PhotoshopDiscoveryTest, ListsInDescendingTextualOrder) {
  for (const wchar_t* version : {L"120.0", L"90.0", L"130.0"}) AddInstalled(version);
  // The versions are compared as text, so 90 comes before 130 because the character 9 is greater
  // than 1.
  EXPECT_EQ(Versions(Discover()), (std::vector<std::wstring>{L"90", L"130", L"120"}));
}

TEST_F(PhotoshopDiscoveryTest, VersionsSharingTheCommonFolderKeepTheHostThatSortsFirst) {
  // Once this folder exists, both versions below take it as their plug-in folder in place of the
  // one in their key. They then count as the same host, and 130 stays because it sorts before 110.
  // Without the folder such versions stay separate, as the test above shows with 120 and 130.
  CreateFolders(scratch / L"Program Files\\Common Files\\Adobe\\Plug-Ins\\CC");
  AddInstalled(L"110.0", L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2017\\");
  AddInstalled(L"130.0", L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2019\\");
  const DiscoveredHosts list = Discover();
  ASSERT_EQ(list.Hosts().size(), 1u);
  EXPECT_EQ(list.Hosts()[0]->GetInfo(InfoKey::Version), L"130");
  EXPECT_EQ(list.Hosts()[0]->GetDisplayName(), L"Adobe Photoshop CC 2019");
  EXPECT_EQ(list.Hosts()[0]->GetPath(HostPathKind::PluginFolder),
            scratch / L"Program Files\\Common Files\\Adobe\\Plug-Ins\\CC\\");
}

TEST_F(PhotoshopDiscoveryTest, SamePluginFolderIsMergedIntoTheFirstHost) {
  const std::wstring plugins = scratch / L"Plug-ins";
  CreateFolders(plugins);
  keys.Add(L"70.0", plugins, L"C:\\Adobe\\Adobe Photoshop CC\\");
  keys.Add(L"80.0", plugins, L"C:\\Adobe\\Adobe Photoshop CC 2014\\");
  const DiscoveredHosts list = Discover();
  ASSERT_EQ(list.Hosts().size(), 1u);
  // 80 sorts before 70, so its name remains. The differing application folders do not keep the two
  // apart.
  EXPECT_EQ(list.Hosts()[0]->GetDisplayName(), L"Adobe Photoshop CC 2014");
}

// Windows normally takes all three texts for the same folder, so each passes the check that it
// exists. The merge compares the texts as they stand and keeps three hosts.
TEST_F(PhotoshopDiscoveryTest, FoldersDifferingInCaseOrATrailingBackslashAreNotMerged) {
  const std::wstring plugins = scratch / L"Plug-ins";
  CreateFolders(plugins);
  keys.Add(L"70.0", plugins);
  keys.Add(L"80.0", scratch / L"PLUG-INS");
  keys.Add(L"90.0", plugins + L"\\");
  EXPECT_EQ(Versions(Discover()), (std::vector<std::wstring>{L"90", L"80", L"70"}));
}

TEST_F(PhotoshopDiscoveryTest, AMissingPluginFolderDropsTheHost) {
  keys.Add(L"90.0", scratch / L"not there");
  // An empty text makes Add leave the value out, so this key has no PluginPath at all.
  keys.Add(L"100.0", L"");
  AddInstalled(L"80.0");
  EXPECT_EQ(Versions(Discover()), std::vector<std::wstring>{L"80"});
}

TEST_F(PhotoshopDiscoveryTest, AMissingKeyOrThirtyTwoBitWindowsFindsNothing) {
  AddInstalled(L"80.0");
  DiscoveredHosts list;
  AddPhotoshopHosts(list, keys.Key() + L" Elements");
  EXPECT_TRUE(list.Hosts().empty());

  // The 80.0 key is still there, so the empty list comes from the override alone. The override
  // ends before the check so that it cannot reach later tests.
  SetWow64OverrideForTesting(false);
  const DiscoveredHosts onThirtyTwoBits = Discover();
  SetWow64OverrideForTesting(std::nullopt);
  EXPECT_TRUE(onThirtyTwoBits.Hosts().empty());
}

// Whichever call of the discovery fails, once or from there on, the failure is noted with the key,
// value or folder it concerns, and no host is taken for missing without one.
TEST_F(PhotoshopDiscoveryTest, ALookThatFailsIsNotedAndNeverTakenForAMissingHost) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  AddInstalled(L"80.0", L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2014\\");
  AddInstalled(L"90.0");
  const std::vector<std::wstring> good = Versions(Discover());
  ASSERT_EQ(good, (std::vector<std::wstring>{L"90", L"80"}));
  for (const bool persistent : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      SetFaultPlanForTesting({call, persistent, ERROR_ACCESS_DENIED});
      const DiscoveredHosts list = Discover();
      const bool failed = FailedCalls() > 0;
      ClearFaultPlanForTesting();
      if (!failed) {
        EXPECT_EQ(Versions(list), good);
        EXPECT_TRUE(list.DiscoveryFailures().empty());
        break;
      }
      SCOPED_TRACE(testing::Message() << "call " << call << (persistent ? " on" : ""));
      ASSERT_FALSE(list.DiscoveryFailures().empty());
      for (const HostDiscoveryFailure& failure : list.DiscoveryFailures()) {
        EXPECT_EQ(failure.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_NE(failure.item.find(failure.item.find(L"HKEY_") == 0 ? keys.Key() : scratch.Path()),
                  std::wstring::npos)
            << failure.item;
      }
      for (const std::wstring& version : Versions(list))
        EXPECT_NE(std::find(good.begin(), good.end(), version), good.end()) << version;
    }
  }
}

// The installation hears of every look the discovery could not make, as an Error with its item.
TEST(HostDiscoveryStep, ReportsEachFailureWithItsKeyOrFolder) {
  const std::vector<HostDiscoveryFailure> failures = {
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Photoshop\\90.0 \"PluginPath\"", ERROR_ACCESS_DENIED},
      {L"C:\\Users\\A\\AppData\\Roaming\\Adobe\\Lightroom", ERROR_SHARING_VIOLATION}};
  auto hosts = std::make_unique<DiscoveredHosts>();
  for (const HostDiscoveryFailure& failure : failures) hosts->AddFailure(failure);
  InstallModel model(std::move(hosts));
  HostStepsJob job(&model);
  ErrorRecorder sink(job);
  InstallContext context(job, &sink);

  EXPECT_EQ(ReportHostDiscoveryFailures(context).Code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_EQ(sink.errors.size(), 2u);
  for (size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(sink.errors[i].item, failures[i].item);
    EXPECT_EQ(sink.errors[i].text, SystemMessage(failures[i].error));
  }

  InstallModel withoutFailures(std::make_unique<DiscoveredHosts>());
  HostStepsJob otherJob(&withoutFailures);
  InstallContext otherContext(otherJob, &sink);
  EXPECT_FALSE(ReportHostDiscoveryFailures(otherContext).Failed());
  EXPECT_EQ(sink.errors.size(), 2u);
}

// A host that answers only its plug-in and application folders.
class FolderHost final : public IQuarnelHost {
 public:
  FolderHost(std::wstring plugins, std::wstring application)
      : plugins_(std::move(plugins)), application_(std::move(application)) {}
  std::wstring GetInfo(InfoKey) const override { return {}; }
  void SetInfo(InfoKey, const std::wstring&) override {}
  bool IsInstalled() const override { return true; }
  bool SupportsScripts() const override { return true; }
  bool SupportsPanels() const override { return true; }
  bool Is64Bit() const override { return true; }
  std::wstring GetDisplayName() const override { return {}; }
  std::wstring GetPath(HostPathKind kind) const override {
    return kind == HostPathKind::PluginFolder        ? plugins_
           : kind == HostPathKind::ApplicationFolder ? application_
                                                     : L"";
  }
  void SetPath(HostPathKind, const std::wstring&) override {}

 private:
  std::wstring plugins_;
  std::wstring application_;
};

struct DuplicateCase {
  const wchar_t* plugins;
  const wchar_t* application;
  bool hasApplicationArchive;
  bool duplicate;
};

class IsDuplicateHostTest : public testing::TestWithParam<DuplicateCase> {};

// The first and second host share a plug-in folder but not an application folder, which shows
// whether the search goes past the first match.
TEST_P(IsDuplicateHostTest, ComparesWithTheFirstHostOfTheSamePluginFolder) {
  FolderHost first(L"C:\\P", L"C:\\A1");
  FolderHost second(L"C:\\P", L"C:\\A2");
  const std::vector<IQuarnelHost*> hosts{&first, &second};
  const DuplicateCase& c = GetParam();
  EXPECT_EQ(IsDuplicateHost(hosts, FolderHost(c.plugins, c.application), c.hasApplicationArchive),
            c.duplicate);
}

// Without the application archive the plug-in folder alone decides, so P with A2 is a duplicate.
// With it the application folder must match too, and only that of the first host in P counts: A2
// differs from A1 and is no duplicate, although the second host matches exactly. Case and a
// trailing backslash make a folder different.
INSTANTIATE_TEST_SUITE_P(Candidates, IsDuplicateHostTest,
                         testing::Values(DuplicateCase{L"C:\\P", L"C:\\A2", false, true},
                                         DuplicateCase{L"C:\\P", L"C:\\A1", true, true},
                                         DuplicateCase{L"C:\\P", L"C:\\A2", true, false},
                                         DuplicateCase{L"C:\\Q", L"C:\\A1", false, false},
                                         DuplicateCase{L"c:\\p", L"C:\\A1", false, false},
                                         DuplicateCase{L"C:\\P\\", L"C:\\A1", false, false}));

TEST(IsDuplicateHost, WithoutTheApplicationArchiveResourceThePluginFolderDecides) {
  // The shorter call takes no archive flag, so its result depends on the test program having no
  // such resource.
  ASSERT_FALSE(HasApplicationArchive());
  FolderHost listed(L"C:\\P", L"C:\\A1");
  EXPECT_TRUE(IsDuplicateHost({&listed}, FolderHost(L"C:\\P", L"C:\\A2")));
  EXPECT_FALSE(IsDuplicateHost({}, FolderHost(L"C:\\P", L"C:\\A2")));
}

}  // namespace
