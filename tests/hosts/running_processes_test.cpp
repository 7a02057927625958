#include "hosts/running_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/install_model.h"
#include "platform/product_identity.h"
#include "platform/unique_handles.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring OwnFileName() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring full = path;
  return full.substr(full.find_last_of(L'\\') + 1);
}

// The comparison is ordinal and ignores case, so the user's language settings do not affect it.
bool ContainsIgnoringCase(const std::vector<std::wstring>& names, const std::wstring& wanted) {
  return std::any_of(names.begin(), names.end(), [&](const std::wstring& name) {
    return CompareStringOrdinal(name.c_str(), -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL;
  });
}

// A copy of the stand-in program, started under |fileName| from a scratch folder and running
// until the owner goes.
class RunningCopy {
 public:
  // A failing step returns early and leaves |ready_| false, so a test has to check Ready() before
  // it looks for the process.
  RunningCopy(const ScratchFolder& folder, const std::wstring& fileName) {
    const std::wstring path = folder / fileName;
    if (!CopyFileW((OwnFolder() + L"\\process_stand_in.exe").c_str(), path.c_str(), FALSE)) return;
    const std::wstring eventName =
        L"LumivaneWizardTestReady-" + std::to_wstring(GetCurrentProcessId());
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    // The path is quoted because file names such as the probe's contain spaces. CreateProcessW may
    // write to the command line, so it needs a buffer that can be changed.
    std::wstring commandLine = L"\"" + path + L"\" " + eventName;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!ready || !CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
      return;
    process_.reset(info.hProcess);
    // Closes the thread handle when the constructor ends; the process keeps running without it.
    UniqueHandle thread(info.hThread);
    // The event comes first, so WAIT_OBJECT_0 means that it was signalled. An early end of the
    // process gives the next value and 60 seconds without either a timeout, and both leave the
    // copy not ready.
    const HANDLE either[] = {ready.get(), process_.get()};
    // The stand-in signals once it runs; should it end instead, it is not there to be found.
    ready_ = WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;
  }
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;
  ~RunningCopy() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    // TerminateProcess returns before the process is gone. The wait lets a test check at once that
    // the name has disappeared, and lets the scratch folder, which has to be declared before the
    // copy, delete the program file.
    WaitForSingleObject(process_.get(), 60000);
  }
  bool Ready() const { return ready_; }

 private:
  UniqueHandle process_;
  bool ready_ = false;
};

// A process table in the 32-bit layout: entries of |entrySize| bytes chained in order, each
// naming one of |names| (an empty name gives an entry without a name).
std::vector<unsigned char> MakeTable(const std::vector<std::wstring>& names, size_t entrySize) {
  std::vector<unsigned char> table(names.size() * entrySize);
  for (size_t i = 0; i < names.size(); ++i) {
    unsigned char* entry = table.data() + i * entrySize;
    // The distance to the next entry in bytes; 0 ends the chain at the last one.
    const ULONG next = i + 1 < names.size() ? static_cast<ULONG>(entrySize) : 0;
    // The length counts bytes, not characters: smss.exe has 8 characters and gives 16.
    const USHORT length = static_cast<USHORT>(names[i].size() * sizeof(wchar_t));
    // The table keeps a pointer to the caller's text, so |names| has to live as long as the table
    // is read.
    const wchar_t* text = names[i].empty() ? nullptr : names[i].c_str();
    std::memcpy(entry, &next, sizeof next);
    std::memcpy(entry + 56, &length, sizeof length);
    // With the 4-byte pointers of a 32-bit build the entry ends at 60 + 4 = 64, the smallest entry
    // size the tests use.
    std::memcpy(entry + 60, &text, sizeof text);
  }
  return table;
}

TEST(ProcessTable, EveryEntryOfTheChainIsReadTheLastIncluded) {
  const std::vector<std::wstring> names = {L"", L"smss.exe", L"PhotoShop.exe", L"Lightroom.exe"};
  // Two entry sizes show that the reader follows the stored distance and does not assume a fixed
  // one.
  for (const size_t entrySize : {64u, 256u}) {
    EXPECT_EQ(ProcessNamesOfTable(MakeTable(names, entrySize)),
              (std::vector<std::wstring>{L"smss.exe", L"PhotoShop.exe", L"Lightroom.exe"}));
  }
  EXPECT_EQ(ProcessNamesOfTable(MakeTable({L"Lightroom.exe"}, 64)),
            std::vector<std::wstring>{L"Lightroom.exe"});
}

