#include "app/quiet_run_report.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "app/quiet_run.h"
#include "engine/install_job.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// Text that ends with a line break splits into one empty piece too many: "a\r\nb\r\n" gives "a",
// "b" and "". Only that last piece is dropped, so a blank line elsewhere still counts and shifts
// the indexes the tests use.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines = Split(text, L"\r\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

FILETIME FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return file;
}

// Joins the halves into a count of 100-nanosecond units. The high half is widened before the
// shift, since shifting a 32-bit value by 32 is undefined.
long long Ticks(const FILETIME& time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

// The inverse of Ticks: the first cast keeps the lower 32 bits, the shift brings down the upper
// ones.
FILETIME FileTimeOfTicks(long long ticks) {
  FILETIME file{};
  file.dwLowDateTime = static_cast<DWORD>(ticks);
  file.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
  return file;
}

// A moment 0.4321 ms after a whole second, as clocks give them: below the millisecond that
// SYSTEMTIME keeps.
constexpr long long kSubMillisecondTicks = 4321;

// The current distance of the system's zone from UTC as the report writes it, "+05:30".
std::wstring ZoneOffsetText() {
  TIME_ZONE_INFORMATION zone{};
  const DWORD state = GetTimeZoneInformation(&zone);
  // Windows counts the bias in minutes from local time to UTC, so zones east of Greenwich have a
  // negative one. The seasonal part is added on top: -60 with a daylight bias of -60 gives -120,
  // written as "+02:00". A zone without seasons reports neither state and keeps the plain bias.
  long bias = zone.Bias;
  if (state == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (state == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  const long distance = bias < 0 ? -bias : bias;
  wchar_t text[16] = {};
  // The sign is the reverse of the bias. For -330 the distance is 330, and 330 / 60 = 5 with a
  // remainder of 30 gives "+05:30"; a bias of 0 is written as "+00:00".
  std::swprintf(text, 16, L"%ls%02ld:%02ld", bias > 0 ? L"-" : L"+", distance / 60, distance % 60);
  return text;
}

// The offset the test run asked for ("TEST_UTC_OFFSET", set beside TZ by CTest); empty when the
// program runs in whatever zone its system has.
std::wstring RequestedZoneOffset() {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"TEST_UTC_OFFSET", value, 16);
  // The call returns 0 for an unset variable, and the size it needs when the buffer is too small.
  // Both are treated as no request.
  return length > 0 && length < 16 ? value : L"";
}

TEST(QuietRunReport, NamesEveryErrorInOrderWithItsItemAndDetail) {
  QuietRunReport report;
  report.AddError(L"Quarnel\\Lumivane X4\\a.dll",
                  L"Couldn't create/open file; unzipping into: C:\\x");
  report.AddError(L"ZIP_FILE_PROGRAMDATA", L"");
  report.AddError(L"", L"First line.\r\nSecond line.\r\n");
  report.NoteAllStepsDone();
  // The step text is noted, but the line naming it must not appear because all steps were done;
  // the count of 12 lines below depends on that.
  report.NoteInstallationReturned(L"last.txt");
  report.Finish(ERROR_INSTALL_FAILURE);

  const std::wstring text = report.Text();
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
  // A line feed without a carriage return would be found by the first split and missed by the
  // second, making the counts differ.
  EXPECT_EQ(Split(text, L"\n").size(), Split(text, L"\r\n").size()) << "CRLF line ends only";
  const std::vector<std::wstring> lines = Lines(text);
  ASSERT_EQ(lines.size(), 12u) << text;
  EXPECT_EQ(lines[0], L"Lumivane X4 quiet installation");
  EXPECT_EQ(lines[1].rfind(L"Started: ", 0), 0u);
  EXPECT_EQ(lines[2].rfind(L"Ended: ", 0), 0u);
  // The times vary from run to run, so the three heading lines are checked above and the rest is
  // compared whole. An empty item or detail gets a placeholder, and a detail of two lines becomes
  // two indented lines without a blank one after its final line break.
  const std::vector<std::wstring> rest(lines.begin() + 3, lines.end());
  EXPECT_EQ(rest,
            (std::vector<std::wstring>{L"Exit code: 1603 (the installation failed)", L"Errors: 3",
                                       L"Error: Quarnel\\Lumivane X4\\a.dll",
                                       L"  Couldn't create/open file; unzipping into: C:\\x",
                                       L"Error: ZIP_FILE_PROGRAMDATA", L"  (no detail)",
                                       L"Error: (no item)", L"  First line.", L"  Second line."}))
      << text;
}

// A code without a known meaning, such as 5, is written as the bare number.
TEST(QuietRunReport, ExplainsTheExitCode) {
  const struct {
    int exitCode;
    const wchar_t* line;
  } cases[] = {
      {0, L"Exit code: 0 (the installation succeeded)"},
      {1603, L"Exit code: 1603 (the installation failed)"},
      {1633, L"Exit code: 1633 (nothing was installed: the product needs 64-bit Windows)"},
      {5, L"Exit code: 5"},
  };
  for (const auto& test : cases) {
    QuietRunReport report;
    report.Finish(test.exitCode);
    const std::vector<std::wstring> lines = Lines(report.Text());
    EXPECT_NE(std::find(lines.begin(), lines.end(), test.line), lines.end()) << report.Text();
  }
}

TEST(QuietRunReport, NamesWhatAKeptRunLeftForTheNextStartWithoutAnError) {
  const std::wstring journal =
      L"C:\\Program Files\\Lumivane Software\\Lumivane X4 Installer.journal (Access is denied.)";
  QuietRunReport report;
  report.NoteLeftForNextStart({journal});
  report.Finish(0);
  const std::vector<std::wstring> lines = Lines(report.Text());
  const std::vector<std::wstring> expected = {
      L"Left of the finished run until the next start of the installer or the uninstaller "
      L"deletes it: 1",
      L"  " + journal, L"Exit code: 0 (the installation succeeded)", L"Errors: 0"};
  for (const std::wstring& line : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << report.Text();
}

// The line needs both conditions: the installation returned, and its last step was not noted. A
// run that never returned has no step to name.
TEST(QuietRunReport, SaysWhereAnInstallationStoppedThatMissedItsLastStep) {
  const std::wstring line = L"The installation ended before its last step, at: ZIP_FILE_REDIST";
  const struct {
    bool returned;
    bool allStepsDone;
    bool expected;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& test : cases) {
    QuietRunReport report;
    if (test.allStepsDone) report.NoteAllStepsDone();
    if (test.returned) report.NoteInstallationReturned(L"ZIP_FILE_REDIST");
    report.Finish(ERROR_INSTALL_FAILURE);
    const std::vector<std::wstring> lines = Lines(report.Text());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), line) != lines.end(), test.expected)
        << report.Text();
  }
}

