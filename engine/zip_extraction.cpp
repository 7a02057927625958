// Unpacking an archive resource into a folder, replacing what is there.

#include <windows.h>

#include <algorithm>
#include <memory>

#include "engine/install_job.h"
#include "engine/zip_archive.h"
#include "platform/destination_folder.h"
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
const wchar_t kSettingsExtension[] = L".f1s";

struct ExistingTarget {
  std::wstring name;  // below the destination
  DWORD attributes;
};

// Deletes the files the archive is about to replace, read-only ones included, and waits until
// they are really gone. Only attributes that would stop the deletion are cleared: over a large
// installation the extra call per file is what a re-install would spend its time on.
void ClearTheWay(DestinationFolder& destination, const std::vector<ExistingTarget>& existing) {
  if (existing.empty()) return;
  for (const ExistingTarget& target : existing)
    if (target.attributes & FILE_ATTRIBUTE_READONLY) (void)destination.ClearReadOnly(target.name);
  WaitMilliseconds(kWaitBeforeDeleting);
  std::vector<const std::wstring*> deleted;
  for (const ExistingTarget& target : existing)
    if (destination.DeleteEntry(target.name) == 0) deleted.push_back(&target.name);
  for (const std::wstring* target : deleted)
    for (int poll = 0; poll < kGonePollsPerFile && destination.Exists(*target); ++poll)
      WaitMilliseconds(kGonePollInterval);
}

// A new set of settings files supersedes the old one: remove every ".f1s" file of the folders
// that receive settings files from the archive. Failures are of no consequence.
void RemoveSupersededSettings(DestinationFolder& destination,
                              const std::vector<std::wstring>& settingsFolders) {
  for (const std::wstring& folder : settingsFolders)
    for (const std::wstring& name : destination.FileNames(folder))
      if (EndsWithIgnoringCase(name, kSettingsExtension))
        (void)destination.DeleteEntry(PathParts(folder).Append(name).Join());
}

// Deletes an existing file at |name| just before its member is written. Returns the deletion's
// error, 0 when it worked or there was nothing to delete.
DWORD DeleteBeforeReplacing(DestinationFolder& destination, const std::wstring& name) {
  const DWORD attributes = destination.Attributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  (void)destination.ClearReadOnly(name);
  WaitMilliseconds(kWaitBeforeDeleting);
  if (DWORD error = destination.DeleteEntry(name)) return error;
  WaitMilliseconds(kWaitAfterDeleting);
  for (int check = 0; check < kRechecks && destination.Exists(name); ++check)
    WaitMilliseconds(kRecheckWait);
  return 0;
}

// Writes member |index| below the destination as |name|: a folder, or a new file with the
// member's attributes, bytes and times. Returns a ZipResult; |createError| gets the reason a
// file or folder could not be made.
int ExtractMember(ZipArchive& archive, int index, DestinationFolder& destination,
                  const std::wstring& name, DWORD* createError) {
  const ZipMember& member = archive.Member(index);
  if (member.IsFolder()) {
    *createError = destination.CreateFolder(name);
    return *createError ? ZipCannotCreateFile : ZipSuccess;
  }
  UniqueFileHandle file;
  *createError =
      destination.CreateNewFile(name, member.attributes & ~FILE_ATTRIBUTE_DIRECTORY, &file);
  if (*createError) return ZipCannotCreateFile;
  const int result = archive.ExtractTo(index, file.get());
  // A member that did not arrive whole leaves no damaged file behind.
  if (result != ZipSuccess) (void)DeleteOpenFile(&file);
  return result;
}

}  // namespace

int InstallJob::ExtractZipResource(const std::wstring& resourceName, const std::wstring& folder,
                                   IInstallProgressEventSink* sink, bool recordInLog) {
  DestinationFolder destination(folder);
  return ExtractZipResource(resourceName, destination, sink, recordInLog);
}

int InstallJob::ExtractZipResource(const std::wstring& resourceName, DestinationFolder& destination,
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

  const std::wstring& folder = destination.Path();
  const int count = archive->MemberCount();
  std::vector<std::wstring> names(static_cast<size_t>(count));
  std::vector<bool> safe(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) safe[i] = IsSafeMemberName(archive->Member(i).name, &names[i]);

  std::vector<ExistingTarget> existing;
  std::vector<std::wstring> settingsFolders;
  for (int i = 0; i < count; ++i) {
    if (archive->Member(i).IsFolder() || !safe[i]) continue;
    const DWORD attributes = destination.Attributes(names[i]);
    if (attributes != INVALID_FILE_ATTRIBUTES) existing.push_back({names[i], attributes});
    if (EndsWith(names[i], kSettingsExtension)) {
      PathParts parent(names[i]);
      parent.RemoveLast();
      const std::wstring parentFolder = parent.Join();
      if (std::find(settingsFolders.begin(), settingsFolders.end(), parentFolder) ==
          settingsFolders.end())
        settingsFolders.push_back(parentFolder);
    }
  }
  ClearTheWay(destination, existing);
  RemoveSupersededSettings(destination, settingsFolders);

  for (int i = 0; i < count && !stopRequested_; ++i) {
    if (sink) Raise(sink, MemberStarting);
    const ZipMember& member = archive->Member(i);
    currentText_ = names[i];
    // A name that would still lead out of the destination is refused like an unwritable file,
    // and nothing outside the destination is touched for it.
    const DWORD deleteError =
        member.IsFolder() || !safe[i] ? 0 : DeleteBeforeReplacing(destination, names[i]);
    DWORD createError = 0;
    const int result = safe[i] ? ExtractMember(*archive, i, destination, names[i], &createError)
                               : ZipCannotCreateFile;
    if (result == ZipSuccess) {
      if (recordInLog && !member.IsFolder()) AddLogLine(PathParts(folder).Append(names[i]).Join());
    } else if (sink) {
      lastZipResult_ = result;
      errorText_ = ZipResultText(result) + L"; unzipping into: " + folder;
      if (deleteError)
        errorText_ += L" (error deleting existing file: " + SystemErrorText(deleteError) + L")";
      if (createError == kRefusedLinkError)
        errorText_ += L" (" + std::wstring(kRefusedLinkText) + L")";
      Raise(sink, Error);
    }
    if (sink) Raise(sink, MemberDone);
    ++progressPosition_;
  }
  return 0;
}
