// The fault sweep: the built installer's quiet installation (first and repeated) and the quiet
// removal, each run with the Nth counted system call failing, once or from N on, for N = 1 ... T
// (T the calls of a run without faults), for two errors. After each faulted run the machine must
// show what a sound installer leaves: the run ended in time with 0 or 1603; a 1603 names its
// error in the quiet run's report with the file or key; a 0 left everything a good run leaves;
// the installation log and the disk agree; no run folder stays in a temporary folder; a following
// run without faults ends 0 and leaves what a good run leaves; a removal after it leaves what a
// good removal leaves.
//
// By default it runs a few N of each kind (a stride over 1 ... T); "--every" runs every N,
// "--stride=S" every Sth, "--points=N,M-K" only those, "--shard=I/K" a Kth of them, and
// "--only=<scenario>" (first, repeated, removal), "--errors=<error>[,<error>]" and
// "--modes=once|persistent" narrow the sweep (bench/fault_sweep).

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/quiet_run_report.h"
#include "engine/installation_log.h"
#include "platform/fault_seam.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/support/installer_process.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

constexpr DWORD kInstallFailure = 1603;
constexpr DWORD kRunTimeout = 120000;
// The N of each kind that the test command runs: spread over 1 ... T.
constexpr unsigned long long kPointsPerKind = 3;

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::string Narrow(const std::wstring& text) { return ToUtf8(text); }

bool HasArgument(const std::string& argument) {
  for (const std::string& given : testing::internal::GetArgvs())
    if (given == argument) return true;
  return false;
}

std::string ArgumentValue(const std::string& name) {
  for (const std::string& given : testing::internal::GetArgvs())
    if (given.rfind(name + "=", 0) == 0) return given.substr(name.size() + 1);
  return {};
}

// ---------------------------------------------------------------------------------------------
// What the product leaves on the machine: files and folders below the places it writes to, and
// the registry keys and values it writes, each with its content, so that two states compare
// exactly and a state can be brought back.

struct RegistryPlace {
  HKEY root;
  REGSAM view;
  std::wstring path;
};

struct Entry {
  enum class Kind { Folder, File, Key, Value } kind;
  std::wstring path;  // file or folder path; key path below its root
  RegistryPlace place{};
  std::wstring valueName;
  DWORD type = 0;
  std::string data;  // a file's or a value's bytes
};

Entry FileSystemEntry(Entry::Kind kind, const std::wstring& path, std::string data = {}) {
  Entry entry{kind, path, {}, {}, 0, std::move(data)};
  return entry;
}

using Footprint = std::map<std::wstring, Entry>;  // by a lower-case name of the entry

std::wstring RootName(const RegistryPlace& place) {
  std::wstring name = place.root == HKEY_LOCAL_MACHINE ? L"HKLM" : L"HKCU";
  if (place.view == KEY_WOW64_64KEY) name += L"64";
  if (place.view == KEY_WOW64_32KEY) name += L"32";
  return name;
}

std::string FileBytes(const std::wstring& path) { return ReadTestFile(path); }

// An entry of a folder as the find functions give it.
struct FolderEntry {
  std::wstring name;
  bool isFolder = false;
};

// The entries of |folder| but "." and ".."; none when it cannot be listed.
std::vector<FolderEntry> ListFolder(const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..")
      entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find.get(), &found));
  return entries;
}

// The entries of |folder| whose names contain |part| (all of them when it is empty), each with
// everything below it.
void AddEntriesOf(const std::wstring& folder, const std::wstring& part, Footprint* footprint) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (!part.empty() && Lower(entry.name).find(Lower(part)) == std::wstring::npos) continue;
    const std::wstring path = folder + L"\\" + entry.name;
    if (entry.isFolder) {
      (*footprint)[Lower(path)] = FileSystemEntry(Entry::Kind::Folder, path);
      AddEntriesOf(path, {}, footprint);
    } else {
      (*footprint)[Lower(path)] = FileSystemEntry(Entry::Kind::File, path, FileBytes(path));
    }
  }
}

// Everything below |folder|, and with |withFolder| the folder itself when it is there.
void AddFolderTree(const std::wstring& folder, Footprint* footprint, bool withFolder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (withFolder) (*footprint)[Lower(folder)] = FileSystemEntry(Entry::Kind::Folder, folder);
  AddEntriesOf(folder, {}, footprint);
}

std::wstring ValueEntryName(const RegistryPlace& place, const std::wstring& name) {
  return Lower(RootName(place) + L"\\" + place.path + L"|" + name);
}

// The names of the subkeys of |path|; none when it cannot be opened.
std::vector<std::wstring> SubkeyNames(HKEY root, REGSAM view, const std::wstring& path) {
  std::vector<std::wstring> names;
  UniqueHkey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) {
    key.release();
    return names;
  }
  wchar_t name[16384];
  for (DWORD index = 0;; ++index) {
    DWORD length = 16384;
    if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(name, length);
  }
  return names;
}

