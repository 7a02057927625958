#include "engine/member_writer.h"

#include "platform/file_system.h"
#include "platform/unique_handles.h"
#include "platform/waits.h"

namespace {

constexpr unsigned kCopyBufferSize = 256 * 1024;
constexpr DWORD kWaitBeforeDeleting = 100;
constexpr DWORD kWaitAfterDeleting = 250;
constexpr DWORD kRecheckWait = 400;
constexpr int kRechecks = 6;

bool CreateFolderPath(const std::wstring& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  if (error != ERROR_PATH_NOT_FOUND) return false;
  const size_t cut = folder.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut == 0) return false;
  if (!CreateFolderPath(folder.substr(0, cut))) return false;
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CreateParentFolders(const std::wstring& target) {
  const size_t cut = target.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return true;
  return CreateFolderPath(target.substr(0, cut));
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

MemberWriter::MemberWriter(const ZipArchive& archive)
    : archive_(archive), reader_(archive), buffer_(new char[kCopyBufferSize]) {}

MemberWriter::~MemberWriter() = default;

MemberOutcome MemberWriter::Write(int index, const std::wstring& target,
                                  const std::function<void(DWORD)>& written) {
  if (index < 0 || index >= archive_.MemberCount()) return {ZipFaultyArguments, 0};
  if (archive_.Member(index).IsFolder())
    return {CreateFolderPath(target) ? ZipSuccess : ZipCannotCreateFile, 0};
  const DWORD deleteError = DeleteBeforeReplacing(target);
  return {WriteContents(index, target, written), deleteError};
}

int MemberWriter::WriteContents(int index, const std::wstring& target,
                                const std::function<void(DWORD)>& written) {
  const ZipMember& member = archive_.Member(index);
  if (const int opened = reader_.Open(index); opened != ZipSuccess) return opened;

  const DWORD attributes = member.attributes & ~FILE_ATTRIBUTE_DIRECTORY;
  // The target is normally gone by now, so it is created as a new file: Wine truncates the file of
  // a CREATE_ALWAYS even when it has just made it, and Linux's ext4 then writes a truncated file
  // out when it is closed, which costs as much as the writing. Should a file have appeared
  // meanwhile, it is replaced.
  const auto createFile = [&] {
    const DWORD flags = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    UniqueFileHandle file(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr));
    if (!file && GetLastError() == ERROR_FILE_EXISTS)
      file.reset(
          CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, flags, nullptr));
    return file;
  };
  // Most members go into a folder that exists by then; the folders on the way are made only
  // when the file cannot be created without them.
  UniqueFileHandle file = createFile();
  if (!file && GetLastError() == ERROR_PATH_NOT_FOUND && CreateParentFolders(target))
    file = createFile();
  if (!file) {
    (void)reader_.Close();
    return ZipCannotCreateFile;
  }
  int result = ZipSuccess;
  for (;;) {
    unsigned got = 0;
    result = reader_.Read(buffer_.get(), kCopyBufferSize, &got);
    if (result != ZipSuccess || got == 0) break;
    DWORD wrote = 0;
    if (!::WriteFile(file.get(), buffer_.get(), got, &wrote, nullptr) || wrote != got) {
      result = ZipWriteError;
      break;
    }
    if (written) written(wrote);
  }
  const int closed = reader_.Close();
  if (result == ZipSuccess) result = closed;
  if (result == ZipSuccess) {
    SetFileTime(file.get(), &member.creationTime, &member.lastAccessTime, &member.lastWriteTime);
    return ZipSuccess;
  }
  // A member that did not arrive whole leaves no damaged file behind.
  file.reset();
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(target.c_str());
  return result;
}
