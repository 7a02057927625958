#include "platform/destination_folder.h"

#include "platform/path_parts.h"

namespace lumivane {

namespace {

// The key of a folder path: the file system's names ignore case.
std::wstring KeyOf(const std::vector<std::wstring>& names, size_t count) {
  std::wstring key;
  for (size_t i = 0; i < count; ++i) key += (i ? L"\\" : L"") + names[i];
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

bool IsAlreadyThere(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

}  // namespace

DestinationFolder::DestinationFolder(const std::wstring& folder) : path_(folder) {}

DestinationFolder::DestinationFolder(const HeldFolder& folder) : path_(folder.Path()) {
  folders_[L""] = folder;
}

void DestinationFolder::MapFolder(const std::wstring& name, const HeldFolder& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folders_[KeyOf({name}, 1)] = folder;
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
    error = HeldFolder::Open(path_, creation, folder);
  } else {
    HeldFolder parent;
    error = HeldFolderOf(names, count - 1, creation, &parent);
    if (!error) error = parent.OpenFolder(names[count - 1], creation, folder);
  }
  // A folder that is not there yet may be made later; only what was opened is kept.
  if (!error) folders_[key] = *folder;
  return error;
}

DWORD DestinationFolder::HeldParentOf(const std::wstring& relative, FolderCreation creation,
                                      HeldFolder* folder, std::wstring* name) {
  const std::vector<std::wstring> names = PathParts(relative).Components();
  if (names.empty()) return ERROR_INVALID_NAME;
  *name = names.back();
  std::lock_guard<std::mutex> lock(mutex_);
  return HeldFolderOf(names, names.size() - 1, creation, folder);
}

DWORD DestinationFolder::Attributes(const std::wstring& relative) {
  HeldFolder folder;
  std::wstring name;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name) == 0)
    (void)folder.Attributes(name, &attributes);
  return attributes;
}

DWORD DestinationFolder::ClearReadOnly(const std::wstring& relative) {
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name))
    return error;
  return folder.ClearReadOnly(name);
}

DWORD DestinationFolder::DeleteEntry(const std::wstring& relative) {
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name))
    return error;
  return folder.DeleteEntry(name);
}

std::vector<std::wstring> DestinationFolder::FileNames(const std::wstring& relative) {
  std::vector<std::wstring> names;
  const std::vector<std::wstring> parts = PathParts(relative).Components();
  HeldFolder folder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (HeldFolderOf(parts, parts.size(), FolderCreation::OpenExisting, &folder)) return names;
  }
  std::vector<HeldEntry> entries;
  if (folder.List(&entries)) return names;
  for (const HeldEntry& entry : entries)
    if (!entry.IsFolder()) names.push_back(entry.name);
  return names;
}

DWORD DestinationFolder::CreateFolder(const std::wstring& relative) {
  const std::vector<std::wstring> names = PathParts(relative).Components();
  HeldFolder folder;
  std::lock_guard<std::mutex> lock(mutex_);
  return HeldFolderOf(names, names.size(), FolderCreation::CreateMissing, &folder);
}

DWORD DestinationFolder::CreateNewFile(const std::wstring& relative, DWORD attributes,
                                       UniqueFileHandle* file) {
  file->reset();
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldParentOf(relative, FolderCreation::CreateMissing, &folder, &name))
    return error;
  DWORD error = folder.CreateNewFile(name, attributes, 0, file);
  // Whatever took the name meanwhile goes, as the link itself if it is one.
  if (IsAlreadyThere(error) && folder.DeleteEntry(name) == 0)
    error = folder.CreateNewFile(name, attributes, 0, file);
  return error;
}

}  // namespace lumivane
