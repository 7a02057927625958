#include "platform/destination_folder.h"

#include <rpc.h>

#include <algorithm>
#include <cwchar>

#include "platform/exclusive_lock.h"
#include "platform/path_parts.h"
#include "platform/system_calls.h"
#include "platform/waits.h"

namespace lumivane {

namespace {

// Names tried for a new file before giving up; another taken name is a coincidence or somebody
// guessing.
constexpr int kNameAttempts = 16;
// A file deleted while another process still holds it open keeps its name until that process
// lets go; the new file waits this often this long for the name.
constexpr int kNameRechecks = 6;
constexpr DWORD kNameRecheckWait = 400;

// A name as the file system compares it: without regard to case.
std::wstring Comparable(std::wstring name) {
  if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

// The key of a folder path.
std::wstring KeyOf(const std::vector<std::wstring>& names, size_t count) {
  std::wstring key;
  for (size_t i = 0; i < count; ++i) key += (i ? L"\\" : L"") + names[i];
  return Comparable(key);
}

std::vector<std::wstring> ComparableNames(const std::wstring& relative) {
  std::vector<std::wstring> names = PathParts(relative).Components();
  for (std::wstring& name : names) name = Comparable(name);
  return names;
}

bool StartsWithTwoSeparators(const std::wstring& path) {
  return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
         (path[1] == L'\\' || path[1] == L'/');
}

bool IsAlreadyThere(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

}  // namespace

DestinationFolder::DestinationFolder(const std::wstring& folder) : path_(folder) {}

DestinationFolder::DestinationFolder(const HeldFolder& folder) : path_(folder.Path()) {
  folders_[L""] = folder;
}

void DestinationFolder::MapFolder(const std::wstring& relative, const HeldFolder& folder) {
  const std::vector<std::wstring> names = PathParts(relative).Components();
  ExclusiveLock lock(&lock_);
  folders_[KeyOf(names, names.size())] = folder;
}

void DestinationFolder::TrustAsAdministratorsOnly(const std::wstring& relative) {
  ExclusiveLock lock(&lock_);
  administratorsOnly_.push_back(ComparableNames(relative));
}

bool DestinationFolder::IsAdministratorsOnly(const std::wstring& relative) const {
  const std::vector<std::wstring> names = ComparableNames(relative);
  // Set before the workers start, read only afterwards.
  for (const std::vector<std::wstring>& root : administratorsOnly_)
    if (root.size() < names.size() && std::equal(root.begin(), root.end(), names.begin()))
      return true;
  return false;
}

DWORD DestinationFolder::OpenAdministratorsFile(const std::wstring& relative,
                                                UniqueFileHandle* file) {
  file->reset();
  if (!IsAdministratorsOnly(relative)) return ERROR_ACCESS_DENIED;
  const std::vector<std::wstring> names = PathParts(relative).Components();
  HeldFolder folder;
  {
    ExclusiveLock lock(&lock_);
    if (DWORD error = HeldFolderOf(names, names.size() - 1, FolderCreation::OpenExisting, &folder))
      return error;
    // A folder that somebody else may change lets them swap its files: its own files are not
    // asked about then. Asked once per folder.
    const std::wstring key = KeyOf(names, names.size() - 1);
    auto known = administratorsFolders_.find(key);
    if (known == administratorsFolders_.end())
      known = administratorsFolders_.emplace(key, folder.IsAdministratorsOnly()).first;
    if (!known->second) return ERROR_ACCESS_DENIED;
  }
  const std::wstring& name = names.back();
  UniqueFileHandle opened;
  if (DWORD error =
          folder.OpenFile(name, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, false, &opened))
    return error == kRefusedLinkError ? ERROR_ACCESS_DENIED : error;
  if (!IsAdministratorsOnlyEntry(opened.get(), folder.PathOf(name), HeldKind::File))
    return ERROR_ACCESS_DENIED;
  *file = std::move(opened);
  return 0;
}

DWORD DestinationFolder::HeldFolderOf(const std::vector<std::wstring>& names, size_t count,
                                      FolderCreation creation, HeldFolder* folder) {
  const std::wstring key = KeyOf(names, count);
  const auto known = folders_.find(key);
  if (known != folders_.end()) {
    *folder = known->second;
    return 0;
  }
  DWORD error = 0;
  if (count == 0) {
    error = OpenOrMakeRoot(creation, folder);
  } else {
    HeldFolder parent;
    error = HeldFolderOf(names, count - 1, creation, &parent);
    if (!error) error = OpenOrMakeChild(parent, names[count - 1], creation, folder);
  }
  // A folder that is not there yet may be made later; only what was opened is kept.
  if (!error) folders_[key] = *folder;
  return error;
}

DWORD DestinationFolder::OpenOrMakeChild(const HeldFolder& parent, const std::wstring& name,
                                         FolderCreation creation, HeldFolder* folder) {
  if (!recorder_ || creation == FolderCreation::OpenExisting)
    return parent.OpenFolder(name, creation, folder);
  const DWORD error = parent.OpenFolder(name, FolderCreation::OpenExisting, folder);
  if (error != ERROR_PATH_NOT_FOUND) return error;
  if (const DWORD recordError = recorder_->WillCreateFolder(parent.PathOf(name)))
    return recordError;
  return parent.OpenFolder(name, FolderCreation::CreateMissing, folder);
}

DWORD DestinationFolder::OpenOrMakeRoot(FolderCreation creation, HeldFolder* folder) {
  if (!recorder_ || creation == FolderCreation::OpenExisting)
    return HeldFolder::Open(path_, creation, folder);
  // The deepest folder on the way that is there, then each missing one made after it.
  const std::vector<std::wstring> names = PathParts(path_).Components();
  size_t there = names.size();
  DWORD error = ERROR_PATH_NOT_FOUND;
  for (; there > 0; --there) {
    std::wstring path = StartsWithTwoSeparators(path_) ? L"\\\\" : L"";
    for (size_t i = 0; i < there; ++i) path += (i ? L"\\" : L"") + names[i];
    error = HeldFolder::Open(path, FolderCreation::OpenExisting, folder);
    if (error != ERROR_PATH_NOT_FOUND) break;
  }
  if (error) return error;
  for (size_t i = there; i < names.size(); ++i) {
    HeldFolder next;
    if (DWORD childError = OpenOrMakeChild(*folder, names[i], creation, &next)) return childError;
    *folder = std::move(next);
  }
  return 0;
}

DWORD DestinationFolder::HeldParentOf(const std::wstring& relative, FolderCreation creation,
                                      HeldFolder* folder, std::wstring* name) {
  const std::vector<std::wstring> names = PathParts(relative).Components();
  if (names.empty()) return ERROR_INVALID_NAME;
  *name = names.back();
  ExclusiveLock lock(&lock_);
  return HeldFolderOf(names, names.size() - 1, creation, folder);
}

DWORD DestinationFolder::List(const std::wstring& relative, std::vector<HeldEntry>* entries) {
  entries->clear();
  const std::vector<std::wstring> parts = PathParts(relative).Components();
  HeldFolder folder;
  {
    ExclusiveLock lock(&lock_);
    if (DWORD error = HeldFolderOf(parts, parts.size(), FolderCreation::OpenExisting, &folder))
      return error;
  }
  return folder.List(entries);
}

DWORD DestinationFolder::DeleteEntry(const std::wstring& relative) {
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name))
    return error;
  return recorder_ ? recorder_->MoveAside(folder, name) : folder.DeleteEntry(name);
}

DWORD DestinationFolder::CreateFolder(const std::wstring& relative) {
  const std::vector<std::wstring> names = PathParts(relative).Components();
  HeldFolder folder;
  ExclusiveLock lock(&lock_);
  return HeldFolderOf(names, names.size(), FolderCreation::CreateMissing, &folder);
}

std::wstring DestinationFolder::TemporaryName() {
  ExclusiveLock lock(&lock_);
  if (temporaryStem_.empty()) {
    UUID uuid{};
    if (sys::UuidCreate(&uuid) != RPC_S_OK) uuid.Data1 = GetTickCount() ^ GetCurrentProcessId();
    wchar_t stem[16] = {};
    std::swprintf(stem, 16, L"~%08lx", static_cast<unsigned long>(uuid.Data1));
    temporaryStem_ = stem;
  }
  return temporaryStem_ + L"-" + std::to_wstring(++temporaryCount_) + L".new";
}

Placement DestinationFolder::CreateNewFile(const std::wstring& relative, DWORD attributes,
                                           TargetState target, NewFile* file) {
  file->handle.reset();
  file->temporary = false;
  file->replacing = false;
  file->madeAs.clear();
  Placement made;
  made.createError =
      HeldParentOf(relative, FolderCreation::CreateMissing, &file->folder, &file->name);
  if (made.createError) return made;
  if (target == TargetState::Free) {
    if (recorder_) {
      made.createError = recorder_->WillCreateFile(file->folder.PathOf(file->name));
      if (made.createError) return made;
    }
    made.createError = file->folder.CreateNewFile(file->name, attributes, 0, &file->handle);
    if (!made.createError) file->madeAs = file->name;
    // Whatever took the name meanwhile is replaced as a taken name is.
    if (!IsAlreadyThere(made.createError)) return made;
  }
  if (recorder_) {
    // The old entry goes into the run's backups, and the new file takes its name at once: a
    // rollback, or a new file that does not arrive whole, puts the old one back over it.
    made.asideError = recorder_->MoveAside(file->folder, file->name);
    const bool moved = made.asideError == 0;
    // Gone meanwhile: the file that takes the free name is the run's own.
    if (made.asideError == ERROR_FILE_NOT_FOUND)
      made.asideError = recorder_->WillCreateFile(file->folder.PathOf(file->name));
    if (made.asideError) return made;
    made.createError = file->folder.CreateNewFile(file->name, attributes, 0, &file->handle);
    if (!made.createError) {
      file->madeAs = file->name;
      file->replacing = moved;
      return made;
    }
    // Another entry took the name meanwhile: it is replaced once the file is written.
    if (!IsAlreadyThere(made.createError)) {
      if (moved) (void)recorder_->MoveBack(file->folder, file->name);
      return made;
    }
  }
  made.createError = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; IsAlreadyThere(made.createError) && attempt < kNameAttempts; ++attempt) {
    const std::wstring temporary = TemporaryName();
    // A run that ends before the file takes its place leaves no temporary file behind.
    if (recorder_) {
      if (DWORD recordError = recorder_->WillCreateFile(file->folder.PathOf(temporary))) {
        made.createError = recordError;
        return made;
      }
    }
    made.createError = file->folder.CreateNewFile(temporary, attributes, 0, &file->handle);
    if (!made.createError) file->madeAs = temporary;
  }
  file->temporary = made.createError == 0;
  return made;
}

