#pragma once
// Buttons whose text fits: a translated label longer than the layout's width widens its button.

#include <windows.h>

namespace lumivane {

namespace QuarnelGui {

// The width in pixels of |control|'s text drawn in |control|'s font.
int TextWidth(HWND control);

// Sizes the push button |button| to |width| by |height|, or wider when its text needs more room
// (its edges and focus frame at |dpi| included). The right edge stays where it is: a wider button
// grows leftwards.
void SizeButtonToText(HWND button, int width, int height, int dpi);

}  // namespace QuarnelGui

}  // namespace lumivane