void AddKeyTree(const RegistryPlace& place, Footprint* footprint) {
  UniqueHkey key;
  if (RegOpenKeyExW(place.root, place.path.c_str(), 0, KEY_READ | place.view, key.put()) !=
      ERROR_SUCCESS) {
    key.release();
    return;
  }
  Entry keyEntry{Entry::Kind::Key, place.path, place, {}, 0, {}};
  (*footprint)[Lower(RootName(place) + L"\\" + place.path)] = keyEntry;
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(1 << 16);
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                      &dataSize) != ERROR_SUCCESS)
      break;
    Entry value{Entry::Kind::Value,
                place.path,
                place,
                std::wstring(name.data(), nameLength),
                type,
                std::string(reinterpret_cast<const char*>(data.data()), dataSize)};
    (*footprint)[ValueEntryName(place, value.valueName)] = std::move(value);
  }
  for (const std::wstring& subkey : SubkeyNames(place.root, place.view, place.path))
    AddKeyTree({place.root, place.view, place.path + L"\\" + subkey}, footprint);
}

// One value of a key, not the key's tree.
void AddValue(const RegistryPlace& place, const std::wstring& valueName, Footprint* footprint) {
  UniqueHkey key;
  if (RegOpenKeyExW(place.root, place.path.c_str(), 0, KEY_READ | place.view, key.put()) !=
      ERROR_SUCCESS) {
    key.release();
    return;
  }
  DWORD size = 0;
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return;
  std::string data(size, '\0');
  if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return;
  data.resize(size);
  (*footprint)[ValueEntryName(place, valueName)] = {Entry::Kind::Value, place.path, place,
                                                    valueName,          type,       data};
}

// The places of the machine the sweep watches.
struct Places {
  std::wstring programFiles;
  std::wstring programData;
  std::vector<std::wstring> hostFolders;  // watched with everything in them
  std::vector<std::wstring> temporaryFolders;
  std::wstring desktop;
  std::wstring startMenu;
  std::wstring quickLaunch;
};

bool IsProductClass(const std::wstring& name) {
  static const std::set<std::wstring> kExtensions = {L".jpeg", L".jpg",      L".tif",
                                                     L".tiff", L".cr2",      L".crw",
                                                     L".nef",  L".dng",      L".raw",
                                                     L".erf",  L".raf",      L".3fr",
                                                     L".fff",  L".arw",      L".dcr",
                                                     L".kdc",  L".mrw",      L".mos",
                                                     L".iiq",  L".rwl",      L".mef",
                                                     L".mfw",  L".nrw",      L".orf",
                                                     L".rw2",  L".pef",      L".srw",
                                                     L".x3f",  L".srf",      L".sr2",
                                                     L".f1s",  L".lumivane", L".lumivanecommand"};
  const std::wstring lower = Lower(name);
  return lower.rfind(L"quarnel", 0) == 0 || kExtensions.count(lower) > 0;
}

Footprint TakeFootprint(const Places& places) {
  Footprint footprint;
  for (const wchar_t* folder : {L"Lumivane Software", L"Quarnel"})
    AddFolderTree(places.programFiles + L"\\" + folder, &footprint, true);
  AddFolderTree(places.programData + L"\\Quarnel", &footprint, true);
  for (const std::wstring& folder : places.hostFolders) AddFolderTree(folder, &footprint, false);
  for (const std::wstring& folder : {places.desktop, places.startMenu, places.quickLaunch})
    AddEntriesOf(folder, L"Lumivane", &footprint);
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    AddKeyTree({HKEY_LOCAL_MACHINE, view, L"Software\\Quarnel"}, &footprint);
    AddKeyTree({HKEY_LOCAL_MACHINE, view,
                L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivane Software "
                L"Lumivane X4"},
               &footprint);
    for (const std::wstring& name : SubkeyNames(HKEY_LOCAL_MACHINE, view, L"Software\\Classes"))
      if (IsProductClass(name))
        AddKeyTree({HKEY_LOCAL_MACHINE, view, L"Software\\Classes\\" + name}, &footprint);
    AddKeyTree({HKEY_LOCAL_MACHINE, view, L"Software\\Adobe"}, &footprint);
  }
  // The installation record.
  AddKeyTree({HKEY_CURRENT_USER, 0, Product().installationKey}, &footprint);
  AddValue({HKEY_LOCAL_MACHINE, 0, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager"},
           L"PendingFileRenameOperations", &footprint);
  return footprint;
}

const wchar_t* KindName(Entry::Kind kind) {
  switch (kind) {
    case Entry::Kind::Folder:
      return L"folder";
    case Entry::Kind::File:
      return L"file";
    case Entry::Kind::Key:
      return L"key";
    case Entry::Kind::Value:
      return L"value";
  }
  return L"";
}

