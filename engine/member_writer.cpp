#include "engine/member_writer.h"

#include "platform/held_folder.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

constexpr unsigned kCopyBufferSize = 256 * 1024;

}  // namespace

MemberWriter::MemberWriter(const ZipArchive& archive)
    : archive_(archive), reader_(archive), buffer_(new char[kCopyBufferSize]) {}

MemberWriter::~MemberWriter() = default;

MemberOutcome MemberWriter::Write(int index, DestinationFolder& destination,
                                  const std::wstring& name, TargetState target,
                                  const std::function<void(DWORD)>& written) {
  if (index < 0 || index >= archive_.MemberCount()) return {ZipResult::FaultyArguments, 0, 0};
  const ZipMember& member = archive_.Member(index);
  if (member.IsFolder()) {
    const DWORD createError = destination.CreateFolder(name);
    return {createError ? ZipResult::CannotCreateFile : ZipResult::Success, 0, createError};
  }
  MemberOutcome outcome;
  if (const ZipResult opened = reader_.Open(index); opened != ZipResult::Success) {
    outcome.result = opened;
    return outcome;
  }
  NewFile file;
  outcome.createError =
      destination.CreateNewFile(name, member.attributes & ~FILE_ATTRIBUTE_DIRECTORY, target, &file);
  if (outcome.createError) {
    (void)reader_.Close();
    outcome.result = ZipResult::CannotCreateFile;
    return outcome;
  }
  outcome.result = WriteContents(index, &file, written);
  if (outcome.result == ZipResult::Success) {
    const Placement placement = destination.PutInPlace(&file);
    outcome.deleteError = placement.asideError;
    outcome.createError = placement.placeError;
    if (placement.asideError || placement.placeError) outcome.result = ZipResult::CannotCreateFile;
  }
  // A member that did not arrive whole, or could not take its place, leaves no file behind.
  if (outcome.result != ZipResult::Success) (void)DeleteOpenFile(&file.handle);
  return outcome;
}

ZipResult MemberWriter::WriteContents(int index, NewFile* file,
                                      const std::function<void(DWORD)>& written) {
  const ZipMember& member = archive_.Member(index);
  ZipResult result = ZipResult::Success;
  for (;;) {
    unsigned got = 0;
    result = reader_.Read(buffer_.get(), kCopyBufferSize, &got);
    if (result != ZipResult::Success || got == 0) break;
    DWORD wrote = 0;
    if (!::WriteFile(file->handle.get(), buffer_.get(), got, &wrote, nullptr) || wrote != got) {
      result = ZipResult::WriteError;
      break;
    }
    if (written) written(wrote);
  }
  const ZipResult closed = reader_.Close();
  if (result == ZipResult::Success) result = closed;
  if (result == ZipResult::Success)
    SetFileTime(file->handle.get(), &member.creationTime, &member.lastAccessTime,
                &member.lastWriteTime);
  return result;
}

}  // namespace lumivane
