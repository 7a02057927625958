#include "tests/support/folder_security.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/unique_handles.h"

namespace lumivane {

std::string FolderSecurityFault(const std::wstring& path, const FolderSecurity& expected) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  UniqueLocalMemory descriptor;
  if (DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          &owner, nullptr, &dacl, nullptr, descriptor.put()))
    return "its security cannot be read: error " + std::to_string(error);
  if (expected.owner && (!owner || !IsWellKnownSid(owner, *expected.owner)))
    return "it has another owner";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.get(), &control, &revision) ||
      !(control & SE_DACL_PROTECTED))
    return "its DACL is not protected from inheritance";
  if (!dacl || dacl->AceCount != expected.grants.size())
    return "its DACL does not hold " + std::to_string(expected.grants.size()) + " entries";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return "entry " + std::to_string(i) + " cannot be read";
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
        allowed->Header.AceFlags != (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) ||
        allowed->Mask != expected.grants[i].access ||
        !IsWellKnownSid(const_cast<DWORD*>(&allowed->SidStart), expected.grants[i].grantee))
      return "entry " + std::to_string(i) + " is not the expected grant";
  }
  return {};
}

bool KeepsFolderSecurity(const std::wstring& probe, const FolderSecurity& expected) {
  UniqueLocalMemory descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(expected.descriptor, SDDL_REVISION_1,
                                                            descriptor.put(), nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  if (!CreateDirectoryW(probe.c_str(), &attributes)) return false;
  const bool kept = FolderSecurityFault(probe, expected).empty();
  RemoveDirectoryW(probe.c_str());
  return kept;
}

}  // namespace lumivane
