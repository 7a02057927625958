#include "platform/launch_helpers.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/fault_seam.h"
#include "platform/file_system.h"
#include "platform/unique_handles.h"
#include "tests/support/browser_association.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(FormatSystemError, AKnownCodeGivesTheSystemMessageAndTheCode) {
  const std::wstring text = FormatSystemError(2);
  const std::wstring suffix = L" (Error # 2 = 0x00000002)";
  EXPECT_TRUE(EndsWith(text, suffix)) << testing::PrintToString(text);
  EXPECT_GT(text.size(), suffix.size());
  EXPECT_NE(text.find(L"\n"), std::wstring::npos) << "the system's line break is kept";
}

TEST(FormatSystemError, ACodeWithoutMessageGivesTheNumbers) {
  // Codes with the customer bit set are never the system's.
  EXPECT_EQ(FormatSystemError(0x2000BEEF), L"Error # 536919791 (0x2000beef)");
  EXPECT_EQ(FormatSystemError(0xE0001234), L"Error # 3758101044 (0xe0001234)");
}

// The messages LaunchAsDesktopUser may write, by their beginnings.
const wchar_t* const kLaunchMessages[] = {
    L"Can't impersonate self:  ",
    L"OpenThreadToken failed:  ",
    L"AdjustTokenPrivileges failed:  ",
    L"No desktop shell is present",
    L"Unable to get PID of desktop shell.",
    L"Can't open desktop shell process:  ",
    L"Can't get process token of desktop shell:  ",
    L"Can't get primary token:  ",
    L"Can't get address of CreateProcessWithTokenW:  ",
    L"CreateProcessWithTokenW failed:  ",
};

const wchar_t kAddressForTheStart[] = L"http://www.example.com/start";

bool ThreadIsImpersonating() {
  UniqueHandle token;
  return OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put()) != FALSE;
}

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

TEST(LaunchAsDesktopUser, StartsTheProgramOrSaysWhyNot) {
  const std::wstring commandLine = L"\"" + SystemProgram(L"cmd.exe") + L"\" /c exit 7";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wostringstream errors;
  const bool started =
      LaunchAsDesktopUser(nullptr, commandLine.c_str(), nullptr, &startup, &process, errors);
  EXPECT_FALSE(ThreadIsImpersonating());
  if (started) {
    UniqueHandle thread(process.hThread);
    UniqueHandle child(process.hProcess);
    ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.get(), &exitCode);
    EXPECT_EQ(exitCode, 7u);
    EXPECT_TRUE(errors.str().empty());
    return;
  }
  const std::wstring message = errors.str();
  RecordProperty("launch_failure", testing::PrintToString(message));
  bool known = false;
  for (const wchar_t* start : kLaunchMessages) known = known || message.rfind(start, 0) == 0;
  EXPECT_TRUE(known) << testing::PrintToString(message);
  EXPECT_EQ(process.hProcess, nullptr);
}

// Whichever call of the start fails, the start says so with that step's message and the error,
// ends its impersonation and starts nothing.
TEST(LaunchAsDesktopUser, AFailingCallIsTheFailureOfItsStep) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  const std::wstring commandLine = L"\"" + SystemProgram(L"cmd.exe") + L"\" /c exit 7";
  for (unsigned long long call = 1;; ++call) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wostringstream errors;
    SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
    const bool started =
        LaunchAsDesktopUser(nullptr, commandLine.c_str(), nullptr, &startup, &process, errors);
    const bool failed = FailedCalls() > 0;
    ClearFaultPlanForTesting();
    UniqueHandle thread(process.hThread);
    UniqueHandle child(process.hProcess);
    if (child) WaitForSingleObject(child.get(), 60000);
    if (!failed) break;
    SCOPED_TRACE(testing::Message() << "call " << call);
    EXPECT_FALSE(started);
    EXPECT_FALSE(child);
    EXPECT_FALSE(ThreadIsImpersonating());
    const std::wstring message = errors.str();
    bool known = false;
    for (const wchar_t* start : kLaunchMessages) known = known || message.rfind(start, 0) == 0;
    EXPECT_TRUE(known) << testing::PrintToString(message);
    EXPECT_TRUE(EndsWith(message, FormatSystemError(ERROR_ACCESS_DENIED)))
        << testing::PrintToString(message);
  }
}

