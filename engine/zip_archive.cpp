/*
 * Reads ZIP archives that lie in memory, by giving minizip callbacks over the bytes in place of a
 * file. ZipArchive::Open walks the central directory once into a Directory that copies of the
 * archive share, and OpenZipResource keeps these per resource behind a lock. A ZipReader has a
 * minizip handle and stream position of its own and jumps to a member by the recorded place. A
 * member is taken by Open, then Read until it gives 0 bytes, then Close, which is where a CRC
 * mismatch shows. Only a pointer to the archive's bytes is held, so they must outlive the archives
 * and readers.
 */
#include "engine/zip_archive.h"

#include <unzip.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/exclusive_lock.h"
#include "platform/path_parts.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace lumivane {

namespace {

constexpr size_t kMaxMemberNameLength = 259;
constexpr unsigned short kNtfsExtraTag = 0x000A;

// Removes, again and again, what would lead a member out of the destination: a drive prefix, a
// leading separator, and everything up to and including a parent step between separators.
std::wstring CleanMemberName(std::wstring name) {
  // One removal can expose another, so the passes go on until one changes nothing; each change
  // shortens the name, so they end. "/C:x" loses its separator in the first pass and its drive
  // only in the second. "C:\a\..\b" becomes "a\..\b" and then, still in the first pass, "b".
  for (bool changed = true; changed;) {
    changed = false;
    if (name.size() >= 2 && name[1] == L':') {
      name.erase(0, 2);
      changed = true;
    }
    if (!name.empty() && (name[0] == L'\\' || name[0] == L'/')) {
      name.erase(0, 1);
      changed = true;
    }
    // Only a step with separators on both sides is found here: "../x" and "a/.." pass through
    // unchanged and are left to StaysInside.
    for (size_t i = 0; i + 3 < name.size(); ++i) {
      const bool step = (name[i] == L'\\' || name[i] == L'/') && name[i + 1] == L'.' &&
                        name[i + 2] == L'.' && (name[i + 3] == L'\\' || name[i + 3] == L'/');
      if (step) {
        name.erase(0, i + 4);
        changed = true;
        break;
      }
    }
  }
  return name;
}

// A cleaned name is safe when none of its components climbs to a parent folder.
bool StaysInside(const std::wstring& name) {
  const PathParts parts(name);
  for (const std::wstring& component : parts.Components())
    if (component == L"..") return false;
  return true;
}

FILETIME FileTimeFromDos(uLong dosDate) {
  // DOS stamps are local time, with the date in the high word and the time in the low one. The
  // conversion to UTC uses the machine's current time zone, so the same archive can give other
  // times elsewhere.
  FILETIME local{}, utc{};
  DosDateTimeToFileTime(HIWORD(dosDate), LOWORD(dosDate), &local);
  LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

// Reads the NTFS times (modification, access, creation) of an extra field, when it has them.
bool ReadNtfsTimes(const unsigned char* extra, size_t size, ZipMember* member) {
  auto read16 = [](const unsigned char* p) {
    return static_cast<unsigned short>(p[0] | p[1] << 8);
  };
  // The field is a chain of records, each a 2-byte tag, a 2-byte length and a body. A record that
  // claims more than is left ends the search, and the caller falls back to the DOS date.
  for (size_t at = 0; at + 4 <= size;) {
    const unsigned short tag = read16(extra + at);
    const unsigned short length = read16(extra + at + 2);
    const unsigned char* body = extra + at + 4;
    if (at + 4 + length > size) break;
    if (tag == kNtfsExtraTag) {
      // The body opens with 4 reserved bytes, hence the start at 4. In a usual body of 32 bytes,
      // attribute 1 has its header at 4 and its three times at 8, 16 and 24, and the check 4 + 4 +
      // 24 <= 32 just holds.
      for (size_t attr = 4; attr + 4 <= length;) {
        const unsigned short attrTag = read16(body + attr);
        const unsigned short attrSize = read16(body + attr + 2);
        if (attrTag == 1 && attrSize >= 24 && attr + 4 + 24 <= length) {
          std::memcpy(&member->lastWriteTime, body + attr + 4, 8);
          std::memcpy(&member->lastAccessTime, body + attr + 12, 8);
          std::memcpy(&member->creationTime, body + attr + 20, 8);
          return true;
        }
        // Moves on by at least the 4 header bytes, so an attribute of size 0 cannot keep the loop
        // in place.
        attr += 4u + attrSize;
      }
    }
    at += 4u + length;
  }
  return false;
}

// Expects a failure code: UNZ_OK would fall to the default and read as Corrupt, so callers test
// for success first.
ZipResult ResultOfRead(int unzError) {
  switch (unzError) {
    case UNZ_ERRNO:
      return ZipResult::ReadError;
    case UNZ_PARAMERROR:
      return ZipResult::FaultyArguments;
    case UNZ_INTERNALERROR:
      return ZipResult::FlationError;
    default:
      return ZipResult::Corrupt;  // inflate data errors, CRC mismatches, damaged headers
  }
}

}  // namespace

// The archive as minizip sees it: one zero byte, then the resource's bytes. minizip's search for
// the end of the central directory never looks at offset 0, so an empty archive, which is nothing
// but that record, would not open; leading bytes are something it handles (as in self-extracting
// archives), so the byte in front costs nothing.
struct ZipMemoryStream {
  // Borrowed, not owned. The stream's byte at position p is data[p - 1], for p from 1 on.
  const BYTE* data;
  ZPOS64_T size;  // of the stream, the leading byte included
  ZPOS64_T position = 0;
};

namespace {

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

// A read that starts at 0 gives the made-up zero first: 4 bytes asked for there are that zero and
// data[0] to data[2], and the position becomes 4. At the end of the stream the count returned is
// smaller than the size asked for.
uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<ZipMemoryStream*>(stream);
  auto* out = static_cast<BYTE*>(buffer);
  uLong count = 0;
  if (size > 0 && s->position == 0 && s->size > 0) {
    out[count++] = 0;
    s->position = 1;
  }
  const ZPOS64_T available = s->position < s->size ? s->size - s->position : 0;
  const uLong rest = static_cast<uLong>(available < size - count ? available : size - count);
  std::memcpy(out + count, s->data + (s->position - 1), rest);
  s->position += rest;
  return count + rest;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<ZipMemoryStream*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->size;
  // The position may stand at the end but not beyond it; a refused seek leaves it where it was.
  if (base + offset > s->size) return -1;
  s->position = base + offset;
  return 0;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<ZipMemoryStream*>(stream)->position;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }
// The stream belongs to whoever called OpenOverMemory, so there is nothing to release here.
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

// minizip over |stream|; null when the archive does not open.
unzFile OpenOverMemory(ZipMemoryStream* stream) {
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenMemory;
  io.zread_file = ReadMemory;
  io.zwrite_file = WriteMemory;
  io.ztell64_file = TellMemory;
  io.zseek64_file = SeekMemory;
  io.zclose_file = CloseMemory;
  io.zerror_file = ErrorMemory;
  io.opaque = stream;
  // The path is unused, as OpenMemory hands back the opaque pointer. The handle keeps pointing at
  // the stream, which must therefore stay at its address until unzClose.
  return unzOpen2_64("", &io);
}

}  // namespace

