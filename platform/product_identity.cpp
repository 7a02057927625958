/*
 * Hands out the one identity record and builds file names and paths from fixed names.
 */
#include "platform/product_identity.h"

#include "platform/known_folders.h"
#include "platform/path_parts.h"

namespace lumivane {

const ProductIdentity& Product() {
  static const ProductIdentity identity;
  return identity;
}

std::wstring PublisherFolderPath(const std::wstring& fileName) {
  const std::wstring programFiles = NormalizePath(ProgramFiles64());
  if (programFiles.size() < kShortestFolderPath) return {};
  return PathParts(programFiles).Append(kPublisherFolder).Append(fileName).Join();
}

std::wstring MainApplicationFileName(const std::wstring& application) {
  return Product().company + L" " + application + L" x64.exe";
}

}  // namespace lumivane
