#pragma once
// Damages one member of a written archive, for tests of failing extractions.

#include <string>

// Changes bytes in the middle of the compressed data of the first member named |name| in the
// archive at |path|, so that extracting it fails with an inflate or CRC error while the archive
// and every other member still read normally. Returns false with |error| set when the member is
// missing, holds no data, or the archive is not one this tool can patch.
bool DamageMember(const std::string& path, const std::string& name, std::string* error);
