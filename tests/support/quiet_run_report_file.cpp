#include "tests/support/quiet_run_report_file.h"

#include <string>

#include "platform/text.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

constexpr long long kTicksPerSecond = 10'000'000;

long long Ticks(const FILETIME& time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

}  // namespace

QuietRunReportFile::QuietRunReportFile(const std::wstring& path) {
  found = IsExistingFile(path);
  if (!found) return;
  std::string bytes = ReadTestFile(path);
  wellFormed = bytes.rfind("\xEF\xBB\xBF", 0) == 0 && bytes.size() > 5 &&
               bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
  if (!wellFormed) return;
  bytes.erase(0, 3);
  bytes.erase(bytes.size() - 2);
  for (const std::string& line : Split(bytes, "\r\n")) {
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
      wellFormed = false;
    lines.push_back(FromUtf8(line));
  }
}

std::optional<std::wstring> QuietRunReportFile::Value(const std::wstring& label) const {
  const std::wstring start = label + L": ";
  for (const std::wstring& line : lines)
    if (line.rfind(start, 0) == 0) return line.substr(start.size());
  return std::nullopt;
}

std::vector<std::wstring> QuietRunReportFile::ErrorLines() const {
  std::vector<std::wstring> errorLines;
  bool inErrors = false;
  for (const std::wstring& line : lines) {
    inErrors = inErrors || line.rfind(L"Errors: ", 0) == 0;
    if (inErrors) errorLines.push_back(line);
  }
  return errorLines;
}

std::optional<long long> ReportTimeTicks(const std::wstring& text) {
  // "YYYY-MM-DD HH:MM:SS +HH:MM", every field of fixed width.
  const std::wstring shape = L"0000-00-00 00:00:00 +00:00";
  if (text.size() != shape.size()) return std::nullopt;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digitWanted = shape[i] == L'0';
    const bool digit = text[i] >= L'0' && text[i] <= L'9';
    if (digitWanted != digit) return std::nullopt;
    if (!digitWanted && shape[i] != L'+' && text[i] != shape[i]) return std::nullopt;
  }
  if (text[20] != L'+' && text[20] != L'-') return std::nullopt;
  const auto number = [&text](size_t at, size_t width) {
    return static_cast<WORD>(std::stoi(text.substr(at, width)));
  };
  SYSTEMTIME local{};
  local.wYear = number(0, 4);
  local.wMonth = number(5, 2);
  local.wDay = number(8, 2);
  local.wHour = number(11, 2);
  local.wMinute = number(14, 2);
  local.wSecond = number(17, 2);
  FILETIME asIfUniversal{};
  if (!SystemTimeToFileTime(&local, &asIfUniversal)) return std::nullopt;
  const long long offset = (number(21, 2) * 60LL + number(24, 2)) * 60 * kTicksPerSecond;
  return Ticks(asIfUniversal) - (text[20] == L'-' ? -offset : offset);
}

long long NowTicksInSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return Ticks(now) / kTicksPerSecond * kTicksPerSecond;
}

testing::AssertionResult RanWithin(const QuietRunReportFile& report, long long before,
                                   long long after) {
  const std::optional<long long> started = ReportTimeTicks(report.Value(L"Started").value_or(L""));
  const std::optional<long long> ended = ReportTimeTicks(report.Value(L"Ended").value_or(L""));
  if (!started || !ended) return testing::AssertionFailure() << "the report lacks its times";
  if (before <= *started && *started <= *ended && *ended <= after)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the run's times " << *started << " to " << *ended
                                     << " are not in order within " << before << " to " << after;
}
