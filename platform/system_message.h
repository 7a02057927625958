#pragma once
// The system's own words for a Windows error code.

#include <windows.h>

#include <string>

namespace lumivane {

// The system's message for |code| in the user's default language, exactly as the system formats
// it (inserts ignored, trailing line break included); empty when the system has none.
std::wstring SystemMessage(DWORD code);

// The same without the line break the system ends its messages with, for a text that goes on
// after it.
std::wstring SystemMessageLine(DWORD code);

}  // namespace lumivane