TEST(ProcessTable, ListsTheRunningTestProgram) {
  EXPECT_TRUE(ContainsIgnoringCase(ListRunningProcessNames(), OwnFileName()));
  // The folder is invented: only the file name of the path is compared.
  EXPECT_TRUE(IsProcessRunning(L"C:\\Elsewhere\\" + OwnFileName()));
}

TEST(ProcessTable, AStartedCopyIsFoundUntilItEnds) {
  ScratchFolder folder;
  // The process id makes the name unique, so the check before the start cannot meet a copy from
  // another test program.
  const std::wstring name =
      L"Lumivane Wizard Probe " + std::to_wstring(GetCurrentProcessId()) + L".exe";
  EXPECT_FALSE(IsProcessRunning(name));
  {
    RunningCopy copy(folder, name);
    ASSERT_TRUE(copy.Ready());
    EXPECT_TRUE(ContainsIgnoringCase(ListRunningProcessNames(), name));
    EXPECT_TRUE(IsProcessRunning(L"D:\\Somewhere\\" + name));
  }
  // The copy has ended: its owner waited for it.
  EXPECT_FALSE(ContainsIgnoringCase(ListRunningProcessNames(), name));
  EXPECT_FALSE(IsProcessRunning(L"D:\\Somewhere\\" + name));
}

struct HostProcessCase {
  const wchar_t* processName;
  const wchar_t* hostExecutable;
};

class HostProcess : public testing::TestWithParam<HostProcessCase> {};

TEST_P(HostProcess, CountsAsTheRunningHostWhateverItsFolder) {
  ScratchFolder folder;
  RunningCopy copy(folder, GetParam().processName);
  ASSERT_TRUE(copy.Ready());
  EXPECT_TRUE(IsProcessRunning(GetParam().hostExecutable));

  FakeHost host(L"Photoshop", GetParam().hostExecutable);
  InstallModel model;
  model.AddSelectedHost(&host);
  const RunningApplicationList running = RunningApplications(model);
  // The product's own application may be running on the machine and add an entry, so the test
  // looks only at the first one, where selected hosts come.
  ASSERT_FALSE(running.entries.empty());
  EXPECT_EQ(running.entries.front(), static_cast<InfoByKey*>(&host));
  EXPECT_EQ(running.entries.front()->GetInfo(InfoKey::ApplicationName), L"Photoshop");
}

// The second case counts because the image name only has to begin with the host's file name:
// PhotoShop.exe-helper.exe begins with PhotoShop.exe. The others differ in case and, in the last,
// use forward slashes.
INSTANTIATE_TEST_SUITE_P(
    Names, HostProcess,
    testing::Values(HostProcessCase{L"photoshop.exe",
                                    L"C:\\Program Files\\Adobe\\Photoshop\\PhotoShop.exe"},
                    HostProcessCase{L"PhotoShop.exe-helper.exe", L"PhotoShop.exe"},
                    HostProcessCase{L"LIGHTROOM.EXE", L"E:/Adobe/Lightroom.exe"}));

TEST(ProductProcess, TheProductsApplicationInCapitalsCountsAsRunning) {
  ScratchFolder folder;
  RunningCopy copy(folder, L"QUARNEL LUMIVANE X4 X64.EXE");
  ASSERT_TRUE(copy.Ready());
  const RunningApplicationList running = FindRunningApplications({}, kApplicationList);
  ASSERT_EQ(running.entries.size(), 1u);
  EXPECT_EQ(running.entries[0]->GetInfo(InfoKey::ApplicationName), L"Lumivane X4");
  // Host entries point to the caller's objects, while the entry for an application is made by the
  // search and kept alive in |owned|.
  EXPECT_EQ(running.owned.size(), 1u);
}

// The process list acted out through the seam.
class ActedOutProcesses : public testing::Test {
 protected:
  // The hook outlives the fixture object unless it is cleared, and later tests would then see the
  // acted-out list.
  void TearDown() override { SetProcessListHookForTesting({}); }
  void Run(std::vector<std::wstring> names) {
    // The names are copied into the hook because it is called after Run has returned.
    SetProcessListHookForTesting([names] { return names; });
  }
};