bool ZipMember::IsFolder() const {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
         (!name.empty() && (name.back() == L'/' || name.back() == L'\\'));
}

std::wstring ZipResultText(ZipResult result) {
  switch (result) {
    case ZipResult::Success:
      return L"Success";
    case ZipResult::CannotDuplicateHandle:
      return L"Culdn't duplicate handle";
    case ZipResult::CannotCreateFile:
      return L"Couldn't create/open file";
    case ZipResult::CannotAllocate:
      return L"Failed to allocate memory";
    case ZipResult::WriteError:
      return L"Error writing to file";
    case ZipResult::MemberNotFound:
      return L"File not found in the zipfile";
    case ZipResult::MoreData:
      return L"Still more data to unzip";
    case ZipResult::Corrupt:
      return L"Zipfile is corrupt or not a zipfile";
    case ZipResult::ReadError:
      return L"Error reading file";
    case ZipResult::PasswordRequired:
      return L"Correct password required";
    case ZipResult::FaultyArguments:
      return L"Caller: faulty arguments";
    case ZipResult::NotAMemoryArchive:
      return L"Caller: can only get memory of a memory zipfile";
    case ZipResult::MemoryTooSmall:
      return L"Caller: not enough space allocated for memory zipfile";
    case ZipResult::PreviousError:
      return L"Caller: there was a previous error";
    case ZipResult::AdditionsEnded:
      return L"Caller: additions to the zip have already been ended";
    case ZipResult::WrongSize:
      return L"Zip-bug: the anticipated size turned out wrong";
    case ZipResult::PartlyUnzipped:
      return L"Caller: the file had already been partially unzipped";
    case ZipResult::CreationAndOpeningMixed:
      return L"Caller: mixing creation and opening of zip";
    case ZipResult::NotInitialised:
      return L"Zip-bug: internal initialisation not completed";
    case ZipResult::SeekUnseekable:
      return L"Zip-bug: trying to seek the unseekable";
    case ZipResult::MindChanged:
      return L"Zip-bug: tried to change mind, but not allowed";
    case ZipResult::FlationError:
      return L"Zip-bug: an internal error during flation";
  }
  return L"unknown zip result code";
}

