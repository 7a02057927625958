#include "platform/protected_folder.h"

#include <rpc.h>
#include <sddl.h>

#include <cstring>
#include <cwchar>

#include "platform/path_parts.h"
#include "platform/system_calls.h"
#include "platform/unique_handles.h"

namespace lumivane {

const wchar_t kInstallerOnlySecurity[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
const wchar_t kInstallerOwnedSecurity[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

// Names tried before giving up; another taken name is a coincidence or somebody guessing.
constexpr int kNameAttempts = 16;

constexpr size_t kSuffixDigits = 8;

// Eight hexadecimal digits that nobody can foresee.
std::wstring UniqueSuffix() {
  UUID uuid{};
  if (sys::UuidCreate(&uuid) != RPC_S_OK) uuid.Data1 = GetTickCount() ^ GetCurrentProcessId();
  wchar_t text[9] = {};
  std::swprintf(text, 9, L"%08lx", static_cast<unsigned long>(uuid.Data1));
  return text;
}

}  // namespace

DWORD CreateProtectedFolder(const HeldFolder& parent, const std::wstring& stem, HeldFolder* folder,
                            FolderUse use, IChangeRecorder* recorder) {
  UniqueLocalMemory security;
  if (!sys::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kInstallerOnlySecurity, SDDL_REVISION_1, security.put(), nullptr))
    return GetLastError();
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; error == ERROR_ALREADY_EXISTS && attempt < kNameAttempts; ++attempt) {
    const std::wstring name = stem + L"-" + UniqueSuffix();
    // A name that is taken is somebody else's: only a free one is noted.
    DWORD attributes = 0;
    if (recorder) {
      const DWORD there = parent.Attributes(name, &attributes);
      if (there == 0) continue;
      if (there != ERROR_FILE_NOT_FOUND) return there;
      if (const DWORD recordError = recorder->WillCreateFolder(parent.PathOf(name)))
        return recordError;
    }
    error = parent.CreateNewFolder(name, security.get(), folder, use);
  }
  return error;
}

namespace {

// Owned by the administrators, with what the folder above passes on.
const wchar_t kOwnedByAdministrators[] = L"O:BA";
// What an entry that is not the installer's is renamed to: its name, this and random digits.
const wchar_t kMovedAsideMark[] = L".moved-";

UniqueLocalMemory DescriptorOf(const wchar_t* security) {
  UniqueLocalMemory descriptor;
  (void)sys::ConvertStringSecurityDescriptorToSecurityDescriptorW(security, SDDL_REVISION_1,
                                                                  descriptor.put(), nullptr);
  return descriptor;
}

bool IsMovedAside(const std::wstring& name) {
  const size_t mark = name.rfind(kMovedAsideMark);
  return mark != std::wstring::npos &&
         name.size() == mark + std::wcslen(kMovedAsideMark) + kSuffixDigits;
}

// Renames the entry |name| of |parent| out of the way, under a name of its own beside it, told to
// |recorder| (when given) first.
DWORD MoveAside(const HeldFolder& parent, const std::wstring& name, IChangeRecorder* recorder) {
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; error == ERROR_ALREADY_EXISTS && attempt < kNameAttempts; ++attempt) {
    const std::wstring newName = name + kMovedAsideMark + UniqueSuffix();
    if (recorder) {
      // A taken name is passed over before it is recorded: a rollback would rename whatever
      // bears it.
      DWORD attributes = 0;
      if (parent.Attributes(newName, &attributes) != ERROR_FILE_NOT_FOUND) continue;
      if (DWORD recordError = recorder->WillRename(parent, name, newName)) return recordError;
    }
    error = parent.RenameEntry(name, newName);
  }
  return error;
}

// Makes the new folder |name| of |parent| with |security|, told to |recorder| (when given) first
// unless an entry of that name is there. Returns what CreateNewFolder returns, or the error of a
// look that failed.
DWORD CreateRecordedFolder(const HeldFolder& parent, const std::wstring& name,
                           PSECURITY_DESCRIPTOR security, HeldFolder* folder,
                           IChangeRecorder* recorder) {
  DWORD attributes = 0;
  if (recorder) {
    const DWORD found = parent.Attributes(name, &attributes);
    if (found && found != ERROR_FILE_NOT_FOUND) return found;
    if (found) {
      if (DWORD error = recorder->WillCreateFolder(parent.PathOf(name))) return error;
    }
  }
  return parent.CreateNewFolder(name, security, folder);
}

