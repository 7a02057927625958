/*
 * Creates the message font for a DPI and keeps its LOGFONTW, so that a variant departs from it in
 * height and weight alone.
 */
#include "ui/system_font.h"

#include "ui/dpi.h"

namespace lumivane {

namespace QuarnelGui {

SystemFont::SystemFont() : SystemFont(SystemDpi()) {}

SystemFont::SystemFont(int dpi) { SetDpi(dpi); }

void SystemFont::SetDpi(int dpi) {
  // A failed creation leaves font_ empty, so the same DPI is tried again.
  if (dpi == dpi_ && font_) return;
  dpi_ = dpi;
  logFont_ = MessageLogFont(dpi);
  font_.reset(CreateFontIndirectW(&logFont_));
}

UniqueGdiObject MakeFontVariant(const SystemFont& base, LONG height, LONG weight) {
  LOGFONTW logFont;
  base.GetLogFont(&logFont);
  logFont.lfHeight = ScaleToDpi(height, base.Dpi());
  if (weight) logFont.lfWeight = weight;
  return UniqueGdiObject(CreateFontIndirectW(&logFont));
}

}  // namespace QuarnelGui

}  // namespace lumivane
