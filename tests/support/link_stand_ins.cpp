#include "tests/support/link_stand_ins.h"

#include <windows.h>

#include "platform/held_folder.h"
#include "platform/path_parts.h"

using namespace lumivane;

ScopedLinkStandIns::ScopedLinkStandIns(std::vector<std::wstring> paths) : paths_(std::move(paths)) {
  for (std::wstring& path : paths_) path = NormalizePath(path);
  SetLinkStandInForTesting([this](const std::wstring& path) {
    for (const std::wstring& link : paths_)
      if (CompareStringOrdinal(link.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    return false;
  });
}

ScopedLinkStandIns::~ScopedLinkStandIns() { SetLinkStandInForTesting({}); }
