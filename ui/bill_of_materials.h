#pragma once
// The bill of materials: the components a build of the installer was made from, each line a name,
// a colon and the version's high and low 32-bit parts as decimal numbers.

#include <string>

namespace lumivane {

// The message text for the bill-of-materials text |text| (UTF-16, up to the first NUL): one line
// "<name> version a.b.c.d" per used line. A line counts only when a line feed ends it and it has
// at least 5 characters; a number that cannot be read counts as 0.
std::wstring BillOfMaterialsMessage(const std::wstring& text);

}  // namespace lumivane
