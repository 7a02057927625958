#include "engine/installation_log.h"

#include <windows.h>

#include "engine/install_job.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

std::wstring InstallationLogPath() {
  return PublisherFolderPath(Product().product + L" Uninstaller.log");
}

void WriteLogFile(const std::wstring& path, const std::vector<std::string>& lines) {
  if (path.empty()) return;
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  DWORD written = 0;
  if (!text.empty())
    (void)WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void InstallJob::WriteInstallationLog() const { WriteLogFile(InstallationLogPath(), logLines_); }

std::vector<std::wstring> ReadInstallationLog(const std::wstring& path) {
  std::vector<std::wstring> paths;
  if (path.empty()) return paths;
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return paths;
  std::string text;
  char buffer[64 * 1024];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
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