// Counts the processes started from this test program: the program is put into a job of its own,
// which every process it starts with its own token joins as well. A process that the desktop
// shell starts, or that is started with the shell's token, is not one of them.
class ProcessesStartedHere {
 public:
  ProcessesStartedHere() {
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    if (!job_) return;
    // The test program stays in the job when the object goes (a process never leaves its job);
    // the job has no limits that could end it.
    counting_ = AssignProcessToJobObject(job_.get(), GetCurrentProcess()) && Total(&before_);
  }
  bool Counting() const { return counting_; }
  // The processes started since the object was made.
  DWORD Started() const {
    DWORD now = 0;
    return Total(&now) ? now - before_ : 0;
  }

 private:
  bool Total(DWORD* total) const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr))
      return false;
    *total = accounting.TotalProcesses;
    return true;
  }
  UniqueHandle job_;
  DWORD before_ = 0;
  bool counting_ = false;
};

const char kNotCounting[] = "this system cannot count the processes a program starts (job objects)";

// A program the tests start: the command processor, which makes the marker file it is given.
std::wstring MarkerCommand(const std::wstring& marker) {
  return L"\"" + SystemProgram(L"cmd.exe") + L"\" /c type nul > \"" + marker + L"\" & rem";
}

// Whatever the desktop offers, nothing is ever started with the installer's own token; with no
// desktop shell (a run as SYSTEM, or the user ended it) nothing is started at all.
TEST(StartForDesktopUser, NeverStartsAProgramWithTheInstallersToken) {
  ScopedComInitialization com;
  ProcessesStartedHere started;
  if (!started.Counting()) GTEST_SKIP() << kNotCounting;
  ScratchFolder scratch;
  const std::wstring marker = scratch / L"started.txt";
  const bool reported = StartForDesktopUser(SystemProgram(L"hostname.exe"));
  EXPECT_EQ(started.Started(), 0u);
  if (!GetShellWindow()) {
    EXPECT_FALSE(reported) << "no desktop shell: nothing can be started";
  }

  // The browser of the user's registry, a marker program here.
  ScopedBrowserAssociation browser(MarkerCommand(marker));
  if (!browser.Active()) GTEST_SKIP() << ScopedBrowserAssociation::kNotWritten;
  EXPECT_FALSE(OpenUrlInDefaultBrowser(kAddressForTheStart));
  EXPECT_EQ(started.Started(), 0u);
  if (!GetShellWindow()) {
    EXPECT_FALSE(PathExists(marker));
  }
}

// The browser rules, with the process start replaced by a recorder.
class BrowserCommand : public testing::Test {
 protected:
  void SetUp() override {
    SetBrowserStartHookForTesting(
        [this](const std::wstring& commandLine) { started_.push_back(commandLine); });
    SetEnvironmentVariableW(L"LUMIVANE_TEST_BROWSERS", L"C:\\Browsers");
    SetEnvironmentVariableW(L"LUMIVANE_TEST_SHORT", L"b.exe");
  }
  void TearDown() override {
    SetBrowserStartHookForTesting({});
    SetEnvironmentVariableW(L"LUMIVANE_TEST_BROWSERS", nullptr);
    SetEnvironmentVariableW(L"LUMIVANE_TEST_SHORT", nullptr);
  }
  // The command lines started for |address| with |command| registered.
  std::vector<std::wstring> Open(const std::wstring& command, const std::wstring& address) {
    started_.clear();
    ScopedBrowserAssociation browser(command);
    if (!browser.Active()) {
      skipped_ = true;
      return {};
    }
    EXPECT_FALSE(OpenUrlInDefaultBrowser(address));
    return started_;
  }
  static std::vector<std::wstring> Arguments(const std::wstring& commandLine) {
    int count = 0;
    UniqueLocalMemory owner;
    wchar_t** arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    owner.reset(arguments);
    return arguments ? std::vector<std::wstring>(arguments, arguments + count)
                     : std::vector<std::wstring>();
  }

