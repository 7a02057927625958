#include "platform/held_folder.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/system_calls.h"
#include "platform/text.h"

namespace lumivane {

const wchar_t kRefusedLinkText[] = L"a link on the way is not followed";
const wchar_t kTrustedInstallerSid[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// One held folder: its handle, the folder before it on the way, which stays held as long as this
// one does, the link that led to it when one did (held as well, so that it cannot be replaced),
// and whether it lies at or below a root that users can write to.
struct HeldFolder::Node {
  UniqueFileHandle handle;
  std::shared_ptr<const Node> parent;
  UniqueFileHandle link;
  bool belowWritableRoot = false;
};

namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
// READ_CONTROL: a link's owner decides whether the walk follows it.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
// No delete sharing: while the handle is open nobody can rename, delete or replace the folder.
constexpr ULONG kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kListBufferBytes = 64 * 1024;

// |name| relative to the open folder |parent|, as the native calls take a name.
struct RelativeName {
  RelativeName(HANDLE parent, const std::wstring& name, PSECURITY_DESCRIPTOR security) {
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, parent, security);
  }
  UNICODE_STRING text;
  OBJECT_ATTRIBUTES object;
};

std::function<bool(const std::wstring&)>& LinkStandIn() {
  static std::function<bool(const std::wstring&)> standIn;
  return standIn;
}

std::function<bool(const std::wstring&)>& AdministratorsEntryStandIn() {
  static std::function<bool(const std::wstring&)> standIn;
  return standIn;
}

bool CountsAsLink(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  const auto& standIn = LinkStandIn();
  return standIn && standIn(path);
}

// One name of a folder entry, which the file system takes as it is: no separator, no stream, no
// step to the parent, and no trailing dot or blank that the path functions would drop.
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  return true;
}

enum class AtLink { Stop, Follow };

// Opens |name| relative to the open folder |parent| (an empty name opens |parent| itself again),
// never following a link in the place of |name| unless told to.
DWORD OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG attributes,
                   ULONG share, ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR security,
                   UniqueFileHandle* opened, AtLink atLink = AtLink::Stop) {
  RelativeName relative(parent, name, security);
  IO_STATUS_BLOCK io{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status =
      sys::NtCreateFile(&handle, access | SYNCHRONIZE, &relative.object, &io, nullptr,
                        attributes ? attributes : FILE_ATTRIBUTE_NORMAL, share, disposition,
                        options | (atLink == AtLink::Stop ? FILE_OPEN_REPARSE_POINT : 0) |
                            FILE_SYNCHRONOUS_IO_NONALERT,
                        nullptr, 0);
  if (!NT_SUCCESS(status)) return sys::ErrorOfNtStatus(status);
  opened->reset(handle);
  return 0;
}

struct Facts {
  DWORD attributes = 0;
  DWORD names = 0;
};

// Always, or only where a read-only attribute must be cleared and may belong to other names too.
enum class Names { Unasked, Counted, CountedWhenReadOnly };

// What an open entry is: its own attributes (reparse points marked, stand-ins included) and, when
// asked, how many names it has. (GetFileInformationByHandle would tell both, but asks the volume
// for its serial number too, which some file systems answer slowly.)
DWORD FactsOf(HANDLE handle, const std::wstring& path, Facts* facts, Names names = Names::Unasked) {
  FILE_BASIC_INFO basic;
  if (!sys::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    return GetLastError();
  facts->attributes = basic.FileAttributes;
  if (CountsAsLink(path, facts->attributes)) facts->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  facts->names = 1;
  if (names == Names::Counted ||
      (names == Names::CountedWhenReadOnly && (facts->attributes & FILE_ATTRIBUTE_READONLY))) {
    FILE_STANDARD_INFO standard;
    if (!sys::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
      return GetLastError();
    facts->names = standard.NumberOfLinks;
  }
  return 0;
}

bool IsLink(const Facts& facts) { return facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT; }

DWORD SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // zero times stay as they are
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return sys::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)
             ? 0
             : GetLastError();
}

DWORD MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return sys::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                         sizeof disposition)
             ? 0
             : GetLastError();
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The number of leading components of |path| that are the outermost trusted root holding it, or
// 0 when none does. Where a root cannot be looked up, nobody can tell whether |path| lies below
// it: the first component stands for the root then, so that no link on the way is followed.
size_t TrustedRootOf(const PathParts& path) {
  size_t best = 0;
  for (const std::wstring& text : {UserProfilesFolder(), CommonAppData(), TempFolder()}) {
    const PathParts root(text);
    if (root.JoinedLength() < kShortestFolderPath) return 1;
    if (root.Count() > path.Count()) continue;
    bool holds = true;
    for (size_t i = 0; holds && i < root.Count(); ++i)
      holds = SameName(root.Components()[i], path.Components()[i]);
    if (holds && (best == 0 || root.Count() < best)) best = root.Count();
  }
  return best;
}

