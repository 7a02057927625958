#include "hosts/version_number.h"

#include <sstream>

namespace lumivane {

float ReadNumber(const std::wstring& text) {
  std::wistringstream stream(text);
  float number = 0;
  if (!(stream >> number)) return 0;
  return number;
}

std::wstring NumberText(float number) {
  std::wostringstream stream;
  stream << number;
  return stream.str();
}

}  // namespace lumivane
