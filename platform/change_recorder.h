#pragma once
// What a layer that changes folders tells the run's journal (engine/journal.h) before it changes
// anything, so that a run that does not reach its end can be taken back: the files and folders it
// is about to make, the entries it would delete, which go aside instead, and the entries it renames
// in their own folder.

#include <windows.h>

#include <string>

namespace lumivane {

class HeldFolder;

class IChangeRecorder {
 public:
  virtual ~IChangeRecorder() = default;
  // Notes that the folder |path| is about to be made. Returns 0, or the Windows error that keeps
  // it from being recorded: then it must not be made.
  [[nodiscard]] virtual DWORD WillCreateFolder(const std::wstring& path) = 0;
  // Notes that the file |path| is about to be made where no entry is. As WillCreateFolder.
  [[nodiscard]] virtual DWORD WillCreateFile(const std::wstring& path) = 0;
  // Moves the entry |name| of |folder| to where a rollback puts it back from, instead of deleting
  // it; a real folder is not moved, as none is deleted (ERROR_ACCESS_DENIED), a link in its place
  // is, as the link itself. Returns 0, ERROR_FILE_NOT_FOUND or the Windows error; nothing moved
  // on an error.
  [[nodiscard]] virtual DWORD MoveAside(const HeldFolder& folder, const std::wstring& name) = 0;
  // Puts the entry |name| of |folder| that MoveAside moved last back in its place, where nothing
  // took it meanwhile. Returns 0 or the Windows error.
  [[nodiscard]] virtual DWORD MoveBack(const HeldFolder& folder, const std::wstring& name) = 0;
  // Notes that the entry |name| of |folder| is about to be renamed to |newName| in the same
  // folder, where it stays after the run (it is not the run's to delete). As WillCreateFolder.
  [[nodiscard]] virtual DWORD WillRename(const HeldFolder& folder, const std::wstring& name,
                                         const std::wstring& newName) = 0;
};

}  // namespace lumivane