Placement DestinationFolder::PutInPlace(NewFile* file) {
  if (!file->temporary) return {};
  const Placement placement = ReplaceEntry(file->folder, file->name, file->handle.get());
  if (placement.createError == 0) file->temporary = false;
  return placement;
}

DWORD DestinationFolder::Discard(NewFile* file, DWORD* deleteError) {
  const DWORD deleted = DeleteOpenFile(&file->handle);
  if (deleteError) *deleteError = deleted;
  if (!file->replacing) return 0;
  file->replacing = false;
  return recorder_->MoveBack(file->folder, file->name);
}

Placement DestinationFolder::ReplaceRecordedEntry(const HeldFolder& folder,
                                                  const std::wstring& name, HANDLE made) {
  Placement placement;
  // The old entry goes into the run's backups, from where a rollback puts it back.
  placement.asideError = recorder_->MoveAside(folder, name);
  // Gone meanwhile: the file that takes the free name is the run's own.
  if (placement.asideError == ERROR_FILE_NOT_FOUND)
    placement.asideError = recorder_->WillCreateFile(folder.PathOf(name));
  if (placement.asideError) return placement;
  placement.createError = folder.RenameInto(made, name, false);
  if (placement.createError) (void)recorder_->MoveBack(folder, name);
  return placement;
}

Placement DestinationFolder::ReplaceEntry(const HeldFolder& folder, const std::wstring& name,
                                          HANDLE made) {
  if (recorder_) return ReplaceRecordedEntry(folder, name, made);
  Placement placement;
  // The old entry goes first and the new file takes the free name: a rename over a file makes
  // some file systems (ext4) write the new file out at once. A read-only file, a link to a folder
  // or a file in use is left to the held deletion, which clears what it can and says why not.
  placement.asideError = folder.DeletePlainFile(name);
  if (placement.asideError && placement.asideError != ERROR_FILE_NOT_FOUND)
    placement.asideError = folder.DeleteEntry(name);
  if (placement.asideError == ERROR_FILE_NOT_FOUND) placement.asideError = 0;
  if (placement.asideError) return placement;
  placement.createError = folder.RenameInto(made, name, false);
  // A file deleted while another process holds it keeps its name until that process lets go.
  for (int check = 0; check < kNameRechecks && (IsAlreadyThere(placement.createError) ||
                                                placement.createError == ERROR_ACCESS_DENIED);
       ++check) {
    WaitMilliseconds(kNameRecheckWait);
    placement.createError = folder.RenameInto(made, name, false);
  }
  return placement;
}

}  // namespace lumivane