// Reads the owner and DACL of the entry |name| of |parent| into |descriptor|. A security that the
// administrators may not read is nobody's that the installer made (its own always lets them):
// that is an answer, an empty descriptor. Returns 0 or the Windows error of a read that failed.
DWORD ReadSecurity(const HeldFolder& parent, const std::wstring& name,
                   UniqueLocalMemory* descriptor) {
  const DWORD error = parent.SecurityOf(name, descriptor);
  return error == ERROR_ACCESS_DENIED ? 0 : error;
}

// Whether the entry |name| of |parent| is a real folder (no link, no file) whose security is the
// installer's for |entry|, into |installers|; where the volume keeps no security to judge by, any
// real folder is. Returns 0, or the Windows error of a look that failed: that tells nothing of
// whose the entry is.
DWORD IsInstallersFolder(const HeldFolder& parent, const std::wstring& name, InstallerEntry entry,
                         bool judged, bool* installers) {
  *installers = false;
  DWORD attributes = 0;
  if (DWORD error = parent.Attributes(name, &attributes)) return error;
  if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
      FILE_ATTRIBUTE_DIRECTORY)
    return 0;
  if (!judged) {
    *installers = true;
    return 0;
  }
  UniqueLocalMemory descriptor;
  if (DWORD error = ReadSecurity(parent, name, &descriptor)) return error;
  *installers = IsInstallersSecurity(descriptor.get(), entry);
  return 0;
}

// Holds the folder |name| of |parent| into |folder|: made new with its security in the making, or
// the existing one when it is the installer's; any other entry of that name is moved aside first.
DWORD MakeOrKeep(const HeldFolder& parent, const std::wstring& name, InstallerEntry entry,
                 bool judged, HeldFolder* folder, std::wstring* refused,
                 IChangeRecorder* recorder) {
  const UniqueLocalMemory security = DescriptorOf(
      entry == InstallerEntry::MakerFolder ? kInstallerOwnedSecurity : kOwnedByAdministrators);
  DWORD error = security ? CreateRecordedFolder(parent, name, security.get(), folder, recorder)
                         : GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    bool installers = false;
    error = IsInstallersFolder(parent, name, entry, judged, &installers);
    if (!error && installers) {
      error = parent.OpenFolder(name, FolderCreation::OpenExisting, folder);
    } else if (!error) {
      error = MoveAside(parent, name, recorder);
      if (!error) error = CreateRecordedFolder(parent, name, security.get(), folder, recorder);
    }
  }
  if (error) *refused = parent.PathOf(name);
  return error;
}

// Moves aside every entry below |folder| whose security is not what the installer gives it, and
// looks into every folder that is the installer's. Entries moved aside before are left alone.
DWORD MoveAsideWhatIsNotTheInstallers(const HeldFolder& folder, std::wstring* refused,
                                      IChangeRecorder* recorder) {
  std::vector<HeldEntry> entries;
  if (DWORD error = folder.List(&entries)) {
    *refused = folder.Path();
    return error;
  }
  for (const HeldEntry& entry : entries) {
    if (IsMovedAside(entry.name)) continue;
    // A link is never the installer's; a security that cannot be read tells nothing.
    UniqueLocalMemory descriptor;
    if (DWORD error = entry.IsLink() ? 0 : ReadSecurity(folder, entry.name, &descriptor)) {
      *refused = folder.PathOf(entry.name);
      return error;
    }
    if (entry.IsLink() || !IsInstallersSecurity(descriptor.get(), InstallerEntry::Below)) {
      if (DWORD error = MoveAside(folder, entry.name, recorder)) {
        *refused = folder.PathOf(entry.name);
        return error;
      }
      continue;
    }
    if (!entry.IsFolder()) continue;
    HeldFolder below;
    DWORD error = folder.OpenFolder(entry.name, FolderCreation::OpenExisting, &below);
    if (!error) error = MoveAsideWhatIsNotTheInstallers(below, refused, recorder);
    if (error) {
      if (refused->empty()) *refused = folder.PathOf(entry.name);
      return error;
    }
  }
  return 0;
}