// Opens the folder where a held way begins, the root of a drive or a network share, as the system
// names it.
DWORD OpenStart(const std::wstring& path, UniqueFileHandle* handle) {
  // "C:" alone would name the drive's current folder.
  const std::wstring text = path.size() == 2 && path[1] == L':' ? path + L"\\" : path;
  handle->reset(sys::CreateFileW(text.c_str(), kFolderAccess | SYNCHRONIZE, kHoldSharing, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!*handle)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : GetLastError();
  Facts facts;
  if (DWORD error = FactsOf(handle->get(), path, &facts)) return error;
  if (!(facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
  return 0;
}

// What the walk knows of the link |handle| it holds: its owner, and whether its access list lets
// anybody else change it. A link whose security cannot be read counts as anybody's.
LinkFacts LinkFactsOf(HANDLE handle, bool belowWritableRoot) {
  LinkFacts facts;
  facts.belowWritableRoot = belowWritableRoot;
  facts.othersMayChange = true;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  UniqueLocalMemory descriptor;
  if (sys::GetSecurityInfo(handle, SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                           &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS)
    return facts;
  facts.trustedOwner = owner && IsTrustedLinkOwner(owner);
  // No access list at all (null) grants everything to everybody.
  facts.othersMayChange = AccessListLetsOthersChange(dacl);
  return facts;
}

// The path that the open folder |handle| has as the file system names it, all links resolved,
// in the form the path functions take ("C:\...", "\\server\share\..."); empty when the system
// cannot tell.
std::wstring FinalPathOf(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
      if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
      return path;
    }
    buffer.resize(length + 1);
  }
  return {};
}

// True when the folder |finalPath| (links resolved) lies at or below one of the roots that users
// can write to, however the way to it was spelled.
bool FinalPathIsBelowWritableRoot(const std::wstring& finalPath) {
  if (finalPath.empty()) return true;  // where the system cannot tell, assume the worst
  if (IsBelowTrustedRoot(finalPath)) return true;
  for (const std::wstring& root : {UserProfilesFolder(), CommonAppData(), TempFolder()}) {
    UniqueFileHandle handle(sys::CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES, kAnySharing,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                             nullptr));
    // A root that cannot be looked up or opened may be the one: assume the worst again.
    if (!handle) return true;
    const PathParts rootPath(FinalPathOf(handle.get()));
    const PathParts folder(finalPath);
    if (rootPath.Count() == 0) return true;
    if (rootPath.Count() > folder.Count()) continue;
    bool holds = true;
    for (size_t i = 0; holds && i < rootPath.Count(); ++i)
      holds = SameName(rootPath.Components()[i], folder.Components()[i]);
    if (holds) return true;
  }
  return false;
}

// The identity of an open entry: its volume and its index there.
bool SameEntry(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// Gives the open entry |entry| the name |name|, relative to the open folder |folder| (null: a full
// path), never replacing an entry of that name.
DWORD RenameOpenEntry(HANDLE entry, HANDLE folder, const std::wstring& name) {
  const size_t bytes = name.size() * sizeof(wchar_t);
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + bytes, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<DWORD>(bytes);
  std::copy(name.begin(), name.end(), rename->FileName);
  return sys::SetFileInformationByHandle(entry, FileRenameInfo, rename,
                                         static_cast<DWORD>(buffer.size()))
             ? 0
             : GetLastError();
}

}  // namespace

HeldFolder::HeldFolder(std::shared_ptr<const Node> node, std::wstring path)
    : node_(std::move(node)), path_(std::move(path)) {}

HANDLE HeldFolder::Handle() const { return node_ ? node_->handle.get() : INVALID_HANDLE_VALUE; }

void HeldFolder::Release() {
  node_.reset();
  path_.clear();
}

DWORD HeldFolder::OpenFolderOf(const std::wstring& path, HeldFolder* folder, std::wstring* name) {
  PathParts folderPath(path);
  *name = folderPath.Last();
  folderPath.RemoveLast();
  return Open(folderPath.Join(), FolderCreation::OpenExisting, folder);
}

DWORD HeldFolder::Open(const std::wstring& path, FolderCreation creation, HeldFolder* folder) {
  *folder = HeldFolder();
  const PathParts parts(path);
  if (parts.Count() == 0) return ERROR_PATH_NOT_FOUND;
  HeldFolder current;
  // The way begins at the drive's root, or at the network share.
  const bool network = StartsWith(path, L"\\\\") || StartsWith(path, L"//");
  const size_t start = network && parts.Count() >= 2 ? 2 : 1;
  size_t walked = start;
  const size_t root = TrustedRootOf(parts);
  if (root > start) {
    // Below a root that users can write to, no link is followed at all; the way to the root may
    // lead through the system's links ("Documents and Settings", a moved profiles folder), so the
    // walk begins at the folder that the root's final path names.
    std::wstring rootText = network ? L"\\\\" : L"";
    for (size_t i = 0; i < root; ++i) rootText += (i ? L"\\" : L"") + parts.Components()[i];
    if (DWORD error = OpenRoot(rootText, &current)) return error;
    walked = root;
  } else {
    // The folders keep the names the caller gave them. A root that is the way's start itself (one
    // that cannot be looked up stands for the drive) is entered as it is: no link after it leads
    // on.
    std::wstring startText = network ? L"\\\\" : L"";
    for (size_t i = 0; i < walked; ++i) startText += (i ? L"\\" : L"") + parts.Components()[i];
    if (DWORD error = OpenWayStart(startText, root > 0, &current)) return error;
  }
  for (size_t i = walked; i < parts.Count(); ++i) {
    HeldFolder next;
    if (DWORD error = current.OpenChild(parts.Components()[i], creation, &next)) return error;
    current = std::move(next);
  }
  *folder = std::move(current);
  return 0;
}

DWORD HeldFolder::OpenWayStart(const std::wstring& start, bool belowWritableRoot,
                               HeldFolder* folder) {
  UniqueFileHandle handle;
  if (DWORD error = OpenStart(start, &handle)) return error;
  *folder = HeldFolder(
      std::make_shared<const Node>(Node{std::move(handle), nullptr, {}, belowWritableRoot}), start);
  return 0;
}

DWORD HeldFolder::OpenRoot(const std::wstring& root, HeldFolder* folder) {
  *folder = HeldFolder();
  // The root as the system names it, its links followed: they are the system's.
  UniqueFileHandle known(sys::CreateFileW(root.c_str(), kFolderAccess | SYNCHRONIZE, kHoldSharing,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
  if (!known) return GetLastError() == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : GetLastError();
  const std::wstring finalPath = FinalPathOf(known.get());
  const PathParts finalParts(finalPath);
  if (finalParts.Count() == 0) return ERROR_PATH_NOT_FOUND;
  // The final path again, from its drive's root and following no link, ends at the same folder
  // unless something on the way changed meanwhile.
  const bool network = StartsWith(finalPath, L"\\\\");
  const size_t walked = network && finalParts.Count() >= 2 ? 2 : 1;
  std::wstring start = network ? L"\\\\" : L"";
  for (size_t i = 0; i < walked; ++i) start += (i ? L"\\" : L"") + finalParts.Components()[i];
  HeldFolder current;
  if (DWORD error = OpenWayStart(start, false, &current)) return error;
  for (size_t i = walked; i < finalParts.Count(); ++i) {
    HeldFolder next;
    if (DWORD error = current.OpenChild(finalParts.Components()[i], FolderCreation::OpenExisting,
                                        &next, LinkPolicy::FollowNone))
      return error;
    current = std::move(next);
  }
  if (!SameEntry(current.Handle(), known.get())) return kRefusedLinkError;
  // Held from here on under the caller's name for it, and nothing below it leads elsewhere.
  *folder = HeldFolder(
      std::make_shared<const Node>(Node{std::move(known), current.node_, {}, true}), root);
  return 0;
}

bool HeldFolder::IsOnLocalVolume() const {
  if (!node_) return false;
  const std::wstring finalPath = FinalPathOf(Handle());
  if (finalPath.size() < 2 || finalPath[1] != L':') return false;  // a share, or unknown
  return IsLocalDriveType(GetDriveTypeW(finalPath.substr(0, 2).append(L"\\").c_str()));
}

DWORD HeldFolder::DeleteWhenReleased() const {
  if (!node_) return ERROR_INVALID_HANDLE;
  return MarkForDeletion(Handle());
}

DWORD HeldFolder::OpenFolder(const std::wstring& relative, FolderCreation creation,
                             HeldFolder* folder) const {
  *folder = HeldFolder();
  if (!node_) return ERROR_INVALID_HANDLE;
  HeldFolder current = *this;
  const PathParts names(relative);
  for (const std::wstring& name : names.Components()) {
    HeldFolder next;
    if (DWORD error = current.OpenChild(name, creation, &next)) return error;
    current = std::move(next);
  }
  *folder = std::move(current);
  return 0;
}

DWORD HeldFolder::OpenChild(const std::wstring& name, FolderCreation creation, HeldFolder* folder,
                            LinkPolicy policy) const {
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle handle;
  DWORD error = OpenRelative(Handle(), name, kFolderAccess, FILE_ATTRIBUTE_NORMAL, kHoldSharing,
                             creation == FolderCreation::CreateMissing ? FILE_OPEN_IF : FILE_OPEN,
                             FILE_DIRECTORY_FILE, nullptr, &handle);
  if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
  if (error) return error;
  const std::wstring path = PathOf(name);
  Facts facts;
  if (DWORD factsError = FactsOf(handle.get(), path, &facts)) return factsError;
  const bool belowWritableRoot = node_->belowWritableRoot;
  if (!IsLink(facts)) {
    *folder = HeldFolder(
        std::make_shared<const Node>(Node{std::move(handle), node_, {}, belowWritableRoot}), path);
    return 0;
  }
  if (policy == LinkPolicy::FollowNone ||
      !WalkFollowsLink(LinkFactsOf(handle.get(), belowWritableRoot)))
    return kRefusedLinkError;
  // The link stays held (nobody can replace it) while its target is opened through it, and is
  // asked again afterwards, on the same handle: it leads where it led when it was checked.
  UniqueFileHandle target;
  if (DWORD followError =
          OpenRelative(Handle(), name, kFolderAccess, FILE_ATTRIBUTE_NORMAL, kHoldSharing,
                       FILE_OPEN, FILE_DIRECTORY_FILE, nullptr, &target, AtLink::Follow))
    return followError == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : followError;
  Facts again;
  if (DWORD factsError = FactsOf(handle.get(), path, &again)) return factsError;
  if (!IsLink(again) || !WalkFollowsLink(LinkFactsOf(handle.get(), belowWritableRoot)))
    return kRefusedLinkError;
  // Wherever the link led, a root that users can write to holds no link that is followed.
  const bool targetBelowWritableRoot = FinalPathIsBelowWritableRoot(FinalPathOf(target.get()));
  *folder = HeldFolder(std::make_shared<const Node>(Node{
                           std::move(target), node_, std::move(handle), targetBelowWritableRoot}),
                       path);
  return 0;
}

DWORD HeldFolder::CreateNewFolder(const std::wstring& name, PSECURITY_DESCRIPTOR security,
                                  HeldFolder* folder, FolderUse use) const {
  *folder = HeldFolder();
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle handle;
  const ACCESS_MASK access =
      use == FolderUse::DeletedWhenDone ? kFolderAccess | DELETE : kFolderAccess;
  if (DWORD error = OpenRelative(Handle(), name, access, FILE_ATTRIBUTE_NORMAL, kHoldSharing,
                                 FILE_CREATE, FILE_DIRECTORY_FILE, security, &handle))
    return error;
  *folder = HeldFolder(
      std::make_shared<const Node>(Node{std::move(handle), node_, {}, node_->belowWritableRoot}),
      PathOf(name));
  return 0;
}

DWORD HeldFolder::Attributes(const std::wstring& name, DWORD* attributes) const {
  *attributes = INVALID_FILE_ATTRIBUTES;
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  // A question only, asked by the path: every folder on the path is held, so it leads to this
  // folder's entry and nowhere else, and the query reports the entry's own attributes, a link's
  // included, as a relative query would (Wine's relative query ignores the folder it is given).
  // Whatever the answer, every change goes relative to the held folder.
  const std::wstring path = PathOf(name);
  const DWORD found = sys::GetFileAttributesW(path.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return GetLastError();
  *attributes = CountsAsLink(path, found) ? found | FILE_ATTRIBUTE_REPARSE_POINT : found;
  return 0;
}

DWORD HeldFolder::List(std::vector<HeldEntry>* entries) const {
  entries->clear();
  if (!node_) return ERROR_INVALID_HANDLE;
  // A listing of its own, so that copies of this folder (on other threads too) list undisturbed.
  UniqueFileHandle listing;
  // Shared with a deletion of the held folder's own (see DeleteWhenReleased): the folder stays
  // held against everybody else by its own handle.
  if (DWORD error = OpenRelative(Handle(), L"", FILE_LIST_DIRECTORY, 0, kAnySharing, FILE_OPEN,
                                 FILE_DIRECTORY_FILE, nullptr, &listing))
    return error;
  std::vector<ULONGLONG> buffer(kListBufferBytes / sizeof(ULONGLONG));
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = sys::NtQueryDirectoryFile(
        listing.get(), nullptr, nullptr, nullptr, &io, buffer.data(), kListBufferBytes,
        FileDirectoryInformation, FALSE, nullptr, restart);
    if (status == kNoMoreFiles || status == kNoSuchFile) return 0;
    if (!NT_SUCCESS(status)) return sys::ErrorOfNtStatus(status);
    const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
    for (;;) {
      const auto* information = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(at);
      HeldEntry entry;
      entry.name.assign(information->FileName, information->FileNameLength / sizeof(wchar_t));
      if (entry.name != L"." && entry.name != L"..") {
        entry.attributes = information->FileAttributes;
        entry.size = static_cast<unsigned long long>(information->EndOfFile.QuadPart);
        if (CountsAsLink(PathOf(entry.name), entry.attributes))
          entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        entries->push_back(std::move(entry));
      }
      if (information->NextEntryOffset == 0) break;
      at += information->NextEntryOffset;
    }
  }
}

DWORD HeldFolder::CreateNewFile(const std::wstring& name, DWORD attributes, DWORD share,
                                UniqueFileHandle* file) const {
  file->reset();
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  return OpenRelative(Handle(), name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, attributes,
                      share, FILE_CREATE, FILE_NON_DIRECTORY_FILE, nullptr, file);
}

DWORD HeldFolder::OpenFile(const std::wstring& name, DWORD access, DWORD share, bool createMissing,
                           UniqueFileHandle* file) const {
  file->reset();
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle opened;
  if (DWORD error = OpenRelative(Handle(), name, access | FILE_READ_ATTRIBUTES, 0, share,
                                 createMissing ? FILE_OPEN_IF : FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                                 nullptr, &opened))
    return error;
  Facts facts;
  if (DWORD error = FactsOf(opened.get(), PathOf(name), &facts, Names::Counted)) return error;
  // Through another name the content may be anybody's.
  if (IsLink(facts) || facts.names > 1) return kRefusedLinkError;
  *file = std::move(opened);
  return 0;
}

DWORD HeldFolder::DeletePlainFile(const std::wstring& name) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  // A link stand-in is no plain file: it is deleted as a link is, by DeleteEntry.
  if (LinkStandIn()) return ERROR_ACCESS_DENIED;
  UniqueFileHandle entry;
  if (DWORD error =
          OpenRelative(Handle(), name, DELETE | FILE_READ_ATTRIBUTES, 0, kAnySharing, FILE_OPEN,
                       FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, nullptr, &entry))
    return error;
  // Asking the open file anything makes Wine's client keep its descriptor, so that the file's
  // space is freed when this thread closes it, not in the single server process that unlinks the
  // name (where every worker would wait for it). Elsewhere a question of no consequence.
  FILE_BASIC_INFO basic;
  (void)sys::GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &basic, sizeof basic);
  return 0;
}

DWORD HeldFolder::RenameInto(HANDLE file, const std::wstring& name, bool replace) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  // FILE_RENAME_INFORMATION with the new name relative to the held folder's handle, so that no
  // path is resolved again (kernel32's form resolves a relative name against the current folder).
  const ULONG nameBytes = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::vector<BYTE> information(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(information.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = Handle();
  rename->FileNameLength = nameBytes;
  std::memcpy(rename->FileName, name.data(), nameBytes);
  constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = sys::NtSetInformationFile(
      file, &io, rename, static_cast<ULONG>(information.size()), kFileRenameInformation);
  return NT_SUCCESS(status) ? 0 : sys::ErrorOfNtStatus(status);
}

bool HeldFolder::IsAdministratorsOnly() const {
  return node_ && IsAdministratorsOnlyEntry(Handle(), path_, HeldKind::Folder);
}

DWORD HeldFolder::ClearReadOnly(const std::wstring& name) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle entry;
  if (DWORD error = OpenRelative(Handle(), name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                 kAnySharing, FILE_OPEN, 0, nullptr, &entry))
    return error;
  Facts facts;
  if (DWORD error = FactsOf(entry.get(), PathOf(name), &facts, Names::CountedWhenReadOnly))
    return error;
  if (IsLink(facts) || facts.names > 1 || !(facts.attributes & FILE_ATTRIBUTE_READONLY)) return 0;
  return SetAttributes(entry.get(), facts.attributes & ~FILE_ATTRIBUTE_READONLY);
}

DWORD HeldFolder::DeleteEntry(const std::wstring& name) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle entry;
  if (DWORD error =
          OpenRelative(Handle(), name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                       kAnySharing, FILE_OPEN, 0, nullptr, &entry))
    return error;
  Facts facts;
  if (DWORD error = FactsOf(entry.get(), PathOf(name), &facts, Names::CountedWhenReadOnly))
    return error;
  if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(facts)) return ERROR_ACCESS_DENIED;
  const bool readOnly = facts.attributes & FILE_ATTRIBUTE_READONLY;
  if (readOnly) {
    if (DWORD error = SetAttributes(entry.get(), facts.attributes & ~FILE_ATTRIBUTE_READONLY))
      return error;
  }
  const DWORD error = MarkForDeletion(entry.get());
  // The attributes belong to the file, not to the name: where the file stays, under another name
  // or because it could not be deleted, it keeps them.
  if (readOnly && (error || facts.names > 1)) (void)SetAttributes(entry.get(), facts.attributes);
  return error;
}

