#include "platform/system_calls.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlwapi.h>

#include "platform/dynamic_function.h"
#include "platform/fault_seam.h"

namespace lumivane::sys {

namespace {

// The failures the fault plan imitates, each in its API's own form.
#if LUMIVANE_FAULT_SEAM
BOOL FalseWith(DWORD error) {
  // For calls that report failure as FALSE plus the last error: both are set here, so a caller
  // that asks GetLastError gets the planned error.
  SetLastError(error);
  return FALSE;
}

// The same for calls whose failure value is not FALSE, such as INVALID_HANDLE_VALUE or
// WAIT_FAILED. The value's type follows from the argument.
template <typename Value>
Value ValueWith(DWORD error, Value value) {
  SetLastError(error);
  return value;
}

// Picks a status that ErrorOfNtStatus turns back into the planned error: ERROR_SHARING_VIOLATION
// (32) becomes 0xC0000043, which converts to 32 again. The way back is not exact for two groups:
// ERROR_OUTOFMEMORY (14) returns as ERROR_NOT_ENOUGH_MEMORY (8), and an error without a case
// returns as ERROR_GEN_FAILURE (31).
NTSTATUS NtStatusOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return static_cast<NTSTATUS>(0xC0000022);
    case ERROR_SHARING_VIOLATION:
      return static_cast<NTSTATUS>(0xC0000043);
    case ERROR_DISK_FULL:
      return static_cast<NTSTATUS>(0xC000007F);
    case ERROR_PATH_NOT_FOUND:
      return static_cast<NTSTATUS>(0xC000003A);
    case ERROR_FILE_NOT_FOUND:
      return static_cast<NTSTATUS>(0xC0000034);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return static_cast<NTSTATUS>(0xC0000017);
    // The same value as kProcedureNotFound, so an imitated missing function looks just like one
    // whose lookup failed.
    case ERROR_PROC_NOT_FOUND:
      return static_cast<NTSTATUS>(0xC000007A);
    default:
      return static_cast<NTSTATUS>(0xC0000001);  // STATUS_UNSUCCESSFUL
  }
}

// ERROR_NOT_ENOUGH_MEMORY needs its own case: HRESULT_FROM_WIN32(8) is 0x80070008, while COM
// callers test for E_OUTOFMEMORY, 0x8007000E. Other errors are wrapped as usual, so 5 gives
// 0x80070005, which is E_ACCESSDENIED.
HRESULT HResultOf(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ? E_OUTOFMEMORY
                                                                        : HRESULT_FROM_WIN32(error);
}

// RPC status codes share the Windows error numbers, so a cast is enough except for memory:
// RPC_S_OUT_OF_MEMORY is 14, not the 8 of ERROR_NOT_ENOUGH_MEMORY.
RPC_STATUS RpcStatusOf(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY ? RPC_S_OUT_OF_MEMORY : static_cast<RPC_STATUS>(error);
}
#endif

}  // namespace

// Counts the call |name| and, when the fault plan fails it, returns |failure|, an expression of
// the plan's Windows error |fault|. Without the seam, nothing.
#if LUMIVANE_FAULT_SEAM
#define FAILS_AS(name, failure) \
  if (const DWORD fault = CountSystemCall(name)) return failure
#else
// Drops both arguments unread, so the helpers above and the name |fault| need not exist in a build
// without the seam. A use leaves only an empty statement.
#define FAILS_AS(name, failure)
#endif

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  FAILS_AS("CreateFileW", ValueWith(fault, INVALID_HANDLE_VALUE));
  // The leading :: is essential here and in the wrappers below: inside this namespace the plain
  // name also finds the wrapper itself.
  return ::CreateFileW(path, access, share, security, disposition, flags, templateFile);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  // Cleared before the fault check, so an imitated failure reports 0 bytes instead of leaving the
  // caller's old count. The pointer may be null, as Windows allows for overlapped writes.
  if (written) *written = 0;
  FAILS_AS("WriteFile", FalseWith(fault));
  return ::WriteFile(file, buffer, size, written, overlapped);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  // As in WriteFile, a caller that looks at the count after an imitated failure finds 0.
  if (read) *read = 0;
  FAILS_AS("ReadFile", FalseWith(fault));
  return ::ReadFile(file, buffer, size, read, overlapped);
}

