#include "engine/installation_log.h"

#include <windows.h>

#include <unordered_set>

#include "engine/install_job.h"
#include "engine/member_pipeline.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/limited_read.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

// No log comes near this; a larger file is not one of ours.
constexpr size_t kLargestLog = 64 * 1024 * 1024;

// |path| as the file system compares names: without regard to letter case.
std::wstring ComparablePath(const std::wstring& path) {
  std::wstring upper(path.size(), L'\0');
  if (path.empty() ||
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                   &upper[0], static_cast<int>(upper.size())) != static_cast<int>(path.size()))
    return path;
  return upper;
}

// True for a path from a drive's root, C:\ and on, or from a network share, \\server and on.
bool IsFullPath(const std::wstring& path) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() >= 3 && path[1] == L':' && separator(path[2]))
    return (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

// True when |path| is known to name no file: nothing there, or a folder. A look that fails for
// another reason knows nothing.
bool IsFoundMissing(const std::wstring& path) {
  const DWORD attributes = sys::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::wstring InstallationLogPath() {
  return PublisherFolderPath(Product().product + L" Uninstaller.log");
}

DWORD WriteLogFile(const std::wstring& path, const std::vector<std::string>& lines) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  // Written whole beside the log and then put in its place, so that a log that cannot be written
  // leaves the earlier one as it was rather than a part of the new one.
  const std::wstring next = path + L".new";
  DWORD error = 0;
  {
    UniqueFileHandle file(sys::CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    error = WriteAll(file.get(), text.data(), text.size());
    if (!error && !sys::FlushFileBuffers(file.get())) error = GetLastError();
  }
  if (!error && !sys::MoveFileExW(next.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    error = GetLastError();
  if (error) (void)sys::DeleteFileW(next.c_str());
  return error;
}

std::vector<std::string> LinesKeepingEarlierFiles(const std::vector<std::string>& lines,
                                                  const std::vector<std::wstring>& earlier) {
  std::vector<std::wstring> candidates;
  for (const std::string& line : lines) candidates.push_back(FromUtf8(line));
  candidates.insert(candidates.end(), earlier.begin(), earlier.end());
  // Each file is looked at once, however often the lines name it: after a re-installation the
  // earlier log names every file of this run again.
  std::vector<const std::wstring*> looked;
  std::unordered_set<std::wstring> named;
  for (const std::wstring& path : candidates)
    if (IsFullPath(path) && named.insert(ComparablePath(path)).second) looked.push_back(&path);
  // Each look waits on the file system, and the run's files are thousands: they are looked at on
  // the extraction's workers, each line's answer in its own place.
  std::vector<char> missing(looked.size());
  ForEachOnWorkers(static_cast<int>(looked.size()), ExtractionLimits().workers,
                   [&](int index) { missing[index] = IsFoundMissing(*looked[index]); });
  std::vector<std::string> kept;
  for (size_t index = 0; index < looked.size(); ++index)
    if (!missing[index]) kept.push_back(ToUtf8(*looked[index]));
  return kept;
}

void InstallJob::WriteInstallationLog() const {
  const std::wstring path = InstallationLogPath();
  // The uninstaller still removes what the earlier installation left and this run did not
  // replace: files of a host that this run did not reach, or did not find this time.
  std::vector<std::wstring> earlier;
  if (const DWORD error = ReadInstallationLog(path, &earlier);
      error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    // Replaced without the earlier files, the log would lose them: it stays as it is.
    logError_ = error;
    return;
  }
  const std::vector<std::string> lines = LinesKeepingEarlierFiles(logLines_, earlier);
  // Once more after a failure: without the log the removal would leave every file of the run.
  DWORD error = WriteLogFile(path, lines);
  if (error && WriteLogFile(path, lines) == 0) error = 0;
  logError_ = error;
}

DWORD InstallJob::WriteJournalledLog() {
  const std::wstring path = InstallationLogPath();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  // The files of the earlier installation that this run did not replace stay in the log.
  std::vector<std::wstring> earlier;
  if (const DWORD error = ReadInstallationLog(path, &earlier);
      error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
    return error;
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldFolder::OpenFolderOf(path, &folder, &name)) return error;
  // The earlier installation's log comes back with a rollback.
  DWORD attributes = 0;
  DWORD error = folder.Attributes(name, &attributes) == 0 ? journal_->MoveAside(folder, name)
                                                          : journal_->WillCreateFile(path);
  if (error) return error;
  return WriteLogFile(path, LinesKeepingEarlierFiles(logLines_, earlier));
}

std::vector<std::wstring> ReadInstallationLog(const std::wstring& path) {
  std::vector<std::wstring> paths;
  (void)ReadInstallationLog(path, &paths);
  return paths;
}

DWORD ReadInstallationLog(const std::wstring& path, std::vector<std::wstring>* read) {
  std::vector<std::wstring>& paths = *read;
  paths.clear();
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  UniqueFileHandle file(sys::CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  std::string text;
  if (const DWORD error = ReadFileUpTo(file.get(), kLargestLog, &text)) return error;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2) paths.push_back(FromUtf8(line));
    start = end + 1;
  }
  return 0;
}

}  // namespace lumivane
