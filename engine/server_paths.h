#pragma once
// The product keys that the program-files archive stands for: every 64-bit application it
// carries three levels deep, in its publisher's folder, gets a "ServerPath" below
// HKLM\Software\Quarnel and a value in the current user's "ServerPaths" record.

#include <optional>
#include <string>

namespace lumivane {

struct ZipMember;

struct ServerPathRecord {
  std::wstring application;  // the application folder, also the product key's name
  std::wstring serverPath;   // the application's full path below |programFiles|
};

// The record of one archive member: a file "<publisher>/<application>/<name> x64.exe" whose
// publisher folder is "Quarnel" for the main application and "Lumivane Software" for any other.
// Nothing for any other member.
std::optional<ServerPathRecord> ServerPathRecordFor(const ZipMember& member,
                                                    const std::wstring& programFiles);

}  // namespace lumivane
