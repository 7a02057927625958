#pragma once
// The system calls of the installer and the uninstaller that can fail because of the system:
// files and folders, attributes and times, security, the registry, known folders, processes and
// shell links. Each takes and returns what the system's own function does; the rest of the
// program calls these instead, so that a test build can count them and fail any one of them
// (platform/fault_seam.h). Functions that the system may lack are looked up at run time and fail
// as missing (ERROR_PROC_NOT_FOUND in the form of their result) where it lacks them.

#include <accctrl.h>
#include <rpc.h>
#include <shlobj.h>
#include <windows.h>
#include <winternl.h>
// After windows.h, which it builds on.
#include <shldisp.h>

namespace lumivane::sys {

// Files and folders.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL SetEndOfFile(HANDLE file);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                  DWORD size);
BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                DWORD size);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
BOOL DeleteFileW(LPCWSTR path);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
DWORD GetFullPathNameW(LPCWSTR path, DWORD capacity, LPWSTR buffer, LPWSTR* filePart);
// GetTempPath2W where the system has it, GetTempPathW elsewhere.
DWORD GetTempPath2W(DWORD capacity, LPWSTR buffer);
// The native file calls of ntdll.dll.
NTSTATUS NtCreateFile(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES object,
                      PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG attributes, ULONG share,
                      ULONG disposition, ULONG options, PVOID extended, ULONG extendedSize);
NTSTATUS NtQueryDirectoryFile(HANDLE folder, HANDLE event, PIO_APC_ROUTINE routine, PVOID context,
                              PIO_STATUS_BLOCK io, PVOID information, ULONG size,
                              FILE_INFORMATION_CLASS kind, BOOLEAN single, PUNICODE_STRING mask,
                              BOOLEAN restart);
NTSTATUS NtSetInformationFile(HANDLE file, PIO_STATUS_BLOCK io, PVOID information, ULONG size,
                              FILE_INFORMATION_CLASS kind);
// The Windows error of |status| (RtlNtStatusToDosError); not a call of its own.
DWORD ErrorOfNtStatus(NTSTATUS status);

// Security.
DWORD GetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                      PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
DWORD SetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner,
                      PSID group, PACL dacl, PACL sacl);
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG size);
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a0, DWORD a1,
                              DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7,
                              PSID* sid);
BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL member);
BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL DuplicateTokenEx(HANDLE token, DWORD access, LPSECURITY_ATTRIBUTES security,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate);
BOOL LookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD size,
                           PTOKEN_PRIVILEGES previous, PDWORD previousSize);

// The registry.
LONG RegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key);
LONG RegCreateKeyExW(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved,
                   LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWrite);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD length, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);
// RegDeleteTreeW of advapi32, looked up at run time.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subkey);
DWORD SHDeleteKeyW(HKEY key, LPCWSTR subkey);

// Known folders.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* items);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE items, LPWSTR path);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
// SHGetKnownFolderPath of shell32, looked up at run time.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);

// Processes.
BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                    LPSECURITY_ATTRIBUTES threadSecurity, BOOL inherit, DWORD flags,
                    LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                    LPPROCESS_INFORMATION process);
// CreateProcessWithTokenW of advapi32, looked up at run time.
BOOL CreateProcessWithTokenW(HANDLE token, DWORD logonFlags, LPCWSTR application,
                             LPWSTR commandLine, DWORD flags, LPVOID environment, LPCWSTR folder,
                             LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process);
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD code);
// NtQuerySystemInformation of ntdll.dll, looked up at run time.
NTSTATUS NtQuerySystemInformation(SYSTEM_INFORMATION_CLASS kind, PVOID information, ULONG size,
                                  PULONG needed);

// COM and shell links.
HRESULT CoCreateInstance(REFCLSID id, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                         LPVOID* object);
HRESULT SetShellLinkPath(IShellLinkW* link, LPCWSTR path);
HRESULT SetShellLinkDescription(IShellLinkW* link, LPCWSTR text);
HRESULT SaveShellLink(IPersistFile* file, LPCOLESTR path, BOOL remember);
// IPersistStream::Save of a shell link into |stream|.
HRESULT SaveShellLinkToStream(IPersistStream* link, IStream* stream, BOOL clearDirty);
// IShellDispatch2::ShellExecute: the desktop shell starts a program or opens a document in its
// own process.
HRESULT ShellDispatchExecute(IShellDispatch2* shell, BSTR file, VARIANT arguments, VARIANT folder,
                             VARIANT operation, VARIANT show);

// Random numbers for names.
RPC_STATUS UuidCreate(UUID* uuid);

}  // namespace lumivane::sys