std::wstring Describe(const Entry& entry) {
  if (entry.kind == Entry::Kind::Value)
    return std::wstring(KindName(entry.kind)) + L" " + RootName(entry.place) + L"\\" + entry.path +
           L" \"" + entry.valueName + L"\"";
  if (entry.kind == Entry::Kind::Key)
    return std::wstring(KindName(entry.kind)) + L" " + RootName(entry.place) + L"\\" + entry.path;
  return std::wstring(KindName(entry.kind)) + L" " + entry.path;
}

// Shell links hold the times of their target, and a first installation makes a new machine
// identifier: of those only the size is compared; the installation log's lines in any order.
bool SameContent(const Entry& expected, const Entry& actual) {
  if (expected.type != actual.type) return false;
  const std::wstring path = Lower(expected.path);
  const auto endsWith = [&path](const std::wstring& tail) {
    return path.size() >= tail.size() &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (expected.kind == Entry::Kind::File &&
      (endsWith(L".lnk") || endsWith(L"\\entityresolver.guid")))
    return expected.data.size() == actual.data.size();
  // The installation log names a set of files: in which order says nothing.
  if (expected.kind == Entry::Kind::File && path == Lower(InstallationLogPath())) {
    const auto lines = [](const std::string& text) {
      std::vector<std::string> sorted = Split(text, "\r\n");
      std::sort(sorted.begin(), sorted.end());
      return sorted;
    };
    return lines(expected.data) == lines(actual.data);
  }
  return expected.data == actual.data;
}

// The differences of |actual| from |expected|, at most |most| of them, one per line; empty when
// they agree.
std::wstring Differences(const Footprint& expected, const Footprint& actual, size_t most = 6,
                         const std::set<std::wstring>& leftAlone = {}) {
  std::wstring text;
  size_t count = 0;
  auto note = [&](const std::wstring& line) {
    if (count++ < most) text += L"    " + line + L"\n";
  };
  for (const auto& [name, entry] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end())
      note(L"missing " + Describe(entry));
    else if (!SameContent(entry, found->second))
      note(L"changed " + Describe(entry) + L" (" + std::to_wstring(entry.data.size()) +
           L" bytes expected, " + std::to_wstring(found->second.data.size()) + L")");
  }
  for (const auto& [name, entry] : actual)
    if (!expected.count(name) && !leftAlone.count(name)) note(L"left " + Describe(entry));
  if (count > most) text += L"    ... " + std::to_wstring(count - most) + L" more\n";
  return text;
}

void DeleteFileAnyway(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

// Brings the machine back to |wanted| as far as the watched places go: what it lacks is deleted,
// registry entries it holds are written back. Files it holds come back only where they are
// missing or differ (with their bytes).
void Restore(const Places& places, const Footprint& wanted) {
  const Footprint now = TakeFootprint(places);
  std::vector<const Entry*> extra;
  for (const auto& [name, entry] : now)
    if (!wanted.count(name)) extra.push_back(&entry);
  // Deepest first: files and values before their folders and keys.
  std::sort(extra.begin(), extra.end(), [](const Entry* a, const Entry* b) {
    return a->path.size() + a->valueName.size() > b->path.size() + b->valueName.size();
  });
  for (const Entry* entry : extra) {
    switch (entry->kind) {
      case Entry::Kind::File:
        DeleteFileAnyway(entry->path);
        break;
      case Entry::Kind::Folder:
        RemoveTree(entry->path);
        break;
      case Entry::Kind::Key:
        RegDeleteKeyExW(entry->place.root, entry->path.c_str(), entry->place.view, 0);
        break;
      case Entry::Kind::Value: {
        UniqueHkey key;
        if (RegOpenKeyExW(entry->place.root, entry->path.c_str(), 0,
                          KEY_SET_VALUE | entry->place.view, key.put()) == ERROR_SUCCESS)
          RegDeleteValueW(key.get(), entry->valueName.c_str());
        else
          key.release();
        break;
      }
    }
  }
  // Keys the tree deletions above could not take (a key with subkeys left) go as trees.
  for (const auto& [name, entry] : TakeFootprint(places)) {
    if (wanted.count(name) || entry.kind != Entry::Kind::Key) continue;
    UniqueHkey key;
    if (RegOpenKeyExW(entry.place.root, entry.path.c_str(), 0, KEY_ALL_ACCESS | entry.place.view,
                      key.put()) != ERROR_SUCCESS) {
      key.release();
      continue;
    }
    RegDeleteTreeW(key.get(), nullptr);
    key.reset();
    RegDeleteKeyExW(entry.place.root, entry.path.c_str(), entry.place.view, 0);
  }
  for (const auto& [name, entry] : wanted) {
    const auto found = now.find(name);
    const bool same =
        found != now.end() && found->second.data == entry.data && found->second.type == entry.type;
    if (same) continue;
    switch (entry.kind) {
      case Entry::Kind::Folder:
        CreateDirectoryW(entry.path.c_str(), nullptr);
        break;
      case Entry::Kind::File:
        WriteTestFile(entry.path, entry.data);
        break;
      case Entry::Kind::Key:
      case Entry::Kind::Value: {
        UniqueHkey key;
        if (RegCreateKeyExW(entry.place.root, entry.path.c_str(), 0, nullptr, 0,
                            KEY_WRITE | entry.place.view, nullptr, key.put(),
                            nullptr) != ERROR_SUCCESS) {
          key.release();
          break;
        }
        if (entry.kind == Entry::Kind::Value)
          RegSetValueExW(key.get(), entry.valueName.c_str(), 0, entry.type,
                         reinterpret_cast<const BYTE*>(entry.data.data()),
                         static_cast<DWORD>(entry.data.size()));
        break;
      }
    }
  }
}

std::set<std::wstring> FolderEntries(const std::wstring& folder) {
  std::set<std::wstring> names;
  for (const FolderEntry& entry : ListFolder(folder)) names.insert(Lower(entry.name));
  return names;
}

// ---------------------------------------------------------------------------------------------
// Runs.

enum class Scenario { First, Repeated, Removal };
enum class Mode { Once, Persistent };

const char* ScenarioName(Scenario scenario) {
  switch (scenario) {
    case Scenario::First:
      return "first";
    case Scenario::Repeated:
      return "repeated";
    case Scenario::Removal:
      return "removal";
  }
  return "";
}

struct ErrorChoice {
  const char* name;
};

struct RunOutcome {
  DWORD exitCode = 0;
  bool ended = true;
  unsigned long long calls = 0;
  unsigned long long failed = 0;
  std::string firstFailed;
  long long before = 0;
  long long after = 0;
};

// The environment of this process with |plan| and the record file added, as a block.
std::wstring EnvironmentWith(const std::wstring& plan, const std::wstring& record) {
  std::wstring block;
  const wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* at = strings; *at; at += wcslen(at) + 1) {
    const std::wstring line = at;
    if (line.rfind(L"LUMIVANE_FAULT_", 0) == 0) continue;
    block += line;
    block += L'\0';
  }
  FreeEnvironmentStringsW(const_cast<wchar_t*>(strings));
  block += L"LUMIVANE_FAULT_PLAN=" + plan + L'\0';
  block += L"LUMIVANE_FAULT_RECORD=" + record + L'\0';
  block += L'\0';
  return block;
}

