/*
 * Checks which Photoshop hosts are found from version keys in the registry, in what order, and
 * which of them are merged. The fixture writes keys below this process's own test key and creates
 * the plug-in folders in a scratch folder; Discover then fills a fresh list from that key, and
 * Versions reduces it to its version texts in list order. The later tests hand plain host objects
 * to IsDuplicateHost, which lets them set the application archive flag themselves.
 */
#include "hosts/photoshop_discovery.h"

#include <gtest/gtest.h>

#include "hosts/photoshop_host.h"
#include "platform/system_facts.h"
#include "tests/hosts/host_test_support.h"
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
