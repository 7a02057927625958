#pragma once
// The file work of one archive member: the folder made, or the file created with the member's
// attributes, its bytes written, its times set and the file put in the place of what stood at its
// target. Everything that touches the destination for a member is here, so that the extraction's
// scheduling (engine/member_pipeline.h) stays apart from it.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/zip_archive.h"
#include "platform/destination_folder.h"

namespace lumivane {

// What the work of one member gave: its result; when an existing file at the target could not
// be moved aside, the Windows error of that; when the file or folder could not be
// made, the Windows error of that (kRefusedLinkError for a link on the way); when the work
// ended in an exception, what that was (the result is then a write error).
struct MemberOutcome {
  ZipResult result = ZipResult::Success;
  DWORD deleteError = 0;
  DWORD createError = 0;
  std::wstring fault{};
  // A file of a member that failed, which could not be deleted again: its path and the error.
  std::wstring leftFile{};
  DWORD leftError = 0;
};

// Writes members of one archive. A writer has its own reader of the archive: one writer per
// thread, several writers of one archive at once.
class MemberWriter {
 public:
  explicit MemberWriter(const ZipArchive& archive);
  MemberWriter(const MemberWriter&) = delete;
  MemberWriter& operator=(const MemberWriter&) = delete;
  ~MemberWriter();

  // Writes member |index| below |destination| as |name| (its cleaned member name): for a folder
  // member the folder; for a file member a new file with the member's attributes, bytes and three
  // times, which then replaces what stands at |name| (|existing|: what the extraction found
  // there, null for nothing). Where only the administrators can write, a file of theirs with the
  // member's size and CRC-32 is left as it is instead. Missing folders on the way are created. A
  // member that fails part-way leaves no damaged file behind and what stood there as it was.
  // |written|, when set, is told the size of each piece written.
  MemberOutcome Write(int index, DestinationFolder& destination, const std::wstring& name,
                      const HeldEntry* existing, const std::function<void(DWORD)>& written = {});

 private:
  ZipResult WriteContents(int index, NewFile* file, const std::function<void(DWORD)>& written);
  // True when the existing file |name| is the administrators' and holds the member's bytes.
  bool IsUnchanged(const ZipMember& member, DestinationFolder& destination,
                   const std::wstring& name, const HeldEntry& existing);

  const ZipArchive& archive_;
  ZipReader reader_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace lumivane
