#include "ui/system_font.h"

#include <cstddef>

namespace QuarnelGui {

namespace {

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
  return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                            condition) != FALSE;
}

}  // namespace

SystemFont::SystemFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // Before Vista the structure ends before iPaddedBorderWidth.
  if (!IsVistaOrLater()) metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  logFont_ = metrics.lfMessageFont;
  font_.reset(CreateFontIndirectW(&logFont_));
}

UniqueGdiObject MakeFontVariant(const SystemFont& base, LONG height, LONG weight) {
  LOGFONTW logFont;
  base.GetLogFont(&logFont);
  logFont.lfHeight = height;
  if (weight) logFont.lfWeight = weight;
  return UniqueGdiObject(CreateFontIndirectW(&logFont));
}

}  // namespace QuarnelGui
