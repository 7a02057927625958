#include "platform/destination_folder.h"

#include "platform/file_system.h"
#include "platform/path_parts.h"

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

DestinationFolder::DestinationFolder(const std::wstring& folder)
    : path_(folder), held_(IsBelowTrustedRoot(folder)) {}

DestinationFolder::DestinationFolder(const HeldFolder& folder) : path_(folder.Path()), held_(true) {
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

std::wstring DestinationFolder::PlainPath(const std::wstring& relative) const {
  return path_ + L"\\" + relative;
}

DWORD DestinationFolder::Attributes(const std::wstring& relative) {
  if (!held_) return GetFileAttributesW(PlainPath(relative).c_str());
  HeldFolder folder;
  std::wstring name;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name) == 0)
    (void)folder.Attributes(name, &attributes);
  return attributes;
}

DWORD DestinationFolder::ClearReadOnly(const std::wstring& relative) {
  if (!held_)
    return SetFileAttributesW(PlainPath(relative).c_str(), FILE_ATTRIBUTE_NORMAL) ? 0
                                                                                  : GetLastError();
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name))
    return error;
  return folder.ClearReadOnly(name);
}

DWORD DestinationFolder::DeleteEntry(const std::wstring& relative) {
  if (!held_) return DeleteFileW(PlainPath(relative).c_str()) ? 0 : GetLastError();
  HeldFolder folder;
  std::wstring name;
  if (DWORD error = HeldParentOf(relative, FolderCreation::OpenExisting, &folder, &name))
    return error;
  return folder.DeleteEntry(name);
}

std::vector<std::wstring> DestinationFolder::FileNames(const std::wstring& relative) {
  std::vector<std::wstring> names;
  if (!held_) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((PlainPath(relative) + L"\\*").c_str(), &entry));
    if (!find) return names;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    } while (FindNextFileW(find.get(), &entry));
    return names;
  }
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
  if (!held_) return CreateFolderPath(PlainPath(relative)) ? 0 : ERROR_CANNOT_MAKE;
  const std::vector<std::wstring> names = PathParts(relative).Components();
  HeldFolder folder;
  std::lock_guard<std::mutex> lock(mutex_);
  return HeldFolderOf(names, names.size(), FolderCreation::CreateMissing, &folder);
}

DWORD DestinationFolder::CreateNewFile(const std::wstring& relative, DWORD attributes,
                                       UniqueFileHandle* file) {
  file->reset();
  if (!held_) {
    const std::wstring target = PlainPath(relative);
    // The target is normally gone by now, so it is created as a new file: Wine truncates the file
    // of a CREATE_ALWAYS even when it has just made it, and Linux's ext4 then writes a truncated
    // file out when it is closed, which costs as much as the writing. Should a file have appeared
    // meanwhile, it is replaced.
    const DWORD flags = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    const auto create = [&] {
      UniqueFileHandle created(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                           CREATE_NEW, flags, nullptr));
      if (!created && GetLastError() == ERROR_FILE_EXISTS)
        created.reset(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                                  flags, nullptr));
      return created;
    };
    // Most files go into a folder that exists by then; the folders on the way are made only when
    // the file cannot be created without them.
    *file = create();
    if (!*file && GetLastError() == ERROR_PATH_NOT_FOUND) {
      const size_t cut = target.find_last_of(L"\\/");
      if (cut != std::wstring::npos && CreateFolderPath(target.substr(0, cut))) *file = create();
    }
    return *file ? 0 : GetLastError();
  }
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
