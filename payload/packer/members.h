#pragma once
// The members of an archive to be written, gathered from a source tree or from a list file.

#include <cstdint>
#include <string>
#include <vector>

// Windows file attributes, as the archive stores them in the low byte of the external attribute.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;

// A point in time as Windows keeps it: 100-nanosecond ticks since 1601-01-01 UTC.
using FileTime = uint64_t;

// The FILETIME of a Unix time.
FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0);

struct MemberTimes {
  FileTime modification = 0;
  FileTime access = 0;
  FileTime creation = 0;
};

struct Member {
  std::string name;    // exactly as stored; folder members gathered from a tree end in "/"
  std::string source;  // the file whose bytes the member holds; empty for a folder member
  bool folder = false;
  uint32_t attributes = 0;
  MemberTimes times;
  bool timesGiven = false;  // named by a list, so a time stamped on the whole archive spares them
};

// Appends every folder and file below |root| (not |root| itself), named by their paths relative
// to it with "/" separators, in no particular order. Folders are named with a trailing "/" and
// get attribute 0x10; files get 0x20, plus 0x01 when the owner may not write them. The times are
// the modification time of each entry (for all three, so that reading or copying a tree does not
// change the archive). Files named ".gitkeep", which only keep empty folders in version control,
// are left out. Returns false with |error| set when the tree cannot be read.
bool CollectTree(const std::string& root, std::vector<Member>* members, std::string* error);

// Appends the members named by the list file |listFile|, in its order. One member per line: the
// name exactly as to store, a TAB, the source file (relative paths are taken from the list
// file's folder) or nothing for a folder member; then optionally a TAB and the attributes in
// hexadecimal, and a TAB and the times as Unix seconds "modification[,access[,creation]]".
// Empty lines are skipped. Returns false with |error| set on a malformed line or missing source.
bool ReadList(const std::string& listFile, std::vector<Member>* members, std::string* error);