DWORD HeldFolder::SetFolderSecurity(const std::wstring& name, const wchar_t* security) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueLocalMemory descriptor;
  if (!sys::ConvertStringSecurityDescriptorToSecurityDescriptorW(security, SDDL_REVISION_1,
                                                                 descriptor.put(), nullptr))
    return GetLastError();
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) ||
      !GetSecurityDescriptorControl(descriptor.get(), &control, &revision))
    return GetLastError();
  UniqueFileHandle folder;
  if (DWORD error = OpenRelative(Handle(), name,
                                 READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES, 0,
                                 kAnySharing, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr, &folder))
    return error;
  Facts facts;
  if (DWORD error = FactsOf(folder.get(), PathOf(name), &facts)) return error;
  if (IsLink(facts)) return kRefusedLinkError;
  // An empty DACL that is not protected takes what the parent passes on.
  ACL empty{};
  if (!present || !dacl) {
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return GetLastError();
    dacl = &empty;
  }
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (owner ? OWNER_SECURITY_INFORMATION : 0) |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  return sys::SetSecurityInfo(folder.get(), SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr);
}

DWORD HeldFolder::MoveEntry(const std::wstring& name, const HeldFolder& target,
                            const std::wstring& newName, bool replace, UniqueFileHandle* moved,
                            MovedEntry what) const {
  if (moved) moved->reset();
  if (!node_ || !target.node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name) || !IsPlainName(newName)) return ERROR_INVALID_NAME;
  const bool noFolder = what == MovedEntry::NoRealFolder;
  UniqueFileHandle entry;
  // A file, or a link to one, opens as no folder at once; what does not (a folder, the system
  // says by ERROR_ACCESS_DENIED) moves only when it is a link to one.
  DWORD error = OpenRelative(Handle(), name, DELETE | FILE_READ_ATTRIBUTES, 0, kAnySharing,
                             FILE_OPEN, noFolder ? FILE_NON_DIRECTORY_FILE : 0, nullptr, &entry);
  if (noFolder && error == ERROR_ACCESS_DENIED &&
      OpenRelative(Handle(), name, DELETE | FILE_READ_ATTRIBUTES, 0, kAnySharing, FILE_OPEN,
                   FILE_DIRECTORY_FILE, nullptr, &entry) == 0) {
    Facts facts;
    error = FactsOf(entry.get(), PathOf(name), &facts);
    if (!error && !IsLink(facts)) error = ERROR_ACCESS_DENIED;
  }
  if (error) return error;
  // The new name is given relative to the target's handle: the way there is the held one.
  if (DWORD error = target.RenameInto(entry.get(), newName, replace)) return error;
  if (moved) *moved = std::move(entry);
  return 0;
}