TEST(QuietRunReport, BeforeItsEndTheRunIsNotOver) {
  QuietRunReport report;
  const std::vector<std::wstring> lines = Lines(report.Text());
  // Heading, start, end and error count: before Finish there is no exit code line at all.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], L"Ended: not yet (still running, or stopped abnormally)");
  EXPECT_EQ(lines[3], L"Errors: 0");
}

TEST(QuietRunReport, TimesAreTheStartAndTheEndOfTheRun) {
  const long long before = NowTicksInSeconds();
  QuietRunReport report;
  report.Finish(0);
  const long long after = NowTicksInSeconds();
  const std::vector<std::wstring> lines = Lines(report.Text());
  ASSERT_GE(lines.size(), 3u);
  // 9 and 7 are the lengths of "Started: " and "Ended: ", so the time text alone is parsed.
  const std::optional<long long> started = ReportTimeTicks(lines[1].substr(9));
  const std::optional<long long> ended = ReportTimeTicks(lines[2].substr(7));
  ASSERT_TRUE(started && ended) << report.Text();
  // The comparisons allow equality because the whole run can fit into a single second.
  EXPECT_LE(before, *started);
  EXPECT_LE(*started, *ended);
  EXPECT_LE(*ended, after);
}

TEST(ReportTime, IsTheLocalTimeWithItsDistanceFromUtc) {
  // The dates lie in different seasons, so in a zone with daylight saving time they do not all
  // have the same offset. Each text must lead back to its own second, with the odd fraction cut
  // off.
  for (const FILETIME& second :
       {FileTimeOf(2019, 11, 12, 9, 0, 0), FileTimeOf(2024, 7, 1, 23, 59, 58),
        FileTimeOf(2030, 1, 1, 0, 0, 1)}) {
    const std::wstring text = ReportTimeText(FileTimeOfTicks(Ticks(second) + kSubMillisecondTicks));
    EXPECT_EQ(ReportTimeTicks(text), Ticks(second)) << text;
  }
}

