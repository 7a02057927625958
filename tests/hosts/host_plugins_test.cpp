/*
 * Runs the steps that put plug-ins, presets and the Lightroom module into hosts, write the machine
 * identifier and delete cached manifests, and looks at the files they leave. The fixture redirects
 * ProgramData and the roaming folder into a scratch tree, and a job without a model carries the
 * steps; results are read from the disk, the job's log lines and the sink's events. Other tests
 * walk manifest folders directly, fail each call in turn or put links in the way. The last test
 * runs the steps as one job that fails at its end and must undo everything.
 */
#include "hosts/host_plugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "engine/install_model.h"
#include "engine/install_step.h"
#include "engine/journal.h"
#include "hosts/custom_host.h"
#include "hosts/external_editor_list.h"
#include "hosts/lightroom_host.h"
#include "hosts/photoshop_discovery.h"
#include "hosts/photoshop_host.h"
#include "platform/fault_seam.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/hosts/host_test_support.h"
#include "tests/integration/directory_junction.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/remembered_folders.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// These paths are relative, each to a different folder: the two plug-ins to a host's plug-in
// folder, the text file to the application folder, the preset to the Lightroom folder and the
// module file to the Modules folder inside it.
const wchar_t kFilterPlugin[] = L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 Photoshop x64.8bf";
const wchar_t kAutomationPlugin[] = L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 Autolayer x64.8li";
const wchar_t kApplicationFile[] = L"Lumivane X4 application fixture.txt";
const wchar_t kPreset[] = L"External Editor Presets\\Lumivane X4.lrtemplate";
const wchar_t kModuleFile[] = L"Lightroom to Lumivane.lrplugin\\Info.lua";

class HostPluginsTest : public testing::Test {
 protected:
  ScopedNoWaits noWaits;
  // A custom host's folder is remembered for the user.
  const ScopedRememberedFolders remembered;
  ScratchFolder scratch;
  // The order is Program Files, ProgramData and roaming application data. The object is declared
  // after scratch because it is built from it, and before the job so that the folders stay
  // redirected until the job is gone.
  ScopedHostFolders folders{
      {L"C:\\Program Files", scratch / L"ProgramData", scratch / L"Users\\A\\AppData\\Roaming"}};
  HostStepsJob job{nullptr};
  RecordingSink sink;
};

TEST_F(HostPluginsTest, APhotoshopGetsThePluginsAndItsApplicationFolderThePerApplicationFiles) {
  PhotoshopTestKeys keys;
  // The year 2014 lies below 2015.5, so the host keeps its own plug-in folder. With a later year
  // the plug-ins would go to the shared folder below Program Files, which this fixture does not
  // redirect.
  const std::wstring application = scratch / L"Adobe Photoshop CC 2014";
  const std::wstring plugins = application + L"\\Plug-ins";
  CreateFolders(plugins);
  keys.Add(L"80.0", plugins, application + L"\\");
  PhotoshopHost host(keys.Key() + L"\\80.0", true);

  job.InstallIntoHost(&host, &sink);
  EXPECT_TRUE(PathExists(plugins + L"\\" + kFilterPlugin));
  EXPECT_TRUE(PathExists(plugins + L"\\" + kAutomationPlugin));
  EXPECT_TRUE(PathExists(application + L"\\" + kApplicationFile));
  EXPECT_EQ(job.LogCount(plugins + L"\\" + kFilterPlugin), 1);
  EXPECT_EQ(job.LogCount(application + L"\\" + kApplicationFile), 1);
  EXPECT_EQ(sink.Count(ProgressEvent::Error), 0);
  // Calling back() on an empty vector is undefined, so the test stops here if there are no events.
  // A host ends with one Tick, however many files were copied for it.
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events.back(), ProgressEvent::Tick);
  EXPECT_EQ(sink.Count(ProgressEvent::Tick), 1);
}

