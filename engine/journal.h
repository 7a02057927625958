#pragma once
// The journal of an installation run: before the run changes anything, it notes here what undoes
// the change, so that a run that does not reach its end can be taken back, latest change first,
// and so that the next start can finish what a killed run left. It notes the files and folders
// the run makes, the entries it would delete or replace (moved, never copied, into a protected
// backup folder of the run's own on their volume), and the registry values and trees it
// overwrites or deletes, with their old type and data or their absence.
//
// The file lies in the publisher folder below Program Files, which only administrators can
// change. It only grows: one line per record, written at once (so it survives the process), and
// flushed to the disk before the first change of each step and at the commit. A rollback marks
// each record it has undone, so that a rollback that is broken off and begun again undoes
// nothing twice; every undo also is harmless when repeated.

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/change_recorder.h"
#include "platform/exclusive_lock.h"
#include "platform/held_folder.h"
#include "platform/registry.h"

namespace lumivane {

// "Lumivane X4 Installer.journal" in the publisher folder below the 64-bit Program Files folder;
// empty without a Program Files folder.
std::wstring JournalPath();

// What a rollback, or the end of an earlier run's journal, gave.
struct RollbackOutcome {
  bool rolledBack = false;  // changes were taken back
  // The entries that could not be put back, each with the reason; the journal then stays.
  std::vector<std::wstring> notRestored;
  // What stays of a journal whose work is done (the journal itself, a backup), each with the
  // reason: the next start deletes it.
  std::vector<std::wstring> leftForNextStart;
  bool Complete() const { return notRestored.empty(); }
};

class RunJournal : public IChangeRecorder {
 public:
  // Starts the journal of a new run at |path|, making its folder when missing. Returns 0,
  // ERROR_FILE_EXISTS when a journal is there already (a run's that is not finished), or the
  // Windows error.
  [[nodiscard]] static DWORD Begin(const std::wstring& path, std::unique_ptr<RunJournal>* journal);
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;
  ~RunJournal() override;

  const std::wstring& Path() const { return path_; }

  // A step begins: its first record goes to the disk before the change it describes.
  void BeginStep();

  [[nodiscard]] DWORD WillCreateFolder(const std::wstring& path) override;
  [[nodiscard]] DWORD WillCreateFile(const std::wstring& path) override;
  [[nodiscard]] DWORD MoveAside(const HeldFolder& folder, const std::wstring& name) override;
  [[nodiscard]] DWORD MoveBack(const HeldFolder& folder, const std::wstring& name) override;
  [[nodiscard]] DWORD WillRename(const HeldFolder& folder, const std::wstring& name,
                                 const std::wstring& newName) override;

  // Notes what undoes a write of the value |valueName| of root\keyPath (HKEY_LOCAL_MACHINE or
  // HKEY_CURRENT_USER): its old type and data, its absence, or the key that the write makes.
  // Returns 0, or the Windows error of a key or value that could not be read: then the write must
  // not happen. A value noted once in the run is not noted again. Several threads may record at
  // once: the registry is read outside the journal's lock.
  [[nodiscard]] DWORD RecordRegistryValue(HKEY root, const std::wstring& keyPath,
                                          const std::wstring& valueName, RegistryView view);
  // Notes the whole tree root\keyPath, or its absence, before it is deleted or rewritten. As
  // RecordRegistryValue.
  [[nodiscard]] DWORD RecordRegistryTree(HKEY root, const std::wstring& keyPath, RegistryView view);

  // The run keeps what it did: the commit mark goes to the disk, then the backups and the
  // journal are deleted. Returns 0 once the mark is written, else the Windows error (the run is
  // then to be taken back); whatever could not be deleted after the mark is named by
  // LeftForNextStart() and deleted at the next start.
  [[nodiscard]] DWORD Commit();
  // After Commit: what stays of the journal and its backups until the next start.
  const std::vector<std::wstring>& LeftForNextStart() const { return leftForNextStart_; }
  // The run is taken back: every record is undone, latest first, and on success the backups and
  // the journal go; a commit mark whose Commit failed does not count. The journal can take no
  // more records afterwards.
  RollbackOutcome RollBack();

  // Tests only: the backup folders made so far.
  std::vector<std::wstring> BackupFoldersForTesting() const;

