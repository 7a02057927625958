#include "tests/integration/redirected_temp_folder.h"

#include <windows.h>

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