TEST_F(HostPluginsTest, TheLightroomHostGetsOnlyThePreset) {
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming";
  CreateFolders(roaming + L"\\Adobe\\Lightroom");
  LightroomHost host(roaming, L"");

  job.InstallIntoHost(&host, &sink);
  EXPECT_TRUE(PathExists(roaming + L"\\Adobe\\Lightroom\\" + kPreset));
  // The Lightroom folder is no plug-in folder: the host answers an empty path for that kind, so
  // the tree with the filter and automation plug-ins must not turn up here. The single log line is
  // the preset.
  EXPECT_FALSE(PathExists(roaming + L"\\Adobe\\Lightroom\\Quarnel"));
  EXPECT_EQ(job.LogLines().size(), 1u);
  EXPECT_EQ(sink.events.back(), ProgressEvent::Tick);
}

TEST_F(HostPluginsTest, ACustomFolderGetsThePluginsButAThreeCharacterOneNothing) {
  CustomHost tooShort;
  tooShort.SetPath(HostPathKind::PluginFolder, L"C:\\");
  job.InstallIntoHost(&tooShort, &sink);
  // A folder that is too short is passed over without an error, but its Tick still comes, so the
  // progress for this host is complete.
  EXPECT_EQ(sink.events, std::vector<ProgressEvent>{ProgressEvent::Tick});
  EXPECT_TRUE(job.LogLines().empty());

  CustomHost custom;
  custom.SetPath(HostPathKind::PluginFolder, scratch / L"Custom");
  job.InstallIntoHost(&custom, &sink);
  EXPECT_TRUE(PathExists(scratch / (L"Custom\\" + std::wstring(kFilterPlugin))));
  // One line for each of the two plug-ins. There is no line for an application file, since a
  // custom host has no application folder, and none was added by the short folder before it.
  EXPECT_EQ(job.LogLines().size(), 2u);
  EXPECT_EQ(sink.Count(ProgressEvent::Error), 0);
}

// A chosen plug-in folder outside the profiles, ProgramData and the temporary folder (any user may
// make folders at the root of a drive), reached through a link that a user made on the way.
TEST_F(HostPluginsTest, ACustomFolderBehindAUsersLinkOutsideTheTrustedRootsGetsNothing) {
  // The folder has to lie outside the scratch tree, because the temporary folder is itself a
  // trusted root. The process number keeps test runs that go on at the same time out of each
  // other's way.
  const std::wstring outside =
      L"C:\\Lumivane custom folder test-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring link = outside + L"\\shared";
  CreateFolders(link + L"\\Plug-ins");
  // Guards the premise: below a trusted root the test would take another path than the one it is
  // about.
  ASSERT_FALSE(IsBelowTrustedRoot(link));
  {
    ScopedLinkStandIns links({link});
    CustomHost custom;
    custom.SetPath(HostPathKind::PluginFolder, link + L"\\Plug-ins");
    job.InstallIntoHost(&custom, &sink);
  }
  EXPECT_FALSE(PathExists(link + L"\\Plug-ins\\Quarnel"));
  EXPECT_TRUE(job.LogLines().empty());
  EXPECT_GT(sink.Count(ProgressEvent::Error), 0);
  // This folder is not part of the scratch tree, so it has to be removed by hand.
  RemoveTree(outside);
}

TEST_F(HostPluginsTest, TheModuleGoesIntoTheInstallingUsersLightroomFolder) {
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming";
  const std::wstring other = scratch / L"Users\\B\\AppData\\Roaming";
  CreateFolders(roaming + L"\\Adobe\\Lightroom");
  CreateFolders(other + L"\\Adobe\\Lightroom");
  // The host knows both profiles, A as the installing user's and B from the list of users. The
  // module goes to A alone, so the step has to use the LightroomFolder path and not the profile
  // folders.
  LightroomHost lightroom(roaming, scratch / L"Users");
  CustomHost custom;
  // The custom host comes first to show that the step finds the Lightroom host among the job's
  // hosts and does not depend on its place.
  job.SetHosts({&custom, &lightroom});

  EXPECT_EQ(job.InstallLightroomModule(&sink), 0);
  const std::wstring module = roaming + L"\\Adobe\\Lightroom\\Modules\\" + kModuleFile;
  EXPECT_TRUE(PathExists(module));
  EXPECT_EQ(job.LogCount(module), 1);
  EXPECT_FALSE(PathExists(other + L"\\Adobe\\Lightroom\\Modules"));
}

