#include "engine/member_writer.h"

#include "platform/destination_folder.h"
#include "platform/held_folder.h"
#include "platform/unique_handles.h"
#include "platform/waits.h"

namespace lumivane {

namespace {

constexpr unsigned kCopyBufferSize = 256 * 1024;
constexpr DWORD kWaitBeforeDeleting = 100;
constexpr DWORD kWaitAfterDeleting = 250;
constexpr DWORD kRecheckWait = 400;
constexpr int kRechecks = 6;

// Deletes an existing file at |name| just before its member is written. Returns the deletion's
// error, 0 when it worked or there was nothing to delete.
DWORD DeleteBeforeReplacing(DestinationFolder& destination, const std::wstring& name) {
  const DWORD attributes = destination.Attributes(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  (void)destination.ClearReadOnly(name);
  WaitMilliseconds(kWaitBeforeDeleting);
  if (const DWORD error = destination.DeleteEntry(name)) return error;
  WaitMilliseconds(kWaitAfterDeleting);
  for (int check = 0; check < kRechecks && destination.Exists(name); ++check)
    WaitMilliseconds(kRecheckWait);
  return 0;
}

}  // namespace

MemberWriter::MemberWriter(const ZipArchive& archive)
    : archive_(archive), reader_(archive), buffer_(new char[kCopyBufferSize]) {}

MemberWriter::~MemberWriter() = default;

MemberOutcome MemberWriter::Write(int index, DestinationFolder& destination,
                                  const std::wstring& name,
                                  const std::function<void(DWORD)>& written) {
  if (index < 0 || index >= archive_.MemberCount()) return {ZipResult::FaultyArguments, 0, 0};
  if (archive_.Member(index).IsFolder()) {
    const DWORD createError = destination.CreateFolder(name);
    return {createError ? ZipResult::CannotCreateFile : ZipResult::Success, 0, createError};
  }
  MemberOutcome outcome;
  outcome.deleteError = DeleteBeforeReplacing(destination, name);
  outcome.result = WriteContents(index, destination, name, written, &outcome.createError);
  return outcome;
}

ZipResult MemberWriter::WriteContents(int index, DestinationFolder& destination,
                                      const std::wstring& name,
                                      const std::function<void(DWORD)>& written,
                                      DWORD* createError) {
  const ZipMember& member = archive_.Member(index);
  if (const ZipResult opened = reader_.Open(index); opened != ZipResult::Success) return opened;
  UniqueFileHandle file;
  *createError =
      destination.CreateNewFile(name, member.attributes & ~FILE_ATTRIBUTE_DIRECTORY, &file);
  if (*createError) {
    (void)reader_.Close();
    return ZipResult::CannotCreateFile;
  }
  ZipResult result = ZipResult::Success;
  for (;;) {
    unsigned got = 0;
    result = reader_.Read(buffer_.get(), kCopyBufferSize, &got);
    if (result != ZipResult::Success || got == 0) break;
    DWORD wrote = 0;
    if (!::WriteFile(file.get(), buffer_.get(), got, &wrote, nullptr) || wrote != got) {
      result = ZipResult::WriteError;
      break;
    }
    if (written) written(wrote);
  }
  const ZipResult closed = reader_.Close();
  if (result == ZipResult::Success) result = closed;
  if (result == ZipResult::Success) {
    SetFileTime(file.get(), &member.creationTime, &member.lastAccessTime, &member.lastWriteTime);
    return ZipResult::Success;
  }
  // A member that did not arrive whole leaves no damaged file behind.
  (void)DeleteOpenFile(&file);
  return result;
}

}  // namespace lumivane