BOOL SetEndOfFile(HANDLE file) {
  FAILS_AS("SetEndOfFile", FalseWith(fault));
  return ::SetEndOfFile(file);
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  // INVALID_SET_FILE_POINTER can also be the low half of a valid position in a large file, so a
  // caller has to consult the last error as well; an imitated failure sets it to a nonzero value.
  FAILS_AS("SetFilePointer", ValueWith(fault, INVALID_SET_FILE_POINTER));
  return ::SetFilePointer(file, distance, distanceHigh, method);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  FAILS_AS("SetFilePointerEx", FalseWith(fault));
  return ::SetFilePointerEx(file, distance, position, method);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  FAILS_AS("GetFileSizeEx", FalseWith(fault));
  return ::GetFileSizeEx(file, size);
}

BOOL FlushFileBuffers(HANDLE file) {
  FAILS_AS("FlushFileBuffers", FalseWith(fault));
  return ::FlushFileBuffers(file);
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
  FAILS_AS("SetFileTime", FalseWith(fault));
  return ::SetFileTime(file, creation, lastAccess, lastWrite);
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                  DWORD size) {
  FAILS_AS("GetFileInformationByHandleEx", FalseWith(fault));
  return ::GetFileInformationByHandleEx(file, kind, information, size);
}

BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                DWORD size) {
  FAILS_AS("SetFileInformationByHandle", FalseWith(fault));
  return ::SetFileInformationByHandle(file, kind, information, size);
}

DWORD GetFileAttributesW(LPCWSTR path) {
  // INVALID_FILE_ATTRIBUTES stands for a missing path as well as for other failures; only the last
  // error, here the planned one, tells them apart.
  FAILS_AS("GetFileAttributesW", ValueWith(fault, INVALID_FILE_ATTRIBUTES));
  return ::GetFileAttributesW(path);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  FAILS_AS("SetFileAttributesW", FalseWith(fault));
  return ::SetFileAttributesW(path, attributes);
}

BOOL DeleteFileW(LPCWSTR path) {
  FAILS_AS("DeleteFileW", FalseWith(fault));
  return ::DeleteFileW(path);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  FAILS_AS("CreateDirectoryW", FalseWith(fault));
  return ::CreateDirectoryW(path, security);
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  FAILS_AS("RemoveDirectoryW", FalseWith(fault));
  return ::RemoveDirectoryW(path);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  FAILS_AS("MoveFileExW", FalseWith(fault));
  return ::MoveFileExW(from, to, flags);
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD capacity, LPWSTR buffer, LPWSTR* filePart) {
  // Zero is the failure value. A result above |capacity| is no failure but the size needed, and it
  // reaches the caller unchanged.
  FAILS_AS("GetFullPathNameW", ValueWith(fault, DWORD{0}));
  return ::GetFullPathNameW(path, capacity, buffer, filePart);
}

DWORD GetTempPath2W(DWORD capacity, LPWSTR buffer) {
  using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);
  // Looked up on the first call and kept, a null result included, so later calls do not search
  // again.
  static const auto getTempPath2 =
      LookUpFunction<GetTempPathFunction>(L"kernel32.dll", "GetTempPath2W");
  FAILS_AS("GetTempPath2W", ValueWith(fault, DWORD{0}));
  // Where the newer function is missing, GetTempPathW takes over with the same arguments and
  // result form. The call is counted as GetTempPath2W in both cases, so a fault plan does not
  // depend on the Windows version.
  return getTempPath2 ? getTempPath2(capacity, buffer) : ::GetTempPathW(capacity, buffer);
}

namespace {

using NtCreateFileFunction = decltype(&::NtCreateFile);
using NtQueryDirectoryFileFunction = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                                      PIO_STATUS_BLOCK, PVOID, ULONG,
                                                      FILE_INFORMATION_CLASS, BOOLEAN,
                                                      PUNICODE_STRING, BOOLEAN);
using NtQuerySystemInformationFunction = NTSTATUS(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG,
                                                           PULONG);
using RtlNtStatusToDosErrorFunction = decltype(&::RtlNtStatusToDosError);

// Shared by the ntdll wrappers as their answer when the lookup fails; ErrorOfNtStatus recognizes
// it without needing ntdll.
constexpr NTSTATUS kProcedureNotFound = static_cast<NTSTATUS>(0xC000007A);

}  // namespace

