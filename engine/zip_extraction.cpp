// Unpacking an archive resource into a folder, replacing what is there.

#include <windows.h>

#include <algorithm>
#include <memory>

#include "engine/install_job.h"
#include "engine/zip_archive.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "platform/waits.h"

namespace {

constexpr DWORD kWaitBeforeDeleting = 100;
constexpr DWORD kWaitAfterDeleting = 250;
constexpr DWORD kRecheckWait = 400;
constexpr int kRechecks = 6;
// A file deleted while another process still holds it stays visible until that process lets go;
// the installer waits this long for each such file, then goes on.
constexpr int kGonePollsPerFile = 20;
constexpr DWORD kGonePollInterval = 250;

struct ExistingTarget {
  std::wstring path;
  DWORD attributes;
};

// Deletes the files the archive is about to replace, read-only ones included, and waits until
// they are really gone. Only attributes that would stop the deletion are cleared: over a large
// installation the extra call per file is what a re-install would spend its time on.
void ClearTheWay(const std::vector<ExistingTarget>& existing) {
  if (existing.empty()) return;
  for (const ExistingTarget& target : existing)
    if (target.attributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(target.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  WaitMilliseconds(kWaitBeforeDeleting);
  std::vector<const std::wstring*> deleted;
  for (const ExistingTarget& target : existing)
    if (DeleteFileW(target.path.c_str())) deleted.push_back(&target.path);
  for (const std::wstring* target : deleted)
    for (int poll = 0; poll < kGonePollsPerFile && PathExists(*target); ++poll)
      WaitMilliseconds(kGonePollInterval);
}

// A new set of settings files supersedes the old one: remove every ".f1s" file of the folders
// that receive settings files from the archive. Failures are of no consequence.
void RemoveSupersededSettings(const std::vector<std::wstring>& settingsFolders) {
  for (const std::wstring& folder : settingsFolders) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*.f1s").c_str(), &entry));
    if (!find) continue;
    do {
      (void)DeleteFileEvenIfReadOnly(folder + L"\\" + entry.cFileName);
    } while (FindNextFileW(find.get(), &entry));
  }
}

// Deletes an existing file at |target| just before its member is written. Returns the deletion's
// error, 0 when it worked or there was nothing to delete.
DWORD DeleteBeforeReplacing(const std::wstring& target) {
  if (!IsExistingFile(target)) return 0;
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  WaitMilliseconds(kWaitBeforeDeleting);
  if (!DeleteFileW(target.c_str())) return GetLastError();
  WaitMilliseconds(kWaitAfterDeleting);
  for (int check = 0; check < kRechecks && PathExists(target); ++check)
    WaitMilliseconds(kRecheckWait);
  return 0;
}

}  // namespace

int InstallJob::ExtractZipResource(const std::wstring& resourceName, const std::wstring& folder,
                                   IInstallProgressEventSink* sink, bool recordInLog) {
  std::unique_ptr<ZipArchive> archive;
  const DWORD lookupError = OpenZipResource(resourceName, &archive);
  if (lookupError || !archive) {
    if (sink) {
      currentText_ = resourceName;
      Raise(sink, Error);
    }
    return lookupError ? static_cast<int>(lookupError) : ZipPreviousError;
  }

  const int count = archive->MemberCount();
  std::vector<std::wstring> names(static_cast<size_t>(count));
  std::vector<bool> safe(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) safe[i] = IsSafeMemberName(archive->Member(i).name, &names[i]);

  std::vector<ExistingTarget> existing;
  std::vector<std::wstring> settingsFolders;
  for (int i = 0; i < count; ++i) {
    if (archive->Member(i).IsFolder() || !safe[i]) continue;
    const std::wstring target = folder + L"\\" + names[i];
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) existing.push_back({target, attributes});
    if (EndsWith(target, L".f1s")) {
      PathParts parent(target);
      parent.RemoveLast();
      const std::wstring parentFolder = parent.Join();
      if (std::find(settingsFolders.begin(), settingsFolders.end(), parentFolder) ==
          settingsFolders.end())
        settingsFolders.push_back(parentFolder);
    }
  }
  ClearTheWay(existing);
  RemoveSupersededSettings(settingsFolders);

  for (int i = 0; i < count && !stopRequested_; ++i) {
    if (sink) Raise(sink, MemberStarting);
    const ZipMember& member = archive->Member(i);
    currentText_ = names[i];
    const std::wstring target = folder + L"\\" + names[i];
    // A name that would still lead out of the destination is refused like an unwritable file,
    // and nothing outside the destination is touched for it.
    const DWORD deleteError = member.IsFolder() || !safe[i] ? 0 : DeleteBeforeReplacing(target);
    const int result = safe[i] ? archive->Extract(i, target) : ZipCannotCreateFile;
    if (result == ZipSuccess) {
      if (recordInLog && !member.IsFolder()) AddLogLine(PathParts(folder).Append(names[i]).Join());
    } else if (sink) {
      lastZipResult_ = result;
      errorText_ = ZipResultText(result) + L"; unzipping into: " + folder;
      if (deleteError)
        errorText_ += L" (error deleting existing file: " + SystemErrorText(deleteError) + L")";
      Raise(sink, Error);
    }
    if (sink) Raise(sink, MemberDone);
    ++progressPosition_;
  }
  return 0;
}