ZipArchive::~ZipArchive() = default;

// Shares the directory instead of reading it again, and points at the same bytes.
std::unique_ptr<ZipArchive> ZipArchive::Copy() const {
  std::unique_ptr<ZipArchive> copy(new ZipArchive());
  copy->data_ = data_;
  copy->size_ = size_;
  copy->directory_ = directory_;
  return copy;
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const BYTE* data, DWORD size) {
  std::unique_ptr<ZipArchive> archive(new ZipArchive());
  archive->data_ = data;
  archive->size_ = size;
  // The size is widened before the 1 is added, so that the largest DWORD does not wrap to 0.
  ZipMemoryStream stream{data, ZPOS64_T{size} + 1};
  unzFile unz = OpenOverMemory(&stream);
  if (!unz) return nullptr;
  auto directory = std::make_shared<Directory>();
  const bool read = ReadDirectory(unz, directory.get());
  // The handle served only to read the directory. It is closed before the result is looked at, so
  // that a failed reading releases it too.
  unzClose(unz);
  if (!read) return nullptr;
  archive->directory_ = std::move(directory);
  return archive;
}

bool ZipArchive::ReadDirectory(void* handle, Directory* directory) {
  auto* unz = static_cast<unzFile>(handle);
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(unz, &global) != UNZ_OK) return false;
  std::vector<char> name(65536);
  std::vector<unsigned char> extra(65536);
  // Every entry that the directory counts is read: an archive whose directory ends early, or
  // holds an entry that cannot be read, does not open at all, so that nothing installs half of it.
  for (ZPOS64_T entry = 0; entry < global.number_entry; ++entry) {
    if ((entry == 0 ? unzGoToFirstFile(unz) : unzGoToNextFile(unz)) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(unz, &info, name.data(), static_cast<uLong>(name.size()),
                                extra.data(), static_cast<uLong>(extra.size()), nullptr,
                                0) != UNZ_OK)
      return false;
    unz64_file_pos position{};
    if (unzGetFilePos64(unz, &position) != UNZ_OK) return false;
    ZipMember member;
    member.name = FromUtf8(std::string(name.data(), info.size_filename));
    if (member.name.size() > kMaxMemberNameLength) member.name.resize(kMaxMemberNameLength);
    // The low 16 bits hold the Windows attributes, while archives made on Unix keep the file mode
    // above them: 0x81A40020 gives 0x0020.
    member.attributes = static_cast<DWORD>(info.external_fa & 0xFFFF);
    member.size = info.uncompressed_size;
    member.crc = static_cast<unsigned long>(info.crc);
    // An extra field that would not fit the buffer counts as none, so that the parsing stays
    // within the bytes filled in.
    const size_t extraSize = info.size_file_extra < extra.size() ? info.size_file_extra : 0;
    if (!ReadNtfsTimes(extra.data(), extraSize, &member)) {
      member.lastWriteTime = FileTimeFromDos(info.dosDate);
      // The DOS date is a single time, so all three get it.
      member.lastAccessTime = member.creationTime = member.lastWriteTime;
    }
    if (member.IsFolder()) member.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // The three lists grow together: one index names the member, its directory position and its
    // entry number.
    directory->members.push_back(std::move(member));
    directory->positions.push_back(position.pos_in_zip_directory);
    directory->entryNumbers.push_back(position.num_of_file);
  }
  return true;
}