// A backslash, a slash and a colon each end the folder part, so C:PhotoShop.exe is looked for as
// PhotoShop.exe. Light matches as the beginning of Lightroom.exe, while Lightroom.exe.1 is longer
// than the image name and does not. A path without a file name matches nothing, although an empty
// text begins every name.
TEST_F(ActedOutProcesses, TheFileNameAfterTheLastSeparatorIsAPrefixOfTheImageName) {
  Run({L"System", L"PHOTOSHOP.EXE", L"Lightroom.exe"});
  const struct {
    const wchar_t* executable;
    bool running;
  } rows[] = {
      {L"C:\\Adobe\\PhotoShop.exe", true},
      {L"C:/Adobe/photoshop.exe", true},
      {L"C:PhotoShop.exe", true},
      {L"Lightroom.exe", true},
      {L"Light", true},
      {L"Lightroom.exe.1", false},
      {L"C:\\Adobe\\", false},
      {L"", false},
      {L"C:\\PhotoShop.exe\\Other.exe", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(IsProcessRunning(row.executable), row.running)
        << testing::PrintToString(std::wstring(row.executable));
}

TEST_F(ActedOutProcesses, EntriesWithoutANameAreLeftOut) {
  Run({L"", L"a.exe", L"", L"Lightroom.exe"});
  EXPECT_EQ(ListRunningProcessNames(), (std::vector<std::wstring>{L"a.exe", L"Lightroom.exe"}));
}

// Hosts keep the order in which they are passed, not that of the process list, so Lightroom comes
// before Photoshop here. The application follows them although its process is listed earlier.
// |unselected| shares Photoshop's program but is not passed, so it gets no entry.
TEST_F(ActedOutProcesses, RunningHostsComeFirstThenTheProductsApplication) {
  Run({L"System", L"quarnel lumivane x4 x64.exe", L"PhotoShop.exe", L"Lightroom.exe"});
  FakeHost photoshop(L"Photoshop", L"C:\\Adobe\\PhotoShop.exe");
  FakeHost unselected(L"Other", L"C:\\Adobe\\PhotoShop.exe");
  FakeHost notRunning(L"Custom", L"C:\\Custom\\Missing.exe");
  FakeHost lightroom(L"Lightroom", L"C:\\Users\\x\\Lightroom.exe");
  const RunningApplicationList running =
      FindRunningApplications({&notRunning, &lightroom, &photoshop}, kApplicationList);
  ASSERT_EQ(running.entries.size(), 3u);
  EXPECT_EQ(running.entries[0], static_cast<InfoByKey*>(&lightroom));
  EXPECT_EQ(running.entries[1], static_cast<InfoByKey*>(&photoshop));
  EXPECT_EQ(running.entries[2]->GetInfo(InfoKey::ApplicationName), L"Lumivane X4");
}

TEST_F(ActedOutProcesses, TheProductsApplicationNeedsItsExactName) {
  const struct {
    const wchar_t* process;
    bool running;
  } rows[] = {
      {L"Quarnel Lumivane X4 x64.exe", true},
      {L"QUARNEL LUMIVANE X4 X64.EXE", true},
      {L"Quarnel Lumivane X4 x64.exe.old", false},
      {L"Quarnel Lumivane X4.exe", false},
      {L"Lumivane X4 x64.exe", false},
  };
  for (const auto& row : rows) {
    Run({L"System", row.process});
    // No host is selected in this model, so only the product's application can make the answer
    // true.
    InstallModel model;
    EXPECT_EQ(IsAnyApplicationRunning(model), row.running)
        << testing::PrintToString(std::wstring(row.process));
  }
}

TEST_F(ActedOutProcesses, UnselectedHostsNeverBlock) {
  Run({L"PhotoShop.exe", L"Lightroom.exe"});
  InstallModel model;
  EXPECT_FALSE(IsAnyApplicationRunning(model));
  EXPECT_TRUE(FindRunningApplications({}, L"Lumivane X4").entries.empty());
}

// The list is split at semicolons, and an entry such as Second is looked for as Quarnel Second
// x64.exe. Results follow the list, not the processes, and Missing is left out.
TEST_F(ActedOutProcesses, EveryApplicationOfTheListIsLookedFor) {
  Run({L"Quarnel Second x64.exe", L"quarnel lumivane x4 x64.exe"});
  const RunningApplicationList running = FindRunningApplications({}, L"Lumivane X4;Missing;Second");
  ASSERT_EQ(running.entries.size(), 2u);
  EXPECT_EQ(running.entries[0]->GetInfo(InfoKey::ApplicationName), L"Lumivane X4");
  EXPECT_EQ(running.entries[1]->GetInfo(InfoKey::ApplicationName), L"Second");
}

}  // namespace
