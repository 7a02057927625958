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

#include "bench/wizard_driver.h"

using namespace lumivane;

namespace {

using bench::Fail;
using bench::kPageDeadline;
using bench::Now;
using bench::WaitFor;
constexpr DWORD kSampleInterval = 20;
constexpr DWORD kCopyDeadline = 1800000;

// The text of the progress page's status line, which names the item being worked on.
std::string StatusText(HWND status) {
  const std::wstring text = bench::ControlText(status);
  char narrow[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

// Runs the quiet installation and reports its time.
int TimeQuietRun(const wchar_t* installer, const wchar_t* reportPath) {
  const double launched = Now();
  const UniqueHandle process = bench::StartProgram(installer, L"/quiet");
  if (!process) return Fail("the installer does not start");
  if (WaitForSingleObject(process.get(), kCopyDeadline) != WAIT_OBJECT_0)
    return Fail("the quiet run does not end");
  const double ended = Now();
  DWORD exitCode = 1;
  GetExitCodeProcess(process.get(), &exitCode);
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
  const double launched = Now();
  const UniqueHandle process = bench::StartProgram(argv[1], L"");
  if (!process) return Fail("the installer does not start");

  const bench::LicensePage license =
      bench::WaitForLicensePage(GetProcessId(process.get()), kPageDeadline);
  if (!license.mainWindow) return Fail("no license page");
  const HWND mainWindow = license.mainWindow;
  const double licenseShown = Now();
  const HWND bar = bench::Descendant(mainWindow, WizardIds::kProgressBarId);
  const HWND status = bench::Descendant(mainWindow, WizardIds::kStatusLineId);
  const HWND caption = bench::Descendant(mainWindow, WizardIds::kCompletionCaptionId);
  if (!bar || !status || !caption) return Fail("the progress or completion page is missing");

  // Accept the license and walk the choice pages with Next until the copying starts.
  bench::AcceptLicense(license);
  const char* why = "";
  const double started = bench::NextUntilVisible(mainWindow, bar, 8, &why);
  if (!started) return Fail(why);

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
  bench::PressNext(mainWindow);
  if (WaitForSingleObject(process.get(), kPageDeadline) != WAIT_OBJECT_0)
    return Fail("the wizard does not end after Finish");
  const double ended = Now();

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