TEST_F(HostPluginsTest, AModuleFolderReachedOnlyThroughALinkGetsNothingAndTheStepGoesOn) {
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming";
  CreateFolders(roaming + L"\\Adobe\\Lightroom");
  LightroomHost host(roaming, L"");
  job.SetHosts({&host});
  ScopedLinkStandIns links({roaming + L"\\Adobe\\Lightroom"});

  // The step reports an Error to the sink but still returns 0, so a link in the way costs the user
  // the module and not the installation.
  EXPECT_EQ(job.InstallLightroomModule(&sink), 0);
  EXPECT_FALSE(PathExists(roaming + L"\\Adobe\\Lightroom\\Modules"));
  EXPECT_TRUE(job.LogLines().empty());
  EXPECT_GT(sink.Count(ProgressEvent::Error), 0);
}

TEST_F(HostPluginsTest, TheModuleStepIsContentWithoutTheInstallingUsersLightroomFolder) {
  CreateFolders(scratch / L"Users\\A\\AppData\\Roaming");
  const std::wstring other = scratch / L"Users\\B\\AppData\\Roaming";
  CreateFolders(other + L"\\Adobe\\Lightroom");
  LightroomHost lightroom(scratch / L"Users\\A\\AppData\\Roaming", scratch / L"Users");
  // Profile B makes the host count as installed. What stops the step is therefore the missing
  // folder of user A, not the check for an installed host.
  ASSERT_TRUE(lightroom.IsInstalled());
  job.SetHosts({&lightroom});

  EXPECT_EQ(job.InstallLightroomModule(&sink), 0);
  EXPECT_FALSE(PathExists(other + L"\\Adobe\\Lightroom\\Modules"));
  EXPECT_FALSE(PathExists(scratch / L"Users\\A\\AppData\\Roaming\\Adobe"));
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(HostPluginsTest, TheModuleStepNeedsAnInstalledLightroomHostAndAnApplicationDataFolder) {
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming";
  CreateFolders(roaming + L"\\Adobe\\Lightroom");
  // The redirected roaming folder does hold a Lightroom folder, but this host looks in one that
  // does not exist. The step must trust the host's answer and do nothing, which is a success.
  LightroomHost notInstalled(scratch / L"nobody", L"");
  job.SetHosts({&notInstalled});
  EXPECT_EQ(job.InstallLightroomModule(&sink), 0);
  EXPECT_FALSE(PathExists(roaming + L"\\Adobe\\Lightroom\\Modules"));

  LightroomHost installed(roaming, L"");
  job.SetHosts({&installed});
  // Replaces the fixture's folders until the end of the test. An installed host without a usable
  // application-data folder is a failure, unlike the cases above, where there is merely nothing to
  // do.
  ScopedHostFolders noAppData{{{}, {}, L"C:\\"}};
  EXPECT_EQ(job.InstallLightroomModule(&sink), ERROR_PATH_NOT_FOUND);
}

// A folder that a host step could not look up is an Error that names where the folder comes
// from, and the step fails: nothing is written by a path relative to no folder.
TEST_F(HostPluginsTest, AFolderThatCannotBeLookedUpIsAnErrorNamingWhereItComesFrom) {
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming";
  CreateFolders(roaming + L"\\Adobe\\Lightroom");
  CreateFolders(scratch / L"ProgramData");
  LightroomHost lightroom(roaming, L"");
  job.SetHosts({&lightroom});
  InstallModel model;
  // The editor list needs a model to look for hosts and settings, and the fixture's job has none,
  // so this step gets a job of its own. The table keeps a reference to the job so that the checks
  // read the text and log of the one that ran.
  HostStepsJob listJob(&model);
  const struct {
    const char* step;
    HostFolderOverrides folders;  // the folder that could not be looked up is empty
    const wchar_t* source;
    HostStepsJob& job;
    std::function<DWORD(RecordingSink*)> run;
  } cases[] = {
      {"Lightroom module",
       {L"C:\\Program Files", scratch / L"ProgramData", L""},
       kUserAppDataSource,
       job,
       [&](RecordingSink* sink) { return job.InstallLightroomModule(sink); }},
      {"cached manifests",
       {L"C:\\Program Files", scratch / L"ProgramData", L""},
       kUserAppDataSource,
       job,
       [&](RecordingSink* sink) { return job.RemoveCachedManifests(sink); }},
      {"installation identifier",
       {L"C:\\Program Files", L"", roaming},
       kCommonAppDataSource,
       job,
       [&](RecordingSink* sink) { return job.WriteEntityResolverFile(sink); }},
      {"external editors",
       {L"C:\\Program Files", L"", roaming},
       kCommonAppDataSource,
       listJob,
       [&](RecordingSink* sink) { return listJob.WriteExternalEditorList(sink); }},
      {"Lightroom presets",
       {L"", scratch / L"ProgramData", roaming},
       kProgramFiles64Source,
       job,
       [&](RecordingSink* sink) { return job.InstallLightroomPresets(&lightroom, sink); }},
  };
  // Taken once, since no case may change the tree: a file written by one step would also show up
  // in the comparison of every later case.
  const auto before = FolderContents(scratch.Path());
  for (const auto& test : cases) {
    SCOPED_TRACE(test.step);
    ScopedHostFolders lookUpFailed(test.folders);
    RecordingSink errors;
    EXPECT_EQ(test.run(&errors), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(errors.Count(ProgressEvent::Error), 1);
    // The sink counts the Error, while the job's current text tells which folder it was about.
    // Both are needed to know that the message names the source of the folder and not an empty
    // path.
    EXPECT_EQ(test.job.CurrentText(), test.source);
    EXPECT_EQ(FolderContents(scratch.Path()), before);
    EXPECT_TRUE(test.job.LogLines().empty());
  }
}

TEST_F(HostPluginsTest, TheIdentifierFileIsWrittenOnceAndNeverReplaced) {
  CreateFolders(scratch / L"ProgramData\\Quarnel");
  const std::wstring path = scratch / L"ProgramData\\Quarnel\\entityresolver.guid";

  EXPECT_EQ(job.WriteEntityResolverFile(), 0);
  const std::string identifier = ReadTestFile(path);
  // Lower-case hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by hyphens, then a carriage
  // return and a line feed. regex_match covers the whole text, so nothing else may stand in the
  // file.
  EXPECT_TRUE(std::regex_match(
      identifier, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\r\n")))
      << identifier;
  EXPECT_EQ(job.WriteEntityResolverFile(), 0) << "an existing identifier is the step's success";
  EXPECT_EQ(ReadTestFile(path), identifier);

  // The content is replaced with something that is no identifier at all, to show that the step
  // does not judge what an existing file holds before it leaves it alone.
  WriteTestFile(path, "whatever it holds");
  EXPECT_EQ(job.WriteEntityResolverFile(), 0);
  EXPECT_EQ(ReadTestFile(path), "whatever it holds");
  EXPECT_TRUE(job.LogLines().empty());
}

// The walk starts with the folders below the given one, so the manifest at the top stays. In x it
// deletes the manifest and goes no deeper, which keeps x\\y; y has none, so the walk goes on to
// y\\z and deletes the one there. Folders with a leading dot are not entered.
TEST(DeleteManifestsBelow, DeletesTheFirstManifestOnEachPathDownAndNothingAtTheTop) {
  ScratchFolder scratch;
  const char manifest[] = "<manifest/>";
  for (const wchar_t* file : {L"manifest.xml", L"x\\manifest.xml", L"x\\y\\manifest.xml",
                              L"y\\z\\manifest.xml", L"y\\other.xml", L".hidden\\manifest.xml"})
    WriteTestFile(scratch / file, manifest);

  DeleteManifestsBelow(scratch.Path());
  EXPECT_TRUE(PathExists(scratch / L"manifest.xml"));
  EXPECT_FALSE(PathExists(scratch / L"x\\manifest.xml"));
  EXPECT_TRUE(PathExists(scratch / L"x\\y\\manifest.xml"));
  EXPECT_FALSE(PathExists(scratch / L"y\\z\\manifest.xml"));
  EXPECT_TRUE(PathExists(scratch / L"y\\other.xml"));
  EXPECT_TRUE(PathExists(scratch / L".hidden\\manifest.xml"));
}

TEST(DeleteManifestsBelow, LeavesWhatLiesBehindALinkStandInOnTheWayOrInTheWalk) {
  ScratchFolder scratch;
  WriteTestFile(scratch / L"product\\cache\\manifest.xml", "gone");
  WriteTestFile(scratch / L"product\\link\\inner\\manifest.xml", "kept");
  WriteTestFile(scratch / L"start\\product\\cache\\manifest.xml", "kept");
  // One link lies inside the tree to be walked and the other above the start of the second walk,
  // so the two calls below meet the two kinds of link separately.
  ScopedLinkStandIns links({scratch / L"product\\link", scratch / L"start"});

  // A link in the walk is passed over; one on the way to its start is a failure, named.
  std::vector<std::wstring> failed;
  const WalkFailure noted = [&](const std::wstring& item, DWORD) { failed.push_back(item); };
  DeleteManifestsBelow(scratch / L"product", nullptr, noted);
  EXPECT_TRUE(failed.empty());
  DeleteManifestsBelow(scratch / L"start\\product", nullptr, noted);
  EXPECT_EQ(failed, std::vector<std::wstring>{scratch / L"start\\product"});
  EXPECT_FALSE(PathExists(scratch / L"product\\cache\\manifest.xml"));
  EXPECT_EQ(ReadTestFile(scratch / L"product\\link\\inner\\manifest.xml"), "kept");
  EXPECT_EQ(ReadTestFile(scratch / L"start\\product\\cache\\manifest.xml"), "kept");
}

// Whichever call of the walk fails, with a journal or without: each manifest that stays where it
// should have gone is named by a failure that the walk told, as itself or as a folder above it.
TEST(DeleteManifestsBelow, EveryFailureItMeetsIsToldNamingWhatStays) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  ScratchFolder scratch;
  ScratchFolder journalFolder;
  const std::wstring product = scratch / L"product";
  const std::vector<std::wstring> going = {product + L"\\x\\manifest.xml",
                                           product + L"\\y\\z\\manifest.xml"};
  for (const bool journalled : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      SCOPED_TRACE((journalled ? "with a journal, call " : "call ") + std::to_string(call));
      // The manifests are written anew because the round before may have deleted them. This and
      // the start of the journal come before the fault plan, so only calls of the walk itself are
      // counted and failed.
      for (const std::wstring& manifest : going) WriteTestFile(manifest, "<manifest/>");
      std::unique_ptr<RunJournal> journal;
      if (journalled) {
        ASSERT_EQ(RunJournal::Begin(journalFolder / L"run.journal", &journal), 0u);
      }
      std::vector<std::wstring> failed;
      SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
      DeleteManifestsBelow(product, journal.get(), [&](const std::wstring& item, DWORD error) {
        EXPECT_NE(error, 0u);
        failed.push_back(item);
      });
      const bool faulted = FailedCalls() > 0;
      // The plan has to be cleared before the checks and the rollback, which would otherwise run
      // with failures still switched on.
      ClearFaultPlanForTesting();
      for (const std::wstring& manifest : going) {
        if (!PathExists(manifest)) continue;
        EXPECT_TRUE(std::any_of(failed.begin(), failed.end(), [&](const std::wstring& item) {
          // The added backslash keeps the match to whole folder names: a failure at product\\x
          // covers product\\x\\manifest.xml, but would not cover a manifest in a folder named
          // product\\xy.
          return manifest == item || manifest.rfind(item + L"\\", 0) == 0;
        })) << ToUtf8(manifest);
      }
      if (journal) {
        EXPECT_TRUE(journal->RollBack().Complete());
      }
      // A round without a failed call has gone past the last one, so the loop can end. Such a
      // round must also report nothing, or failures would be told where none happened.
      if (!faulted) {
        EXPECT_TRUE(failed.empty());
        break;
      }
    }
  }
}

TEST(DeleteManifestsBelow, NeverFollowsALinkNorStartsFromOne) {
  ScratchFolder scratch;
  const std::wstring elsewhere = scratch / L"elsewhere";
  WriteTestFile(elsewhere + L"\\inner\\manifest.xml", "kept");
  WriteTestFile(scratch / L"product\\cache\\manifest.xml", "gone");
  ScopedDirectoryJunction inside(scratch / L"product\\link", elsewhere);
  if (inside.Error()) GTEST_SKIP() << inside.SkipReason();
  ScopedDirectoryJunction start(scratch / L"start", elsewhere);
  ASSERT_EQ(start.Error(), 0u);

  DeleteManifestsBelow(scratch / L"product");
  // Here the start itself is the link. Walking it would reach inner\\manifest.xml in the other
  // folder, which the last check finds untouched.
  DeleteManifestsBelow(scratch / L"start");
  EXPECT_FALSE(PathExists(scratch / L"product\\cache\\manifest.xml"));
  EXPECT_EQ(ReadTestFile(elsewhere + L"\\inner\\manifest.xml"), "kept");
}

struct SearchCase {
  const wchar_t* name;
  DWORD attributes;
  bool searched;
};

// The reparse-point attribute rules a folder out whatever else is set, while read-only and hidden
// make no difference. The rule on the leading dot also drops the ".." entry of a folder listing,
// which would lead the walk upwards.
TEST(IsFolderToSearch, OnlyRealFoldersWithoutALeadingDot) {
  const SearchCase cases[] = {
      {L"cache", FILE_ATTRIBUTE_DIRECTORY, true},
      {L"cache", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true},
      {L"junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
      {L"file link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, false},
      {L"manifest.xml", FILE_ATTRIBUTE_ARCHIVE, false},
      {L".hidden", FILE_ATTRIBUTE_DIRECTORY, false},
      {L"..", FILE_ATTRIBUTE_DIRECTORY, false},
  };
  for (const SearchCase& c : cases)
    EXPECT_EQ(IsFolderToSearch({c.name, c.attributes}), c.searched)
        << c.name << " " << c.attributes;
}

TEST(DeleteManifestsBelow, DeletesAReadOnlyManifestToo) {
  ScratchFolder scratch;
  WriteTestFile(scratch / L"cache\\manifest.xml", "m");
  // Windows refuses to delete a file with this attribute, so the walk has to deal with it before
  // the deletion.
  SetFileAttributesW((scratch / L"cache\\manifest.xml").c_str(), FILE_ATTRIBUTE_READONLY);
  DeleteManifestsBelow(scratch.Path());
  EXPECT_FALSE(PathExists(scratch / L"cache\\manifest.xml"));
}

bool UserKeyExists(const std::wstring& key) {
  UniqueHkey handle;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS)
    return true;
  // A failed open gives no key to close, so the handle lets go of its value and the destructor has
  // nothing to do.
  handle.release();
  return false;
}

// Sets the product's "User Folder" value of the current user, and puts back what was there.
class ScopedUserFolderValue {
 public:
  // The state is recorded in the member initializers, before the body writes the value. Writing
  // first would create the keys, and both would then seem to have been there already.
  explicit ScopedUserFolderValue(const std::wstring& folder)
      : companyKeyExisted_(UserKeyExists(kCompanyKey)),
        productKeyExisted_(UserKeyExists(kProductKey)),
        previous_(ReadString(HKEY_CURRENT_USER, kProductKey, kValue, RegistryView::Default)) {
    (void)WriteString(HKEY_CURRENT_USER, kProductKey, kValue, folder, RegistryView::Default);
  }
  ~ScopedUserFolderValue() {
    if (!previous_.empty())
      (void)WriteString(HKEY_CURRENT_USER, kProductKey, kValue, previous_, RegistryView::Default);
    else
      (void)DeleteValue(HKEY_CURRENT_USER, kProductKey, kValue, RegistryView::Default);
    // The product key goes first because RegDeleteKeyW does not delete a key that still has
    // subkeys. Keys that were there before the test are left in place.
    if (!productKeyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kProductKey);
    if (!companyKeyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kCompanyKey);
  }

 private:
  static constexpr const wchar_t* kCompanyKey = L"Software\\Quarnel";
  static constexpr const wchar_t* kProductKey = L"Software\\Quarnel\\Lumivane X4";
  static constexpr const wchar_t* kValue = L"User Folder";
  // These members are initialized in the order of their declaration, all of them before the
  // constructor's body changes the registry.
  bool companyKeyExisted_;
  bool productKeyExisted_;
  std::wstring previous_;
};

TEST_F(HostPluginsTest, CachedManifestsGoFromTheRoamingAndTheUsersOwnProductFolder) {
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming\\Quarnel\\Lumivane X4";
  const std::wstring own = scratch / L"Documents\\Quarnel\\Lumivane X4";
  for (const std::wstring& folder : {roaming, own}) {
    WriteTestFile(folder + L"\\cache\\manifest.xml", "m");
    WriteTestFile(folder + L"\\manifest.xml", "m");
  }
  // The value names the user's documents folder with a trailing separator, and the step has to add
  // the maker's and the product's folder to it to arrive at the second tree.
  ScopedUserFolderValue userFolder(scratch / L"Documents\\");

  job.RemoveCachedManifests();
  EXPECT_FALSE(PathExists(roaming + L"\\cache\\manifest.xml"));
  EXPECT_FALSE(PathExists(own + L"\\cache\\manifest.xml"));
  // The manifests directly in the two product folders stay, because each folder is the start of a
  // walk and only what lies in folders below it is deleted.
  EXPECT_TRUE(PathExists(roaming + L"\\manifest.xml"));
  EXPECT_TRUE(PathExists(own + L"\\manifest.xml"));
}

using Contents = std::map<std::wstring, std::optional<std::string>>;

// A run that does not reach its end takes back what the steps in and around the hosts did: the
// machine identifier and the external-editor list (made, or put back as they were), the maker's
// folders with whatever stood in their place, the cached manifests, the presets and the module
// with their folders, a custom plug-in folder and the folder remembered for the custom install
// page. Once on the files of an earlier installation, once where a user put a file in the place
// of the product's folder.
TEST(HostStepsRollback, ARunTakenBackLeavesWhatTheStepsTouchedAsItWas) {
  ScopedNoWaits noWaits;
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier installation" : "a file in the product folder's place");
    const ScratchFolder machine;
    // The journal has a folder of its own, so that its files and backups do not appear in the
    // snapshots of the machine folder, and so that the end of the test can check that none is
    // left.
    const ScratchFolder journalFolder;
    const std::wstring roaming = machine / L"Roaming";
    const std::wstring lightroom = roaming + L"\\Adobe\\Lightroom";
    const std::wstring product = machine / L"ProgramData\\Quarnel\\Lumivane X4";
    ScopedHostFolders folders{{machine / L"Program Files", machine / L"ProgramData", roaming}};
    CreateFolders(lightroom);
    // A sibling product gives the editor list a line.
    WriteTestFile(
        machine / (L"Program Files\\Quarnel\\Ostrel 3\\" + MainApplicationFileName(L"Ostrel 3")),
        "sibling");
    if (earlier) {
      WriteTestFile(product + L"\\ExternalEditors.csv", "the earlier list\n");
      WriteTestFile(machine / L"ProgramData\\Quarnel\\entityresolver.guid", "");
      WriteTestFile(roaming + L"\\Quarnel\\Lumivane X4\\cache\\manifest.xml", "cached");
      WriteTestFile(lightroom + L"\\" + kPreset, "the earlier preset");
      CreateFolders(lightroom + L"\\Modules");
    } else {
      // A file now stands where the steps need a folder. They have to move it out of the way to
      // write the editor list, and the rollback has to bring it back.
      WriteTestFile(product, "a user's file");
    }
    const std::wstring rememberedBefore = earlier ? L"C:\\Earlier plug-ins" : L"";
    const ScopedRememberedFolders remembered(L"", rememberedBefore);
    // Taken after the whole setup and before the job exists; the final comparison uses it as the
    // state to return to.
    const Contents before = FolderContents(machine.Path());

    InstallModel model;
    CustomHost custom;
    custom.SetPath(HostPathKind::PluginFolder, machine / L"Custom");
    LightroomHost lightroomHost(roaming, L"");
    // Filled by the job's last step. Once Run has returned, the work is taken back already, so
    // this is the only view of what the steps did.
    Contents during;
    std::wstring rememberedDuring;
    using When = StepCondition;
    using Share = ProgressShare;
    using Failure = FailureRule;
    using Stop = StopRule;
    // Failures of the real steps are ignored so that the run gets as far as the last step. That
    // one takes the snapshot and then fails by design with a rule that ends the chain, which
    // leaves the run unfinished and sets off the rollback.
    InstallJob job(&model, {{L"installation identifier", WriteEntityResolverFile, When::Always,
                             Share::Units(1), Failure::Ignored, Stop::GoesOn},
                            {L"external editors", WriteExternalEditorList, When::Always,
                             Share::Units(1), Failure::Ignored, Stop::GoesOn},
                            {L"cached manifests", RemoveCachedManifests, When::Always,
                             Share::Units(1), Failure::Ignored, Stop::GoesOn},
                            {L"Lightroom module", InstallLightroomModule, When::Always,
                             Share::Units(1), Failure::Ignored, Stop::GoesOn},
                            {L"hosts", ForEachHost(InstallIntoHost), When::Always,
                             Share::PerHost(1), Failure::Ignored, Stop::GoesOn},
                            {L"the end", InstallStepFunction([&](InstallContext&) {
                               during = FolderContents(machine.Path());
                               rememberedDuring = ScopedRememberedFolders::Read(kRemembered32);
                               return StepResult::FromWindowsError(ERROR_WRITE_FAULT);
                             }),
                             When::Always, Share::Units(1), Failure::EndsChain, Stop::GoesOn}});
    // The rule has to be set before Run, since the steps can only be undone from what was
    // journalled while they ran.
    job.SetRollbackRule(RollbackRule::UnfinishedRun, journalFolder / L"run.journal");
    job.SetHosts({&custom, &lightroomHost});
    RecordingSink sink;
    job.Run(&sink);

    // The steps did their work ...
    EXPECT_EQ(rememberedDuring, machine / L"Custom");
    // Looks at the middle state first: without these checks a job whose steps did nothing would
    // pass the comparison below as well. The keys are paths relative to the machine folder.
    EXPECT_TRUE(during.count(L"ProgramData\\Quarnel\\Lumivane X4\\ExternalEditors.csv"));
    EXPECT_TRUE(during.count(L"Custom\\" + std::wstring(kFilterPlugin)));
    EXPECT_TRUE(during.count(L"Roaming\\Adobe\\Lightroom\\Modules\\" + std::wstring(kModuleFile)));
    EXPECT_NE(during[L"ProgramData\\Quarnel\\entityresolver.guid"], std::optional<std::string>(""));
    EXPECT_FALSE(during.count(L"Roaming\\Quarnel\\Lumivane X4\\cache\\manifest.xml"));
    // ... and all of it is taken back.
    EXPECT_TRUE(job.Rollback().rolledBack);
    EXPECT_TRUE(job.Rollback().Complete());
    ExpectSameFolderContents(before, FolderContents(machine.Path()));
    // The remembered folder is not part of the machine folder, so the comparison of the trees does
    // not cover it and it is read again here.
    EXPECT_EQ(ScopedRememberedFolders::Read(kRemembered32), rememberedBefore);
    EXPECT_TRUE(FolderContents(journalFolder.Path()).empty()) << "the journal or a backup is left";
  }
}

}  // namespace
