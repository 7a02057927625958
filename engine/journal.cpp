#include "engine/journal.h"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/member_pipeline.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/protected_folder.h"
#include "platform/system_calls.h"
#include "platform/system_message.h"
#include "platform/text.h"

namespace lumivane {

namespace {

const char kHeader[] = "Lumivane X4 installation journal 1";
const wchar_t kBackupStem[] = L"Lumivane X4 Backup";
// Entries of a backup folder's part.
constexpr unsigned kBackupsPerPart = 64;
// Threads that delete the backups at the commit: the file system's work, which these wait on,
// goes no faster with more.
constexpr int kBackupDeleters = 4;
// Under a fault plan one, so that the counted calls come in the same order in every run.
int BackupDeleters() { return std::min(kBackupDeleters, ExtractionLimits().workers); }

// Tells the journal each name a new backup folder is about to take, as a backup folder's record,
// so that no backup folder is ever made that the journal does not name. It is asked for nothing
// else.
class BackupFolderNaming final : public IChangeRecorder {
 public:
  explicit BackupFolderNaming(std::function<DWORD(const std::wstring&)> note)
      : note_(std::move(note)) {}
  DWORD WillCreateFolder(const std::wstring& path) override { return note_(path); }
  DWORD WillCreateFile(const std::wstring&) override { return ERROR_INVALID_FUNCTION; }
  DWORD MoveAside(const HeldFolder&, const std::wstring&) override {
    return ERROR_INVALID_FUNCTION;
  }
  DWORD MoveBack(const HeldFolder&, const std::wstring&) override { return ERROR_INVALID_FUNCTION; }
  DWORD WillRename(const HeldFolder&, const std::wstring&, const std::wstring&) override {
    return ERROR_INVALID_FUNCTION;
  }