RunOutcome RunWithPlan(const std::wstring& program, const std::wstring& arguments,
                       const std::wstring& plan, const std::wstring& record) {
  RunOutcome outcome;
  DeleteFileW(record.c_str());
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  std::wstring environment = EnvironmentWith(plan, record);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  outcome.before = NowTicksInSeconds();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                      &process)) {
    outcome.ended = false;
    outcome.exitCode = GetLastError();
    return outcome;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  if (WaitForSingleObject(processHandle.get(), kRunTimeout) != WAIT_OBJECT_0) {
    TerminateProcess(processHandle.get(), 1);
    WaitForSingleObject(processHandle.get(), 10000);
    outcome.ended = false;
  }
  GetExitCodeProcess(processHandle.get(), &outcome.exitCode);
  outcome.after = NowTicksInSeconds();
  std::istringstream text(ReadTestFile(record));
  std::string word;
  while (text >> word) {
    if (word == "calls") text >> outcome.calls;
    if (word == "failed") text >> outcome.failed;
    if (word == "first" && !(text >> outcome.firstFailed)) outcome.firstFailed.clear();
  }
  return outcome;
}

struct Violation {
  std::string kind;
  std::string text;
};

class Sweep {
 public:
  Sweep() {
    places_.programFiles = NormalizePath(ProgramFiles64());
    places_.programData = NormalizePath(CommonAppData());
    places_.desktop = SpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
    places_.startMenu = SpecialFolderPath(CSIDL_COMMON_PROGRAMS);
    places_.quickLaunch = QuickLaunchFolder();
    places_.temporaryFolders = {NormalizePath(TempFolder())};
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    places_.temporaryFolders.push_back(std::wstring(windows) + L"\\SystemTemp");
    record_ = scratch_ / L"fault record.txt";
  }

  // What the seed added goes again at the end, so that the tests after this one find the
  // machine's hosts as they were.
  ~Sweep() {
    Restore(places_, beforeSeed_);
    for (const std::wstring& folder : seededFolders_) RemoveTree(folder);
  }

