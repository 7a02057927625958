#include "hosts/running_processes.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "engine/install_model.h"
#include "hosts/quarnel_host.h"
#include "platform/product_identity.h"
#include "platform/system_calls.h"
#include "platform/text.h"

namespace lumivane {

namespace {

std::function<std::vector<std::wstring>()> processListHook;

constexpr auto kSystemProcessInformation = static_cast<SYSTEM_INFORMATION_CLASS>(5);
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr size_t kBufferGrowth = 47104;
// The image name of an entry, a counted wide string, in the 32-bit layout of the table.
constexpr size_t kNameLengthOffset = 56;
constexpr size_t kNamePointerOffset = 60;
constexpr size_t kEntryHeaderSize = kNamePointerOffset + sizeof(const wchar_t*);
static_assert(sizeof(const wchar_t*) == 4, "the installer reads the table of a 32-bit process");

template <typename Value>
Value ReadAt(const std::vector<BYTE>& buffer, size_t offset) {
  Value value;
  std::memcpy(&value, buffer.data() + offset, sizeof value);
  return value;
}

// The image names of the system's process table; empty when it cannot be read.
std::vector<std::wstring> ReadProcessTable() {
  std::vector<BYTE> buffer;
  LONG status;
  do {
    buffer.resize(buffer.size() + kBufferGrowth);
    status = sys::NtQuerySystemInformation(kSystemProcessInformation, buffer.data(),
                                           static_cast<ULONG>(buffer.size()), nullptr);
  } while (status == kStatusInfoLengthMismatch);
  if (status != 0) return {};
  return ProcessNamesOfTable(buffer);
}

std::vector<std::wstring> RunningProcessImageNames() {
  return processListHook ? processListHook() : ReadProcessTable();
}

std::wstring FileNamePart(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring AsciiLowerCase(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

}  // namespace

std::vector<std::wstring> ProcessNamesOfTable(const std::vector<BYTE>& table) {
  std::vector<std::wstring> names;
  for (size_t offset = 0; offset + kEntryHeaderSize <= table.size();) {
    const auto length = ReadAt<USHORT>(table, offset + kNameLengthOffset);
    const auto* text = ReadAt<const wchar_t*>(table, offset + kNamePointerOffset);
    // The name ends at its terminating zero; the count keeps the reading inside the table.
    if (length != 0 && text) names.emplace_back(text, wcsnlen(text, length / sizeof(wchar_t)));
    const auto next = ReadAt<ULONG>(table, offset);
    if (next == 0) break;
    offset += next;
  }
  return names;
}

std::vector<std::wstring> ListRunningProcessNames() {
  std::vector<std::wstring> names = RunningProcessImageNames();
  names.erase(std::remove(names.begin(), names.end(), std::wstring()), names.end());
  return names;
}

bool IsProcessRunning(const std::wstring& executable) {
  const std::wstring name = FileNamePart(executable);
  // An empty prefix would count every process as the host.
  if (name.empty()) return false;
  const int length = static_cast<int>(name.size());
  for (const std::wstring& image : RunningProcessImageNames()) {
    if (image.size() < name.size()) continue;
    if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, image.c_str(), length, name.c_str(),
                       length) == CSTR_EQUAL)
      return true;
  }
  return false;
}

RunningApplicationList FindRunningApplications(const std::vector<IQuarnelHost*>& selectedHosts,
                                               const std::wstring& applicationList) {
  RunningApplicationList result;
  for (IQuarnelHost* host : selectedHosts)
    if (IsProcessRunning(host->GetPath(HostPathKind::Executable))) result.entries.push_back(host);

  std::vector<std::wstring> names = ListRunningProcessNames();
  for (std::wstring& name : names) name = AsciiLowerCase(std::move(name));
  for (const std::wstring& application : Split(applicationList, L";")) {
    const std::wstring expected = AsciiLowerCase(MainApplicationFileName(application));
    if (std::find(names.begin(), names.end(), expected) == names.end()) continue;
    result.owned.push_back(std::make_unique<RunningStandalone>(application));
    result.entries.push_back(result.owned.back().get());
  }
  return result;
}

void SetProcessListHookForTesting(std::function<std::vector<std::wstring>()> names) {
  processListHook = std::move(names);
}

std::wstring RunningStandalone::GetInfo(InfoKey key) const {
  return key == InfoKey::ApplicationName ? name_ : std::wstring();
}

RunningApplicationList RunningApplications(const InstallModel& model) {
  return FindRunningApplications(model.CopySelectedHosts(), kApplicationList);
}

bool IsAnyApplicationRunning(const InstallModel& model) {
  return !RunningApplications(model).entries.empty();
}

}  // namespace lumivane
