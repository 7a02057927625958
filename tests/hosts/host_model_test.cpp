/*
 * Checks what the host classes answer about names, versions, folders and installation, along with
 * the two number helpers. Photoshop hosts are built from registry keys that the fixture writes,
 * Lightroom hosts from profile folders in a scratch tree, and the custom and external-editor hosts
 * from their setters alone. The last test asks all four kinds through their common interface. The
 * rules on paths and names seen here are what installing into a host rests on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/custom_host.h"
#include "hosts/external_editor_info.h"
#include "hosts/lightroom_host.h"
#include "hosts/photoshop_host.h"
#include "hosts/version_number.h"
#include "platform/fault_seam.h"
#include "tests/hosts/host_test_support.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

struct NumberCase {
  const wchar_t* text;
  float number;
};

class ReadNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsLikeAWideInputStream) {
  // The comparison is exact, which works because the fractions used, such as 2015.5 and -7.25,
  // have an exact binary form.
  EXPECT_EQ(ReadNumber(GetParam().text), GetParam().number) << GetParam().text;
}

// Leading blanks are skipped and reading ends at the first character that cannot belong to the
// number, so "2015.5\\" gives 2015.5. A text that does not begin with a number gives 0 even when
// digits come later, as in "CS6 (64 Bit)\\". A result of 0 therefore does not tell a zero from a
// text without a number.
INSTANTIATE_TEST_SUITE_P(Texts, ReadNumberTest,
                         testing::Values(NumberCase{L"13.0", 13}, NumberCase{L"  60.0", 60},
                                         NumberCase{L"2015.5\\", 2015.5f},
                                         NumberCase{L"2020\\", 2020}, NumberCase{L"Settings", 0},
                                         NumberCase{L"CS6 (64 Bit)\\", 0}, NumberCase{L"", 0},
                                         NumberCase{L"-7.25x", -7.25f}));

// Six significant digits are kept and trailing zeros are dropped: 60 divided by 10 is written as
// "6", and 1234567 turns into "1.23457e+06". Versions in this range, such as 55.5, are therefore
// not rounded.
TEST(NumberText, WritesTheDefaultDecimalForm) {
  EXPECT_EQ(NumberText(120), L"120");
  EXPECT_EQ(NumberText(55.5f), L"55.5");
  EXPECT_EQ(NumberText(60.0f / 10), L"6");
  EXPECT_EQ(NumberText(0), L"0");
  EXPECT_EQ(NumberText(1234567), L"1.23457e+06");
}

// Only the plug-in, panels and scripts folders are stored. The application folder, the executable
// and the application name are passed in as well to show that the setters drop them without an
// error and the fixed answers stay.
TEST(CustomHost, KeepsTheChosenFoldersAndNamesItsBitness) {
  CustomHost host;
  EXPECT_EQ(host.GetDisplayName(), L"Custom Install 32");
  host.SetIs64Bit(true);
  EXPECT_EQ(host.GetDisplayName(), L"Custom Install 64");
  EXPECT_TRUE(host.Is64Bit());

  host.SetPath(HostPathKind::PluginFolder, L"D:\\Plug-ins");
  host.SetPath(HostPathKind::PanelsFolder, L"D:\\Panels");
  host.SetPath(HostPathKind::ScriptsFolder, L"D:\\Scripts");
  host.SetPath(HostPathKind::ApplicationFolder, L"D:\\App");
  host.SetPath(HostPathKind::Executable, L"D:\\App\\x.exe");
  host.SetInfo(InfoKey::ApplicationName, L"Other");
  EXPECT_EQ(host.GetPath(HostPathKind::PluginFolder), L"D:\\Plug-ins");
  EXPECT_EQ(host.GetPath(HostPathKind::PanelsFolder), L"D:\\Panels");
  EXPECT_EQ(host.GetPath(HostPathKind::ScriptsFolder), L"D:\\Scripts");
  EXPECT_EQ(host.GetPath(HostPathKind::ApplicationFolder), L"");
  EXPECT_EQ(host.GetPath(HostPathKind::Executable), L"Photoshop.exe");

  EXPECT_EQ(host.GetInfo(InfoKey::IsCustomFolder), L"1");
  EXPECT_EQ(host.GetInfo(InfoKey::ApplicationName), L"Photoshop");
  EXPECT_EQ(host.GetInfo(InfoKey::IsLightroom), L"");
  EXPECT_EQ(host.GetInfo(InfoKey::Version), L"");
  // None of the folders is created by the test, so the answer does not depend on their being
  // there. Scripts and panels stay unsupported although a folder was set for each.
  EXPECT_TRUE(host.IsInstalled());
  EXPECT_FALSE(host.SupportsScripts());
  EXPECT_FALSE(host.SupportsPanels());
}

// The two kept values are what a line of the external-editor list is made from. Anything else that
// is set is dropped, and the "x64" in the file name does not make the host a 64-bit one.
TEST(ExternalEditorInfo, KeepsOnlyItsExecutableAndName) {
  ExternalEditorInfo editor;
  EXPECT_EQ(editor.GetDisplayName(), L"");
  editor.SetPath(HostPathKind::Executable,
                 L"C:\\Program Files\\Quarnel\\Ostrel 3\\Quarnel Ostrel 3 x64.exe");
  editor.SetPath(HostPathKind::PluginFolder, L"C:\\Plug-ins");
  editor.SetInfo(InfoKey::ApplicationName, L"Ostrel 3");
  editor.SetInfo(InfoKey::Version, L"3");
  EXPECT_EQ(editor.GetPath(HostPathKind::Executable),
            L"C:\\Program Files\\Quarnel\\Ostrel 3\\Quarnel Ostrel 3 x64.exe");
  EXPECT_EQ(editor.GetPath(HostPathKind::PluginFolder), L"");
  EXPECT_EQ(editor.GetDisplayName(), L"Ostrel 3");
  EXPECT_EQ(editor.GetInfo(InfoKey::ApplicationName), L"Ostrel 3");
  EXPECT_EQ(editor.GetInfo(InfoKey::Version), L"");
  EXPECT_TRUE(editor.IsInstalled());
  EXPECT_FALSE(editor.Is64Bit());
}

class PhotoshopHostTest : public testing::Test {
 protected:
  PhotoshopHost Host(const std::wstring& name, const std::wstring& pluginPath,
                     const std::wstring& applicationPath = L"", bool is64 = true) {
    // The key has to be written before the host is built from its path. The key's name doubles as
    // the version, so "60.0" makes a host of version 60.
    keys.Add(name, pluginPath, applicationPath);
    return PhotoshopHost(keys.Key() + L"\\" + name, is64);
  }

  ScratchFolder scratch;
  PhotoshopTestKeys keys;
  ScopedHostFolders folders{{scratch / L"Program Files", {}, {}}};
};

TEST_F(PhotoshopHostTest, WithoutApplicationFolderDerivesItsNameAndFindsFoldersBesidePlugins) {
  const std::wstring plugins = scratch / L"Adobe\\Plug-ins";
  CreateFolders(plugins);
  // The plug-in folder is registered with a trailing separator, which comes back unchanged from
  // GetPath but must not be doubled when "Panels" is joined to it. The scripts folder is found one
  // level up, beside the plug-in folder and not inside it.
  const PhotoshopHost host = Host(L"60.0", plugins + L"\\");

  EXPECT_EQ(host.GetDisplayName(), L"Adobe Photoshop CS6 (64 bit)");
  EXPECT_EQ(host.GetInfo(InfoKey::Version), L"60");
  EXPECT_EQ(host.GetInfo(InfoKey::ApplicationName), L"Photoshop");
  EXPECT_EQ(host.GetInfo(InfoKey::IsLightroom), L"");
  EXPECT_TRUE(host.IsInstalled());
  EXPECT_TRUE(host.Is64Bit());
  EXPECT_EQ(host.GetPath(HostPathKind::PluginFolder), plugins + L"\\");
  EXPECT_EQ(host.GetPath(HostPathKind::PanelsFolder), plugins + L"\\Panels");
  EXPECT_EQ(host.GetPath(HostPathKind::ScriptsFolder), scratch / L"Adobe\\Presets\\Scripts");
  EXPECT_EQ(host.GetPath(HostPathKind::ApplicationFolder), L"");
  EXPECT_EQ(host.GetPath(HostPathKind::Executable), L"PhotoShop.exe");
}

struct NameCase {
  const wchar_t* version;
  const wchar_t* applicationPath;
  bool is64;
  const wchar_t* name;
  const wchar_t* versionText;
};

// The base fixture is a testing::Test already, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PhotoshopHostName : public PhotoshopHostTest, public testing::WithParamInterface<NameCase> {};

TEST_P(PhotoshopHostName, ComesFromTheApplicationFolderOrTheVersion) {
  const NameCase& c = GetParam();
  const PhotoshopHost host = Host(c.version, scratch.Path(), c.applicationPath, c.is64);
  EXPECT_EQ(host.GetDisplayName(), c.name);
  EXPECT_EQ(host.GetInfo(InfoKey::Version), c.versionText);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PhotoshopHostName,
    testing::Values(NameCase{L"60.0", L"", true, L"Adobe Photoshop CS6 (64 bit)", L"60"},
                    NameCase{L"120.0", L"", true, L"Adobe Photoshop CS12 (64 bit)", L"120"},
                    NameCase{L"70.0", L"", false, L"Adobe Photoshop CS7", L"70"},
                    NameCase{L"55.5", L"", true, L"Adobe Photoshop CS5.55 (64 bit)", L"55.5"},
                    NameCase{L"130.0", L"C:\\Ps\\", true, L"Adobe Photoshop CS13 (64 bit)", L"130"},
                    NameCase{L"130.0", L"C:\\Adobe\\Photo1\\", true, L"Photo1", L"130"},
                    NameCase{L"130.0", L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2019\\", true,
                             L"Adobe Photoshop CC 2019", L"130"}));

TEST_F(PhotoshopHostTest, ExecutableJoinsTheApplicationFolderWithoutDoubledSeparators) {
  const PhotoshopHost host =
      Host(L"130.0", scratch.Path(), L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2019\\");
  EXPECT_EQ(host.GetPath(HostPathKind::Executable),
            L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2019\\PhotoShop.exe");
  EXPECT_EQ(host.GetPath(HostPathKind::ApplicationFolder),
            L"C:\\Program Files\\Adobe\\Adobe Photoshop CC 2019\\");
}

// The limits apply to the key's own number, not to the one in the display name: key 60.0 counts as
// sixty and has both kinds of folder, although it is shown as CS6. The folders are answered from
// the version and the plug-in path without having to exist.
TEST_F(PhotoshopHostTest, ScriptsFromVersionNinePanelsFromVersionEleven) {
  const PhotoshopHost ten = Host(L"10.0", scratch / L"plugins");
  EXPECT_TRUE(ten.SupportsScripts());
  EXPECT_FALSE(ten.SupportsPanels());
  EXPECT_EQ(ten.GetPath(HostPathKind::ScriptsFolder), scratch / L"Presets\\Scripts");
  EXPECT_EQ(ten.GetPath(HostPathKind::PanelsFolder), L"");

  const PhotoshopHost eight = Host(L"8.0", scratch / L"plugins");
  EXPECT_FALSE(eight.SupportsScripts());
  EXPECT_EQ(eight.GetPath(HostPathKind::ScriptsFolder), L"");

  const PhotoshopHost thirteen = Host(L"13.0", scratch / L"plugins");
  EXPECT_TRUE(thirteen.SupportsScripts());
  EXPECT_TRUE(thirteen.SupportsPanels());
}

TEST_F(PhotoshopHostTest, IsInstalledOnlyWithAnExistingPluginFolderOfFourCharacters) {
  EXPECT_FALSE(Host(L"60.0", scratch / L"missing").IsInstalled());
  EXPECT_FALSE(Host(L"70.0", L"").IsInstalled());
  EXPECT_FALSE(Host(L"80.0", L"C:\\").IsInstalled());
  EXPECT_TRUE(Host(L"90.0", scratch.Path()).IsInstalled());
}

struct SharedFolderCase {
  const wchar_t* applicationFolder;
  bool shared;
};

class PhotoshopSharedFolder : public PhotoshopHostTest,
                              public testing::WithParamInterface<SharedFolderCase> {};

TEST_P(PhotoshopSharedFolder, AppliesFromTheYear2015Point5) {
  const std::wstring own = scratch / L"own plug-ins";
  // The version key is the same in each case, so the name of the application folder alone decides.
  // The shared folder lies below the overridden Program Files folder.
  const PhotoshopHost host = Host(
      L"100.0", own, L"C:\\Program Files\\Adobe\\" + std::wstring(GetParam().applicationFolder));
  EXPECT_EQ(
      host.GetPath(HostPathKind::PluginFolder),
      GetParam().shared ? scratch / L"Program Files\\Common Files\\Adobe\\Plug-Ins\\CC\\" : own);
}

// The number after "Adobe Photoshop", with or without "CC", is compared with 2015.5: 2015 stays
// below it, 2015.5 itself reaches it, and "CS6 (64 Bit)" reads as 0. The prefix is matched with
// its case, so the lower-case 2020 folder keeps its own plug-ins.
INSTANTIATE_TEST_SUITE_P(ApplicationFolders, PhotoshopSharedFolder,
                         testing::Values(SharedFolderCase{L"Adobe Photoshop CC 2015\\", false},
                                         SharedFolderCase{L"Adobe Photoshop CC 2015.5\\", true},
                                         SharedFolderCase{L"Adobe Photoshop 2020\\", true},
                                         SharedFolderCase{L"Adobe Photoshop CS6 (64 Bit)\\", false},
                                         SharedFolderCase{L"Adobe Photoshop CC 2014\\", false},
                                         SharedFolderCase{L"adobe photoshop 2020\\", false}));

class LightroomHostTest : public testing::Test {
 protected:
  // The roaming application-data folder of the profile |name|, with a Lightroom folder when
  // |withLightroom| is true.
  std::wstring Profile(const std::wstring& name, bool withLightroom) {
    const std::wstring roaming = profiles + L"\\" + name + L"\\AppData\\Roaming";
    CreateFolders(withLightroom ? roaming + L"\\Adobe\\Lightroom" : roaming);
    return roaming;
  }

  ScratchFolder scratch;
  std::wstring profiles = scratch / L"Users";
};

TEST_F(LightroomHostTest, FindsTheInstallingUsersFolderAndEveryProfilesFolder) {
  const std::wstring a = Profile(L"A", true);
  const std::wstring b = Profile(L"B", true);
  Profile(L"C", false);
  const LightroomHost host(a, profiles);

  EXPECT_TRUE(host.IsInstalled());
  EXPECT_EQ(host.GetPath(HostPathKind::LightroomFolder), a + L"\\Adobe\\Lightroom");
  // The order in which the file system lists the profiles is not part of the promise, so the
  // result is sorted before it is compared. The installing user's folder appears here too, and
  // profile C is left out for want of a Lightroom folder.
  std::vector<std::wstring> found = host.ProfileFolders();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::wstring>{a + L"\\Adobe\\Lightroom", b + L"\\Adobe\\Lightroom"}));

  EXPECT_EQ(host.GetDisplayName(), L"Adobe Lightroom Classic");
  EXPECT_EQ(host.GetInfo(InfoKey::IsLightroom), L"1");
  EXPECT_EQ(host.GetInfo(InfoKey::ApplicationName), L"Lightroom");
  EXPECT_EQ(host.GetInfo(InfoKey::IsCustomFolder), L"");
  EXPECT_EQ(host.GetInfo(InfoKey::Version), L"");
  EXPECT_EQ(host.GetPath(HostPathKind::PluginFolder), L"");
  EXPECT_EQ(host.GetPath(HostPathKind::Executable), L"Lightroom.exe");
  EXPECT_FALSE(host.SupportsScripts());
}

TEST_F(LightroomHostTest, LinksAmongTheProfilesAreNoProfiles) {
  const std::wstring a = Profile(L"A", true);
  // These two get real Lightroom folders, so nothing but their being links can keep them out of
  // the result. On Windows such names lead to folders that are reached by another path already.
  Profile(L"All Users", true);
  Profile(L"Default User", true);
  ScopedLinkStandIns links({profiles + L"\\All Users", profiles + L"\\Default User"});
  const LightroomHost host(a, profiles);
  EXPECT_EQ(host.ProfileFolders(), std::vector<std::wstring>{a + L"\\Adobe\\Lightroom"});
}

// Being installed and having a folder for the installing user are separate answers. A caller that
// writes for that user has to check the path for being empty even when IsInstalled is true.
TEST_F(LightroomHostTest, AnotherProfilesFolderAloneStillCountsAsInstalled) {
  const std::wstring c = Profile(L"C", false);
  Profile(L"B", true);
  const LightroomHost host(c, profiles);
  EXPECT_TRUE(host.IsInstalled());
  EXPECT_EQ(host.GetPath(HostPathKind::LightroomFolder), L"");
  EXPECT_EQ(host.ProfileFolders().size(), 1u);
}

TEST_F(LightroomHostTest, NoFolderAnywhereIsNotInstalled) {
  const std::wstring c = Profile(L"C", false);
  EXPECT_FALSE(LightroomHost(c, profiles).IsInstalled());
  EXPECT_FALSE(LightroomHost(c, L"").IsInstalled());
}

TEST_F(LightroomHostTest, TheUsersFolderCountsWithoutAProfilesFolder) {
  const std::wstring a = Profile(L"A", true);
  const LightroomHost host(a, L"");
  EXPECT_TRUE(host.IsInstalled());
  EXPECT_TRUE(host.ProfileFolders().empty());
}

// Whichever look of the discovery fails, once or from there on, the failure is noted with the
// folder it concerns, and no Lightroom folder is taken for missing without one.
TEST_F(LightroomHostTest, ALookThatFailsIsNotedAndNeverTakenForAMissingFolder) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring a = Profile(L"A", true);
  Profile(L"B", true);
  Profile(L"C", false);
  const LightroomHost good(a, profiles);
  ASSERT_EQ(good.ProfileFolders().size(), 2u);
  ASSERT_TRUE(good.DiscoveryFailures().empty());
  for (const bool persistent : {false, true}) {
    for (unsigned long long call = 1;; ++call) {
      // The reference host was built before any plan was set. Each round then repeats the whole
      // discovery with one more call let through before the failure, first failing once and then
      // failing from that call on, until a round ends without a failed call.
      SetFaultPlanForTesting({call, persistent, ERROR_SHARING_VIOLATION});
      const LightroomHost host(a, profiles);
      const bool failed = FailedCalls() > 0;
      ClearFaultPlanForTesting();
      if (!failed) break;
      SCOPED_TRACE(testing::Message() << "call " << call << (persistent ? " on" : ""));
      // A failed call that changed nothing of what was found (a root the held walk looks up)
      // needs no word.
      if (host.ProfileFolders() == good.ProfileFolders() &&
          host.GetPath(HostPathKind::LightroomFolder) ==
              good.GetPath(HostPathKind::LightroomFolder))
        continue;
      ASSERT_FALSE(host.DiscoveryFailures().empty());
      for (const HostDiscoveryFailure& failure : host.DiscoveryFailures()) {
        EXPECT_EQ(failure.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(failure.item.find(profiles), 0u) << failure.item;
      }
      const bool userFolderNoted = std::any_of(
          host.DiscoveryFailures().begin(), host.DiscoveryFailures().end(),
          [&](const HostDiscoveryFailure& failure) { return failure.item.find(a) == 0; });
      // A failure elsewhere among the profiles does not excuse a lost user folder: either the path
      // is the same as in the undisturbed run, or a failure names that user's part of the tree.
      EXPECT_TRUE(host.GetPath(HostPathKind::LightroomFolder) ==
                      good.GetPath(HostPathKind::LightroomFolder) ||
                  userFolderNoted);
      // A failed look may shorten the list of profiles but must not bring in a folder that the
      // undisturbed run did not find.
      for (const std::wstring& folder : host.ProfileFolders())
        EXPECT_NE(std::find(good.ProfileFolders().begin(), good.ProfileFolders().end(), folder),
                  good.ProfileFolders().end())
            << folder;
    }
  }
}

TEST(HostAnswers, UnknownKeysAndUnusedKindsAreEmpty) {
  ScratchFolder scratch;
  PhotoshopTestKeys keys;
  keys.Add(L"60.0", scratch.Path(), L"C:\\Adobe\\Adobe Photoshop CS6\\");
  PhotoshopHost photoshop(keys.Key() + L"\\60.0", true);
  LightroomHost lightroom(scratch.Path(), scratch.Path());
  CustomHost custom;
  ExternalEditorInfo editor;
  for (IQuarnelHost* host : std::vector<IQuarnelHost*>{&photoshop, &lightroom, &custom, &editor}) {
    SCOPED_TRACE(testing::Message() << "host " << host->GetDisplayName());
    // Plain numbers are cast to the enums to reach keys and kinds that these hosts do not serve,
    // also far outside the range. The answer has to be an empty text, not an error.
    for (int key : {0, 1, 2, 3, 8, 99})
      EXPECT_EQ(host->GetInfo(static_cast<InfoKey>(key)), L"") << key;
    for (int kind : {4, 5, 8, -1})
      EXPECT_EQ(host->GetPath(static_cast<HostPathKind>(kind)), L"") << kind;
  }
}

}  // namespace
