#include "member_damage.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;

uint32_t Read(const std::vector<unsigned char>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
  return value;
}

void Write32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = (value >> (8 * i)) & 0xFF;
}

// The offset of the end-of-central-directory record; false with |error| set when there is none.
bool FindEndOfDirectory(const std::vector<unsigned char>& bytes, size_t* end, std::string* error) {
  if (bytes.size() < kEndOfDirectorySize) {
    *error = "not a ZIP archive";
    return false;
  }
  *end = bytes.size() - kEndOfDirectorySize;
  while (Read(bytes, *end, 4) != kEndOfDirectorySignature) {
    if (*end == 0 || bytes.size() - *end > kEndOfDirectorySize + 0xFFFF) {
      *error = "no end of the central directory";
      return false;
    }
    --*end;
  }
  return true;
}

// The size of the central-directory entry at |entry|; 0 with |error| set when none is there.
size_t DirectoryEntrySize(const std::vector<unsigned char>& bytes, size_t entry,
                          std::string* error) {
  if (entry + kDirectoryEntrySize > bytes.size() ||
      Read(bytes, entry, 4) != kDirectoryEntrySignature) {
    *error = "damaged central directory";
    return 0;
  }
  return kDirectoryEntrySize + Read(bytes, entry + 28, 2) + Read(bytes, entry + 30, 2) +
         Read(bytes, entry + 32, 2);
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

struct Located {
  size_t dataOffset = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t crc = 0;
  uint16_t method = 0;
};

bool Locate(const std::vector<unsigned char>& bytes, const std::string& name, Located* found,
            std::string* error) {
  size_t end = 0;
  if (!FindEndOfDirectory(bytes, &end, error)) return false;
  const uint32_t count = Read(bytes, end + 10, 2);
  size_t entry = Read(bytes, end + 16, 4);
  if (entry == 0xFFFFFFFFu || count == 0xFFFF) {
    *error = "ZIP64 archives are not supported here";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entrySize = DirectoryEntrySize(bytes, entry, error);
    if (entrySize == 0) return false;
    const size_t nameLength = Read(bytes, entry + 28, 2);
    const size_t next = entry + entrySize;
    const std::string entryName(
        bytes.begin() + static_cast<long>(entry + kDirectoryEntrySize),
        bytes.begin() + static_cast<long>(entry + kDirectoryEntrySize + nameLength));
    if (entryName == name) {
      const size_t local = Read(bytes, entry + 42, 4);
      if (local + kLocalHeaderSize > bytes.size() ||
          Read(bytes, local, 4) != kLocalHeaderSignature) {
        *error = "damaged local header of " + name;
        return false;
      }
      found->method = static_cast<uint16_t>(Read(bytes, entry + 10, 2));
      found->crc = Read(bytes, entry + 16, 4);
      found->compressedSize = Read(bytes, entry + 20, 4);
      found->size = Read(bytes, entry + 24, 4);
      found->dataOffset =
          local + kLocalHeaderSize + Read(bytes, local + 26, 2) + Read(bytes, local + 28, 2);
      if (found->dataOffset + found->compressedSize > bytes.size()) {
        *error = "data of " + name + " lies beyond the archive";
        return false;
      }
      return true;
    }
    entry = next;
  }
  *error = "no member named " + name;
  return false;
}

// Whether the member's data still yields its recorded size and CRC.
bool StillExtracts(const unsigned char* data, const Located& member) {
  std::vector<unsigned char> out;
  if (member.method == 0) {
    out.assign(data, data + member.compressedSize);
  } else if (member.method == Z_DEFLATED) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    out.resize(static_cast<size_t>(member.size) + 1);
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = member.compressedSize;
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return false;
    out.resize(produced);
  } else {
    return false;
  }
  return out.size() == member.size &&
         crc32(0, out.data(), static_cast<uInt>(out.size())) == member.crc;
}

}  // namespace

bool DamageMember(const std::string& path, const std::string& name, std::string* error) {
  std::vector<unsigned char> bytes;
  if (!ReadBytes(path, &bytes, error)) return false;
  Located member;
  if (!Locate(bytes, name, &member, error)) return false;
  if (member.compressedSize == 0) {
    *error = "the member " + name + " holds no data to damage";
    return false;
  }

  // Invert bytes from the middle onwards until the data no longer passes; normally one does.
  unsigned char* data = bytes.data() + member.dataOffset;
  const uint32_t middle = member.compressedSize / 2;
  bool damaged = false;
  for (uint32_t i = 0; i < member.compressedSize && !damaged; ++i) {
    data[(middle + i) % member.compressedSize] ^= 0xFF;
    damaged = !StillExtracts(data, member);
  }
  if (!damaged) {
    *error = "the data of " + name + " could not be damaged";
    return false;
  }
  return WriteBytes(path, bytes, error);
}

bool CutDirectory(const std::string& path, unsigned keep, std::string* error) {
  std::vector<unsigned char> bytes;
  if (!ReadBytes(path, &bytes, error)) return false;
  size_t end = 0;
  if (!FindEndOfDirectory(bytes, &end, error)) return false;
  const uint32_t count = Read(bytes, end + 10, 2);
  const size_t start = Read(bytes, end + 16, 4);
  if (keep >= count) {
    *error = "the directory counts " + std::to_string(count) + " entries, fewer than " +
             std::to_string(keep + 1);
    return false;
  }
  size_t kept = 0;
  for (unsigned i = 0; i < keep; ++i) {
    const size_t entrySize = DirectoryEntrySize(bytes, start + kept, error);
    if (entrySize == 0) return false;
    kept += entrySize;
  }
  // The entries after the kept ones go; the end record, still counting them all, follows at once
  // and records the shorter directory, so that the archive itself opens.
  std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(start + kept));
  cut.insert(cut.end(), bytes.begin() + static_cast<long>(end), bytes.end());
  Write32(cut, start + kept + 12, static_cast<uint32_t>(kept));
  return WriteBytes(path, cut, error);
}
