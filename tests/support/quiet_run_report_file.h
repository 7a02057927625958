#pragma once
// Reading the quiet run's diagnostic file back in the tests.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct QuietRunReportFile {
  // The file at |path|: UTF-8 behind a byte-order mark, CRLF line ends. |found| is false when it
  // cannot be read, |wellFormed| false when the mark or a line end is missing.
  explicit QuietRunReportFile(const std::wstring& path);

  // The text after "<label>: " on the first line that begins so; nothing without such a line.
  std::optional<std::wstring> Value(const std::wstring& label) const;
  // The lines from the first that begins with "Errors: " on.
  std::vector<std::wstring> ErrorLines() const;

  bool found = false;
  bool wellFormed = false;
  std::vector<std::wstring> lines;
};

// The moment that a time of the report, "2024-05-17 14:03:09 +02:00", stands for, in 100 ns units
// since 1601 (UTC); nothing when the text has another form.
std::optional<long long> ReportTimeTicks(const std::wstring& text);

// The moment now in the same units, down to the second as the report notes it.
long long NowTicksInSeconds();

// Success when the report's start and end times lie in order between |before| and |after|
// (NowTicksInSeconds() around the run).
testing::AssertionResult RanWithin(const QuietRunReportFile& report, long long before,
                                   long long after);