NTSTATUS NtCreateFile(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES object,
                      PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG attributes, ULONG share,
                      ULONG disposition, ULONG options, PVOID extended, ULONG extendedSize) {
  static const auto createFile = LookUpFunction<NtCreateFileFunction>(L"ntdll.dll", "NtCreateFile");
  // Tested before the call is counted: a function that is not there uses up no place in the fault
  // plan.
  if (!createFile) return kProcedureNotFound;
  // The status itself carries the failure. The last error is not set, and |file| and |io| stay as
  // the caller left them.
  FAILS_AS("NtCreateFile", NtStatusOf(fault));
  return createFile(file, access, object, io, allocation, attributes, share, disposition, options,
                    extended, extendedSize);
}

NTSTATUS NtQueryDirectoryFile(HANDLE folder, HANDLE event, PIO_APC_ROUTINE routine, PVOID context,
                              PIO_STATUS_BLOCK io, PVOID information, ULONG size,
                              FILE_INFORMATION_CLASS kind, BOOLEAN single, PUNICODE_STRING mask,
                              BOOLEAN restart) {
  static const auto queryDirectory =
      LookUpFunction<NtQueryDirectoryFileFunction>(L"ntdll.dll", "NtQueryDirectoryFile");
  if (!queryDirectory) return kProcedureNotFound;
  // An imitated failure does not fill |io| or |information|, so a caller must go by the returned
  // status. The end of a listing is also a status, and it comes from the real call unchanged.
  FAILS_AS("NtQueryDirectoryFile", NtStatusOf(fault));
  return queryDirectory(folder, event, routine, context, io, information, size, kind, single, mask,
                        restart);
}

NTSTATUS NtSetInformationFile(HANDLE file, PIO_STATUS_BLOCK io, PVOID information, ULONG size,
                              FILE_INFORMATION_CLASS kind) {
  using NtSetInformationFileFunction =
      NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
  static const auto setInformation =
      LookUpFunction<NtSetInformationFileFunction>(L"ntdll.dll", "NtSetInformationFile");
  if (!setInformation) return kProcedureNotFound;
  FAILS_AS("NtSetInformationFile", NtStatusOf(fault));
  return setInformation(file, io, information, size, kind);
}

DWORD ErrorOfNtStatus(NTSTATUS status) {
  static const auto errorOf =
      LookUpFunction<RtlNtStatusToDosErrorFunction>(L"ntdll.dll", "RtlNtStatusToDosError");
  // The first test also covers the statuses the wrappers make up themselves. Without the converter
  // no status can be translated, so ERROR_PROC_NOT_FOUND is given for whatever came in, success
  // included; callers should convert only a failed status.
  if (status == kProcedureNotFound || !errorOf) return ERROR_PROC_NOT_FOUND;
  return errorOf(status);
}

DWORD GetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                      PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  // This API returns its error directly, so the planned error is the result as it stands and the
  // last error is left alone. The output pointers are not written.
  FAILS_AS("GetSecurityInfo", fault);
  return ::GetSecurityInfo(object, type, what, owner, group, dacl, sacl, descriptor);
}

DWORD SetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner,
                      PSID group, PACL dacl, PACL sacl) {
  FAILS_AS("SetSecurityInfo", fault);
  return ::SetSecurityInfo(object, type, what, owner, group, dacl, sacl);
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG size) {
  // On success the caller owns the descriptor and frees it with LocalFree; an imitated failure
  // allocates nothing and leaves the pointer as it was.
  FAILS_AS("ConvertStringSecurityDescriptorToSecurityDescriptorW", FalseWith(fault));
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, revision, descriptor, size);
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a0, DWORD a1,
                              DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7,
                              PSID* sid) {
  FAILS_AS("AllocateAndInitializeSid", FalseWith(fault));
  return ::AllocateAndInitializeSid(authority, count, a0, a1, a2, a3, a4, a5, a6, a7, sid);
}

BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL member) {
  // The result says whether the check could be made, not whether the user is a member. That answer
  // is in |member|, which an imitated failure leaves untouched, so it counts only after TRUE.
  FAILS_AS("CheckTokenMembership", FalseWith(fault));
  return ::CheckTokenMembership(token, sid, member);
}

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  FAILS_AS("ImpersonateSelf", FalseWith(fault));
  return ::ImpersonateSelf(level);
}

BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token) {
  FAILS_AS("OpenThreadToken", FalseWith(fault));
  return ::OpenThreadToken(thread, access, openAsSelf, token);
}

BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  FAILS_AS("OpenProcessToken", FalseWith(fault));
  return ::OpenProcessToken(process, access, token);
}

BOOL DuplicateTokenEx(HANDLE token, DWORD access, LPSECURITY_ATTRIBUTES security,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate) {
  FAILS_AS("DuplicateTokenEx", FalseWith(fault));
  return ::DuplicateTokenEx(token, access, security, level, type, duplicate);
}

