#include "tests/integration/redirected_temp_folder.h"

#include <windows.h>

#include "platform/unique_handles.h"

using namespace lumivane;

namespace {

// GetTempPathW takes the first of these that is set.
const wchar_t* const kVariables[] = {L"TMP", L"TEMP"};

}  // namespace

RedirectedTempFolder::RedirectedTempFolder(const std::wstring& missingFolder)
    : path_(folder_.Path() + L"\\" + (missingFolder.empty() ? L"" : missingFolder + L"\\")) {
  for (const wchar_t* name : kVariables) {
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), 32768);
    const bool present = length > 0 && length < 32768;
    value.resize(present ? length : 0);
    saved_.push_back({name, value, present});
    SetEnvironmentVariableW(name, Path().c_str());
  }
}

RedirectedTempFolder::~RedirectedTempFolder() {
  for (const Saved& saved : saved_)
    SetEnvironmentVariableW(saved.name.c_str(), saved.present ? saved.value.c_str() : nullptr);
}

std::vector<std::wstring> RedirectedTempFolder::RunFolders() const {
  const std::wstring stem = L"Lumivane X4 Setup-";
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((path_ + stem + L"*").c_str(), &entry));
  if (!find) return folders;
  do {
    const std::wstring name = entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() == stem.size() + 8 &&
        name.find_first_not_of(L"0123456789abcdef", stem.size()) == std::wstring::npos)
      folders.push_back(path_ + name);
  } while (FindNextFileW(find.get(), &entry));
  return folders;
}
