#pragma once
// Texts that fit their controls: a translation longer than the layout's room makes its control
// wider, or draws it in lines within the room there is.

#include <windows.h>

#include <string>

namespace lumivane {

namespace QuarnelGui {

// The text of |window|.
std::wstring WindowText(HWND window);

// The size in pixels of |text| drawn in |font|: on one line, or, with |width| above 0, broken
// into lines no wider than |width|.
SIZE MeasureText(HFONT font, const std::wstring& text, int width = 0);

// Sizes the check box |box| to show its whole text in its font at |dpi|: as wide as the box and
// the text need, between |minWidth| and |maxWidth|; a text that needs more than |maxWidth| is
// drawn in lines, and the box grows in height to hold them (never lower than |minHeight|). The
// caller places it afterwards.
void FitCheckBoxToText(HWND box, int minWidth, int maxWidth, int minHeight, int dpi);

}  // namespace QuarnelGui

}  // namespace lumivane
