#pragma once
// Painting without flicker: the window is drawn into an off-screen bitmap, then copied at once.

#include <windows.h>

#include <functional>

namespace Gdiplus {
class Graphics;
}

namespace lumivane {

namespace QuarnelGui {

// Handles WM_PAINT of |window|: fills an off-screen bitmap of the client size with |background|,
// lets |draw| paint on it with an anti-aliased GDI+ graphics object (given the client width and
// height), and copies the result to the window.
void PaintBuffered(HWND window, HBRUSH background,
                   const std::function<void(Gdiplus::Graphics&, int width, int height)>& draw);

}  // namespace QuarnelGui

}  // namespace lumivane
