// Drives the installer's wizard to its completion page as a person would and measures, from
// outside, how long its window stays without answering while the files are copied: every 20 ms
// a message is sent to the main window and the time until the answer is taken. A sent message is
// answered only when the installer's thread handles messages, so the longest round trip is the
// longest gap between two of its pumps (within the 20 ms of the sampling).
//
//   wizard_responsiveness_driver.exe <installer> <report file> [/quiet]
//
// With "/quiet" it runs the quiet installation instead and times it from its start to its exit,
// so that both runs are timed the same way. The report has one "name value" line per measure
// (milliseconds). Exit code 0 when the wizard reached its completion page and ended (or the
// quiet run succeeded), 1 otherwise.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/wizard_ids.h"

namespace {

using WizardIds::kCompletionCaptionId;
using WizardIds::kNextId;
using WizardIds::kProgressBarId;
using WizardIds::kWindowClass;
constexpr int kAgreementId = WizardIds::kAgreementBoxId;
constexpr int kStatusId = WizardIds::kStatusLineId;
constexpr DWORD kSampleInterval = 20;
constexpr DWORD kPageDeadline = 120000;
constexpr DWORD kCopyDeadline = 1800000;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  wchar_t name[64] = L"";
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == search->processId && GetClassNameW(window, name, 64) &&
      wcscmp(name, kWindowClass) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindChild(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ChildSearch*>(parameter);
  if (GetDlgCtrlID(window) == search->id) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A descendant of |parent| with the control id |id|, wherever it sits among the pages.
HWND Descendant(HWND parent, int id) {
  ChildSearch search{id, nullptr};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls |done| every 10 ms until it holds or |deadline| milliseconds have passed.
template <typename Condition>
bool WaitFor(Condition done, DWORD deadline) {
  const double end = Now() + deadline;
  while (!done()) {
    if (Now() > end) return false;
    Sleep(10);
  }
  return true;
}

// The text of the progress page's status line, which names the item being worked on.
std::string StatusText(HWND status) {
  wchar_t text[512] = L"";
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(status, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                           5000, &length))
    return "?";
  char narrow[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

// Clicks the main window's Next button, posted so that a long installation it starts does not
// hold this program.
void PressNext(HWND mainWindow) {
  const HWND next = GetDlgItem(mainWindow, kNextId);
  PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kNextId, BN_CLICKED),
               reinterpret_cast<LPARAM>(next));
}

std::wstring Title(HWND mainWindow) {
  wchar_t text[256] = L"";
  DWORD_PTR length = 0;
  const HWND label = GetDlgItem(mainWindow, WizardIds::kTitleId);
  if (!label || !SendMessageTimeoutW(label, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                                     SMTO_NORMAL, 5000, &length))
    return L"";
  return text;
}

int Fail(const char* why) {
  std::fprintf(stderr, "wizard_responsiveness_driver: %s\n", why);
  return 1;
}

// Runs the quiet installation and reports its time.
int TimeQuietRun(const wchar_t* installer, const wchar_t* reportPath) {
  std::wstring commandLine = L"\"" + std::wstring(installer) + L"\" /quiet";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const double launched = Now();
  if (!CreateProcessW(installer, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return Fail("the installer does not start");
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, kCopyDeadline) != WAIT_OBJECT_0)
    return Fail("the quiet run does not end");
  const double ended = Now();
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  FILE* report = _wfopen(reportPath, L"w");
  if (!report) return Fail("the report cannot be written");
  std::fprintf(report, "quiet_ms %.1f\n", ended - launched);
  std::fprintf(report, "exit_code %lu\n", exitCode);
  std::fclose(report);
  return exitCode == 0 ? 0 : Fail("the quiet run failed");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && wcscmp(argv[3], L"/quiet") == 0) return TimeQuietRun(argv[1], argv[2]);
  if (argc != 3)
    return Fail("usage: wizard_responsiveness_driver <installer> <report file> [/quiet]");
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const double launched = Now();
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return Fail("the installer does not start");
  CloseHandle(process.hThread);

  Search search{process.dwProcessId, nullptr};
  HWND agreement = nullptr;
  if (!WaitFor(
          [&] {
            search.found = nullptr;
            EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
            agreement = search.found ? Descendant(search.found, kAgreementId) : nullptr;
            return agreement && IsWindowVisible(agreement);
          },
          kPageDeadline))
    return Fail("no license page");
  const HWND mainWindow = search.found;
  const double licenseShown = Now();
  const HWND bar = Descendant(mainWindow, kProgressBarId);
  const HWND status = Descendant(mainWindow, kStatusId);
  const HWND caption = Descendant(mainWindow, kCompletionCaptionId);
  if (!bar || !status || !caption) return Fail("the progress or completion page is missing");

  // Accept the license and walk the choice pages with Next until the copying starts.
  SendMessageW(agreement, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(GetParent(agreement), WM_COMMAND, MAKEWPARAM(kAgreementId, BN_CLICKED),
               reinterpret_cast<LPARAM>(agreement));
  double started = 0;
  for (int page = 0; page < 8 && !started; ++page) {
    const std::wstring before = Title(mainWindow);
    if (!WaitFor([&] { return IsWindowEnabled(GetDlgItem(mainWindow, kNextId)) != FALSE; },
                 kPageDeadline))
      return Fail("Next stays disabled");
    const double pressed = Now();
    PressNext(mainWindow);
    // Either the title changes (the next choice page) or the copying has begun, during which
    // the window may not even answer the title question.
    if (!WaitFor(
            [&] {
              if (IsWindowVisible(bar)) return true;
              DWORD_PTR ignored = 0;
              SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 100, &ignored);
              return Title(mainWindow) != before;
            },
            kPageDeadline))
      return Fail("Next leads nowhere");
    if (IsWindowVisible(bar)) started = pressed;
  }
  if (!started) return Fail("the copying never starts");

  // The copying: round trips every 20 ms until the completion page shows.
  std::vector<double> roundTrips;
  double longestBetweenAnswers = 0;  // from one answer to the next, the 20 ms wait included
  double lastAnswer = Now();
  double longestTrip = 0, longestAt = 0;
  std::string longestStatus;
  const double end = started + kCopyDeadline;
  while (!IsWindowVisible(caption)) {
    if (Now() > end) return Fail("the completion page never shows");
    const double sent = Now();
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored))
      return Fail("the window stopped answering for a minute, or went away");
    const double answered = Now();
    roundTrips.push_back(answered - sent);
    if (answered - sent > longestTrip) {
      // What the installation had reached when the window answered again.
      longestTrip = answered - sent;
      longestAt = sent - started;
      longestStatus = StatusText(status);
    }
    longestBetweenAnswers = std::max(longestBetweenAnswers, answered - lastAnswer);
    lastAnswer = answered;
    Sleep(kSampleInterval);
  }
  const double completed = Now();

  // Finish ends the wizard.
  PressNext(mainWindow);
  if (WaitForSingleObject(process.hProcess, kPageDeadline) != WAIT_OBJECT_0)
    return Fail("the wizard does not end after Finish");
  const double ended = Now();
  CloseHandle(process.hProcess);

  std::vector<double> sorted = roundTrips;
  std::sort(sorted.begin(), sorted.end());
  const auto percentile = [&](double p) {
    return sorted.empty() ? 0.0 : sorted[static_cast<size_t>(p * (sorted.size() - 1))];
  };
  const long over = std::count_if(sorted.begin(), sorted.end(), [](double t) { return t > 250; });
  FILE* report = _wfopen(argv[2], L"w");
  if (!report) return Fail("the report cannot be written");
  std::fprintf(report, "startup_ms %.1f\n", licenseShown - launched);
  std::fprintf(report, "copy_ms %.1f\n", completed - started);
  std::fprintf(report, "total_ms %.1f\n", completed - launched);
  std::fprintf(report, "exit_ms %.1f\n", ended - completed);
  std::fprintf(report, "samples %zu\n", roundTrips.size());
  std::fprintf(report, "longest_round_trip_ms %.1f\n", sorted.empty() ? 0.0 : sorted.back());
  std::fprintf(report, "longest_round_trip_at_ms %.1f\n", longestAt);
  std::fprintf(report, "longest_round_trip_status %s\n", longestStatus.c_str());
  std::fprintf(report, "longest_between_answers_ms %.1f\n", longestBetweenAnswers);
  std::fprintf(report, "p99_round_trip_ms %.1f\n", percentile(0.99));
  std::fprintf(report, "median_round_trip_ms %.1f\n", percentile(0.5));
  std::fprintf(report, "round_trips_over_250_ms %ld\n", over);
  std::fclose(report);
  return 0;
}