  // Two Photoshop installations and the Lightroom folders of the installing user and of another
  // profile, so that every host step has work.
  void SeedHosts() {
    beforeSeed_ = TakeFootprint(places_);
    const wchar_t* const versions[] = {L"950.0", L"960.0"};
    for (const wchar_t* version : versions) {
      const std::wstring application = scratch_ / (L"Photoshop " + std::wstring(version));
      const std::wstring plugins = application + L"\\Plug-ins";
      CreateFolderPath(plugins);
      const std::wstring key = std::wstring(L"SOFTWARE\\Adobe\\Photoshop\\") + version;
      UniqueHkey handle;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_64KEY, nullptr, handle.put(), nullptr),
                ERROR_SUCCESS);
      const std::wstring applicationText = application + L"\\";
      RegSetValueExW(handle.get(), L"PluginPath", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(plugins.c_str()),
                     static_cast<DWORD>((plugins.size() + 1) * sizeof(wchar_t)));
      RegSetValueExW(handle.get(), L"ApplicationPath", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(applicationText.c_str()),
                     static_cast<DWORD>((applicationText.size() + 1) * sizeof(wchar_t)));
      places_.hostFolders.push_back(application);
    }
    const std::wstring userLightroom = NormalizePath(UserAppData()) + L"\\Adobe\\Lightroom";
    const std::wstring otherLightroom =
        UserProfilesFolder() + L"\\lumivane-sweep-profile\\AppData\\Roaming\\Adobe\\Lightroom";
    for (const std::wstring& folder : {NormalizePath(UserAppData()) + L"\\Adobe",
                                       NormalizePath(UserAppData()) + L"\\Adobe\\Lightroom"}) {
      if (!PathExists(folder)) {
        seededFolders_.push_back(folder);
        break;
      }
    }
    if (!PathExists(UserProfilesFolder() + L"\\lumivane-sweep-profile"))
      seededFolders_.push_back(UserProfilesFolder() + L"\\lumivane-sweep-profile");
    CreateFolderPath(userLightroom);
    CreateFolderPath(otherLightroom);
    places_.hostFolders.push_back(userLightroom);
    places_.hostFolders.push_back(otherLightroom);
  }

  // The states of a good run: the machine before any installation, after the first and a
  // repeated installation, and after their removal; and the calls of each run.
  void LearnGoodRuns() {
    pristine_ = TakeFootprint(places_);
    temporaryBefore_ = TemporaryEntries();
    const RunOutcome first = Install(L"0");
    ASSERT_TRUE(first.ended && first.exitCode == 0) << Ending(first, "the first installation");
    callsOf_[Scenario::First] = first.calls;
    installed_ = TakeFootprint(places_);
    const RunOutcome repeated = Install(L"0");
    ASSERT_TRUE(repeated.ended && repeated.exitCode == 0)
        << Ending(repeated, "the repeated installation");
    callsOf_[Scenario::Repeated] = repeated.calls;
    reinstalled_ = TakeFootprint(places_);
    const RunOutcome removal = Remove(L"0");
    ASSERT_TRUE(removal.ended && removal.exitCode == 0) << "good removal: " << removal.exitCode;
    callsOf_[Scenario::Removal] = removal.calls;
    removed_ = TakeFootprint(places_);
    // The payload's stand-in of the run-time package keeps a log of its starts there; anything
    // else that good runs leave is a fault of theirs.
    for (const std::wstring& entry : TemporaryEntries())
      if (!temporaryBefore_.count(entry) && Lower(entry) != Lower(QuietRunReportPath()) &&
          Lower(entry).find(L"\\lumivane-test-") == std::wstring::npos &&
          Lower(entry).find(L"vcredist stand-in.log") == std::wstring::npos)
        ADD_FAILURE() << "a good run left in a temporary folder: " << Narrow(entry);
    temporaryBefore_ = TemporaryEntries();
    // The files of a good installation that its log does not name (the log itself).
    for (const auto& [name, entry] : installed_)
      if (entry.kind == Entry::Kind::File) unlogged_.insert(name);
    for (const std::wstring& line : ReadInstallationLog(InstallationLogPath()))
      unlogged_.erase(Lower(line));
  }

  void ExpectGoodRunsAgree() {
    EXPECT_EQ(Differences(installed_, reinstalled_), L"")
        << "a repeated installation leaves another state than the first";
    // The log names every file it should, and only files that are there.
    std::vector<Violation> violations;
    CheckLogAgainstDisk(installed_, &violations);
    for (const Violation& violation : violations)
      ADD_FAILURE() << "good installation: " << violation.text;
  }

  unsigned long long CallsOf(Scenario scenario) const { return callsOf_.at(scenario); }

  // Runs |scenario| with the plan |plan| and checks the machine afterwards. Returns the
  // violations found.
  std::vector<Violation> RunFaulted(Scenario scenario, Mode mode, const std::wstring& plan,
                                    std::string* firstFailed) {
    std::vector<Violation> violations;
    // The state the faulted run starts from.
    if (scenario == Scenario::First)
      Restore(places_, pristine_);
    else
      EnsureInstalled();
    // A report of an earlier run is no report of this one.
    DeleteFileAnyway(QuietRunReportPath());
    const Footprint before = TakeFootprint(places_);
    const RunOutcome outcome = scenario == Scenario::Removal ? Remove(plan) : Install(plan);
    *firstFailed = outcome.firstFailed;
    const Footprint after = TakeFootprint(places_);
    // Failing from N on, every clean-up after N fails too: what the run made then and could not
    // take away again is noted, not counted, when the next run leaves it alone as well.
    leftByFault_.clear();
    if (mode == Mode::Persistent)
      for (const auto& [name, entry] : after)
        if (!before.count(name) && !GoodStateAfter(scenario).count(name) && !removed_.count(name))
          leftByFault_.insert(name);
    persistent_ = mode == Mode::Persistent;
    // What a run that ends 0 may leave besides a good run's state: what persistent faults kept it
    // from taking away, and the journal and backups of a run that wrote its commit mark and then
    // could not delete them (the next start deletes them; the following run is checked for it).
    std::set<std::wstring> mayStay = leftByFault_;
    for (const std::wstring& name : CommittedLeftovers(after)) mayStay.insert(name);
    if (!outcome.ended) violations.push_back({"hang", "the run did not end in time"});
    if (outcome.exitCode != 0 && outcome.exitCode != kInstallFailure)
      violations.push_back({"exit code", "exit code " + std::to_string(outcome.exitCode)});
    if (scenario != Scenario::Removal) {
      if (outcome.exitCode == kInstallFailure) CheckReport(outcome, &violations);
      if (outcome.exitCode == 0) {
        const std::wstring differences = Differences(GoodStateAfter(scenario), after, 6, mayStay);
        if (!differences.empty())
          violations.push_back({"success that is not",
                                "exit 0, but the machine differs from a "
                                "good run's:\n" +
                                    Narrow(differences)});
      }
      // Failing from N on, the run cannot write its log at the end either: the files it made
      // before N stay unlogged until the next run (or a rollback) takes them in hand.
      if (mode == Mode::Once || outcome.exitCode == 0)
        CheckLogAgainstDisk(after, &violations, mayStay);
    } else if (outcome.exitCode == 0) {
      const std::wstring differences = Differences(removed_, after, 6, mayStay);
      if (!differences.empty())
        violations.push_back({"success that is not",
                              "exit 0, but the machine differs from a "
                              "good removal's:\n" +
                                  Narrow(differences)});
    }
    CheckTemporaryFolders(&violations);
    // A run without faults mends what the faulted one left.
    if (scenario == Scenario::Removal) {
      // A removal that got as far as deleting the log leaves the next one nothing to read.
      const bool logThere = PathExists(InstallationLogPath());
      RunOutcome removal = Remove(L"0");
      if (!logThere && removal.exitCode == ERROR_FILE_NOT_FOUND) removal.exitCode = 0;
      CheckGoodRun(removal, removed_, "following removal", &violations);
    }
    const RunOutcome next = Install(L"0");
    CheckGoodRun(next, scenario == Scenario::First ? installed_ : reinstalled_,
                 "following installation", &violations);
    if (scenario == Scenario::First) {
      const RunOutcome removal = Remove(L"0");
      CheckGoodRun(removal, removed_, "removal after it", &violations);
    }
    CheckTemporaryFolders(&violations);
    return violations;
  }

 private:
  RunOutcome Install(const std::wstring& plan) {
    return RunWithPlan(InstallerPath(), L"/quiet", plan, record_);
  }
  RunOutcome Remove(const std::wstring& plan) {
    return RunWithPlan(places_.programFiles + L"\\Lumivane Software\\Lumivane X4 Uninstaller.exe",
                       L"\"Lumivane X4\" /quiet", plan, record_);
  }

  const Footprint& GoodStateAfter(Scenario scenario) const {
    return scenario == Scenario::First ? installed_ : reinstalled_;
  }

  void EnsureInstalled() {
    if (Differences(reinstalled_, TakeFootprint(places_)).empty()) return;
    Restore(places_, pristine_);
    (void)Install(L"0");
    (void)Install(L"0");
  }

  // The journal and the backup folders in |state| when the journal holds the commit mark; none
  // otherwise.
  std::set<std::wstring> CommittedLeftovers(const Footprint& state) const {
    const std::wstring publisher = Lower(places_.programFiles + L"\\Lumivane Software\\");
    const auto journal = state.find(publisher + L"lumivane x4 installer.journal");
    if (journal == state.end() || (journal->second.data.rfind("commit\r\n", 0) != 0 &&
                                   journal->second.data.find("\ncommit\r\n") == std::string::npos))
      return {};
    std::set<std::wstring> left = {journal->first};
    for (const auto& [name, entry] : state)
      if (name.rfind(publisher + L"lumivane x4 backup-", 0) == 0) left.insert(name);
    return left;
  }

  std::set<std::wstring> TemporaryEntries() const {
    std::set<std::wstring> entries;
    for (const std::wstring& folder : places_.temporaryFolders)
      for (const std::wstring& name : FolderEntries(folder)) entries.insert(folder + L"\\" + name);
    return entries;
  }

  void CheckTemporaryFolders(std::vector<Violation>* violations) {
    const std::wstring report = Lower(QuietRunReportPath());
    for (const std::wstring& entry : TemporaryEntries()) {
      // The sweep's own scratch folders (the seeded Photoshop installations among them).
      if (temporaryBefore_.count(entry) || Lower(entry) == report ||
          Lower(entry).find(L"\\lumivane-test-") != std::wstring::npos)
        continue;
      if (persistent_)
        leftovers_.insert(Narrow(entry));
      else
        violations->push_back({"temporary folder", "left in a temporary folder: " + Narrow(entry)});
      RemoveTree(entry);
      DeleteFileAnyway(entry);
    }
  }

  // A 1603 names its error with the file or key in the report, when the run could write it.
  static void CheckReport(const RunOutcome& outcome, std::vector<Violation>* violations) {
    const QuietRunReportFile report(QuietRunReportPath());
    const std::optional<std::wstring> ended = report.Value(L"Ended");
    // A report the faulted calls kept the run from writing says nothing of it.
    if (!report.found || !report.wellFormed || !RanWithin(report, outcome.before, outcome.after) ||
        !ended || ended->rfind(L"not yet", 0) == 0)
      return;
    // An error names a file or a key: a path, an archive member, or a folder in its detail.
    bool named = false;
    bool inErrors = false;
    for (const std::wstring& line : report.lines) {
      if (line.rfind(L"Error: ", 0) == 0) inErrors = true;
      if (inErrors && line.find_first_of(L"\\/") != std::wstring::npos) named = true;
    }
    if (report.Value(L"Errors") == L"0" || !named) {
      std::wstring text;
      for (const std::wstring& line : report.lines) text += L"    " + line + L"\n";
      violations->push_back(
          {"report", "exit 1603 without an error naming its file or key:\n" + Narrow(text)});
    }
  }

  // Every file below the product's places is named in the log, every line of the log names a
  // file that is there, and no file is named twice.
  void CheckLogAgainstDisk(const Footprint& state, std::vector<Violation>* violations,
                           const std::set<std::wstring>& mayStay = {}) const {
    const std::vector<std::wstring> lines = ReadInstallationLog(InstallationLogPath());
    std::set<std::wstring> logged;
    std::string text;
    for (const std::wstring& line : lines) {
      const std::wstring lower = Lower(line);
      if (!logged.insert(lower).second) text += "    named twice: " + Narrow(line) + "\n";
      const auto found = state.find(lower);
      if (found == state.end() || found->second.kind != Entry::Kind::File)
        text += "    logged but not there: " + Narrow(line) + "\n";
    }
    for (const auto& [name, entry] : state) {
      if (entry.kind != Entry::Kind::File || logged.count(name) || unlogged_.count(name) ||
          mayStay.count(name))
        continue;
      // Shortcuts go by their own record.
      if (Lower(entry.path).size() > 4 &&
          Lower(entry.path).compare(entry.path.size() - 4, 4, L".lnk") == 0)
        continue;
      text += "    there but not logged: " + Narrow(entry.path) + "\n";
    }
    if (!text.empty())
      violations->push_back(
          {"log and disk", "the installation log and the disk disagree:\n" + text});
  }

  // How the run |what| without faults ended, and why when an installation's report says so.
  static std::string Ending(const RunOutcome& outcome, const std::string& what) {
    std::string text = what + " without faults ended " +
                       (outcome.ended ? std::to_string(outcome.exitCode) : "not at all");
    const QuietRunReportFile report(QuietRunReportPath());
    if (what.find("installation") != std::string::npos && report.found &&
        RanWithin(report, outcome.before, outcome.after))
      for (const std::wstring& line : report.ErrorLines()) text += "\n    " + Narrow(line);
    return text;
  }

  void CheckGoodRun(const RunOutcome& outcome, const Footprint& expected, const std::string& what,
                    std::vector<Violation>* violations) {
    if (!outcome.ended || outcome.exitCode != 0) {
      violations->push_back({"next run", Ending(outcome, what)});
      return;
    }
    const Footprint now = TakeFootprint(places_);
    for (const std::wstring& name : leftByFault_)
      if (now.count(name) && !expected.count(name)) leftovers_.insert(Narrow(now.at(name).path));
    const std::wstring differences = Differences(expected, now, 6, leftByFault_);
    if (!differences.empty())
      violations->push_back(
          {what == "removal after it" || what == "following removal" ? "removal leftovers"
                                                                     : "next run",
           what + " leaves another state than a good run:\n" + Narrow(differences)});
  }

  ScratchFolder scratch_;
  Places places_;
  Footprint beforeSeed_;
  std::vector<std::wstring> seededFolders_;
  std::wstring record_;
  Footprint pristine_;
  Footprint installed_;
  Footprint reinstalled_;
  Footprint removed_;
  std::set<std::wstring> unlogged_;
  std::set<std::wstring> temporaryBefore_;
  std::map<Scenario, unsigned long long> callsOf_;
  std::set<std::wstring> leftByFault_;
  bool persistent_ = false;

 public:
  // What persistent faults left that no clean-up could take away.
  std::set<std::string> leftovers_;
};