 private:
  // The backups of one volume: in parts of a bounded number of entries each, as a folder that
  // holds many entries makes every new name in it slow to check (Wine reads the whole folder).
  struct BackupFolder {
    std::wstring root;  // the volume's root as the paths name it, upper case
    HeldFolder folder;
    std::vector<HeldFolder> parts;
    unsigned inLastPart = 0;  // entries moved into the last part
  };
  // Where an entry was moved aside: the part of a backup folder and the name there, the
  // backup's number in the run.
  struct BackupPlace {
    BackupFolder* backup = nullptr;
    size_t part = 0;
    unsigned number = 0;
    std::wstring name;
  };

  explicit RunJournal(std::wstring path);
  // Writes one record of |fields| (flushed when a step has just begun). Called under the lock.
  DWORD Append(const std::vector<std::wstring>& fields);
  // The backup folder on the volume of |folder|'s root, made when missing. Called under the lock.
  DWORD BackupFolderFor(const std::wstring& root, BackupFolder** backup);
  // The part of |backup| that the next entry goes into, made when the last one is full. Called
  // under the lock.
  DWORD NextBackupPart(BackupFolder* backup, size_t* part);
  // Ends the run's own hold on the backup folders, so that they can be removed.
  void ReleaseBackupFolders();

  std::wstring path_;
  mutable SlimMutex mutex_;
  AppendOnlyFile file_;
  DWORD failed_ = 0;  // the first error writing the journal; nothing is changed after it
  bool flushPending_ = false;
  bool commitTried_ = false;  // a commit mark was written, perhaps only in part
  unsigned backupCount_ = 0;
  std::vector<std::unique_ptr<BackupFolder>> backups_;
  // The paths moved aside (upper case), with the place of the latest move.
  std::map<std::wstring, BackupPlace> movedAside_;
  // The handles that moved entries aside, by their backup's number less one: the commit deletes
  // each backup through its handle, without a look-up of its name. An entry moved back has none.
  std::vector<UniqueFileHandle> asideHandles_;
  std::set<std::wstring> recorded_;        // registry values and trees, upper case
  std::vector<std::wstring> createdKeys_;  // upper case, with their hive
  std::wstring userHive_;                  // "HKU\<SID>" of the current user
  std::vector<std::wstring> leftForNextStart_;
};

// Clears the way for a new file |name| in |folder|: with a journal, the entry there is moved aside
// (MoveAside) or, where there is none, the new file is noted (WillCreateFile); without one, the
// entry there is deleted. Returns 0 or the Windows error: then the file must not be made.
[[nodiscard]] DWORD MakeWayFor(RunJournal* journal, const HeldFolder& folder,
                               const std::wstring& name);

// Opens the folder |name| of |parent| into |folder|, made when missing and then noted in |journal|
// (when given) first. Returns 0 or the Windows error.
[[nodiscard]] DWORD OpenOrMakeFolder(RunJournal* journal, const HeldFolder& parent,
                                     const std::wstring& name, HeldFolder* folder);

// Finishes what an earlier run left in the journal at |path|: without its commit mark it is
// rolled back; with it, its backups are deleted. No journal, nothing to do. The records of a user
// whose registry is not loaded then (another administrator or the system finishes the run after
// that user logged off) hold up nothing else: they move into a journal of that user's own beside
// it (named in leftForNextStart), which a later call finishes, after the journal at |path|, once
// that user's registry is loaded. A committed journal whose backups cannot all be deleted (one
// that another program holds) needs no replay: it waits beside under a name of its own (named in
// leftForNextStart), so that the next run begins its journal at |path|, and every later call tries
// again to delete what it names.
RollbackOutcome RecoverInterruptedRun(const std::wstring& path);

// Names for deletion at the next restart what the committed journals at and beside |path| still
// hold after RecoverInterruptedRun (backups that another program holds): the backups, their
// folders, then each journal. For the removal of the product, after which no start of the
// installer may come to finish them; the journal's folder and the backup folders are the
// installer's own and protected, so that what they name at the restart is still what the run
// left. Returns 0 or the first Windows error.
[[nodiscard]] DWORD LeaveCommittedJournalsToRestart(const std::wstring& path);

}  // namespace lumivane
