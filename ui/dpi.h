#pragma once
// The wizard at any DPI: its layout is written in pixels at 96 DPI and scaled to the DPI of the
// window it is shown in. Windows before 10 (1607) have one DPI for all windows, the system's.

#include <windows.h>

#include "ui/anchor.h"

namespace lumivane {

namespace QuarnelGui {

// The DPI at which the layout's pixels are written.
inline constexpr int kDesignDpi = 96;

// The system's DPI, which windows have before Windows 10.
int SystemDpi();

// The DPI of |window|: its own where Windows tells it (Windows 10, 1607 and later), otherwise the
// system's.
int WindowDpi(HWND window);

// |pixels| at 96 DPI, at |dpi|.
inline int ScaleToDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, kDesignDpi); }

// |anchor| with its distances at |dpi|.
Anchor ScaleAnchor(const Anchor& anchor, int dpi);

// The system's message font at |dpi|.
LOGFONTW MessageLogFont(int dpi);

}  // namespace QuarnelGui

}  // namespace lumivane
