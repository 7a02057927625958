#include "platform/protected_folder.h"

#include <rpc.h>
#include <sddl.h>

#include <cwchar>

#include "platform/system_calls.h"
#include "platform/unique_handles.h"

namespace lumivane {

const wchar_t kInstallerOnlySecurity[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
const wchar_t kInstallerOwnedSecurity[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

// Owned by the administrators, with what the folder above passes on.
const wchar_t kInheritingSecurity[] = L"O:BAD:";

}  // namespace

DWORD OpenInstallerOwnedFolder(const std::wstring& root, const std::vector<std::wstring>& names,
                               HeldFolder* folder) {
  *folder = HeldFolder();
  HeldFolder current;
  if (DWORD error = HeldFolder::Open(root, FolderCreation::OpenExisting, &current)) return error;
  for (size_t i = 0; i < names.size(); ++i) {
    HeldFolder next;
    if (DWORD error = current.OpenFolder(names[i], FolderCreation::CreateMissing, &next))
      return error;
    if (DWORD error = current.SetFolderSecurity(
            names[i], i == 0 ? kInstallerOwnedSecurity : kInheritingSecurity))
      return error;
    current = std::move(next);
  }
  *folder = std::move(current);
  return 0;
}

namespace {

// Names tried before giving up; another taken name is a coincidence or somebody guessing.
constexpr int kNameAttempts = 16;

// Eight hexadecimal digits that nobody can foresee.
std::wstring UniqueSuffix() {
  UUID uuid{};
  if (sys::UuidCreate(&uuid) != RPC_S_OK) uuid.Data1 = GetTickCount() ^ GetCurrentProcessId();
  wchar_t text[9] = {};
  std::swprintf(text, 9, L"%08lx", static_cast<unsigned long>(uuid.Data1));
  return text;
}

}  // namespace

DWORD CreateProtectedFolder(const HeldFolder& parent, const std::wstring& stem,
                            HeldFolder* folder) {
  UniqueLocalMemory security;
  if (!sys::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kInstallerOnlySecurity, SDDL_REVISION_1, security.put(), nullptr))
    return GetLastError();
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; error == ERROR_ALREADY_EXISTS && attempt < kNameAttempts; ++attempt)
    error = parent.CreateNewFolder(stem + L"-" + UniqueSuffix(), security.get(), folder);
  return error;
}

}  // namespace lumivane
