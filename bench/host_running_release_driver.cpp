// Measures how soon the wizard's host-running page lets the installation go on once the running
// application ends. It starts the process stand-in (which must carry the product application's
// file name), opens the wizard, accepts the license and presses Next until the host-running page
// shows with Next disabled, leaves it so for <hold> ms, then ends the stand-in and takes the time
// from the stand-in's exit to Next being enabled. The wizard is closed afterwards; nothing is
// installed.
//
//   host_running_release_driver.exe <installer> <stand-in> <report file> <hold>
//
// The report has one "name value" line per measure (milliseconds). Exit code 0 when Next was
// enabled after the stand-in ended and the wizard closed, 1 otherwise.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

#include "bench/wizard_driver.h"

using namespace lumivane;

namespace {

using bench::Fail;
using bench::kPageDeadline;
using bench::Now;
using bench::WaitFor;
constexpr DWORD kStandInDeadline = 10000;

// A started program that is ended, if it still runs, when the driver gives up.
class Started {
 public:
  explicit Started(UniqueHandle process) : process_(std::move(process)) {}
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() {
    if (process_) TerminateProcess(process_.get(), 1);
  }
  explicit operator bool() const { return process_.valid(); }
  HANDLE get() const { return process_.get(); }

 private:
  UniqueHandle process_;
};

// A stand-in that runs until it is ended: started, and waited for until it says it runs.
UniqueHandle StartStandIn(const wchar_t* standIn) {
  const std::wstring eventName = L"lumivane-bench-" + std::to_wstring(GetCurrentProcessId());
  const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
  if (!ready) return UniqueHandle();
  UniqueHandle process = bench::StartProgram(standIn, eventName);
  if (!process) return UniqueHandle();
  const HANDLE either[] = {ready.get(), process.get()};
  if (WaitForMultipleObjects(2, either, FALSE, kStandInDeadline) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    return UniqueHandle();
  }
  return process;
}

// Ends |process| and returns the time at which it had exited, or 0 when it does not end.
double End(const Started& process) {
  TerminateProcess(process.get(), 0);
  if (WaitForSingleObject(process.get(), kPageDeadline) != WAIT_OBJECT_0) return 0;
  return Now();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5)
    return Fail("usage: host_running_release_driver <installer> <stand-in> <report file> <hold>");
  const DWORD hold = wcstoul(argv[4], nullptr, 10);
  const Started standIn(StartStandIn(argv[2]));
  if (!standIn) return Fail("the stand-in does not start");

  const double launched = Now();
  const Started wizard(bench::StartProgram(argv[1], L""));
  if (!wizard) return Fail("the installer does not start");
  const bench::LicensePage license =
      bench::WaitForLicensePage(GetProcessId(wizard.get()), kPageDeadline);
  if (!license.mainWindow) return Fail("no license page");
  const HWND mainWindow = license.mainWindow;
  const double licenseShown = Now();
  const HWND runningText = bench::Descendant(mainWindow, WizardIds::kRunningTextId);
  if (!runningText) return Fail("the host-running page is missing");

  bench::AcceptLicense(license);
  const char* why = "";
  if (!bench::NextUntilVisible(mainWindow, runningText, 8, &why)) return Fail(why);
  const double pageShown = Now();
  if (!WaitFor(
          [&] {
            return bench::ControlText(runningText).find(L"Lumivane X4") != std::wstring::npos;
          },
          kPageDeadline))
    return Fail("the host-running page does not name the application");
  Sleep(hold);
  if (bench::IsNextEnabled(mainWindow)) return Fail("Next is enabled while the application runs");

  const double exited = End(standIn);
  if (!exited) return Fail("the stand-in does not end");
  if (!WaitFor([&] { return bench::IsNextEnabled(mainWindow); }, kPageDeadline))
    return Fail("Next is not enabled after the application ended");
  const double enabled = Now();

  PostMessageW(mainWindow, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(wizard.get(), kPageDeadline) != WAIT_OBJECT_0)
    return Fail("the wizard does not close");

  FILE* report = _wfopen(argv[3], L"w");
  if (!report) return Fail("the report cannot be written");
  std::fprintf(report, "startup_ms %.1f\n", licenseShown - launched);
  std::fprintf(report, "page_shown_ms %.1f\n", pageShown - launched);
  std::fprintf(report, "next_enabled_ms %.1f\n", enabled - exited);
  std::fclose(report);
  return 0;
}
