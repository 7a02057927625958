#pragma once
// What a folder's security must be: its owner, and a DACL of its own (protected from inheritance)
// whose grants are each passed on to files and folders.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

struct FolderGrant {
  WELL_KNOWN_SID_TYPE grantee;
  ACCESS_MASK access;
};

struct FolderSecurity {
  std::optional<WELL_KNOWN_SID_TYPE> owner;  // none: any owner
  std::vector<FolderGrant> grants;           // in the DACL's order, and nothing else
  const wchar_t* descriptor;                 // the same as a security descriptor string
};

// What keeps the security of |path| from being |expected|; empty when nothing does.
std::string FolderSecurityFault(const std::wstring& path, const FolderSecurity& expected);

// Whether the file system keeps the security that the new folder |probe| is created with (the
// folder is removed again); some (FAT volumes, Wine's mapping onto Unix file modes) keep none.
bool KeepsFolderSecurity(const std::wstring& probe, const FolderSecurity& expected);

}  // namespace lumivane
