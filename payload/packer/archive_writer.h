#pragma once
// Writes members into a new ZIP archive whose bytes depend only on the members.

#include <string>
#include <vector>

#include "members.h"

// Writes |members| in their order into a new archive at |path|, replacing any file there. Each
// member records "version made by" MS-DOS/Windows, its Windows attributes, its modification time
// as DOS time (in UTC, so that the bytes do not depend on the packing machine's time zone) and
// all three times in an NTFS extra field. Non-empty files are deflated at |level|; folders and
// empty files are stored. An archive without members is written so that minizip's reader opens
// it too. Returns false with |error| set on failure.
bool WriteArchive(const std::string& path, const std::vector<Member>& members, int level,
                  std::string* error);
