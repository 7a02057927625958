#pragma once
// A ZIP archive read in place from memory (an archive resource of the program), through minizip
// with an I/O layer of our own: the bytes are never copied. The archive holds the directory; a
// ZipReader reads members, one reader per thread.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace lumivane {

struct ZipMember {
  std::wstring name;  // as stored, decoded from UTF-8, at most 259 characters
  DWORD attributes = 0;
  FILETIME creationTime{};
  FILETIME lastAccessTime{};
  FILETIME lastWriteTime{};
  unsigned long long size = 0;  // inflated
  unsigned long crc = 0;        // CRC-32 of the inflated bytes, as stored
  bool IsFolder() const;
};

// Extraction result codes; their texts reach the user in the error event. The values are the
// codes of the result table, whose texts ZipResultText gives.
enum class ZipResult : int {
  Success = 0,
  CannotDuplicateHandle = 0x100,
  CannotCreateFile = 0x200,
  CannotAllocate = 0x300,
  WriteError = 0x400,
  MemberNotFound = 0x500,
  MoreData = 0x600,
  Corrupt = 0x700,
  ReadError = 0x800,
  PasswordRequired = 0x1000,
  FaultyArguments = 0x10000,
  NotAMemoryArchive = 0x20000,
  MemoryTooSmall = 0x30000,
  PreviousError = 0x40000,
  AdditionsEnded = 0x50000,
  WrongSize = 0x60000,
  PartlyUnzipped = 0x70000,
  CreationAndOpeningMixed = 0x80000,
  NotInitialised = 0x1000000,
  SeekUnseekable = 0x2000000,
  MindChanged = 0x4000000,
  FlationError = 0x5000000,
};

// The text of a result, as the user sees it; "unknown zip result code" for a value of no result.
std::wstring ZipResultText(ZipResult result);

class ZipArchive {
 public:
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // Opens the archive held in |data|, which must outlive the archive. Null when it does not open.
  static std::unique_ptr<ZipArchive> Open(const BYTE* data, DWORD size);

  // An archive of its own over the same bytes, sharing the directory that this one read.
  std::unique_ptr<ZipArchive> Copy() const;

  int MemberCount() const { return static_cast<int>(directory_->members.size()); }
  const ZipMember& Member(int index) const {
    return directory_->members[static_cast<size_t>(index)];
  }

  // The archive's bytes, as given to Open.
  const BYTE* Data() const { return data_; }
  DWORD Size() const { return size_; }
  // Where the central directory holds the member |index|: its offset and its entry number, as a
  // reader goes to it.
  unsigned long long DirectoryPosition(int index) const {
    return directory_->positions[static_cast<size_t>(index)];
  }
  unsigned long long EntryNumber(int index) const {
    return directory_->entryNumbers[static_cast<size_t>(index)];
  }

 private:
  struct Directory {
    std::vector<ZipMember> members;
    std::vector<unsigned long long> positions;  // central-directory offsets of the members
    std::vector<unsigned long long> entryNumbers;
  };

  ZipArchive() = default;
  static bool ReadDirectory(void* unz, Directory* directory);

  const BYTE* data_ = nullptr;
  DWORD size_ = 0;
  std::shared_ptr<const Directory> directory_;
};

struct ZipMemoryStream;

// Reads the inflated bytes of members of one archive. Each reader has minizip state of its own over
// the archive's bytes, so several threads may read one archive at once, each with its own reader.
// The archive must outlive its readers.
class ZipReader {
 public:
  explicit ZipReader(const ZipArchive& archive);
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  // Starts reading the file member |index|, closing any member still open.
  [[nodiscard]] ZipResult Open(int index);
  // Reads up to |capacity| further bytes of the open member into |buffer|; |*got| is 0 at its
  // end.
  [[nodiscard]] ZipResult Read(void* buffer, unsigned capacity, unsigned* got);
  // Ends the open member; reports a damaged one (its checksum is checked here).
  [[nodiscard]] ZipResult Close();

 private:
  const ZipArchive& archive_;
  std::unique_ptr<ZipMemoryStream> stream_;
  void* unz_ = nullptr;
  bool open_ = false;
};

// Cleans a stored member name of drive prefixes, leading separators and parent steps. Returns
// false when what is left would still climb out of the destination folder.
bool IsSafeMemberName(const std::wstring& raw, std::wstring* safe);

// Opens the archive resource |resourceName| of type "TYPE_ZIP_FILE". Returns 0 and the archive,
// the resource lookup's error (archive null), or 0 with a null archive when it does not open. The
// directory of each resource is read once per process (the program's resources stay as they are
// while it runs); each open gives an archive of its own with a copy of it.
[[nodiscard]] DWORD OpenZipResource(const std::wstring& resourceName,
                                    std::unique_ptr<ZipArchive>* archive);

// The number of members of an archive resource, folders included; 0 when it is missing or does
// not open.
int CountZipMembers(const std::wstring& resourceName);

}  // namespace lumivane
