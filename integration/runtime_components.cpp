#include "integration/runtime_components.h"

#include <sddl.h>
#include <shellapi.h>
#include <winternl.h>

#include <vector>

#include "engine/install_job.h"
#include "platform/dynamic_function.h"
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
// Full control for the administrators and the system, and for nobody else: the package runs with
// the installer's rights, so the user's other programs must not change what it is made of.
const wchar_t kPackageFolderSecurity[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
// The progress bar moves one unit per slice while the package runs.
constexpr DWORD kWaitSlice = 125;
constexpr size_t kShellPathCapacity = 1024;  // characters, both terminating zeros included

using NtCreateFileFunction = decltype(&NtCreateFile);
using RtlNtStatusToDosErrorFunction = decltype(&RtlNtStatusToDosError);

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

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes the link |path| itself; a junction or a folder link is a folder to Windows.
bool RemoveLink(const std::wstring& path, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                 : DeleteFileW(path.c_str());
}

// Removes every link below |folder|, walking real folders only, so that the shell's deletion,
// which on some systems follows links into what they point to, finds none. Returns 0, or the
// Windows error of a link that stayed.
DWORD RemoveLinksBelow(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return 0;
  DWORD result = 0;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = folder + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!RemoveLink(child, entry.dwFileAttributes)) result = GetLastError();
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (DWORD error = RemoveLinksBelow(child)) result = error;
    }
  } while (FindNextFileW(find.get(), &entry));
  return result;
}

// Creates the folder |path|, which must not exist yet, with the package folder's protection and
// returns it held open. Creation and opening are one call, and the folder is held without delete
// sharing until the package has run: in the user's own temporary folder the user's other programs
// could otherwise move it aside and put a folder of their own in its place. Returns 0 or the
// Windows error.
DWORD CreateHeldPackageFolder(const std::wstring& path, UniqueFileHandle* held) {
  const auto create = LookUpFunction<NtCreateFileFunction>(L"ntdll.dll", "NtCreateFile");
  const auto errorOf =
      LookUpFunction<RtlNtStatusToDosErrorFunction>(L"ntdll.dll", "RtlNtStatusToDosError");
  if (!create || !errorOf) return ERROR_PROC_NOT_FOUND;
  UniqueLocalMemory security;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPackageFolderSecurity, SDDL_REVISION_1,
                                                            security.put(), nullptr))
    return GetLastError();

  std::wstring name = StartsWith(path, L"\\\\") ? L"\\??\\UNC" + path.substr(1) : L"\\??\\" + path;
  UNICODE_STRING nativeName;
  nativeName.Length = nativeName.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  nativeName.Buffer = name.data();
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &nativeName, OBJ_CASE_INSENSITIVE, nullptr,
                             security.get());
  IO_STATUS_BLOCK io{};
  HANDLE folder = INVALID_HANDLE_VALUE;
  const NTSTATUS created =
      create(&folder, FILE_LIST_DIRECTORY | SYNCHRONIZE, &attributes, &io, nullptr,
             FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
             FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(created)) return errorOf(created);
  held->reset(folder);
  return 0;
}

}  // namespace

void SetPackageWaitHookForTesting(std::function<DWORD(HANDLE, DWORD)> hook) {
  PackageWaitHook() = std::move(hook);
}

LeftoverKind KindOfLeftover(const WIN32_FIND_DATAW& entry) {
  if (entry.cFileName[0] == L'.') return LeftoverKind::Skipped;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return LeftoverKind::Link;
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? LeftoverKind::Folder
                                                             : LeftoverKind::File;
}

int DeleteFolderTree(const std::wstring& path) {
  if (path.size() < kShortestFolderPath) return ERROR_BAD_PATHNAME;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (IsLink(attributes))
    return RemoveLink(path, attributes) ? 0 : static_cast<int>(GetLastError());
  // A link that resists removal keeps the shell away; the listing below deals with it.
  const DWORD linkError = RemoveLinksBelow(path);
  const int result = linkError ? static_cast<int>(linkError) : ShellDelete(path);

  // Whatever the shell left behind: normally nothing, and the listing does not even start.
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((path + L"\\*").c_str(), &entry));
  if (!find) return result;
  bool somethingLeft = false;
  do {
    const LeftoverKind kind = KindOfLeftover(entry);
    if (kind == LeftoverKind::Skipped) continue;
    const std::wstring child = path + L"\\" + entry.cFileName;
    if (kind == LeftoverKind::Link) {
      if (RemoveLink(child, entry.dwFileAttributes)) continue;
    } else {
      if (DeleteFileEvenIfReadOnly(child)) continue;
      if (kind == LeftoverKind::Folder) (void)DeleteFolderTree(child);
    }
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
  std::vector<std::wstring> packageFolders;
  for (const std::wstring& package : packages)
    packageFolders.push_back(PathParts(unpackFolder).Append(package).Join());

  // The unpacking fills package folders made afresh, whatever was in their place before.
  std::vector<UniqueFileHandle> heldFolders(packageFolders.size());
  for (size_t i = 0; i < packageFolders.size(); ++i) {
    (void)DeleteFolderTree(packageFolders[i]);
    if (DWORD error = CreateHeldPackageFolder(packageFolders[i], &heldFolders[i]))
      return static_cast<int>(error);
  }
  // Neither reported nor logged: the package folder is deleted right after the package has run.
  if (int result = ExtractZipResource(kRedistributableResource, unpackFolder, nullptr, false))
    return result;
  // The unpacking leaves its last member's name behind; while the package runs, and when it
  // cannot start, the progress page must name the step itself.
  SetCurrentText(LoadString(kRuntimeTextId));

  for (size_t i = 0; i < packageFolders.size(); ++i) {
    std::wstring commandLine = Quoted(packageFolders[i] + L"\\" + kPackageProgram) + kQuietSwitch;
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
    heldFolders[i].reset();
    (void)DeleteFolderTree(packageFolders[i]);
  }
  return 0;
}