DWORD HeldFolder::RemoveFolder(const std::wstring& name) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle folder;
  if (DWORD error = OpenRelative(Handle(), name, DELETE | FILE_READ_ATTRIBUTES, 0, kAnySharing,
                                 FILE_OPEN, FILE_DIRECTORY_FILE, nullptr, &folder))
    return error;
  return MarkForDeletion(folder.get());
}

DWORD HeldFolder::RenameEntry(const std::wstring& name, const std::wstring& newName) const {
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name) || !IsPlainName(newName)) return ERROR_INVALID_NAME;
  UniqueFileHandle entry;
  if (DWORD error = OpenRelative(Handle(), name, DELETE | FILE_READ_ATTRIBUTES, 0, kAnySharing,
                                 FILE_OPEN, 0, nullptr, &entry))
    return error;
  // The new name relative to this folder's handle; where the system takes no relative name
  // (Wine), the new name's full path, which leads into this very folder as every folder on the
  // way is held.
  DWORD error = RenameOpenEntry(entry.get(), Handle(), newName);
  if (error == ERROR_INVALID_PARAMETER)
    error = RenameOpenEntry(entry.get(), nullptr, L"\\??\\" + PathOf(newName));
  return error;
}

DWORD HeldFolder::SecurityOf(const std::wstring& name, UniqueLocalMemory* descriptor) const {
  descriptor->reset();
  if (!node_) return ERROR_INVALID_HANDLE;
  if (!IsPlainName(name)) return ERROR_INVALID_NAME;
  UniqueFileHandle entry;
  if (DWORD error = OpenRelative(Handle(), name, READ_CONTROL | FILE_READ_ATTRIBUTES, 0,
                                 kAnySharing, FILE_OPEN, 0, nullptr, &entry))
    return error;
  return sys::GetSecurityInfo(entry.get(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, descriptor->put());
}

bool IsLocalDriveType(UINT driveType) {
  return driveType == DRIVE_FIXED || driveType == DRIVE_RAMDISK;
}

bool IsBelowTrustedRoot(const std::wstring& path) { return TrustedRootOf(PathParts(path)) > 0; }

bool AccessListLetsOthersChange(PACL dacl) {
  if (!dacl) return true;
  constexpr ACCESS_MASK kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                   FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER |
                                   GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Only what applies to the entry itself counts; denials take nothing away from anyone else.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
      return true;  // a kind this check does not read
    }
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if (!(allowed->Mask & kChanges)) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    // The owner's own entries: the owner is one of the trusted, or the link is refused anyway.
    if (IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorOwnerRightsSid))
      continue;
    if (!IsTrustedLinkOwner(sid)) return true;
  }
  return false;
}

