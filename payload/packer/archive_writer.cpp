#include "archive_writer.h"

#include <zip.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Version 2.0 of the format, made on host 0 (MS-DOS and Windows): readers then take the low byte
// of the external attribute as Windows attributes. Members beyond 4 GiB need version 4.5.
constexpr uLong kMadeByWindows = 20;
constexpr uLong kMadeByWindowsZip64 = 45;
constexpr uLong kFlagUtf8Name = 0x800;
constexpr size_t kChunk = 1 << 20;
constexpr uint64_t kZip64Threshold = 0xFFFFFFFFu;
constexpr uint64_t kTicksPerSecond = 10000000u;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// The DOS date and time (two-second steps, 1980 to 2107) of a FILETIME, read as UTC.
uLong DosDateTime(FileTime time) {
  int64_t seconds = static_cast<int64_t>(time / kTicksPerSecond) - kSecondsFrom1601To1970;
  constexpr int64_t kFirst = 315532800;  // 1980-01-01 00:00:00
  constexpr int64_t kLast = 4354819198;  // 2107-12-31 23:59:58
  if (seconds < kFirst) seconds = kFirst;
  if (seconds > kLast) seconds = kLast;
  const time_t asTimeT = static_cast<time_t>(seconds);
  struct tm utc {};
  gmtime_r(&asTimeT, &utc);
  const uLong date = (static_cast<uLong>(utc.tm_year - 80) << 9) |
                     (static_cast<uLong>(utc.tm_mon + 1) << 5) | static_cast<uLong>(utc.tm_mday);
  const uLong timeOfDay = (static_cast<uLong>(utc.tm_hour) << 11) |
                          (static_cast<uLong>(utc.tm_min) << 5) |
                          static_cast<uLong>(utc.tm_sec / 2);
  return (date << 16) | timeOfDay;
}

void PutLittleEndian(unsigned char* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The NTFS extra field: tag 0x000A, 4 reserved bytes, then attribute 1 holding the modification,
// access and creation FILETIMEs.
constexpr unsigned kNtfsExtraSize = 36;
void NtfsExtraField(const MemberTimes& times, unsigned char (&out)[kNtfsExtraSize]) {
  PutLittleEndian(out + 0, 0x000A, 2);
  PutLittleEndian(out + 2, kNtfsExtraSize - 4, 2);
  PutLittleEndian(out + 4, 0, 4);
  PutLittleEndian(out + 8, 0x0001, 2);
  PutLittleEndian(out + 10, 24, 2);
  PutLittleEndian(out + 12, times.modification, 8);
  PutLittleEndian(out + 20, times.access, 8);
  PutLittleEndian(out + 28, times.creation, 8);
}

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool WriteMember(zipFile archive, const Member& member, int level, std::string* error) {
  UniqueFile source;
  uint64_t size = 0;
  if (!member.folder) {
    source.reset(std::fopen(member.source.c_str(), "rb"));
    if (!source || std::fseek(source.get(), 0, SEEK_END) != 0) {
      *error = "cannot read " + member.source;
      return false;
    }
    size = static_cast<uint64_t>(ftello(source.get()));
    std::rewind(source.get());
  }

  zip_fileinfo info{};
  info.dosDate = DosDateTime(member.times.modification);
  info.external_fa = member.attributes;
  unsigned char extra[kNtfsExtraSize];
  NtfsExtraField(member.times, extra);

  const bool deflate = size > 0;
  const int zip64 = size >= kZip64Threshold ? 1 : 0;
  const int result = zipOpenNewFileInZip4_64(
      archive, member.name.c_str(), &info, extra, kNtfsExtraSize, extra, kNtfsExtraSize, nullptr,
      deflate ? Z_DEFLATED : 0, deflate ? level : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
      Z_DEFAULT_STRATEGY, nullptr, 0, zip64 ? kMadeByWindowsZip64 : kMadeByWindows,
      IsAscii(member.name) ? 0 : kFlagUtf8Name, zip64);
  if (result != ZIP_OK) {
    *error = "cannot add the member " + member.name;
    return false;
  }

  std::unique_ptr<char[]> buffer(new char[kChunk]);
  uint64_t written = 0;
  while (written < size) {
    const size_t got = std::fread(buffer.get(), 1, kChunk, source.get());
    if (got == 0) break;
    if (zipWriteInFileInZip(archive, buffer.get(), static_cast<unsigned>(got)) != ZIP_OK) {
      *error = "cannot write the member " + member.name;
      return false;
    }
    written += got;
  }
  if (zipCloseFileInZip(archive) != ZIP_OK || written != size) {
    *error = "cannot complete the member " + member.name;
    return false;
  }
  return true;
}

// An archive without members: the ZIP64 end record and its locator, then the plain end record,
// all counting nothing. minizip's reader takes an end record found at the very start of a file
// for a missing one, so the usual 22-byte empty archive would not open in the installer.
bool WriteEmptyArchive(const std::string& path, std::string* error) {
  unsigned char bytes[56 + 20 + 22] = {};
  unsigned char* const zip64End = bytes;
  PutLittleEndian(zip64End + 0, 0x06064b50, 4);
  PutLittleEndian(zip64End + 4, 56 - 12, 8);  // the size of the rest of the record
  PutLittleEndian(zip64End + 12, kMadeByWindowsZip64, 2);
  PutLittleEndian(zip64End + 14, kMadeByWindowsZip64, 2);  // needed to extract
  unsigned char* const locator = bytes + 56;
  PutLittleEndian(locator + 0, 0x07064b50, 4);
  PutLittleEndian(locator + 8, 0, 8);   // where the ZIP64 end record starts
  PutLittleEndian(locator + 16, 1, 4);  // disks in all
  unsigned char* const end = bytes + 56 + 20;
  PutLittleEndian(end + 0, 0x06054b50, 4);

  UniqueFile out(std::fopen(path.c_str(), "wb"));
  if (!out || std::fwrite(bytes, 1, sizeof bytes, out.get()) != sizeof bytes ||
      std::fclose(out.release()) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteArchive(const std::string& path, const std::vector<Member>& members, int level,
                  std::string* error) {
  if (members.empty()) return WriteEmptyArchive(path, error);
  zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!archive) {
    *error = "cannot create " + path;
    return false;
  }
  bool ok = true;
  for (const Member& member : members) {
    if (!WriteMember(archive, member, level, error)) {
      ok = false;
      break;
    }
  }
  if (zipClose(archive, nullptr) != ZIP_OK && ok) {
    *error = "cannot complete " + path;
    ok = false;
  }
  return ok;
}
