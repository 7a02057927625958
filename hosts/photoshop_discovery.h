#pragma once
// Finding the Photoshop installations that the registry describes (HKEY_LOCAL_MACHINE, 64-bit
// view) and keeping one host per plug-in folder.

#include <string>
#include <vector>

#include "hosts/discovered_hosts.h"

namespace lumivane {

// Appends a host for every version subkey of |key| (in descending textual order) whose version
// is at least 13 and not between 50 and 60, whose plug-in folder exists and which repeats no
// host already listed.
void AddPhotoshopHosts(DiscoveredHosts& list, const std::wstring& key);

// True when a host of |hosts| has exactly the candidate's plug-in folder and, when the
// per-application archive has content, the first such host also has its application folder.
bool IsDuplicateHost(const std::vector<IQuarnelHost*>& hosts, const IQuarnelHost& candidate);
bool IsDuplicateHost(const std::vector<IQuarnelHost*>& hosts, const IQuarnelHost& candidate,
                     bool hasApplicationArchive);

// True when the per-application archive ("ZIP_FILE_PHOTOSHOP") exists and holds an entry.
bool HasApplicationArchive();

}  // namespace lumivane