bool WalkFollowsLink(const LinkFacts& link) {
  return !link.belowWritableRoot && link.trustedOwner && !link.othersMayChange;
}

bool IsTrustedLinkOwner(PSID owner) {
  static const UniqueLocalMemory trustedInstaller = [] {
    UniqueLocalMemory sid;
    (void)ConvertStringSidToSidW(kTrustedInstallerSid, reinterpret_cast<PSID*>(sid.put()));
    return sid;
  }();
  if (!owner || !IsValidSid(owner)) return false;
  return IsWellKnownSid(owner, WinLocalSystemSid) ||
         IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
         (trustedInstaller && EqualSid(owner, trustedInstaller.get()));
}

bool IsAdministratorsOnlySecurity(PSECURITY_DESCRIPTOR security, HeldKind kind) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  if (!security || !GetSecurityDescriptorOwner(security, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted))
    return false;
  // Program Files' own folders belong to TrustedInstaller.
  const bool trustedOwner = kind == HeldKind::Folder
                                ? IsTrustedLinkOwner(owner)
                                : owner && IsValidSid(owner) &&
                                      (IsWellKnownSid(owner, WinLocalSystemSid) ||
                                       IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  return trustedOwner && !AccessListLetsOthersChange(present ? dacl : nullptr);
}

