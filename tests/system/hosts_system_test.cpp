// The built installer run in the prefix with two Photoshop installations and the Lightroom folders
// of two profiles: the plug-ins, presets and module it puts into them, its editor list, the
// machine identifier and the installation log.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cwchar>
#include <memory>

#include "engine/installation_log.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/support/installer_process.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// Prepares registry keys and folders that look like host programs, runs the installer quietly
// once, and checks what it left on disk and in its log. A Seed held by the fixture builds this
// state before the run and takes it down after the last test. The exit code and the log lines are
// captured right after the run. The tests then only read this shared state, so they don't depend
// on each other's order.
const wchar_t kPhotoshopKey[] = L"SOFTWARE\\Adobe\\Photoshop";
// Versions no real installation has, so that the newer one is the machine's newest Photoshop.
const wchar_t* const kVersions[] = {L"950.0", L"960.0"};
// Paths relative to a Photoshop plug-in folder; kPreset below is relative to a Lightroom folder
// instead, and kModuleFiles are bare names inside the module's folder.
const wchar_t* const kPlugins[] = {L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 Autolayer x64.8li",
                                   L"Quarnel\\Lumivane X4\\Quarnel Lumivane X4 Photoshop x64.8bf"};
const wchar_t kPreset[] = L"External Editor Presets\\Lumivane X4.lrtemplate";
const wchar_t* const kModuleFiles[] = {L"Info.lua", L"json.lua", L"logo_128x128.png",
                                       L"logo_128x128@x2.png", L"migrate.lua"};

// Looks in the 64-bit view, the same one Seed writes to, so the answer doesn't depend on the
// bitness of the test process. Any failure to open counts as absent.
bool KeyExists(const std::wstring& key) {
  UniqueHkey handle;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, handle.put()) ==
      ERROR_SUCCESS)
    return true;
  // Nothing was opened, so the wrapper gives up its value here rather than closing it on
  // destruction.
  handle.release();
  return false;
}

// Folders made for the test; each path's topmost new folder goes again with all in it.
class CreatedFolders {
 public:
  CreatedFolders() = default;
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;
  ~CreatedFolders() {
    // Newest first, so a folder made inside an earlier root goes before that root.
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) RemoveTree(*root);
  }

  // Walks down from the first component and tries to create each level. CreateDirectoryW fails for
  // a level that already exists, and the walk just goes on. If C:\A exists, Create with C:\A\B\C
  // records only C:\A\B, whose removal takes C with it and leaves C:\A alone.
  void Create(const std::wstring& path) {
    const PathParts parts(path);
    std::wstring folder;
    bool made = false;
    for (const std::wstring& component : parts.Components()) {
      folder += folder.empty() ? component : L"\\" + component;
      if (CreateDirectoryW(folder.c_str(), nullptr) && !made) {
        roots_.push_back(folder);
        made = true;
      }
    }
  }

 private:
  std::vector<std::wstring> roots_;
};

// The two Photoshop version keys (64-bit view) with their folders, and the Lightroom folders of
// the installing user and of another profile. Only what was made here is removed again.
struct Seed {
  Seed() {
    // Both checks must come before the writes below, which create missing parent keys and would
    // make every key seem to have been there already.
    adobeKeyExisted = KeyExists(L"SOFTWARE\\Adobe");
    photoshopKeyExisted = KeyExists(kPhotoshopKey);
    for (const wchar_t* version : kVersions) {
      const std::wstring application =
          scratch / (L"Lumivane Test Photoshop " + std::wstring(version));
      const std::wstring plugins = application + L"\\Plug-ins";
      folders.Create(plugins);
      (void)DeleteTree(HKEY_LOCAL_MACHINE, kPhotoshopKey, version, RegistryView::Bits64);
      const std::wstring key = std::wstring(kPhotoshopKey) + L"\\" + version;
      EXPECT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"PluginPath", plugins, RegistryView::Bits64),
                0);
      // ApplicationPath ends in a backslash, while the path kept in applications doesn't; the
      // editor list test expects a single separator before the program's name.
      EXPECT_EQ(WriteString(HKEY_LOCAL_MACHINE, key, L"ApplicationPath", application + L"\\",
                            RegistryView::Bits64),
                0);
      applications.push_back(application);
      pluginFolders.push_back(plugins);
    }
    userLightroom = NormalizePath(UserAppData()) + L"\\Adobe\\Lightroom";
    // The process id keeps the profile name apart from those of other running tests. As the
    // profile folder itself is new, it becomes the recorded root and the whole profile is removed.
    otherLightroom = UserProfilesFolder() + L"\\lumivane-test-profile-" +
                     std::to_wstring(GetCurrentProcessId()) +
                     L"\\AppData\\Roaming\\Adobe\\Lightroom";
    folders.Create(userLightroom);
    folders.Create(otherLightroom);
  }

  ~Seed() {
    for (const wchar_t* version : kVersions)
      (void)DeleteTree(HKEY_LOCAL_MACHINE, kPhotoshopKey, version, RegistryView::Bits64);
    // Parents go only if they were absent at the start, and the inner one first: RegDeleteKeyExW
    // refuses a key that still has subkeys, so another product's key under Adobe also keeps that
    // parent in place.
    if (!photoshopKeyExisted)
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kPhotoshopKey, KEY_WOW64_64KEY, 0);
    if (!adobeKeyExisted)
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Adobe", KEY_WOW64_64KEY, 0);
  }

  // Declared before folders and thus destroyed after it: the application folders inside the
  // scratch folder are removed first.
  ScratchFolder scratch;
  CreatedFolders folders;
  bool adobeKeyExisted = false;
  bool photoshopKeyExisted = false;
  std::vector<std::wstring> applications;
  std::vector<std::wstring> pluginFolders;
  std::wstring userLightroom;
  std::wstring otherLightroom;
};

class HostsSystemTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Seeding has to precede the run, since the installer can only find hosts that exist when it
    // starts.
    seed = std::make_unique<Seed>();
    exitCode = RunInstaller(L"/quiet");
    logged = ReadInstallationLog(InstallationLogPath());
  }
  // Undoes the seeding here rather than at static destruction, when the process is already ending.
  static void TearDownTestSuite() { seed.reset(); }

  // Compares whole lines without regard to case, as Windows paths may differ in case and still
  // name the same file.
  static bool IsLogged(const std::wstring& path) {
    for (const std::wstring& line : logged)
      if (_wcsicmp(line.c_str(), path.c_str()) == 0) return true;
    return false;
  }

  // The file exists and the installation log names it.
  static void ExpectInstalled(const std::wstring& path) {
    EXPECT_TRUE(PathExists(path)) << path;
    EXPECT_TRUE(IsLogged(path)) << path;
  }

  static std::unique_ptr<Seed> seed;
  static DWORD exitCode;
  static std::vector<std::wstring> logged;
};

std::unique_ptr<Seed> HostsSystemTest::seed;
DWORD HostsSystemTest::exitCode = 0;
std::vector<std::wstring> HostsSystemTest::logged;

TEST_F(HostsSystemTest, TheQuietRunSucceeds) { EXPECT_EQ(exitCode, 0u); }

TEST_F(HostsSystemTest, EveryPhotoshopGetsThePluginsInItsPluginFolder) {
  for (const std::wstring& plugins : seed->pluginFolders)
    for (const wchar_t* plugin : kPlugins) ExpectInstalled(plugins + L"\\" + plugin);
}

TEST_F(HostsSystemTest, BothProfilesGetThePresetWithTheProgramFilesFolderFilledIn) {
  // The preset holds the path in a quoted string with escaped backslashes, so C:\Program Files has
  // to be sought as C:\\Program Files. The opening quote in the search text makes sure the path
  // starts the string.
  std::string doubled;
  for (char c : ToUtf8(NormalizePath(ProgramFiles64())))
    doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  for (const std::wstring& lightroom : {seed->userLightroom, seed->otherLightroom}) {
    const std::wstring preset = lightroom + L"\\" + kPreset;
    ExpectInstalled(preset);
    const std::string text = ReadTestFile(preset);
    EXPECT_EQ(text.find("%PROGRAMFILES%"), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + doubled + "\\\\Quarnel\\\\Lumivane X4\\\\"), std::string::npos)
        << text;
  }
}

TEST_F(HostsSystemTest, OnlyTheInstallingUsersLightroomGetsTheModule) {
  for (const wchar_t* file : kModuleFiles)
    ExpectInstalled(seed->userLightroom + L"\\Modules\\Lightroom to Lumivane.lrplugin\\" + file);
  // Seed made this profile from nothing, so a Modules folder here could only come from the run.
  EXPECT_FALSE(PathExists(seed->otherLightroom + L"\\Modules"));
}

TEST_F(HostsSystemTest, TheEditorListNamesTheNewestPhotoshopFirst) {
  const std::wstring list =
      PathParts(CommonAppData()).Append(L"Quarnel\\Lumivane X4\\ExternalEditors.csv").Join();
  ExpectInstalled(list);
  // The last entry is the newest because kVersions is in ascending order; keep it so when adding
  // versions.
  const std::wstring& newest = seed->applications.back();
  // The row for version 960.0 starts with the full path ending in PhotoShop.exe, followed by the
  // folder name "Lumivane Test Photoshop 960.0". Seed creates no such program file, so the path
  // must come from the registry value.
  const std::string expected = ToUtf8(newest + L"\\PhotoShop.exe") + "," +
                               ToUtf8(PathParts(newest).Last()) + ",9,2,1003,100,ORIGINAL,\n";
  const std::string text = ReadTestFile(list);
  // Only the start is compared, so rows for other editors may follow, but the older Photoshop may
  // not appear anywhere in the list.
  EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
  EXPECT_EQ(text.find(ToUtf8(seed->applications.front())), std::string::npos) << text;
}

TEST_F(HostsSystemTest, TheMachineIdentifierIsWrittenButNotLogged) {
  const std::wstring identifier =
      PathParts(CommonAppData()).Append(L"Quarnel\\entityresolver.guid").Join();
  // Checks the size alone, not the content, which the test can't know beforehand.
  EXPECT_EQ(ReadTestFile(identifier).size(), 38u);
  EXPECT_FALSE(IsLogged(identifier));
}

}  // namespace