// The N of one kind of run: "--points=N,M-K" runs just those (to look at findings again),
// "--every" all of 1 ... T+1, "--stride=S" every Sth of them, else a few. "--shard=I/K" keeps every
// Kth of them from the Ith (counted from 0), so that K programs in prefixes of their own share a
// sweep.
std::vector<unsigned long long> PointsOf(unsigned long long calls, size_t kind) {
  std::vector<unsigned long long> points;
  if (const std::string given = ArgumentValue("--points"); !given.empty()) {
    for (const std::string& item : Split(given, ",")) {
      const size_t dash = item.find('-');
      const unsigned long long first = std::stoull(item.substr(0, dash));
      const unsigned long long last =
          dash == std::string::npos ? first : std::stoull(item.substr(dash + 1));
      for (unsigned long long n = first; n <= last; ++n) points.push_back(n);
    }
  } else if (HasArgument("--every") || !ArgumentValue("--stride").empty()) {
    const std::string stride = ArgumentValue("--stride");
    const unsigned long long step = stride.empty() ? 1 : std::max(1ull, std::stoull(stride));
    for (unsigned long long n = 1; n <= calls + 1; n += step) points.push_back(n);
  } else {
    // Spread over the run, each kind from another offset, so that the kinds meet other calls.
    const unsigned long long stride = std::max<unsigned long long>(1, calls / kPointsPerKind);
    for (unsigned long long n = 1 + (kind * 37) % stride; n <= calls; n += stride)
      points.push_back(n);
  }
  const std::string shard = ArgumentValue("--shard");
  const size_t slash = shard.find('/');
  if (slash == std::string::npos) return points;
  const size_t index = std::stoul(shard.substr(0, slash));
  const size_t count = std::max<size_t>(1, std::stoul(shard.substr(slash + 1)));
  std::vector<unsigned long long> mine;
  for (size_t at = index; at < points.size(); at += count) mine.push_back(points[at]);
  return mine;
}

