#pragma once
// The folder an archive is unpacked into, as the extraction sees it: every question and change
// names an entry by its path relative to the folder (a cleaned member name, "/" or "\" between
// the names). Each folder on the way is held and every entry is reached without following a link
// (see held_folder.h), wherever the folder is: a host's plug-in folder or a chosen one may lie
// anywhere that a standard user can write to. Each folder is reached, checked and held once, the
// first time an entry below it is asked for, and then serves every entry in it on every thread.
//
// All operations may be called from several threads at once.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/change_recorder.h"
#include "platform/held_folder.h"
#include "platform/unique_handles.h"

namespace lumivane {

// A file that the extraction makes for an entry of the destination: created under the entry's
// own name where nothing stood. Where an entry stood, it is created under its own name once the
// run's journal has moved that entry into its backups (from where it comes back if the new file
// does not arrive whole); without a journal it is created under a temporary name in the same held
// folder, so that the entry it replaces stays whole until the new file is complete and takes its
// place.
struct NewFile {
  UniqueFileHandle handle;  // open for writing and deletion, shared with nobody
  HeldFolder folder;        // where it lies
  std::wstring name;        // the entry it is made for
  bool temporary = false;   // made under a temporary name, to be put in place
  bool replacing = false;   // made where the entry that stood there went into the backups
  std::wstring madeAs;      // the name it was made under: |name| or the temporary one
};

// What making a new file, or putting it in the place of an existing entry, gave: the Windows error
// of moving the old entry aside, and of making the new file or giving it its name (0 each when it
// worked).
struct Placement {
  DWORD asideError = 0;
  DWORD createError = 0;
};

// Whether an entry stood at a new file's name when the extraction looked.
enum class TargetState { Free, Taken };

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

  // Entries below the folder |relative| go into |folder|, which the caller holds already (that
  // folder, or one that it made under a name of its own): it is not reached or checked again.
  void MapFolder(const std::wstring& relative, const HeldFolder& folder);

  // Only the administrators and the system can write below the folder |relative| ("" for the
  // destination itself), as in Program Files: there a file that equals its member may be left as
  // it is (OpenAdministratorsFile). Everywhere else every file is made new.
  void TrustAsAdministratorsOnly(const std::wstring& relative);
  // True when the entry |relative| lies below a folder that only the administrators can write to.
  bool IsAdministratorsOnly(const std::wstring& relative) const;
  // Opens the existing file |relative| for reading, shared for reading only, when nobody but the
  // administrators and the system can have put it there or changed it: it lies below a folder
  // that only they can write to, it and its folder are theirs alone (IsAdministratorsOnlyEntry),
  // and it is neither a link nor a file with another name. Returns 0, ERROR_ACCESS_DENIED when it
  // is not such a file, or the Windows error.
  [[nodiscard]] DWORD OpenAdministratorsFile(const std::wstring& relative, UniqueFileHandle* file);

  // From now on every folder and file made below the folder is told to |recorder| first, and
  // every entry deleted or replaced is moved aside by it instead (see change_recorder.h). Null
  // records nothing.
  void SetChangeRecorder(IChangeRecorder* recorder) { recorder_ = recorder; }

  // The entries of the folder |relative| ("" for the destination itself), with their attributes
  // and sizes. Returns 0, ERROR_PATH_NOT_FOUND when it is not there, kRefusedLinkError or another
  // Windows error.
  [[nodiscard]] DWORD List(const std::wstring& relative, std::vector<HeldEntry>* entries);
  // Deletes the file (a link in its place as the link itself). Returns 0 or the Windows error.
  [[nodiscard]] DWORD DeleteEntry(const std::wstring& relative);

  // Makes the folder |relative| and the missing ones on the way; an existing folder is fine.
  // Returns 0, kRefusedLinkError or another Windows error.
  [[nodiscard]] DWORD CreateFolder(const std::wstring& relative);
  // Creates a new file for the entry |relative| with |attributes|; missing folders on the way are
  // made. Where the entry is |Taken| (or turns out to be), the entry goes into the recorder's
  // backups first and the file takes its name at once; without a recorder the file is made under a
  // temporary name beside it, and PutInPlace gives it the entry's name once it is written. Nothing
  // that stands there is ever opened for writing or written. Returns the error of moving the entry
  // aside, or of making the file (kRefusedLinkError for a link on the way); on either, no file is
  // made and what stood there is as it was.
  [[nodiscard]] Placement CreateNewFile(const std::wstring& relative, DWORD attributes,
                                        TargetState target, NewFile* file);
  // Gives the written file |file| its entry's name: a file made under a temporary name replaces
  // whatever stands there (ReplaceEntry); one made under its own name is there already.
  [[nodiscard]] Placement PutInPlace(NewFile* file);
  // Deletes the new file |file|, which did not arrive whole or could not take its place, and puts
  // back the entry that it was to replace. Returns 0, or the Windows error of putting it back (it
  // then stays in the backups, from where a rollback restores it). |deleteError| (when given)
  // gets the error of deleting the new file, which then stays as |file|'s madeAs.
  DWORD Discard(NewFile* file, DWORD* deleteError = nullptr);

 private:
  // The held folder |relative| (a folder path, "" for the destination itself), opened or made.
  DWORD HeldFolderOf(const std::vector<std::wstring>& names, size_t count, FolderCreation creation,
                     HeldFolder* folder);
  // The held folder of the entry |relative| and the entry's own name.
  DWORD HeldParentOf(const std::wstring& relative, FolderCreation creation, HeldFolder* folder,
                     std::wstring* name);
  // A name for a new file beside the entry it replaces that no other file of the run has and
  // nobody can foresee.
  std::wstring TemporaryName();

  // The one place where an existing entry of the destination is replaced: the entry |name| of
  // |folder| (a file, or a link in its place as the link itself) is moved aside (for now:
  // deleted), and the complete new file |made|, open with delete access under a temporary name
  // in |folder|, takes its name.
  Placement ReplaceEntry(const HeldFolder& folder, const std::wstring& name, HANDLE made);
  // ReplaceEntry with a recorder: the old entry goes aside by the recorder, and comes back when
  // the new file cannot take its name.
  Placement ReplaceRecordedEntry(const HeldFolder& folder, const std::wstring& name, HANDLE made);
  // Opens the folder |name| below |parent|, made when missing (and recorded first).
  DWORD OpenOrMakeChild(const HeldFolder& parent, const std::wstring& name, FolderCreation creation,
                        HeldFolder* folder);
  // Opens the destination itself, made when missing (and each folder made recorded first).
  DWORD OpenOrMakeRoot(FolderCreation creation, HeldFolder* folder);

  std::wstring path_;
  IChangeRecorder* recorder_ = nullptr;
  SRWLOCK lock_ = SRWLOCK_INIT;
  // The folders opened so far, by their relative path in upper case ("" is the destination).
  std::map<std::wstring, HeldFolder> folders_;
  // The folders only the administrators can write below, each as its comparable names.
  std::vector<std::vector<std::wstring>> administratorsOnly_;
  // Whether each folder asked about is the administrators' alone, by its key.
  std::map<std::wstring, bool> administratorsFolders_;
  std::wstring temporaryStem_;  // made on first use
  unsigned long temporaryCount_ = 0;
};

}  // namespace lumivane
