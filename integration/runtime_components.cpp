#include "integration/runtime_components.h"

#include <shellapi.h>

#include <vector>

#include "engine/install_job.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace {

constexpr UINT kRuntimeTextId = 254;
// The packages of the payload archive, each a folder holding Microsoft's installer.
const wchar_t kRedistributableList[] = L"vs2017";
const wchar_t kRedistributableResource[] = L"ZIP_FILE_REDIST";
const wchar_t kPackageProgram[] = L"vcredist_x64.exe";
const wchar_t kQuietSwitch[] = L" /q";
// The progress bar moves one unit per slice while the package runs.
constexpr DWORD kWaitSlice = 125;
constexpr size_t kShellPathCapacity = 1024;  // characters, both terminating zeros included

std::function<DWORD(HANDLE, DWORD)>& PackageWaitHook() {
  static std::function<DWORD(HANDLE, DWORD)> hook;
  return hook;
}

DWORD WaitForPackage(HANDLE process, DWORD milliseconds) {
  if (const auto& hook = PackageWaitHook()) return hook(process, milliseconds);
  return WaitForSingleObject(process, milliseconds);
}

int ShellDelete(const std::wstring& path) {
  // The source is a list of paths ended by an empty one.
  wchar_t source[kShellPathCapacity] = {};
  path.copy(source, kShellPathCapacity - 2);
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = source;
  operation.fFlags = FOF_NO_UI;
  return SHFileOperationW(&operation);
}

}  // namespace

void SetPackageWaitHookForTesting(std::function<DWORD(HANDLE, DWORD)> hook) {
  PackageWaitHook() = std::move(hook);
}

int DeleteFolderTree(const std::wstring& path) {
  if (path.size() < 4) return ERROR_BAD_PATHNAME;
  const int result = ShellDelete(path);

  // Whatever the shell left behind: normally nothing, and the listing does not even start.
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((path + L"\\*").c_str(), &entry));
  if (!find) return result;
  bool somethingLeft = false;
  do {
    if (entry.cFileName[0] == L'.') continue;
    const std::wstring child = path + L"\\" + entry.cFileName;
    if (DeleteFileEvenIfReadOnly(child)) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) (void)DeleteFolderTree(child);
    MoveFileExW(child.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    somethingLeft = true;
  } while (FindNextFileW(find.get(), &entry));
  find.reset();
  if (somethingLeft)
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  else
    RemoveDirectoryW(path.c_str());
  return result;
}

int InstallJob::InstallRuntimeComponents(IInstallProgressEventSink* sink) {
  SetCurrentText(LoadString(kRuntimeTextId));
  const std::vector<std::wstring> packages = Split(kRedistributableList, L";");
  if (packages.empty()) return 0;
  const std::wstring unpackFolder = NormalizePath(TempFolder());
  // Neither reported nor logged: the package folder is deleted right after the package has run.
  if (int result = ExtractZipResource(kRedistributableResource, unpackFolder, nullptr, false))
    return result;
  // The unpacking leaves its last member's name behind; while the package runs, and when it
  // cannot start, the progress page must name the step itself.
  SetCurrentText(LoadString(kRuntimeTextId));

  for (const std::wstring& package : packages) {
    const std::wstring packageFolder = PathParts(unpackFolder).Append(package).Join();
    std::wstring commandLine =
        L"\"" + packageFolder + L"\\" + kPackageProgram + L"\"" + kQuietSwitch;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
      return static_cast<int>(GetLastError());
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    // Whatever the package decides (done, restart needed, newer version present) is its own
    // business: its exit code is not read.
    while (WaitForPackage(process.get(), kWaitSlice) == WAIT_TIMEOUT) {
      AdvanceProgress();
      Raise(sink, Tick);
    }
    process.reset();
    thread.reset();
    (void)DeleteFolderTree(packageFolder);
  }
  return 0;
}
