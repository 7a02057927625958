#pragma once
// The folder an archive is unpacked into, as the extraction sees it: every question and change
// names an entry by its path relative to the folder (a cleaned member name, "/" or "\" between
// the names). Each folder on the way is held and every entry is reached without following a link
// (see held_folder.h), wherever the folder is: a host's plug-in folder or a chosen one may lie
// anywhere that a standard user can write to.
//
// All operations may be called from several threads at once.

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/held_folder.h"
#include "platform/unique_handles.h"

namespace lumivane {

class DestinationFolder {
 public:
  // The folder |folder|, to be held. Nothing is opened or made yet.
  explicit DestinationFolder(const std::wstring& folder);
  // The already held folder |folder|.
  explicit DestinationFolder(const HeldFolder& folder);
  DestinationFolder(const DestinationFolder&) = delete;
  DestinationFolder& operator=(const DestinationFolder&) = delete;

  // The folder's path, for the installation log and the error texts.
  const std::wstring& Path() const { return path_; }

  // Entries below the folder |name| (one name) of a held destination go into |folder| instead, a
  // held folder that the caller made beside it under a name of its own.
  void MapFolder(const std::wstring& name, const HeldFolder& folder);

  // The entry's own attributes; INVALID_FILE_ATTRIBUTES when there is none or it cannot be
  // reached without following a link.
  DWORD Attributes(const std::wstring& relative);
  bool Exists(const std::wstring& relative) {
    return Attributes(relative) != INVALID_FILE_ATTRIBUTES;
  }
  // Clears what would stop the file's deletion: its read-only attribute. Returns 0 or the Windows
  // error.
  [[nodiscard]] DWORD ClearReadOnly(const std::wstring& relative);
  // Deletes the file (a link in its place as the link itself). Returns 0 or the Windows error.
  [[nodiscard]] DWORD DeleteEntry(const std::wstring& relative);
  // The names of the files (not folders) directly in the folder |relative|; none when it does not
  // exist or cannot be reached.
  std::vector<std::wstring> FileNames(const std::wstring& relative);

  // Makes the folder |relative| and the missing ones on the way; an existing folder is fine.
  // Returns 0, kRefusedLinkError or another Windows error.
  [[nodiscard]] DWORD CreateFolder(const std::wstring& relative);
  // Creates the file |relative| anew, replacing one of that name, with |attributes|, open for
  // writing and deletion and shared with nobody; missing folders on the way are made. Returns 0,
  // kRefusedLinkError or another Windows error.
  [[nodiscard]] DWORD CreateNewFile(const std::wstring& relative, DWORD attributes,
                                    UniqueFileHandle* file);

 private:
  // The held folder |relative| (a folder path, "" for the destination itself), opened or made.
  DWORD HeldFolderOf(const std::vector<std::wstring>& names, size_t count, FolderCreation creation,
                     HeldFolder* folder);
  // The held folder of the entry |relative| and the entry's own name.
  DWORD HeldParentOf(const std::wstring& relative, FolderCreation creation, HeldFolder* folder,
                     std::wstring* name);

  std::wstring path_;
  std::mutex mutex_;
  // The folders opened so far, by their relative path in upper case ("" is the destination).
  std::map<std::wstring, HeldFolder> folders_;
};

}  // namespace lumivane
