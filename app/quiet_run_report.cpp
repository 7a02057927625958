#include "app/quiet_run_report.h"

#include <cwchar>

#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

constexpr wchar_t kLineEnd[] = L"\r\n";

FILETIME Now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return now;
}

long long Ticks(const FILETIME& time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

std::wstring ExitCodeText(int exitCode) {
  const std::wstring number = std::to_wstring(exitCode);
  switch (exitCode) {
    case 0:
      return number + L" (the installation succeeded)";
    case ERROR_INSTALL_FAILURE:
      return number + L" (the installation failed)";
    case ERROR_INSTALL_PLATFORM_UNSUPPORTED:
      return number + L" (nothing was installed: the product needs 64-bit Windows)";
    default:
      return number;
  }
}

std::wstring ItemText(const std::wstring& item) { return item.empty() ? L"(no item)" : item; }

// |detail| below its item, one indented line for each of its own lines, without the line break
// that system messages end with.
std::wstring DetailLines(const std::wstring& detail) {
  std::wstring lines;
  for (std::wstring line : Split(detail, L"\n")) {
    while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
    if (!line.empty()) lines += L"  " + line + kLineEnd;
  }
  return lines.empty() ? std::wstring(L"  (no detail)") + kLineEnd : lines;
}

}  // namespace

QuietRunReport::QuietRunReport() : start_(Now()) {}

void QuietRunReport::AddError(const std::wstring& item, const std::wstring& detail) {
  errors_.push_back({item, detail});
}

void QuietRunReport::AddIgnoredFailure(const std::wstring& step, const std::wstring& detail) {
  ignoredFailures_.push_back({step, detail});
}

void QuietRunReport::Finish(int exitCode) {
  exitCode_ = exitCode;
  end_ = Now();
}

std::wstring QuietRunReport::Text() const {
  std::wstring text = Product().product + L" quiet installation" + kLineEnd;
  text += L"Started: " + ReportTimeText(start_) + kLineEnd;
  if (rolledBack_ && notRestored_.empty())
    text += std::wstring(L"The installation was rolled back: the machine is as it was before.") +
            kLineEnd;
  if (rolledBack_ && !notRestored_.empty()) {
    text +=
        L"The installation could not be rolled back completely (it is rolled back at the next "
        L"start); not restored: " +
        std::to_wstring(notRestored_.size()) + kLineEnd;
    for (const std::wstring& entry : notRestored_) text += L"  " + entry + kLineEnd;
  }
  if (!leftForNextStart_.empty()) {
    text +=
        L"Left of the finished run until the next start of the installer or the uninstaller "
        L"deletes it: " +
        std::to_wstring(leftForNextStart_.size()) + kLineEnd;
    for (const std::wstring& entry : leftForNextStart_) text += L"  " + entry + kLineEnd;
  }
  if (end_) {
    text += L"Ended: " + ReportTimeText(*end_) + kLineEnd;
    text += L"Exit code: " + ExitCodeText(exitCode_) + kLineEnd;
  } else {
    text += std::wstring(L"Ended: not yet (still running, or stopped abnormally)") + kLineEnd;
  }
  if (lastItem_ && !allStepsDone_)
    text += L"The installation ended before its last step, at: " + ItemText(*lastItem_) + kLineEnd;
  text += L"Errors: " + std::to_wstring(errors_.size()) + kLineEnd;
  for (const Error& error : errors_) {
    text += L"Error: " + ItemText(error.item) + kLineEnd;
    text += DetailLines(error.detail);
  }
  for (const Error& failure : ignoredFailures_) {
    text += L"Ignored failure of the step: " + ItemText(failure.item) + kLineEnd;
    text += DetailLines(failure.detail);
  }
  return text;
}

DWORD QuietRunReport::WriteTo(const std::wstring& path) const {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  // The temporary folder is others' to change: the file is reached as every file there is (see
  // held_folder.h).
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldFolder::OpenFolderOf(path, &folder, &name)) return error;
  return WriteInto(folder, name);
}

DWORD QuietRunReport::WriteInto(const HeldFolder& folder, const std::wstring& name) const {
  // Made new each time, so that nothing left under the name is written through, whether a link or
  // another name of someone else's file.
  if (DWORD error = folder.DeleteEntry(name); error && error != ERROR_FILE_NOT_FOUND) return error;
  UniqueFileHandle file;
  if (DWORD error = folder.CreateNewFile(name, FILE_ATTRIBUTE_NORMAL, 0, &file)) return error;
  const std::string bytes = "\xEF\xBB\xBF" + ToUtf8(Text());
  DWORD written = 0;
  if (!sys::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                      nullptr))
    return GetLastError();
  return written == bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

std::wstring QuietRunReportPath() {
  const std::wstring folder = TempFolder();
  if (folder.size() < kShortestFolderPath) return {};
  return folder + Product().product + L" Installation.txt";
}

std::wstring ReportTimeText(const FILETIME& utc) {
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  // Both moments at the millisecond resolution of SYSTEMTIME: against the exact |utc|, a local
  // time that lost its sub-millisecond ticks would make every positive offset a minute short.
  FILETIME universalTime{};
  FILETIME localTime{};
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToFileTime(&universal, &universalTime))
    return L"(unknown time)";
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !SystemTimeToFileTime(&local, &localTime)) {
    local = universal;
    localTime = universalTime;
  }
  const int offsetMinutes =
      static_cast<int>((Ticks(localTime) - Ticks(universalTime)) / (10'000'000LL * 60));
  const int distance = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  wchar_t text[40] = {};
  std::swprintf(text, 40, L"%04d-%02d-%02d %02d:%02d:%02d %ls%02d:%02d", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond,
                offsetMinutes < 0 ? L"-" : L"+", distance / 60, distance % 60);
  return text;
}

}  // namespace lumivane