bool IsAdministratorsOnlyEntry(HANDLE entry, const std::wstring& path, HeldKind kind) {
  if (const auto& standIn = AdministratorsEntryStandIn()) return standIn(path);
  UniqueLocalMemory descriptor;
  if (sys::GetSecurityInfo(entry, SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                           nullptr, nullptr, descriptor.put()) != ERROR_SUCCESS)
    return false;
  return IsAdministratorsOnlySecurity(descriptor.get(), kind);
}

DWORD DeleteOpenFile(UniqueFileHandle* file) {
  FILE_BASIC_INFO basic;
  if (sys::GetFileInformationByHandleEx(file->get(), FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
    (void)SetAttributes(file->get(), basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY);
  const DWORD error = MarkForDeletion(file->get());
  file->reset();
  return error;
}

DWORD DeleteOpenEntry(UniqueFileHandle* entry) {
  // The question also makes Wine's client keep the descriptor, so that the entry's space is freed
  // on this thread when it closes, not in the single server process (see DeletePlainFile).
  FILE_BASIC_INFO basic;
  DWORD error = 0;
  if (!sys::GetFileInformationByHandleEx(entry->get(), FileBasicInfo, &basic, sizeof basic))
    error = GetLastError();
  else if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)
    error = ERROR_ACCESS_DENIED;
  else
    error = MarkForDeletion(entry->get());
  entry->reset();
  return error;
}

void SetLinkStandInForTesting(std::function<bool(const std::wstring& path)> isLink) {
  LinkStandIn() = std::move(isLink);
}

void SetAdministratorsEntryStandInForTesting(std::function<bool(const std::wstring& path)> owned) {
  AdministratorsEntryStandIn() = std::move(owned);
}

}  // namespace lumivane
