#include "engine/installation_log.h"

#include <windows.h>

#include <set>

#include "engine/install_job.h"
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

// |path| as the file system compares names: without regard to letter case.
std::wstring ComparablePath(const std::wstring& path) {
  std::wstring upper(path.size(), L'\0');
  if (path.empty() ||
      LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                   &upper[0], static_cast<int>(upper.size())) != static_cast<int>(path.size()))
    return path;
  return upper;
}

}  // namespace

std::wstring InstallationLogPath() {
  return PublisherFolderPath(Product().product + L" Uninstaller.log");
}

bool WriteLogFile(const std::wstring& path, const std::vector<std::string>& lines) {
  if (path.empty()) return false;
  UniqueFileHandle file(sys::CreateFileW(path.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  DWORD written = 0;
  return text.empty() || (sys::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
                                         &written, nullptr) &&
                          written == text.size());
}

std::vector<std::string> LinesKeepingEarlierFiles(const std::vector<std::string>& lines,
                                                  const std::vector<std::wstring>& earlier) {
  std::vector<std::string> kept = lines;
  std::set<std::wstring> named;
  for (const std::string& line : lines) named.insert(ComparablePath(FromUtf8(line)));
  for (const std::wstring& path : earlier)
    if (IsExistingFile(path) && named.insert(ComparablePath(path)).second)
      kept.push_back(ToUtf8(path));
  return kept;
}

void InstallJob::WriteInstallationLog() const {
  const std::wstring path = InstallationLogPath();
  if (ranToTheEnd_) {
    (void)WriteLogFile(path, logLines_);
    return;
  }
  // The uninstaller still removes what the earlier installation left and this run did not replace.
  (void)WriteLogFile(path, LinesKeepingEarlierFiles(logLines_, ReadInstallationLog(path)));
}

DWORD InstallJob::WriteJournalledLog() {
  const std::wstring path = InstallationLogPath();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  PathParts folderPath(path);
  const std::wstring name = folderPath.Last();
  folderPath.RemoveLast();
  HeldFolder folder;
  if (DWORD error = HeldFolder::Open(folderPath.Join(), FolderCreation::OpenExisting, &folder))
    return error;
  // The earlier installation's log comes back with a rollback.
  DWORD attributes = 0;
  DWORD error = folder.Attributes(name, &attributes) == 0 ? journal_->MoveAside(folder, name)
                                                          : journal_->WillCreateFile(path);
  if (error) return error;
  return WriteLogFile(path, logLines_) ? 0 : ERROR_WRITE_FAULT;
}

std::vector<std::wstring> ReadInstallationLog(const std::wstring& path) {
  std::vector<std::wstring> paths;
  if (path.empty()) return paths;
  UniqueFileHandle file(sys::CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return paths;
  std::string text;
  char buffer[64 * 1024];
  DWORD read = 0;
  while (sys::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2) paths.push_back(FromUtf8(line));
    start = end + 1;
  }
  return paths;
}

}  // namespace lumivane