TEST(ReportTime, WritesTheOffsetOfTheSystemsZone) {
  const std::wstring zoneOffset = ZoneOffsetText();
  const std::wstring requested = RequestedZoneOffset();
  if (!requested.empty()) {
    ASSERT_EQ(zoneOffset, requested) << "the test run's zone is not in force";
  }

  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Integer division cuts the time to a whole second, at 10,000,000 ticks each. The current time
  // is used because ZoneOffsetText gives the offset in force now, which a fixed date might not
  // share.
  const long long second = Ticks(now) / 10'000'000 * 10'000'000;
  const std::wstring text = ReportTimeText(FileTimeOfTicks(second + kSubMillisecondTicks));
  // Twenty characters of date, time and spacing, then six for the offset.
  ASSERT_EQ(text.size(), 26u) << text;
  EXPECT_EQ(text.substr(20), zoneOffset) << text;
  EXPECT_EQ(ReportTimeTicks(text), second) << text;
}

TEST(QuietRunReport, ReplacesTheFileEvenAReadOnlyOne) {
  ScratchFolder folder;
  const std::wstring path = folder / L"Lumivane X4 Installation.txt";
  // The old content is much longer than the new report, so any of it left behind would break the
  // exact comparison below.
  WriteTestFile(path, std::string(5000, 'x'));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

  QuietRunReport report;
  report.AddError(L"Fotos \u00FC\u4E2D.jpg", L"");
  report.Finish(ERROR_INSTALL_FAILURE);
  ASSERT_EQ(report.WriteTo(path), 0u);
  // The file starts with the UTF-8 byte order mark, followed by the same text that Text returns.
  EXPECT_EQ(ReadTestFile(path), "\xEF\xBB\xBF" + ToUtf8(report.Text()));
  const QuietRunReportFile file(path);
  EXPECT_TRUE(file.wellFormed);
  EXPECT_EQ(file.Value(L"Error"), L"Fotos \u00FC\u4E2D.jpg");
}

TEST(QuietRunReport, ReportsWhyItCouldNotWrite) {
  ScratchFolder folder;
  QuietRunReport report;
  // Three different failures: no name, a parent folder that does not exist, and a name already
  // held by a folder.
  EXPECT_NE(report.WriteTo(L""), 0u);
  EXPECT_NE(report.WriteTo(folder / L"missing\\Lumivane X4 Installation.txt"), 0u);
  // A folder under the name stays.
  CreateDirectoryW((folder / L"taken").c_str(), nullptr);
  EXPECT_NE(report.WriteTo(folder / L"taken"), 0u);
  EXPECT_TRUE(PathExists(folder / L"taken"));
}

TEST(QuietRunReport, LivesInTheUsersTemporaryFolder) {
  RedirectedTempFolder temp;
  EXPECT_EQ(QuietRunReportPath(), temp.Path() + L"Lumivane X4 Installation.txt");
}

TEST(HeadlessInstallProgressEventSink, NotesErrorsAndTheEndButNeverStopsTheJob) {
  ScratchFolder folder;
  InstallJob job(nullptr);
  QuietRunReport report;
  // The sink works on the job and the report it is given, so both are declared before it and
  // outlive it.
  HeadlessInstallProgressEventSink sink(job, report);
  for (ProgressEvent event : {ProgressEvent::MemberStarting, ProgressEvent::MemberDone,
                              ProgressEvent::Tick, ProgressEvent::PhaseStarted})
    sink.OnProgress(event);
  EXPECT_TRUE(report.Errors().empty());

  // This program carries no archives: the extraction names the missing resource.
  EXPECT_TRUE(
      job.ExtractZipResource(L"ZIP_FILE_PROGRAMDATA", folder.Path(), &sink, false).Failed());
  ASSERT_EQ(report.Errors().size(), 1u);
  EXPECT_EQ(report.Errors()[0].item, L"ZIP_FILE_PROGRAMDATA");
  EXPECT_EQ(report.Errors()[0].detail, job.ErrorText());
  EXPECT_FALSE(job.IsStopRequested());

  report.NoteInstallationReturned(job.CurrentText());
  const std::wstring early =
      L"The installation ended before its last step, at: ZIP_FILE_PROGRAMDATA";
  EXPECT_NE(report.Text().find(early), std::wstring::npos);
  // The stopped-early line is worked out when Text is called: it was there after the return was
  // noted, and it vanishes once the sink passes on that the job finished.
  sink.OnProgress(ProgressEvent::Finished);
  EXPECT_EQ(report.Text().find(early), std::wstring::npos);
  EXPECT_FALSE(job.IsStopRequested());
}

}  // namespace