 private:
  std::function<DWORD(const std::wstring&)> note_;
};

// Record kinds, the first field of a line.
const wchar_t kCreatedFile[] = L"file";
const wchar_t kCreatedFolder[] = L"folder";
const wchar_t kMoved[] = L"moved";      // original path, backup path
const wchar_t kRenamed[] = L"renamed";  // folder, original name, new name
const wchar_t kBackups[] = L"backups";  // a backup folder of the run
const wchar_t kCreatedKey[] = L"key";   // hive, view, key
const wchar_t kValue[] = L"value";      // hive, view, key, name, type or "absent", data
const wchar_t kTree[] = L"tree";        // hive, view, key, "absent" or entries
const wchar_t kUndone[] = L"undone";    // index of a record that a rollback undid
const wchar_t kCommit[] = L"commit";
// The run is taken back after all: a commit mark before it, which may not have reached the disk,
// does not count.
const wchar_t kTakenBack[] = L"taken back";
const wchar_t kAbsent[] = L"absent";

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// A field of a line: UTF-8, with %, tab, carriage return and line feed escaped.
std::string EncodeField(const std::wstring& field) {
  std::string out;
  for (char c : ToUtf8(field)) {
    if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
      static const char digits[] = "0123456789ABCDEF";
      out += '%';
      out += digits[(static_cast<unsigned char>(c) >> 4) & 15];
      out += digits[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::wstring DecodeField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size() && HexDigit(field[i + 1]) >= 0 &&
        HexDigit(field[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(field[i + 1]) * 16 + HexDigit(field[i + 2]));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return FromUtf8(out);
}

// The line of a record of |fields|, with its line end.
std::string LineOf(const std::vector<std::wstring>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + EncodeField(fields[i]);
  return line + "\r\n";
}

std::wstring HexOf(const std::vector<BYTE>& bytes) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring text;
  for (BYTE b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::vector<BYTE> BytesOf(const std::wstring& hex) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexDigit(static_cast<char>(hex[i]));
    const int low = HexDigit(static_cast<char>(hex[i + 1]));
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  return bytes;
}

// The first |count| of the key names |names|, as a key path.
std::wstring JoinedNames(const std::vector<std::wstring>& names, size_t count) {
  std::wstring path;
  for (size_t i = 0; i < count; ++i) path += (i ? L"\\" : L"") + names[i];
  return path;
}

std::wstring ViewText(RegistryView view) {
  return view == RegistryView::Bits64 ? L"64" : L"default";
}
RegistryView ViewOf(const std::wstring& text) {
  return text == L"64" ? RegistryView::Bits64 : RegistryView::Default;
}

// The folder of |path| and its last name.
std::wstring ParentOf(const std::wstring& path) {
  const size_t split = path.find_last_of(L"\\/");
  return split == std::wstring::npos ? L"" : path.substr(0, split);
}
std::wstring NameOf(const std::wstring& path) {
  const size_t split = path.find_last_of(L"\\/");
  return split == std::wstring::npos ? path : path.substr(split + 1);
}

// The root of the volume that |path| lies on, as the path names it: "C:" or "\\server\share".
std::wstring VolumeRootOf(const std::wstring& path) {
  const std::vector<std::wstring> names = PathParts(path).Components();
  if (names.empty()) return L"";
  if (StartsWith(path, L"\\\\") || StartsWith(path, L"//"))
    return names.size() >= 2 ? L"\\\\" + names[0] + L"\\" + names[1] : L"";
  return names[0];
}

// Also a folder of the run whose name a file bears again (one that a rollback renamed back): what
// the run made there is gone with it.
bool IsGone(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

std::wstring Described(const std::wstring& item, DWORD error) {
  const std::wstring reason = SystemMessageLine(error);
  return reason.empty() ? item : item + L" (" + reason + L")";
}

// The registry's root and the key below it of a hive text and a key: "HKLM" is
// HKEY_LOCAL_MACHINE; "HKU" names the user's hive by its SID in the key.
HKEY RootOf(const std::wstring& hive) { return hive == L"HKU" ? HKEY_USERS : HKEY_LOCAL_MACHINE; }

struct Record {
  std::vector<std::wstring> fields;
  const std::wstring& Kind() const { return fields[0]; }
  const std::wstring& Field(size_t i) const {
    static const std::wstring none;
    return i < fields.size() ? fields[i] : none;
  }
};

struct ParsedJournal {
  std::vector<Record> records;  // every record but the marks, in order
  std::set<size_t> undone;
  bool committed = false;
};

ParsedJournal Parse(const std::string& text) {
  ParsedJournal parsed;
  size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // A line without its end was cut off by the end of the process: its change never began.
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = false;
      if (line == kHeader) continue;
    }
    Record record;
    size_t fieldStart = 0;
    for (;;) {
      const size_t tab = line.find('\t', fieldStart);
      record.fields.push_back(DecodeField(line.substr(fieldStart, tab - fieldStart)));
      if (tab == std::string::npos) break;
      fieldStart = tab + 1;
    }
    if (record.Kind() == kUndone) {
      parsed.undone.insert(static_cast<size_t>(wcstoul(record.Field(1).c_str(), nullptr, 10)));
    } else if (record.Kind() == kCommit) {
      parsed.committed = true;
    } else if (record.Kind() == kTakenBack) {
      parsed.committed = false;
    } else {
      parsed.records.push_back(std::move(record));
    }
  }
  return parsed;
}

// The held folders a replay goes through, each opened once. Folders that are about to be removed
// must not be held: Forget() lets them go.
class FolderCache {
 public:
  DWORD Get(const std::wstring& path, FolderCreation creation, HeldFolder* folder) {
    const std::wstring key = Upper(path);
    const auto known = folders_.find(key);
    if (known != folders_.end()) {
      *folder = known->second;
      return 0;
    }
    if (DWORD error = HeldFolder::Open(path, creation, folder)) return error;
    folders_[key] = *folder;
    return 0;
  }
  void Forget() { folders_.clear(); }
  // Lets go of the folder |path| and of every folder below it, which is about to be removed.
  void Forget(const std::wstring& path) {
    const std::wstring key = Upper(path);
    for (auto known = folders_.begin(); known != folders_.end();) {
      const std::wstring& held = known->first;
      const bool below = held.size() > key.size() && held.compare(0, key.size(), key) == 0 &&
                         held[key.size()] == L'\\';
      known = held == key || below ? folders_.erase(known) : std::next(known);
    }
  }

 private:
  std::map<std::wstring, HeldFolder> folders_;
};

DWORD DeleteFileEntry(FolderCache& cache, const std::wstring& path) {
  HeldFolder parent;
  if (DWORD error = cache.Get(ParentOf(path), FolderCreation::OpenExisting, &parent))
    return IsGone(error) ? 0 : error;
  const DWORD error = parent.DeleteEntry(NameOf(path));
  return IsGone(error) ? 0 : error;
}

enum class LeftInside { Fine, Failure };

// Removes the folder |path| when it is empty. What a user put into a folder the run made is
// theirs to keep; a backup folder that is not empty still holds a backup.
DWORD RemoveEmptyFolder(FolderCache& cache, const std::wstring& path, LeftInside leftInside) {
  cache.Forget();
  HeldFolder parent;
  if (DWORD error = HeldFolder::Open(ParentOf(path), FolderCreation::OpenExisting, &parent))
    return IsGone(error) ? 0 : error;
  const DWORD error = parent.RemoveFolder(NameOf(path));
  if (error == ERROR_DIR_NOT_EMPTY && leftInside == LeftInside::Fine) return 0;
  return IsGone(error) ? 0 : error;
}

// Puts the backup |backup| back at |original|, replacing what the run made there.
DWORD PutBack(FolderCache& cache, const std::wstring& original, const std::wstring& backup) {
  HeldFolder backupFolder;
  if (DWORD error = cache.Get(ParentOf(backup), FolderCreation::OpenExisting, &backupFolder))
    return IsGone(error) ? 0 : error;
  DWORD attributes = 0;
  if (DWORD error = backupFolder.Attributes(NameOf(backup), &attributes))
    return IsGone(error) ? 0 : error;  // put back already
  HeldFolder target;
  if (DWORD error = cache.Get(ParentOf(original), FolderCreation::CreateMissing, &target))
    return error;
  DWORD error = backupFolder.MoveEntry(NameOf(backup), target, NameOf(original), true);
  // Windows replaces no read-only file: the run's own file in the way (a member stored
  // read-only) loses the attribute first.
  if (error == ERROR_ACCESS_DENIED && target.ClearReadOnly(NameOf(original)) == 0)
    error = backupFolder.MoveEntry(NameOf(backup), target, NameOf(original), true);
  return error;
}

// Gives the entry that the run renamed its old name again, once that name is free. An entry that
// is not there under its new name is back already, or was never renamed.
DWORD RenameBack(FolderCache& cache, const Record& record) {
  HeldFolder folder;
  if (DWORD error = cache.Get(record.Field(1), FolderCreation::OpenExisting, &folder))
    return IsGone(error) ? 0 : error;
  DWORD attributes = 0;
  if (DWORD error = folder.Attributes(record.Field(3), &attributes))
    return IsGone(error) ? 0 : error;
  return folder.RenameEntry(record.Field(3), record.Field(2));
}

DWORD RestoreTree(const Record& record) {
  const HKEY root = RootOf(record.Field(1));
  const RegistryView view = ViewOf(record.Field(2));
  const std::wstring& key = record.Field(3);
  if (DWORD error = static_cast<DWORD>(DeleteKeyTree(root, key, view))) return error;
  if (record.Field(4) == kAbsent) return 0;
  std::vector<RegistryTreeEntry> entries;
  for (size_t i = 4; i + 4 < record.fields.size(); i += 5) {
    RegistryTreeEntry entry;
    entry.relativeKey = record.fields[i];
    entry.isValue = record.fields[i + 1] == L"v";
    entry.valueName = record.fields[i + 2];
    entry.value.type = static_cast<DWORD>(wcstoul(record.fields[i + 3].c_str(), nullptr, 10));
    entry.value.bytes = BytesOf(record.fields[i + 4]);
    entries.push_back(std::move(entry));
  }
  return static_cast<DWORD>(WriteTree(root, key, view, entries));
}

DWORD RestoreValue(const Record& record) {
  const HKEY root = RootOf(record.Field(1));
  const RegistryView view = ViewOf(record.Field(2));
  if (record.Field(5) == kAbsent) {
    const LONG error = DeleteValue(root, record.Field(3), record.Field(4), view);
    return IsGone(static_cast<DWORD>(error)) ? 0 : static_cast<DWORD>(error);
  }
  RegistryValueData value;
  value.type = static_cast<DWORD>(wcstoul(record.Field(5).c_str(), nullptr, 10));
  value.bytes = BytesOf(record.Field(6));
  return static_cast<DWORD>(WriteRawValue(root, record.Field(3), record.Field(4), view, value));
}

// The SID of the user whose registry a record names (the current user's hive, "HKU", whose key
// begins with the SID); empty for a record of anything else.
std::wstring UserOf(const Record& record) {
  const std::wstring& kind = record.Kind();
  if ((kind != kCreatedKey && kind != kValue && kind != kTree) || record.Field(1) != L"HKU")
    return L"";
  const std::wstring& key = record.Field(3);
  return key.substr(0, key.find(L'\\'));
}

// The journal |tag| beside |path|: "<name> <tag>.journal". The records of the user with the SID
// |tag| wait there while that user's registry is not loaded; a committed journal whose backups
// cannot all be deleted waits there under kCommittedTag and a number.
std::wstring JournalBeside(const std::wstring& path, const std::wstring& tag) {
  const std::wstring stem = EndsWith(path, L".journal") ? path.substr(0, path.size() - 8) : path;
  return stem + L" " + tag + L".journal";
}
const wchar_t kCommittedTag[] = L"committed-";
// Names tried for a committed journal that waits; each start adds at most one.
constexpr unsigned kCommittedNames = 1000;

// The records of users whose registry is not loaded, by their SID: each record's index.
using UserRecords = std::map<std::wstring, std::vector<size_t>>;

// The item a record concerns, as a report names it.
std::wstring ItemOf(const Record& record) {
  const std::wstring& kind = record.Kind();
  if (kind == kCreatedFile || kind == kCreatedFolder || kind == kMoved || kind == kBackups)
    return record.Field(1);
  if (kind == kRenamed) return record.Field(1) + L"\\" + record.Field(2);
  const std::wstring hive = record.Field(1) == L"HKU" ? L"HKEY_USERS\\" : L"HKEY_LOCAL_MACHINE\\";
  if (kind == kValue) return hive + record.Field(3) + L" [" + record.Field(4) + L"]";
  return hive + record.Field(3);
}

DWORD Undo(FolderCache& cache, const Record& record) {
  const std::wstring& kind = record.Kind();
  if (kind == kCreatedFile) return DeleteFileEntry(cache, record.Field(1));
  if (kind == kCreatedFolder) return RemoveEmptyFolder(cache, record.Field(1), LeftInside::Fine);
  if (kind == kBackups) return RemoveEmptyFolder(cache, record.Field(1), LeftInside::Failure);
  if (kind == kMoved) return PutBack(cache, record.Field(1), record.Field(2));
  if (kind == kRenamed) return RenameBack(cache, record);
  if (kind == kCreatedKey)
    return static_cast<DWORD>(
        DeleteKeyTree(RootOf(record.Field(1)), record.Field(3), ViewOf(record.Field(2))));
  if (kind == kValue) return RestoreValue(record);
  if (kind == kTree) return RestoreTree(record);
  return 0;  // a record of a later version is nothing this one can undo
}

// Deletes the backup |name| of |folder|: a plain file with the one open that deletes it, anything
// else (a read-only file, a link, a folder's link) as the held deletion deals with it. Gone already
// is fine.
DWORD DeleteBackup(const HeldFolder& folder, const std::wstring& name) {
  DWORD error = folder.DeletePlainFile(name);
  if (error && !IsGone(error)) error = folder.DeleteEntry(name);
  return IsGone(error) ? 0 : error;
}

// Deletes the backups of a committed journal but those that |gone| marks (by the backup's number,
// its name, less one), on several threads: each deletion waits on the file system, and they are
// many after a re-installation. Returns 0 or the first error.
DWORD DeleteBackups(const ParsedJournal& parsed, const std::vector<bool>& gone) {
  FolderCache cache;
  std::vector<HeldFolder> folders;
  std::vector<std::wstring> names;
  DWORD first = 0;
  for (const Record& record : parsed.records) {
    if (record.Kind() != kMoved) continue;
    const unsigned long number = wcstoul(NameOf(record.Field(2)).c_str(), nullptr, 10);
    if (number > 0 && number <= gone.size() && gone[number - 1]) continue;
    HeldFolder folder;
    if (DWORD error = cache.Get(ParentOf(record.Field(2)), FolderCreation::OpenExisting, &folder)) {
      if (!IsGone(error) && !first) first = error;
      continue;
    }
    folders.push_back(std::move(folder));
    names.push_back(NameOf(record.Field(2)));
  }
  std::vector<DWORD> errors(names.size());
  ForEachOnWorkers(static_cast<int>(names.size()), BackupDeleters(),
                   [&](int i) { errors[i] = DeleteBackup(folders[i], names[i]); });
  for (DWORD error : errors)
    if (error && !first) first = error;
  folders.clear();
  // The parts of a backup folder before the folder itself, each through the folder above it.
  for (size_t index = parsed.records.size(); index-- > 0;) {
    const Record& record = parsed.records[index];
    if (record.Kind() != kBackups) continue;
    cache.Forget(record.Field(1));
    HeldFolder parent;
    DWORD error = cache.Get(ParentOf(record.Field(1)), FolderCreation::OpenExisting, &parent);
    if (!error) error = parent.RemoveFolder(NameOf(record.Field(1)));
    if (error && !IsGone(error) && !first) first = error;
  }
  return first;
}

// Undoes the records of |parsed| not undone yet, latest first, marking each in |file|. A user's
// registry that is not loaded (the user is not logged on) is no part of HKEY_USERS: nothing is
// written there, and that user's records go to |waiting| (when given; else they are not
// restored).
RollbackOutcome Replay(const ParsedJournal& parsed, AppendOnlyFile& file,
                       const std::wstring& journalFolder, UserRecords* waiting) {
  RollbackOutcome outcome;
  outcome.rolledBack = true;
  FolderCache cache;
  std::map<std::wstring, bool> loaded;  // by SID
  for (size_t index = parsed.records.size(); index-- > 0;) {
    if (parsed.undone.count(index)) continue;
    const Record& record = parsed.records[index];
    // The journal's own folder goes after the journal.
    if (record.Kind() == kCreatedFolder && Upper(record.Field(1)) == Upper(journalFolder)) continue;
    if (const std::wstring user = UserOf(record); !user.empty()) {
      if (!loaded.count(user)) {
        bool there = false;
        if (const LONG error = KeyExists(HKEY_USERS, user, RegistryView::Default, &there)) {
          outcome.notRestored.push_back(Described(ItemOf(record), static_cast<DWORD>(error)));
          continue;
        }
        loaded[user] = there;
      }
      if (!loaded[user]) {
        if (waiting)
          (*waiting)[user].push_back(index);
        else
          outcome.notRestored.push_back(Described(ItemOf(record), ERROR_NO_SUCH_LOGON_SESSION));
        continue;
      }
    }
    if (DWORD error = Undo(cache, record)) {
      outcome.notRestored.push_back(Described(ItemOf(record), error));
      continue;
    }
    // A folder that a retry finds empty at last is removed then: it is never marked.
    if (record.Kind() == kCreatedFolder) continue;
    (void)file.Append(EncodeField(kUndone) + "\t" + std::to_string(index) + "\r\n");
  }
  (void)file.Flush();
  return outcome;
}

// Ends a journal whose work is done: the file, and its folder when the run made it. A journal
// that cannot be deleted is named in |outcome|: the next start finds its work done and deletes it.
void Discard(const ParsedJournal& parsed, AppendOnlyFile& file, const std::wstring& path,
             RollbackOutcome* outcome) {
  file.Close();
  if (DWORD error = DeleteProtectedFile(path)) {
    outcome->leftForNextStart.push_back(Described(path, error));
    return;
  }
  const std::wstring folder = ParentOf(path);
  for (const Record& record : parsed.records)
    if (record.Kind() == kCreatedFolder && Upper(record.Field(1)) == Upper(folder)) {
      FolderCache cache;
      (void)RemoveEmptyFolder(cache, folder, LeftInside::Fine);
    }
}

// What a record that waits for its user says in the outcome.
const wchar_t kWaitsForUser[] = L"taken back at a start while its user is logged on";

// Moves the |waiting| records of |parsed| each into the journal of its user beside |path| (made,
// or added to after the records of earlier runs, which are older), then marks them undone in
// |file|. A user journal that cannot be written keeps its records in |file|, not restored.
void LeaveForUsers(const ParsedJournal& parsed, const UserRecords& waiting,
                   const std::wstring& path, AppendOnlyFile& file, RollbackOutcome* outcome) {
  for (const auto& [user, indexes] : waiting) {
    const std::wstring userPath = JournalBeside(path, user);
    AppendOnlyFile userFile;
    DWORD error = AppendOnlyFile::OpenExisting(userPath, &userFile);
    // A line end first: a last line cut off by the end of a process ends there.
    std::string text = "\r\n";
    if (error == ERROR_FILE_NOT_FOUND) {
      error = AppendOnlyFile::CreateNew(userPath, &userFile);
      text = std::string(kHeader) + "\r\n";
    }
    // In the order of the run: the replay undoes them latest first again.
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index)
      text += LineOf(parsed.records[*index].fields);
    if (!error) error = userFile.Append(text);
    if (!error) error = userFile.Flush();
    for (size_t index : indexes) {
      const std::wstring item = ItemOf(parsed.records[index]);
      if (error) {
        outcome->notRestored.push_back(Described(item, error));
        continue;
      }
      outcome->leftForNextStart.push_back(item + L" (" + kWaitsForUser + L")");
      (void)file.Append(EncodeField(kUndone) + "\t" + std::to_string(index) + "\r\n");
    }
  }
  (void)file.Flush();
}

// Gives the committed journal at |path|, closed first, a name of its own beside it
// ("<name> committed-<n>.journal"), so that it holds up no run that begins its journal at |path|.
// Returns its path then; |path| when it keeps its name (the next start tries again).
std::wstring KeepUnderOwnName(const std::wstring& path, AppendOnlyFile& file) {
  file.Close();
  HeldFolder folder;
  std::wstring name;
  if (HeldFolder::OpenFolderOf(path, &folder, &name)) return path;
  for (unsigned number = 1; number <= kCommittedNames; ++number) {
    const std::wstring own = JournalBeside(name, kCommittedTag + std::to_wstring(number));
    const DWORD error = folder.RenameEntry(name, own);
    if (!error) return folder.PathOf(own);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  return path;
}

// What FinishJournal does with a journal that has a commit mark.
enum class CommitMark { Counts, Ignored };
// Whether FinishJournal leaves the records of a user whose registry is not loaded to that user's
// own journal (a user journal itself waits as a whole).
enum class UserRecordsWait { InUserJournals, NotAtAll };

// Ends the journal at |path|: a committed one (unless its mark is |Ignored|) has its backups
// deleted, but those that |gone| marks by their number, which the run deleted already; any other
// is rolled back. With |keptAside|, a committed journal whose backups are not all gone waits under
// a name of its own, which |keptAside| gives.
RollbackOutcome FinishJournal(const std::wstring& path, AppendOnlyFile& file,
                              CommitMark mark = CommitMark::Counts,
                              const std::vector<bool>& gone = {},
                              UserRecordsWait wait = UserRecordsWait::InUserJournals,
                              std::wstring* keptAside = nullptr) {
  RollbackOutcome outcome;
  std::string text;
  if (DWORD error = ReadWholeFile(path, &text)) {
    if (error != ERROR_FILE_NOT_FOUND) outcome.notRestored.push_back(Described(path, error));
    return outcome;
  }
  const ParsedJournal parsed = Parse(text);
  if (!file.IsOpen()) {
    if (DWORD error = AppendOnlyFile::OpenExisting(path, &file)) {
      outcome.notRestored.push_back(Described(path, error));
      return outcome;
    }
  }
  if (parsed.committed && mark == CommitMark::Counts) {
    // The journal stays as long as a backup does, so that the next start deletes that too; it
    // needs no replay, so a later run may begin its own journal beside it.
    if (DWORD error = DeleteBackups(parsed, gone)) {
      const std::wstring at = keptAside ? KeepUnderOwnName(path, file) : path;
      if (keptAside && at != path) *keptAside = at;
      outcome.leftForNextStart.push_back(Described(at, error));
    } else {
      Discard(parsed, file, path, &outcome);
    }
    return outcome;
  }
  UserRecords waiting;
  outcome = Replay(parsed, file, ParentOf(path),
                   wait == UserRecordsWait::InUserJournals ? &waiting : nullptr);
  if (outcome.Complete()) LeaveForUsers(parsed, waiting, path, file, &outcome);
  if (outcome.Complete()) Discard(parsed, file, path, &outcome);
  return outcome;
}

// A journal beside the run's: a user's, or a committed one that waits.
struct JournalBesideRun {
  std::wstring path;
  std::wstring tag;  // the user's SID, or kCommittedTag and a number
  bool committed = false;
};

// The journals beside |path| ("<name> <tag>.journal"). Returns 0, also without the folder, or the
// Windows error.
DWORD ListJournalsBeside(const std::wstring& path, std::vector<JournalBesideRun>* journals) {
  const std::wstring folderPath = ParentOf(path);
  const std::wstring prefix = Upper(JournalBeside(NameOf(path), L""));  // "<name> .journal"
  const std::wstring stem = prefix.substr(0, prefix.size() - 8);        // "<name> "
  HeldFolder folder;
  std::vector<HeldEntry> entries;
  DWORD error = HeldFolder::Open(folderPath, FolderCreation::OpenExisting, &folder);
  if (!error) error = folder.List(&entries);
  if (IsGone(error)) return 0;
  if (error) return error;
  for (const HeldEntry& entry : entries) {
    const std::wstring name = Upper(entry.name);
    if (entry.IsFolder() || name.size() <= prefix.size() || !StartsWith(name, stem) ||
        !EndsWith(name, L".JOURNAL"))
      continue;
    JournalBesideRun journal;
    journal.path = folderPath + L"\\" + entry.name;
    journal.tag = entry.name.substr(stem.size(), name.size() - prefix.size());
    journal.committed = StartsWith(Upper(journal.tag), Upper(kCommittedTag));
    journals->push_back(std::move(journal));
  }
  return 0;
}

// Finishes the journals beside |path| into |outcome|: the committed ones that wait (but the one at
// |triedNow|, which was tried just now), and the user journals of the users whose registry is
// loaded now; those of the others wait.
void FinishJournalsBeside(const std::wstring& path, const std::wstring& triedNow,
                          RollbackOutcome* outcome) {
  std::vector<JournalBesideRun> journals;
  if (DWORD error = ListJournalsBeside(path, &journals)) {
    outcome->notRestored.push_back(Described(ParentOf(path), error));
    return;
  }
  for (const JournalBesideRun& journal : journals) {
    if (journal.committed) {
      if (Upper(journal.path) == Upper(triedNow)) continue;
    } else {
      bool loaded = false;
      if (const LONG lookError =
              KeyExists(HKEY_USERS, journal.tag, RegistryView::Default, &loaded)) {
        outcome->notRestored.push_back(Described(journal.path, static_cast<DWORD>(lookError)));
        continue;
      }
      if (!loaded) continue;
    }
    AppendOnlyFile file;
    const RollbackOutcome finished =
        FinishJournal(journal.path, file, CommitMark::Counts, {}, UserRecordsWait::NotAtAll);
    outcome->rolledBack = outcome->rolledBack || finished.rolledBack;
    outcome->notRestored.insert(outcome->notRestored.end(), finished.notRestored.begin(),
                                finished.notRestored.end());
    outcome->leftForNextStart.insert(outcome->leftForNextStart.end(),
                                     finished.leftForNextStart.begin(),
                                     finished.leftForNextStart.end());
  }
}

// Names for deletion at the next restart what the committed journal |parsed| at |path| still
// holds: each backup that is there, the backup folders that are there (parts first), then the
// journal. Returns 0 or the first Windows error.
DWORD LeaveToRestart(const ParsedJournal& parsed, const std::wstring& path) {
  FolderCache cache;
  DWORD first = 0;
  const auto leave = [&](const std::wstring& entry) {
    HeldFolder folder;
    DWORD attributes = 0;
    DWORD error = cache.Get(ParentOf(entry), FolderCreation::OpenExisting, &folder);
    if (!error) error = folder.Attributes(NameOf(entry), &attributes);
    if (!error && !sys::MoveFileExW(entry.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
      error = GetLastError();
    if (error && !IsGone(error) && !first) first = error;
  };
  for (const Record& record : parsed.records)
    if (record.Kind() == kMoved) leave(record.Field(2));
  for (size_t index = parsed.records.size(); index-- > 0;)
    if (parsed.records[index].Kind() == kBackups) leave(parsed.records[index].Field(1));
  leave(path);
  return first;
}

}  // namespace

std::wstring JournalPath() {
  return PublisherFolderPath(Product().product + L" Installer.journal");
}

RunJournal::RunJournal(std::wstring path) : path_(std::move(path)) {
  const std::wstring sid = CurrentUserSid();
  userHive_ = sid;
}

RunJournal::~RunJournal() = default;

DWORD RunJournal::Begin(const std::wstring& path, std::unique_ptr<RunJournal>* journal) {
  journal->reset();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  std::unique_ptr<RunJournal> made(new RunJournal(path));
  const std::wstring folder = ParentOf(path);
  HeldFolder held;
  const DWORD there = HeldFolder::Open(folder, FolderCreation::OpenExisting, &held);
  if (there && there != ERROR_PATH_NOT_FOUND) return there;
  const bool madeFolder = there == ERROR_PATH_NOT_FOUND;
  // A journal that cannot begin takes away what it made: its file, and its folder (also one made
  // by an open that failed after making it).
  const auto abandon = [&](DWORD error, bool madeFile) {
    held.Release();
    made->file_.Close();
    if (madeFile) (void)DeleteProtectedFile(path);
    if (madeFolder) {
      FolderCache cache;
      (void)RemoveEmptyFolder(cache, folder, LeftInside::Fine);
    }
    return error;
  };
  if (madeFolder) {
    if (DWORD error = HeldFolder::Open(folder, FolderCreation::CreateMissing, &held))
      return abandon(error, false);
  }
  held.Release();
  if (DWORD error = AppendOnlyFile::CreateNew(path, &made->file_)) return abandon(error, false);
  std::lock_guard<SlimMutex> lock(made->mutex_);
  if (DWORD error = made->file_.Append(std::string(kHeader) + "\r\n")) return abandon(error, true);
  // The journal's folder is taken back with the run when the run made it.
  if (madeFolder)
    if (DWORD error = made->Append({kCreatedFolder, folder})) return abandon(error, true);
  *journal = std::move(made);
  return 0;
}

void RunJournal::BeginStep() {
  std::lock_guard<SlimMutex> lock(mutex_);
  flushPending_ = true;
}

DWORD RunJournal::Append(const std::vector<std::wstring>& fields) {
  if (failed_) return failed_;
  DWORD error = file_.Append(LineOf(fields));
  if (!error && flushPending_) {
    error = file_.Flush();
    flushPending_ = false;
  }
  failed_ = error;
  return error;
}

DWORD RunJournal::WillCreateFolder(const std::wstring& path) {
  std::lock_guard<SlimMutex> lock(mutex_);
  return Append({kCreatedFolder, path});
}

DWORD RunJournal::WillCreateFile(const std::wstring& path) {
  // The workers of an extraction each come here once per file: what needs no lock is done first.
  const std::wstring key = Upper(path);
  std::lock_guard<SlimMutex> lock(mutex_);
  // Where the run moved a file aside, putting it back replaces whatever the run made there; a
  // record of the new file would delete the one put back when a rollback is repeated.
  if (movedAside_.count(key)) return 0;
  return Append({kCreatedFile, path});
}

DWORD RunJournal::BackupFolderFor(const std::wstring& root, BackupFolder** backup) {
  const std::wstring key = Upper(root);
  for (const std::unique_ptr<BackupFolder>& known : backups_)
    if (known->root == key) {
      *backup = known.get();
      return 0;
    }
  // The journal's own folder on its volume, else the root of the volume: a protected folder of
  // the run's own, made through the held layer, which no user can reach.
  const std::wstring journalFolder = ParentOf(path_);
  HeldFolder parent;
  if (DWORD error =
          HeldFolder::Open(Upper(VolumeRootOf(journalFolder)) == key ? journalFolder : root,
                           FolderCreation::OpenExisting, &parent))
    return error;
  auto made = std::make_unique<BackupFolder>();
  made->root = key;
  // Its record comes first: a backup folder that the journal did not name would outlive the run.
  BackupFolderNaming naming([this](const std::wstring& path) { return Append({kBackups, path}); });
  if (DWORD error =
          CreateProtectedFolder(parent, kBackupStem, &made->folder, FolderUse::Kept, &naming))
    return error;
  backups_.push_back(std::move(made));
  *backup = backups_.back().get();
  return 0;
}

DWORD RunJournal::NextBackupPart(BackupFolder* backup, size_t* part) {
  if (backup->parts.empty() || backup->inLastPart >= kBackupsPerPart) {
    const std::wstring name = std::to_wstring(backup->parts.size() + 1);
    // Inside the protected folder, with its protection; removed, when empty, with it.
    if (DWORD error = Append({kBackups, backup->folder.PathOf(name)})) return error;
    HeldFolder made;
    if (DWORD error = backup->folder.CreateNewFolder(name, nullptr, &made)) return error;
    backup->parts.push_back(std::move(made));
    backup->inLastPart = 0;
  }
  ++backup->inLastPart;
  *part = backup->parts.size() - 1;
  return 0;
}

DWORD RunJournal::MoveAside(const HeldFolder& folder, const std::wstring& name) {
  const std::wstring original = folder.PathOf(name);
  BackupPlace place;
  HeldFolder target;
  {
    std::lock_guard<SlimMutex> lock(mutex_);
    if (DWORD error = BackupFolderFor(VolumeRootOf(original), &place.backup)) return error;
    if (DWORD error = NextBackupPart(place.backup, &place.part)) return error;
    target = place.backup->parts[place.part];
    place.number = ++backupCount_;
    place.name = std::to_wstring(place.number);
    // Noted before the move: a record whose backup never came to be is passed over.
    if (DWORD error = Append({kMoved, original, target.PathOf(place.name)})) return error;
  }
  UniqueFileHandle moved;
  // A real folder stands for no file that the run deletes or replaces: its contents would be
  // backups that the commit cannot delete.
  const DWORD error = folder.MoveEntry(name, target, place.name, false, &moved,
                                       HeldFolder::MovedEntry::NoRealFolder);
  // Only a backup that came to be stands for the entry: where the move failed, a file made in its
  // place is the run's own and is noted as made.
  if (!error) {
    const std::wstring key = Upper(original);
    std::lock_guard<SlimMutex> lock(mutex_);
    if (asideHandles_.size() < place.number) asideHandles_.resize(place.number);
    asideHandles_[place.number - 1] = std::move(moved);
    movedAside_[key] = std::move(place);
  }
  return error;
}

DWORD RunJournal::WillRename(const HeldFolder& folder, const std::wstring& name,
                             const std::wstring& newName) {
  std::lock_guard<SlimMutex> lock(mutex_);
  return Append({kRenamed, folder.Path(), name, newName});
}

DWORD RunJournal::MoveBack(const HeldFolder& folder, const std::wstring& name) {
  HeldFolder source;
  std::wstring backupName;
  const std::wstring key = Upper(folder.PathOf(name));
  {
    std::lock_guard<SlimMutex> lock(mutex_);
    const auto moved = movedAside_.find(key);
    if (moved == movedAside_.end()) return ERROR_FILE_NOT_FOUND;
    source = moved->second.backup->parts[moved->second.part];
    backupName = moved->second.name;
    // Back in its place, it is no backup the commit may delete.
    if (moved->second.number <= asideHandles_.size())
      asideHandles_[moved->second.number - 1].reset();
  }
  // Its record stays: a rollback passes over a backup that is not there any more.
  return source.MoveEntry(backupName, folder, name, false);
}

DWORD RunJournal::RecordRegistryValue(HKEY root, const std::wstring& keyPath,
                                      const std::wstring& valueName, RegistryView view) {
  const bool user = root == HKEY_CURRENT_USER;
  if (user && userHive_.empty()) return ERROR_NO_SUCH_USER;
  const std::wstring hive = user ? L"HKU" : L"HKLM";
  const std::wstring storedKey = user ? userHive_ + L"\\" + keyPath : keyPath;
  const std::wstring identity =
      Upper(hive + L"|" + ViewText(view) + L"|" + storedKey + L"|" + valueName);
  const std::wstring keyIdentity = Upper(hive + L"|" + ViewText(view) + L"|" + storedKey);
  // Noted already: the value itself, or a key above it that the run makes. Asked under the lock.
  const auto noted = [&] {
    if (recorded_.count(identity)) return true;
    for (const std::wstring& created : createdKeys_)
      if (keyIdentity == created || StartsWith(keyIdentity, created + L"\\")) return true;
    return false;
  };
  {
    std::lock_guard<SlimMutex> lock(mutex_);
    if (noted()) return 0;
  }
  // The registry is read without the lock, so that several threads may record at once. A key
  // that is there has every key above it: the write makes none. Otherwise the outermost key that
  // the write makes goes with everything below it. The value's read tells whether the key is
  // there; the keys above it, looked at from the nearest up, tell the outermost missing.
  RegistryValueData value;
  bool keyThere = false;
  const LONG read = ReadRawValue(root, keyPath, valueName, view, &value, &keyThere);
  if (read && read != ERROR_FILE_NOT_FOUND) return static_cast<DWORD>(read);
  const std::vector<std::wstring> names =
      keyThere ? std::vector<std::wstring>{} : Split(keyPath, L"\\");
  std::wstring made;  // the outermost key that the write makes, if any
  if (!names.empty()) {
    // The longest leading part of the key that is there (none of it: not even the first name).
    size_t there = names.size();
    for (; there > 0; --there) {
      bool exists = false;
      if (LONG error = KeyExists(root, JoinedNames(names, there), view, &exists))
        return static_cast<DWORD>(error);
      if (exists) break;
    }
    // Where all of it is there, the key came to be meanwhile: its value is recorded as read.
    if (there < names.size()) made = JoinedNames(names, there + 1);
  }
  std::lock_guard<SlimMutex> lock(mutex_);
  // Another thread may have noted it, or a key above it, meanwhile.
  if (noted()) return 0;
  if (!made.empty()) {
    const std::wstring stored = user ? userHive_ + L"\\" + made : made;
    if (DWORD error = Append({kCreatedKey, hive, ViewText(view), stored})) return error;
    createdKeys_.push_back(Upper(hive + L"|" + ViewText(view) + L"|" + stored));
    return 0;
  }
  const DWORD error =
      read ? Append({kValue, hive, ViewText(view), storedKey, valueName, kAbsent, L""})
           : Append({kValue, hive, ViewText(view), storedKey, valueName,
                     std::to_wstring(static_cast<unsigned long>(value.type)), HexOf(value.bytes)});
  if (!error) recorded_.insert(identity);
  return error;
}

DWORD RunJournal::RecordRegistryTree(HKEY root, const std::wstring& keyPath, RegistryView view) {
  const bool user = root == HKEY_CURRENT_USER;
  if (user && userHive_.empty()) return ERROR_NO_SUCH_USER;
  const std::wstring hive = user ? L"HKU" : L"HKLM";
  const std::wstring storedKey = user ? userHive_ + L"\\" + keyPath : keyPath;
  const std::wstring identity = Upper(hive + L"|" + ViewText(view) + L"|" + storedKey + L"|\\tree");
  {
    std::lock_guard<SlimMutex> lock(mutex_);
    if (recorded_.count(identity)) return 0;
  }
  // Read without the lock, as a value is.
  std::vector<RegistryTreeEntry> entries;
  const LONG read = ReadTree(root, keyPath, view, &entries);
  if (read && read != ERROR_FILE_NOT_FOUND) return static_cast<DWORD>(read);
  std::vector<std::wstring> fields = {kTree, hive, ViewText(view), storedKey};
  if (read) fields.push_back(kAbsent);
  for (const RegistryTreeEntry& entry : entries) {
    fields.push_back(entry.relativeKey);
    fields.push_back(entry.isValue ? L"v" : L"k");
    fields.push_back(entry.valueName);
    fields.push_back(std::to_wstring(static_cast<unsigned long>(entry.value.type)));
    fields.push_back(HexOf(entry.value.bytes));
  }
  std::lock_guard<SlimMutex> lock(mutex_);
  if (recorded_.count(identity)) return 0;
  const DWORD error = Append(fields);
  if (!error) recorded_.insert(identity);
  return error;
}

void RunJournal::ReleaseBackupFolders() {
  std::lock_guard<SlimMutex> lock(mutex_);
  asideHandles_.clear();
  for (std::unique_ptr<BackupFolder>& backup : backups_) {
    for (HeldFolder& part : backup->parts) part.Release();
    backup->folder.Release();
  }
  failed_ = ERROR_INVALID_HANDLE;  // nothing more is recorded
}

DWORD RunJournal::Commit() {
  std::vector<UniqueFileHandle> moved;
  {
    std::lock_guard<SlimMutex> lock(mutex_);
    flushPending_ = true;
    commitTried_ = true;
    if (DWORD error = Append({kCommit})) return error;
    moved = std::move(asideHandles_);
    asideHandles_.clear();
  }
  // With the mark on the disk the run is kept, whatever follows: a journal that cannot be read
  // back or deleted now is finished by the next start. Each backup goes through the handle that
  // moved it; what one of them cannot delete (a read-only file, whose attributes may be another
  // name's too, or a folder) goes by its name with the rest of the backups.
  std::vector<char> deleted(moved.size());
  ForEachOnWorkers(static_cast<int>(moved.size()), BackupDeleters(), [&](int i) {
    if (moved[i]) deleted[i] = DeleteOpenEntry(&moved[i]) == 0;
  });
  moved.clear();
  const std::vector<bool> gone(deleted.begin(), deleted.end());
  ReleaseBackupFolders();
  RollbackOutcome finished = FinishJournal(path_, file_, CommitMark::Counts, gone);
  // What could not be cleaned away is tried once more (another program, a scanner say, may have
  // held a file just then); what is gone already is done.
  if (!finished.Complete() || !finished.leftForNextStart.empty())
    finished = FinishJournal(path_, file_, CommitMark::Counts, gone);
  leftForNextStart_ = std::move(finished.leftForNextStart);
  leftForNextStart_.insert(leftForNextStart_.end(), finished.notRestored.begin(),
                           finished.notRestored.end());
  return 0;
}

RollbackOutcome RunJournal::RollBack() {
  {
    std::lock_guard<SlimMutex> lock(mutex_);
    // A commit mark that failed on its way to the disk may be there all the same: the mark that
    // the run goes back is noted after it, so that a recovery goes on taking it back.
    if (commitTried_)
      if (file_.Append(EncodeField(kTakenBack) + "\r\n") == 0) (void)file_.Flush();
  }
  ReleaseBackupFolders();
  RollbackOutcome outcome = FinishJournal(path_, file_, CommitMark::Ignored);
  outcome.rolledBack = true;
  return outcome;
}

std::vector<std::wstring> RunJournal::BackupFoldersForTesting() const {
  std::lock_guard<SlimMutex> lock(mutex_);
  std::vector<std::wstring> paths;
  for (const std::unique_ptr<BackupFolder>& backup : backups_)
    paths.push_back(backup->folder.Path());
  return paths;
}

DWORD MakeWayFor(RunJournal* journal, const HeldFolder& folder, const std::wstring& name) {
  DWORD attributes = 0;
  const DWORD there = folder.Attributes(name, &attributes);
  if (there && there != ERROR_FILE_NOT_FOUND) return there;
  if (!journal) return there ? 0 : folder.DeleteEntry(name);
  if (there) return journal->WillCreateFile(folder.PathOf(name));
  const DWORD error = journal->MoveAside(folder, name);
  // Gone meanwhile: the new file is the run's own.
  return error == ERROR_FILE_NOT_FOUND ? journal->WillCreateFile(folder.PathOf(name)) : error;
}

DWORD OpenOrMakeFolder(RunJournal* journal, const HeldFolder& parent, const std::wstring& name,
                       HeldFolder* folder) {
  const DWORD there = parent.OpenFolder(name, FolderCreation::OpenExisting, folder);
  if (there != ERROR_PATH_NOT_FOUND && there != ERROR_FILE_NOT_FOUND) return there;
  if (journal) {
    if (DWORD error = journal->WillCreateFolder(parent.PathOf(name))) return error;
  }
  return parent.OpenFolder(name, FolderCreation::CreateMissing, folder);
}

RollbackOutcome RecoverInterruptedRun(const std::wstring& path) {
  if (path.empty()) return {};
  AppendOnlyFile file;
  std::wstring keptAside;
  RollbackOutcome outcome = FinishJournal(path, file, CommitMark::Counts, {},
                                          UserRecordsWait::InUserJournals, &keptAside);
  // Then, once the latest run is finished, the committed runs that wait and the older records of
  // users who are logged on now.
  if (outcome.Complete()) FinishJournalsBeside(path, keptAside, &outcome);
  return outcome;
}

DWORD LeaveCommittedJournalsToRestart(const std::wstring& path) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  std::vector<JournalBesideRun> journals;
  DWORD first = ListJournalsBeside(path, &journals);
  // The run journal's own place too: a committed journal stays there when it could not be renamed.
  journals.push_back({path, L"", true});
  for (const JournalBesideRun& journal : journals) {
    if (!journal.committed) continue;
    std::string text;
    if (DWORD error = ReadWholeFile(journal.path, &text)) {
      if (!IsGone(error) && !first) first = error;
      continue;
    }
    const ParsedJournal parsed = Parse(text);
    if (!parsed.committed) continue;
    if (DWORD error = LeaveToRestart(parsed, journal.path); error && !first) first = error;
  }
  return first;
}

}  // namespace lumivane