ZipReader::ZipReader(const ZipArchive& archive)
    : archive_(archive),
      stream_(std::make_unique<ZipMemoryStream>(
          ZipMemoryStream{archive.Data(), ZPOS64_T{archive.Size()} + 1})) {
  // May be null when the archive does not open; Open then answers PreviousError.
  unz_ = OpenOverMemory(stream_.get());
}

ZipReader::~ZipReader() {
  if (!unz_) return;
  if (open_) unzCloseCurrentFile(static_cast<unzFile>(unz_));
  unzClose(static_cast<unzFile>(unz_));
}

ZipResult ZipReader::Open(int index) {
  if (open_) (void)Close();
  if (!unz_) return ZipResult::PreviousError;
  if (index < 0 || index >= archive_.MemberCount()) return ZipResult::FaultyArguments;
  auto* unz = static_cast<unzFile>(unz_);
  // Goes straight to the recorded entry instead of walking the directory from its start.
  unz64_file_pos position{archive_.DirectoryPosition(index), archive_.EntryNumber(index)};
  if (unzGoToFilePos64(unz, &position) != UNZ_OK) return ZipResult::MemberNotFound;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return ZipResult::Corrupt;
  // Bit 0 of the flags marks an encrypted member, and no password is ever passed on.
  if (info.flag & 1) return ZipResult::PasswordRequired;
  if (const int opened = unzOpenCurrentFile(unz); opened != UNZ_OK) return ResultOfRead(opened);
  open_ = true;
  return ZipResult::Success;
}

ZipResult ZipReader::Read(void* buffer, unsigned capacity, unsigned* got) {
  *got = 0;
  if (!open_) return ZipResult::FaultyArguments;
  // Gives the number of bytes, 0 at the member's end, or a negative error code.
  const int read = unzReadCurrentFile(static_cast<unzFile>(unz_), buffer, capacity);
  if (read < 0) return ResultOfRead(read);
  *got = static_cast<unsigned>(read);
  return ZipResult::Success;
}

ZipResult ZipReader::Close() {
  if (!open_) return ZipResult::Success;
  // Cleared first, so that a close that fails is not tried again by the next Open or the
  // destructor.
  open_ = false;
  // minizip compares the CRC here, and only when the member was read to its end. A caller that
  // ignores this result can take damaged bytes for good ones.
  const int closed = unzCloseCurrentFile(static_cast<unzFile>(unz_));
  return closed == UNZ_OK ? ZipResult::Success : ResultOfRead(closed);
}

// Returning 0 says only that the resource was found: |archive| is still null when its bytes do not
// open as a ZIP, so callers must check both.
DWORD OpenZipResource(const std::wstring& resourceName, std::unique_ptr<ZipArchive>* archive) {
  archive->reset();
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (DWORD error = FindResourceData(resourceName.c_str(), L"TYPE_ZIP_FILE", &data, &size))
    return error;
  // The directories read so far, by the resource's bytes.
  static SlimMutex mutex;
  static std::map<const BYTE*, std::unique_ptr<const ZipArchive>> read;
  {
    std::lock_guard<SlimMutex> lock(mutex);
    // The copy is made under the lock, since another thread may replace this entry meanwhile.
    if (const auto known = read.find(data); known != read.end() && known->second->Size() == size) {
      *archive = known->second->Copy();
      return 0;
    }
  }
  *archive = ZipArchive::Open(data, size);
  // The reading above runs without the lock, so two threads may read the same resource at once;
  // the later one replaces the entry. An archive that does not open is not kept and is read anew
  // each time.
  if (*archive) {
    std::lock_guard<SlimMutex> lock(mutex);
    read[data] = (*archive)->Copy();
  }
  return 0;
}

int CountZipMembers(const std::wstring& resourceName) {
  std::unique_ptr<ZipArchive> archive;
  // A missing resource, one that does not open and an empty archive all count as 0. A successful
  // count also leaves the directory ready for the extraction that follows.
  if (OpenZipResource(resourceName, &archive) != 0 || !archive) return 0;
  return archive->MemberCount();
}

bool IsSafeMemberName(const std::wstring& raw, std::wstring* safe) {
  *safe = CleanMemberName(raw);
  // |safe| has been written even when this is false, so the return value decides whether the name
  // may be used.
  return StaysInside(*safe);
}

}  // namespace lumivane
