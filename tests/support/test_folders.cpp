#include "tests/support/test_folders.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

using namespace lumivane;

namespace {

void CreateFoldersFor(const std::wstring& path) {
  PathParts parts(path);
  parts.RemoveLast();
  std::wstring folder;
  for (const std::wstring& component : parts.Components()) {
    folder += folder.empty() ? component : L"\\" + component;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  path_ = TempFolder() + L"lumivane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++counter);
  RemoveTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void WriteTestFile(const std::wstring& path, const std::string& bytes) {
  CreateFoldersFor(path);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file)
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string ReadTestFile(const std::wstring& path) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes;
  if (!file) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read)
    bytes.append(buffer, read);
  return bytes;
}

namespace {

void AddContents(const std::wstring& folder, const std::wstring& relative,
                 std::map<std::wstring, std::optional<std::string>>* contents) {
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*contents)[path] = std::nullopt;
      AddContents(folder + L"\\" + name, path, contents);
    } else {
      (*contents)[path] = ReadTestFile(folder + L"\\" + name);
    }
  } while (FindNextFileW(find.get(), &entry));
}

}  // namespace

std::map<std::wstring, std::optional<std::string>> FolderContents(const std::wstring& folder) {
  std::map<std::wstring, std::optional<std::string>> contents;
  AddContents(folder, L"", &contents);
  return contents;
}

void ExpectSameFolderContents(const std::map<std::wstring, std::optional<std::string>>& before,
                              const std::map<std::wstring, std::optional<std::string>>& now) {
  for (const auto& [path, bytes] : before) {
    const auto found = now.find(path);
    if (found == now.end()) {
      ADD_FAILURE() << "gone: " << ToUtf8(path);
    } else {
      EXPECT_TRUE(found->second == bytes) << "changed: " << ToUtf8(path);
    }
  }
  for (const auto& entry : now)
    if (!before.count(entry.first)) ADD_FAILURE() << "left: " << ToUtf8(entry.first);
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((path + L"\\*").c_str(), &entry));
  if (find) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find.get(), &entry));
  }
  find.reset();
  RemoveDirectoryW(path.c_str());
}

std::wstring WindowsPathFromArgument(const char* argument) {
  std::wstring path = FromUtf8(argument ? argument : "");
  if (!path.empty() && path[0] == L'/') {
    // Wine maps the Unix root to drive Z:.
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    path.insert(0, L"Z:");
  }
  return path;
}
