#include "platform/edition.h"

#include <cstring>

namespace lumivane {

#ifndef LUMIVANE_LOCALE_TAG
#define LUMIVANE_LOCALE_TAG ""
#endif

namespace {

std::optional<bool> editionOverride;

}  // namespace

bool IsChineseEdition() {
  if (editionOverride) return *editionOverride;
  return std::strcmp(LUMIVANE_LOCALE_TAG, "zh_CN") == 0;
}

void SetChineseEditionForTesting(std::optional<bool> chinese) { editionOverride = chinese; }

}  // namespace lumivane
