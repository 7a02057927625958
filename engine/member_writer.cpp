#include "engine/member_writer.h"

#include <zlib.h>

#include "platform/held_folder.h"
#include "platform/system_calls.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

// A piece of a member between the archive and its file; one per worker, and up to 8 workers.
constexpr unsigned kCopyBufferSize = 64 * 1024;

}  // namespace

MemberWriter::MemberWriter(const ZipArchive& archive)
    : archive_(archive), reader_(archive), buffer_(new char[kCopyBufferSize]) {}

MemberWriter::~MemberWriter() = default;

// The size and the owner's rights are checked before the costly reading of the whole file.
// Whatever cannot be opened or read counts as changed, so the member is then written anew.
bool MemberWriter::IsUnchanged(const ZipMember& member, DestinationFolder& destination,
                               const std::wstring& name, const HeldEntry& existing) {
  if (existing.IsFolder() || existing.IsLink() || existing.size != member.size) return false;
  if (!destination.IsAdministratorsOnly(name)) return false;
  UniqueFileHandle file;
  if (destination.OpenAdministratorsFile(name, &file)) return false;
  uLong crc = crc32(0L, Z_NULL, 0);
  unsigned long long total = 0;
  for (;;) {
    DWORD got = 0;
    if (!sys::ReadFile(file.get(), buffer_.get(), kCopyBufferSize, &got, nullptr)) return false;
    if (got == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer_.get()), got);
    total += got;
  }
  // The bytes really read are counted as well, since |existing| tells the size from an earlier
  // look.
  return total == member.size && crc == member.crc;
}

MemberOutcome MemberWriter::Write(int index, DestinationFolder& destination,
                                  const std::wstring& name, const HeldEntry* existing,
                                  const std::function<void(DWORD)>& written) {
  if (index < 0 || index >= archive_.MemberCount()) return {ZipResult::FaultyArguments, 0, 0};
  const ZipMember& member = archive_.Member(index);
  if (member.IsFolder()) {
    const DWORD createError = destination.CreateFolder(name);
    return {createError ? ZipResult::CannotCreateFile : ZipResult::Success, 0, createError};
  }
  // What is there already is what the member would write, and only the administrators could
  // have put it there: its times and its identity stay.
  if (existing && IsUnchanged(member, destination, name, *existing)) return {};
  MemberOutcome outcome;
  if (const ZipResult opened = reader_.Open(index); opened != ZipResult::Success) {
    outcome.result = opened;
    return outcome;
  }
  NewFile file;
  const Placement made =
      destination.CreateNewFile(name, member.attributes & ~FILE_ATTRIBUTE_DIRECTORY,
                                existing ? TargetState::Taken : TargetState::Free, &file);
  if (made.asideError || made.createError) {
    (void)reader_.Close();
    outcome.deleteError = made.asideError;
    outcome.createError = made.createError;
    outcome.result = ZipResult::CannotCreateFile;
    return outcome;
  }
  try {
    outcome.result = WriteContents(index, &file, written);
  } catch (...) {
    // The worker reports the fault; the old entry is back in its place first.
    (void)destination.Discard(&file);
    throw;
  }
  if (outcome.result == ZipResult::Success) {
    const Placement placement = destination.PutInPlace(&file);
    outcome.deleteError = placement.asideError;
    outcome.createError = placement.createError;
    if (placement.asideError || placement.createError) outcome.result = ZipResult::CannotCreateFile;
  }
  // A member that did not arrive whole, or could not take its place, leaves no file behind, and
  // what stood there stays or comes back; a file that stays all the same is told of.
  if (outcome.result != ZipResult::Success) {
    DWORD deleteError = 0;
    (void)destination.Discard(&file, &deleteError);
    if (deleteError) {
      outcome.leftFile = file.folder.PathOf(file.madeAs);
      outcome.leftError = deleteError;
    }
  }
  return outcome;
}

ZipResult MemberWriter::WriteContents(int index, NewFile* file,
                                      const std::function<void(DWORD)>& written) {
  const ZipMember& member = archive_.Member(index);
  ZipResult result = ZipResult::Success;
  for (;;) {
    unsigned got = 0;
    result = reader_.Read(buffer_.get(), kCopyBufferSize, &got);
    // Success with no bytes is the end of the member.
    if (result != ZipResult::Success || got == 0) break;
    DWORD wrote = 0;
    // A write that takes fewer bytes than given is a failure too, or the file would have a gap.
    if (!sys::WriteFile(file->handle.get(), buffer_.get(), got, &wrote, nullptr) || wrote != got) {
      result = ZipResult::WriteError;
      break;
    }
    if (written) written(wrote);
  }
  // Closed however the loop ended, so that the reader is not left open on this member. Its result
  // counts only when nothing failed before: the first error is the one returned.
  const ZipResult closed = reader_.Close();
  if (result == ZipResult::Success) result = closed;
  // Only a complete file gets the archive's times; failing to set them does not fail the member.
  if (result == ZipResult::Success)
    sys::SetFileTime(file->handle.get(), &member.creationTime, &member.lastAccessTime,
                     &member.lastWriteTime);
  return result;
}

}  // namespace lumivane