  std::vector<std::wstring> started_;
  bool skipped_ = false;
};

const wchar_t kAddress[] = L"http://www.example.com/page?x=1";

TEST_F(BrowserCommand, TheRulesOfTheRegisteredCommand) {
  const struct {
    const wchar_t* registered;
    const wchar_t* address;
    const wchar_t* started;  // null: nothing is started
  } rows[] = {
      {L"\"C:\\Browser\\browser.exe\" -osint -url \"%1\"",
       L" \t http://www.example.com/page?x=1\r\n",
       L"\"C:\\Browser\\browser.exe\" -osint -url \"http://www.example.com/page?x=1\""},
      {L"C:\\Browser\\browser.exe", kAddress,
       L"C:\\Browser\\browser.exe \"http://www.example.com/page?x=1\""},
      {L"\"%LUMIVANE_TEST_BROWSERS%\\b.exe\" %1 --again=\"%1\"  \t", kAddress,
       L"\"C:\\Browsers\\b.exe\" http://www.example.com/page?x=1 "
       L"--again=\"http://www.example.com/page?x=1\""},
      {L"abcd.exe", kAddress, L"abcd.exe \"http://www.example.com/page?x=1\""},
      {L"abc.exe", kAddress, nullptr},
      {L"   ab.exe %1   ", kAddress, L"ab.exe http://www.example.com/page?x=1"},
      {L"  ab.exe  ", kAddress, nullptr},
      {L"%LUMIVANE_TEST_SHORT%", kAddress, nullptr},
      {L"", kAddress, nullptr},
      {L"\"C:\\Browser\\browser.exe\" \"%1\"", L"   ", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.registered)));
    const std::vector<std::wstring> started = Open(row.registered, row.address);
    if (skipped_) GTEST_SKIP() << ScopedBrowserAssociation::kNotWritten;
    if (row.started)
      EXPECT_EQ(started, std::vector<std::wstring>{row.started});
    else
      EXPECT_TRUE(started.empty());
  }
}

TEST_F(BrowserCommand, TheAddressReachesTheBrowserAsOneArgument) {
  const wchar_t* const addresses[] = {
      L"http://www.example.com/a b",
      L"http://www.example.com/a\" --other-flag \"b",
      L"http://www.example.com/folder\\",
  };
  const wchar_t* const commands[] = {
      L"\"C:\\Browser\\browser.exe\" -url \"%1\"",
      L"\"C:\\Browser\\browser.exe\" -url %1",
      L"\"C:\\Browser\\browser.exe\" -url",
  };
  for (const wchar_t* command : commands) {
    for (const wchar_t* address : addresses) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(command) + L" with " + address));
      const std::vector<std::wstring> started = Open(command, address);
      if (skipped_) GTEST_SKIP() << ScopedBrowserAssociation::kNotWritten;
      if (started.size() != 1) {
        ADD_FAILURE() << "started " << started.size() << " times";
        continue;
      }
      const std::vector<std::wstring> arguments = Arguments(started[0]);
      ASSERT_EQ(arguments.size(), 3u) << testing::PrintToString(started[0]);
      EXPECT_EQ(arguments[0], L"C:\\Browser\\browser.exe");
      EXPECT_EQ(arguments[1], L"-url");
      EXPECT_EQ(arguments[2].rfind(L"http://www.example.com/", 0), 0u);
      EXPECT_EQ(arguments[2].find_first_of(L" \"\\"), std::wstring::npos);
    }
  }
}

TEST_F(BrowserCommand, NoRegisteredCommandStartsNothing) {
  const std::vector<std::wstring> started = Open(L"", kAddress);
  if (skipped_) GTEST_SKIP() << ScopedBrowserAssociation::kNotWritten;
  EXPECT_TRUE(started.empty());
}

}  // namespace
