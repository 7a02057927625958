#pragma once
// Elevated work in folders that others can write to. A held folder is reached from the root of its
// drive (or its network share) one folder at a time, each opened relative to the one before
// without following a link, and every folder on the way stays open without delete sharing for as
// long as the held folder lives: none of them can be renamed, deleted or replaced by a link between
// the check and the use. Files are created, opened and deleted relative to the held folder, never
// by path, and a link in the place of a file is deleted as the link itself.
//
// The trusted roots are the user-profiles folder, the all-users application-data folder and the
// temporary folder, as the system names them: the folders below them are others' to change, and
// there no link is followed at all, whoever owns it (a folder that the installer made there and
// the user emptied and turned into a mount point is still the administrators'). A way below a root
// begins at the root's final path, so that the system's links on the way to it ("Documents and
// Settings", a moved profiles folder) lead there. Elsewhere a link is followed only when the
// system, the administrators or TrustedInstaller own it and nobody else may change it; it stays
// held while it is followed and is asked again afterwards on the same handle, and once it has led
// below a root no link after it is followed either. A root that cannot be looked up may be the one
// that holds any path: while one cannot, the way begins at the drive's root (or the share) and
// follows no link at all.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique_handles.h"

namespace lumivane {

// What the layer returns for a link or other reparse point where it does not follow one, and for
// a file that it will not write because it has more than one name (a hard link).
// ERROR_STOPPED_ON_SYMLINK, which the MinGW headers do not define.
constexpr DWORD kRefusedLinkError = 681;

// The detail that tells the user why an item was refused.
extern const wchar_t kRefusedLinkText[];

enum class FolderCreation { OpenExisting, CreateMissing };
enum class HeldKind { File, Folder };
// Whether a folder made new is deleted through its own handle once the work in it is done.
enum class FolderUse { Kept, DeletedWhenDone };

struct HeldEntry {
  std::wstring name;
  DWORD attributes = 0;
  unsigned long long size = 0;  // of a file's data
  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

class HeldFolder {
 public:
  HeldFolder() = default;

  // Opens and holds the folder |path|: the root of its drive or share by its path, each folder
  // after it relative to the one before. With CreateMissing, missing folders below the root are
  // made. Returns 0, kRefusedLinkError, ERROR_INVALID_NAME for a name that is not a plain folder
  // name ("..", a stream name), ERROR_PATH_NOT_FOUND or another Windows error.
  [[nodiscard]] static DWORD Open(const std::wstring& path, FolderCreation creation,
                                  HeldFolder* folder);
  // Opens, as Open does, the existing folder that holds |path| into |folder| and gives the last
  // name of |path| in |name|, for work on that one entry. Returns what Open returns.
  [[nodiscard]] static DWORD OpenFolderOf(const std::wstring& path, HeldFolder* folder,
                                          std::wstring* name);

  bool IsHeld() const { return node_ != nullptr; }
  // The folder's full path, for messages, the installation log and the programs started from it.
  const std::wstring& Path() const { return path_; }
  // |name| below the folder, with a backslash between.
  std::wstring PathOf(const std::wstring& name) const { return path_ + L"\\" + name; }
  // Lets the folder and the folders on its way go (when no other copy holds them).
  void Release();
  // True when the folder lies on a fixed volume of this machine: not on a network share, a
  // removable or optical drive, or a volume the system cannot tell (see IsLocalDriveType), asked
  // of the held folder itself.
  bool IsOnLocalVolume() const;
  // Marks the folder, which must be empty by then and made by CreateNewFolder with
  // DeletedWhenDone, for deletion: it goes when the last copy lets it go. Returns 0 or the Windows
  // error (ERROR_DIR_NOT_EMPTY).
  [[nodiscard]] DWORD DeleteWhenReleased() const;

  // Opens and holds the folder |relative| below this one (one or more names separated by
  // backslashes or slashes), as Open does.
  [[nodiscard]] DWORD OpenFolder(const std::wstring& relative, FolderCreation creation,
                                 HeldFolder* folder) const;
  // Makes the new folder |name| with |security| (null: inherited) and holds it; with
  // DeletedWhenDone the handle is open for its deletion as well (see DeleteWhenReleased). Returns
  // ERROR_ALREADY_EXISTS when an entry of that name exists, whatever it is.
  [[nodiscard]] DWORD CreateNewFolder(const std::wstring& name, PSECURITY_DESCRIPTOR security,
                                      HeldFolder* folder, FolderUse use = FolderUse::Kept) const;

