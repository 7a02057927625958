/*
 * Finds the DPI to use and converts layout distances and the message font to it. Newer user32
 * functions are looked up at run time, so the program still starts where they are absent. Each
 * lookup has a fallback: a window's DPI falls back to the system's, the system's to 96, and the
 * font to system metrics scaled by hand.
 */
#include "ui/dpi.h"

#include <cstddef>

namespace lumivane {

namespace QuarnelGui {

namespace {

// A function of user32 that older Windows lack; null there. User32 is loaded with the program.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

bool IsVistaOrLater() {
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwMajorVersion = 6;
  version.dwMinorVersion = 0;
  version.wServicePackMajor = 0;
  DWORDLONG condition = 0;
  condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
  condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
  condition = VerSetConditionMask(condition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  // The three parts are compared in order of weight, so 10.0 passes against 6.0 on its major
  // number alone, while 5.2 fails.
  return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                            condition) != FALSE;
}

}  // namespace

int SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  // The function returns 0 for an invalid window, which leads to the system's DPI just as a
  // missing function does.
  const int dpi = getDpiForWindow && window ? static_cast<int>(getDpiForWindow(window)) : 0;
  return dpi > 0 ? dpi : SystemDpi();
}

Anchor ScaleAnchor(const Anchor& anchor, int dpi) {
  // Starting from a copy keeps whatever else the anchor holds. Distances round to the nearest
  // pixel: 7 at 144 DPI is 10.5 and becomes 11.
  Anchor scaled = anchor;
  scaled.left = ScaleToDpi(anchor.left, dpi);
  scaled.right = ScaleToDpi(anchor.right, dpi);
  scaled.top = ScaleToDpi(anchor.top, dpi);
  scaled.bottom = ScaleToDpi(anchor.bottom, dpi);
  return scaled;
}

LOGFONTW MessageLogFont(int dpi) {
  using ForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = User32Function<ForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // A failed call is treated like a missing function and goes on to the older path below.
  if (forDpi &&
      forDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, static_cast<UINT>(dpi)))
    return metrics.lfMessageFont;
  // Before Windows 10 the metrics are the system's, at the system's DPI. Before Vista the
  // structure ends before iPaddedBorderWidth.
  if (!IsVistaOrLater()) metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  // The size tells Windows which layout of the structure is meant; one it does not know makes the
  // call fail.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  const int system = SystemDpi();
  // A negative height means character height, and MulDiv keeps the sign: -12 at 96 DPI becomes -18
  // at 144.
  if (dpi != system) font.lfHeight = MulDiv(font.lfHeight, dpi, system);
  return font;
}

}  // namespace QuarnelGui

}  // namespace lumivane
