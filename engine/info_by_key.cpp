#include "engine/info_by_key.h"

namespace lumivane {

bool IsTrueInfo(const std::wstring& value) {
  return !(value.empty() || value == L"0" || value == L"false" || value == L"FALSE");
}

}  // namespace lumivane