  // The attributes of the entry |name| itself (a link's own, with FILE_ATTRIBUTE_REPARSE_POINT).
  // Returns 0, ERROR_FILE_NOT_FOUND or another Windows error.
  [[nodiscard]] DWORD Attributes(const std::wstring& name, DWORD* attributes) const;
  // The entries of the folder ("." and ".." left out), in the order the file system lists them.
  [[nodiscard]] DWORD List(std::vector<HeldEntry>* entries) const;

  // Creates the new file |name| with |attributes|, open for writing and deletion with |share|.
  // Returns ERROR_ALREADY_EXISTS when an entry of that name exists, whatever it is.
  [[nodiscard]] DWORD CreateNewFile(const std::wstring& name, DWORD attributes, DWORD share,
                                    UniqueFileHandle* file) const;
  // Opens the file |name| with |access| and |share|; with |createMissing| a missing one is made.
  // A link in its place, or a file with more than one name, is refused (kRefusedLinkError), so
  // that nothing is read or written through it.
  [[nodiscard]] DWORD OpenFile(const std::wstring& name, DWORD access, DWORD share,
                               bool createMissing, UniqueFileHandle* file) const;

  // Deletes the file |name|, or a link to a file in its place as the link itself, with a single
  // open that deletes it when it closes. A read-only file, a folder (a link to one included) and
  // a file in use stay, with the Windows error, for DeleteEntry to deal with or explain.
  [[nodiscard]] DWORD DeletePlainFile(const std::wstring& name) const;
  // Gives the open file |file|, which lies in this folder, the name |name| here, through the
  // held folder: with |replace| the entry of that name is replaced (a file, or a link in its
  // place as the link itself; Windows refuses a read-only file, a folder and a file in use), else
  // ERROR_ALREADY_EXISTS. Returns 0 or the Windows error.
  [[nodiscard]] DWORD RenameInto(HANDLE file, const std::wstring& name, bool replace) const;
  // True when the folder itself is the administrators' alone (IsAdministratorsOnlyEntry).
  bool IsAdministratorsOnly() const;
  // Clears the read-only attribute of the file |name|, unless the file has other names too: its
  // attributes are theirs as well. Returns 0 or the Windows error.
  [[nodiscard]] DWORD ClearReadOnly(const std::wstring& name) const;
  // Deletes the file |name|, read-only or not; a link in its place (to a file or a folder) is
  // deleted as the link itself. A file with other names keeps its attributes there. A real
  // folder is not deleted (ERROR_ACCESS_DENIED). Returns 0, ERROR_FILE_NOT_FOUND or another
  // Windows error.
  [[nodiscard]] DWORD DeleteEntry(const std::wstring& name) const;
  // Gives the folder |name| (never a link in its place) the owner and the DACL of |security|
  // (SDDL); a DACL protected from inheritance there is passed on to the folder's entries, one that
  // is not takes what the folder inherits. Returns 0 or the Windows error.
  [[nodiscard]] DWORD SetFolderSecurity(const std::wstring& name, const wchar_t* security) const;
  // Renames the entry |name| (a link in its place as the link itself) to |newName| in |target|,
  // a held folder on the same volume; with |replace| an existing file of that name is replaced,
  // otherwise ERROR_ALREADY_EXISTS. With MovedEntry::NoRealFolder a real folder stays, as
  // DeleteEntry leaves one (ERROR_ACCESS_DENIED). Returns 0, ERROR_FILE_NOT_FOUND,
  // ERROR_NOT_SAME_DEVICE or another Windows error (ERROR_SHARING_VIOLATION while another program
  // holds the file). With |moved|, the entry's handle (open for deletion, shared with everybody)
  // stays open there, leading to the entry in its new place.
  enum class MovedEntry { Any, NoRealFolder };
  [[nodiscard]] DWORD MoveEntry(const std::wstring& name, const HeldFolder& target,
                                const std::wstring& newName, bool replace,
                                UniqueFileHandle* moved = nullptr,
                                MovedEntry what = MovedEntry::Any) const;
  // Removes the folder |name| when it is empty, or the link in its place. Returns 0 or the
  // Windows error (ERROR_DIR_NOT_EMPTY, ERROR_SHARING_VIOLATION while it is held ...).
  [[nodiscard]] DWORD RemoveFolder(const std::wstring& name) const;
  // Renames the entry |name| (a link in its place as the link itself) to |newName| in the same
  // folder, never replacing an entry of that name. Returns 0, ERROR_ALREADY_EXISTS or another
  // Windows error (ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED while somebody holds it open).
  [[nodiscard]] DWORD RenameEntry(const std::wstring& name, const std::wstring& newName) const;
  // The owner and the DACL of the entry |name| itself (a link's own), as a self-relative security
  // descriptor. Returns 0 or the Windows error.
  [[nodiscard]] DWORD SecurityOf(const std::wstring& name, UniqueLocalMemory* descriptor) const;

