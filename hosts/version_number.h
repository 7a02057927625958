#pragma once
// Version numbers of hosts, read from and written as text the way wide streams do it.

#include <string>

namespace lumivane {

// The number at the start of |text| as a wide input stream extracts a float: leading blanks
// skipped, reading stops at the first character that does not fit. 0 when there is no number.
float ReadNumber(const std::wstring& text);

// |number| in the default decimal form of a wide output stream: at most six significant digits,
// no trailing zeros, no point for whole numbers (120 gives "120", 55.5 gives "55.5").
std::wstring NumberText(float number);

}  // namespace lumivane