BOOL LookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid) {
  FAILS_AS("LookupPrivilegeValueW", FalseWith(fault));
  return ::LookupPrivilegeValueW(system, name, luid);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD size,
                           PTOKEN_PRIVILEGES previous, PDWORD previousSize) {
  FAILS_AS("AdjustTokenPrivileges", FalseWith(fault));
  return ::AdjustTokenPrivileges(token, disableAll, state, size, previous, previousSize);
}

LONG RegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) {
  // Registry functions return the error code itself and do not report through the last error, so
  // here and in the registry wrappers below the planned error only changes its type.
  FAILS_AS("RegOpenKeyExW", static_cast<LONG>(fault));
  return ::RegOpenKeyExW(root, path, options, access, key);
}

LONG RegCreateKeyExW(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key,
                     LPDWORD disposition) {
  FAILS_AS("RegCreateKeyExW", static_cast<LONG>(fault));
  return ::RegCreateKeyExW(root, path, reserved, keyClass, options, access, security, key,
                           disposition);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  // |size| is both input and output. An imitated failure leaves it at the buffer size passed in,
  // whereas a real ERROR_MORE_DATA puts the needed size there.
  FAILS_AS("RegQueryValueExW", static_cast<LONG>(fault));
  return ::RegQueryValueExW(key, name, reserved, type, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
  FAILS_AS("RegSetValueExW", static_cast<LONG>(fault));
  return ::RegSetValueExW(key, name, reserved, type, data, size);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  FAILS_AS("RegDeleteValueW", static_cast<LONG>(fault));
  return ::RegDeleteValueW(key, name);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved,
                   LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWrite) {
  // A real enumeration ends with ERROR_NO_MORE_ITEMS. A different planned error therefore reaches
  // the caller as a failed listing and not as its end. |length| must be set again before another
  // call, since success overwrites it with the name's length.
  FAILS_AS("RegEnumKeyExW", static_cast<LONG>(fault));
  return ::RegEnumKeyExW(key, index, name, length, reserved, keyClass, classLength, lastWrite);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  FAILS_AS("RegEnumValueW", static_cast<LONG>(fault));
  return ::RegEnumValueW(key, index, name, length, reserved, type, data, dataSize);
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subkey) {
  using RegDeleteTreeFunction = LONG(WINAPI*)(HKEY, LPCWSTR);
  static const auto deleteTree =
      LookUpFunction<RegDeleteTreeFunction>(L"ADVAPI32.DLL", "RegDeleteTreeW");
  // There is no substitute here for a Windows without this function: the caller gets
  // ERROR_PROC_NOT_FOUND and nothing is deleted.
  if (!deleteTree) return ERROR_PROC_NOT_FOUND;
  FAILS_AS("RegDeleteTreeW", static_cast<LONG>(fault));
  return deleteTree(key, subkey);
}

DWORD SHDeleteKeyW(HKEY key, LPCWSTR subkey) {
  FAILS_AS("SHDeleteKeyW", fault);
  return ::SHDeleteKeyW(key, subkey);
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* items) {
  // On success the caller owns the item list and frees it with CoTaskMemFree. An imitated failure
  // does not write |items|.
  FAILS_AS("SHGetSpecialFolderLocation", HResultOf(fault));
  return ::SHGetSpecialFolderLocation(owner, csidl, items);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE items, LPWSTR path) {
  FAILS_AS("SHGetPathFromIDListW", FalseWith(fault));
  return ::SHGetPathFromIDListW(items, path);
}

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
  FAILS_AS("SHGetSpecialFolderPathW", FalseWith(fault));
  return ::SHGetSpecialFolderPathW(owner, path, csidl, create);
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
  using SHGetKnownFolderPathFunction =
      HRESULT(WINAPI*)(const KNOWNFOLDERID&, DWORD, HANDLE, PWSTR*);
  static const auto getKnownFolderPath =
      LookUpFunction<SHGetKnownFolderPathFunction>(L"shell32.dll", "SHGetKnownFolderPath");
  *path = nullptr;
  // |path| is already null at this point, so both this return and an imitated failure leave a
  // pointer that can go to CoTaskMemFree without harm.
  if (!getKnownFolderPath) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  FAILS_AS("SHGetKnownFolderPath", HResultOf(fault));
  return getKnownFolderPath(id, flags, token, path);
}

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                    LPSECURITY_ATTRIBUTES threadSecurity, BOOL inherit, DWORD flags,
                    LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                    LPPROCESS_INFORMATION process) {
  // No process is started and |process| is not filled, so there are no handles to close. For the
  // real call |commandLine| must be writable memory, because the wide version may change it.
  FAILS_AS("CreateProcessW", FalseWith(fault));
  return ::CreateProcessW(application, commandLine, processSecurity, threadSecurity, inherit, flags,
                          environment, folder, startup, process);
}