// Tells in |keeps| whether the volume of |parent| keeps the security that a folder is given in
// the making, so that an existing folder's security tells whose it is (the file systems of Wine
// keep none). The probe folder that tells it is told to |recorder| (when given) before it is
// made: a run that ends before the probe is removed again leaves it to the rollback. Returns 0,
// or the Windows error of a probe that could not be made, which tells nothing of the volume.
DWORD KeepsSecurity(const HeldFolder& parent, IChangeRecorder* recorder, bool* keeps) {
  *keeps = false;
  HeldFolder probe;
  if (DWORD error = CreateProtectedFolder(parent, L"Lumivane security probe", &probe,
                                          FolderUse::Kept, recorder))
    return error;
  const std::wstring name = PathParts(probe.Path()).Last();
  probe.Release();
  UniqueLocalMemory descriptor;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  *keeps = parent.SecurityOf(name, &descriptor) == 0 &&
           GetSecurityDescriptorControl(descriptor.get(), &control, &revision) &&
           (control & SE_DACL_PROTECTED);
  (void)parent.RemoveFolder(name);
  return 0;
}

}  // namespace

DWORD OpenInstallerOwnedFolder(const std::wstring& root, const std::vector<std::wstring>& names,
                               HeldFolder* folder, std::wstring* refused, IChangeRecorder* recorder,
                               HeldFolder* first) {
  *folder = HeldFolder();
  std::wstring refusedHere;
  std::wstring& refusedEntry = refused ? *refused : refusedHere;
  refusedEntry.clear();
  HeldFolder current;
  if (DWORD error = HeldFolder::Open(root, FolderCreation::OpenExisting, &current)) {
    refusedEntry = root;
    return error;
  }
  // Without the probe's answer an existing folder would count as the installer's.
  bool judged = false;
  if (DWORD error = KeepsSecurity(current, recorder, &judged)) {
    refusedEntry = root;
    return error;
  }
  HeldFolder maker;
  for (size_t i = 0; i < names.size(); ++i) {
    HeldFolder next;
    const InstallerEntry entry = i == 0 ? InstallerEntry::MakerFolder : InstallerEntry::Below;
    if (DWORD error = MakeOrKeep(current, names[i], entry, judged, &next, &refusedEntry, recorder))
      return error;
    if (i == 0) maker = next;
    current = std::move(next);
  }
  if (judged && maker.IsHeld()) {
    if (DWORD error = MoveAsideWhatIsNotTheInstallers(maker, &refusedEntry, recorder)) return error;
  }
  if (first) *first = maker;
  *folder = std::move(current);
  return 0;
}

bool IsInstallersSecurity(PSECURITY_DESCRIPTOR descriptor, InstallerEntry entry) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!descriptor || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner ||
      !IsValidSid(owner))
    return false;
  if (!IsWellKnownSid(owner, WinBuiltinAdministratorsSid) &&
      !IsWellKnownSid(owner, WinLocalSystemSid))
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
      !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl ||
      dacl->AceCount == 0)
    return false;
  const bool protectedDacl = control & SE_DACL_PROTECTED;
  if (entry == InstallerEntry::Below) {
    // Only what the folder above passes on.
    if (protectedDacl) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace) || !(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE))
        return false;
    }
    return true;
  }
  // Exactly the protection that the installer gives the maker's folder.
  if (!protectedDacl) return false;
  const UniqueLocalMemory reference = DescriptorOf(kInstallerOwnedSecurity);
  BOOL referencePresent = FALSE;
  PACL referenceDacl = nullptr;
  if (!reference ||
      !GetSecurityDescriptorDacl(reference.get(), &referencePresent, &referenceDacl, &defaulted) ||
      !referenceDacl || referenceDacl->AceCount != dacl->AceCount)
    return false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    void* expected = nullptr;
    if (!GetAce(dacl, i, &ace) || !GetAce(referenceDacl, i, &expected)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceSize != static_cast<const ACE_HEADER*>(expected)->AceSize ||
        std::memcmp(ace, expected, header->AceSize) != 0)
      return false;
  }
  return true;
}

}  // namespace lumivane