std::vector<std::string> ListArgument(const std::string& name, std::vector<std::string> fallback) {
  const std::string value = ArgumentValue(name);
  if (value.empty()) return fallback;
  std::vector<std::string> list;
  for (const std::string& item : Split(value, ",")) list.push_back(item);
  return list;
}

TEST(FaultSweep, EveryFailingCallEndsCleanly) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  Sweep sweep;
  sweep.SeedHosts();
  sweep.LearnGoodRuns();
  if (HasFatalFailure()) return;
  sweep.ExpectGoodRunsAgree();

  std::vector<Scenario> scenarios;
  for (const std::string& name : ListArgument("--only", {"first", "repeated", "removal"})) {
    if (name == "first") scenarios.push_back(Scenario::First);
    if (name == "repeated") scenarios.push_back(Scenario::Repeated);
    if (name == "removal") scenarios.push_back(Scenario::Removal);
  }
  const std::vector<std::string> errors = ListArgument("--errors", {"access-denied", "disk-full"});
  const std::vector<std::string> modes = ListArgument("--modes", {"once", "persistent"});

  const bool sharded = !ArgumentValue("--shard").empty();
  std::map<std::string, int> byKind;
  int runs = 0;
  int faulted = 0;
  size_t kind = 0;
  std::ostringstream summary;
  for (Scenario scenario : scenarios) {
    summary << ScenarioName(scenario) << ": T=" << sweep.CallsOf(scenario) << "; ";
    for (const std::string& mode : modes) {
      for (const std::string& error : errors) {
        for (unsigned long long n : PointsOf(sweep.CallsOf(scenario), kind)) {
          const std::wstring plan =
              std::to_wstring(n) + (mode == "persistent" ? L"+" : L"") + L":" + FromUtf8(error);
          std::string call;
          const std::vector<Violation> violations = sweep.RunFaulted(
              scenario, mode == "persistent" ? Mode::Persistent : Mode::Once, plan, &call);
          ++runs;
          if (!call.empty()) ++faulted;
          // A shard of a long sweep tells how far it got.
          if (sharded) {
            std::printf("fault sweep ran: %s %s\n", ScenarioName(scenario), Narrow(plan).c_str());
            std::fflush(stdout);
          }
          for (const Violation& violation : violations) {
            ++byKind[violation.kind];
            ADD_FAILURE() << ScenarioName(scenario) << " " << Narrow(plan) << " (" << call
                          << " failed): " << violation.kind << ": " << violation.text;
          }
        }
        ++kind;
      }
    }
  }
  summary << "faulted runs: " << runs << " (" << faulted << " met their fault); violations:";
  if (byKind.empty()) summary << " none";
  for (const auto& [name, count] : byKind) summary << " " << name << " " << count << ";";
  summary << " left by persistent faults where no clean-up call could succeed: "
          << sweep.leftovers_.size();
  for (const std::string& leftover : sweep.leftovers_)
    std::printf("  left: %s\n", leftover.c_str());
  std::printf("fault sweep: %s\n", summary.str().c_str());
  RecordProperty("summary", summary.str());
}

}  // namespace