 private:
  struct Node;
  HeldFolder(std::shared_ptr<const Node> node, std::wstring path);
  enum class LinkPolicy { ByTheRules, FollowNone };
  [[nodiscard]] static DWORD OpenWayStart(const std::wstring& start, bool belowWritableRoot,
                                          HeldFolder* folder);
  [[nodiscard]] static DWORD OpenRoot(const std::wstring& root, HeldFolder* folder);
  [[nodiscard]] DWORD OpenChild(const std::wstring& name, FolderCreation creation,
                                HeldFolder* folder,
                                LinkPolicy policy = LinkPolicy::ByTheRules) const;
  HANDLE Handle() const;

  std::shared_ptr<const Node> node_;
  std::wstring path_;
};

// True for the kinds of drive (GetDriveTypeW) whose folders the installer runs programs from: fixed
// and RAM disks; never network, removable or optical drives, or one the system cannot tell.
bool IsLocalDriveType(UINT driveType);

// True when |path| lies at or below one of the trusted roots, or when a root cannot be looked up.
bool IsBelowTrustedRoot(const std::wstring& path);

// True when a link owned by |owner| leads on: the owner is the system (SYSTEM), the administrators
// or TrustedInstaller, who could change the link's target anyway.
bool IsTrustedLinkOwner(PSID owner);

// What decides whether the walk follows a link.
struct LinkFacts {
  bool belowWritableRoot = false;  // the link lies at or below a root that users can write to
  bool trustedOwner = false;       // IsTrustedLinkOwner of its owner
  bool othersMayChange = true;     // AccessListLetsOthersChange of its access list
};

// True when the walk follows the link |link|: never below a root that users can write to, and
// elsewhere only a link of a trusted owner that nobody else may change.
bool WalkFollowsLink(const LinkFacts& link);

// True when the access list |dacl| (null: none, which grants everything) lets anybody but the
// system, the administrators and TrustedInstaller change the entry itself: write its data or
// attributes (a link's target among them), delete it, or change its owner or access list.
bool AccessListLetsOthersChange(PACL dacl);

// True when the open entry |entry| (at |path|, opened with READ_CONTROL) is the administrators'
// alone: a file belongs to the administrators or the system (a folder may belong to
// TrustedInstaller too), and its DACL lets nobody else (but TrustedInstaller) write, delete or
// re-secure it. In a folder that only they can write to, nobody else can have put such a file
// there or changed it since.
bool IsAdministratorsOnlyEntry(HANDLE entry, const std::wstring& path, HeldKind kind);
// The same for the security descriptor |security| (owner and DACL) of an entry.
bool IsAdministratorsOnlySecurity(PSECURITY_DESCRIPTOR security, HeldKind kind);

// Deletes the file behind |file|, which was opened with delete access, and closes it. Returns 0
// or the Windows error; the handle is closed in either case.
DWORD DeleteOpenFile(UniqueFileHandle* file);
// Deletes the entry behind |entry|, which was opened with delete access, and closes it, its
// attributes left as they are (they may be other names' too): a read-only file stays, with
// ERROR_ACCESS_DENIED. Returns 0 or the Windows error; the handle is closed in either case.
DWORD DeleteOpenEntry(UniqueFileHandle* entry);

// Wine makes no links at all (no junctions, no symbolic links), so tests stand in for them:
// every entry whose full path |isLink| accepts counts as a reparse point wherever the layer looks
// at one. An empty function restores the real answers.
void SetLinkStandInForTesting(std::function<bool(const std::wstring& path)> isLink);

// Wine keeps no security of files (every file belongs to the user who asks and grants them full
// control), so tests stand in for it: every file or folder whose full path |owned| accepts is the
// administrators' alone, every other one is somebody else's too. An empty function restores the
// real answers.
void SetAdministratorsEntryStandInForTesting(std::function<bool(const std::wstring& path)> owned);

}  // namespace lumivane