BOOL CreateProcessWithTokenW(HANDLE token, DWORD logonFlags, LPCWSTR application,
                             LPWSTR commandLine, DWORD flags, LPVOID environment, LPCWSTR folder,
                             LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) {
  using CreateProcessWithTokenFunction =
      BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION);
  static const auto create =
      LookUpFunction<CreateProcessWithTokenFunction>(L"advapi32.dll", "CreateProcessWithTokenW");
  if (!create) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  FAILS_AS("CreateProcessWithTokenW", FalseWith(fault));
  return create(token, logonFlags, application, commandLine, flags, environment, folder, startup,
                process);
}

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId) {
  FAILS_AS("OpenProcess", ValueWith(fault, static_cast<HANDLE>(nullptr)));
  return ::OpenProcess(access, inherit, processId);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  // WAIT_FAILED differs from WAIT_TIMEOUT: it says that the wait itself did not work, and nothing
  // about the object's state.
  FAILS_AS("WaitForSingleObject", ValueWith(fault, WAIT_FAILED));
  return ::WaitForSingleObject(object, milliseconds);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD code) {
  FAILS_AS("GetExitCodeProcess", FalseWith(fault));
  return ::GetExitCodeProcess(process, code);
}

NTSTATUS NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS kind, PVOID information, ULONG size,
                                  PULONG needed) {
  static const auto query =
      LookUpFunction<NtQuerySystemInformationFunction>(L"ntdll.dll", "NtQuerySystemInformation");
  // Reported as a status like the other ntdll wrappers, so callers can use ErrorOfNtStatus here
  // too.
  if (!query) return kProcedureNotFound;
  FAILS_AS("NtQuerySystemInformation", NtStatusOf(fault));
  return query(kind, information, size, needed);
}

HRESULT CoCreateInstance(REFCLSID id, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                         LPVOID* object) {
  // COM clears the output pointer when creation fails, and the comma expression does the same
  // before giving the HRESULT. It is evaluated only on an imitated failure, and its outer
  // parentheses keep the macro from taking the comma as an argument separator.
  FAILS_AS("CoCreateInstance", (*object = nullptr, HResultOf(fault)));
  return ::CoCreateInstance(id, outer, context, interfaceId, object);
}

HRESULT SetShellLinkPath(IShellLinkW* link, LPCWSTR path) {
  // A COM method has no global function to stand in for, so the wrapper takes the object and is
  // counted under the interface and method name.
  FAILS_AS("IShellLinkW::SetPath", HResultOf(fault));
  return link->SetPath(path);
}

HRESULT SetShellLinkDescription(IShellLinkW* link, LPCWSTR text) {
  FAILS_AS("IShellLinkW::SetDescription", HResultOf(fault));
  return link->SetDescription(text);
}

HRESULT SaveShellLink(IPersistFile* file, LPCOLESTR path, BOOL remember) {
  // An imitated failure returns before the object is asked to save, so no file is written and the
  // object's current file name does not change.
  FAILS_AS("IPersistFile::Save", HResultOf(fault));
  return file->Save(path, remember);
}

HRESULT SaveShellLinkToStream(IPersistStream* link, IStream* stream, BOOL clearDirty) {
  FAILS_AS("IPersistStream::Save", HResultOf(fault));
  return link->Save(stream, clearDirty);
}

HRESULT ShellDispatchExecute(IShellDispatch2* shell, BSTR file, VARIANT arguments, VARIANT folder,
                             VARIANT operation, VARIANT show) {
  FAILS_AS("IShellDispatch2::ShellExecute", HResultOf(fault));
  return shell->ShellExecute(file, arguments, folder, operation, show);
}

RPC_STATUS UuidCreate(UUID* uuid) {
  // The real call can return RPC_S_UUID_LOCAL_ONLY, which is nonzero although |uuid| is filled; it
  // is passed on as it is, for the caller to judge.
  FAILS_AS("UuidCreate", RpcStatusOf(fault));
  return ::UuidCreate(uuid);
}

}  // namespace lumivane::sys
