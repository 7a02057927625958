#pragma once
// Damages a written archive, for tests of failing extractions and of damaged archives.

#include <string>

// Changes bytes in the middle of the compressed data of the first member named |name| in the
// archive at |path|, so that extracting it fails with an inflate or CRC error while the archive
// and every other member still read normally. Returns false with |error| set when the member is
// missing, holds no data, or the archive is not one this tool can patch.
bool DamageMember(const std::string& path, const std::string& name, std::string* error);

// Cuts the central directory of the archive at |path| after its first |keep| entries, while the
// end record still counts every member: the archive opens, but its directory ends early. Returns
// false with |error| set when the directory has no more than |keep| entries or cannot be read.
bool CutDirectory(const std::string& path, unsigned keep, std::string* error);
