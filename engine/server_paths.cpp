/*
 * Decides from a member's stored name alone whether it gets a product key, and builds the key's
 * name and the program's full path from the parts of that name.
 */
#include "engine/server_paths.h"

#include <vector>

#include "engine/zip_archive.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/text.h"

namespace lumivane {

std::optional<ServerPathRecord> ServerPathRecordFor(const ZipMember& member,
                                                    const std::wstring& programFiles) {
  if (member.IsFolder() || !EndsWith(member.name, L" x64.exe")) return std::nullopt;
  const std::vector<std::wstring> parts = Split(member.name, L"/");
  // "a/b/c x64.exe" has three parts and goes on; a program one folder higher or deeper gets no
  // record.
  if (parts.size() != 3) return std::nullopt;
  const std::wstring& publisher = parts[0];
  const std::wstring& application = parts[1];
  const std::wstring& file = parts[2];
  // The file name decides which publisher folder is required, so a main application under the
  // other publisher's folder gives nothing.
  const std::wstring expected =
      StartsWith(file, kMainApplicationPrefix) ? Product().company : kPublisherFolder;
  if (publisher != expected) return std::nullopt;
  return ServerPathRecord{
      application,
      PathParts(programFiles).Append(publisher).Append(application).Append(file).Join()};
}

}  // namespace lumivane
