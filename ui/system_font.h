#pragma once
// The system's message font at a DPI, and the LOGFONTW it was made from for variants (a larger
// title, a bold caption).

#include <windows.h>

#include "platform/unique_handles.h"

namespace lumivane {

namespace QuarnelGui {

class SystemFont {
 public:
  // The message font at the system's DPI.
  SystemFont();
  // The message font at |dpi|.
  explicit SystemFont(int dpi);
  HFONT Handle() const { return static_cast<HFONT>(font_.get()); }
  void GetLogFont(LOGFONTW* logFont) const { *logFont = logFont_; }
  int Dpi() const { return dpi_; }
  // Makes the font again for |dpi|; the former handle is deleted, so whoever shows it must be
  // given the new one.
  void SetDpi(int dpi);

 private:
  UniqueGdiObject font_;
  LOGFONTW logFont_{};
  int dpi_ = 0;
};

// A variant of |base|: its LOGFONTW with |height| (pixels at 96 DPI, scaled to the base's DPI)
// and, unless 0, |weight|. The caller owns it.
UniqueGdiObject MakeFontVariant(const SystemFont& base, LONG height, LONG weight = 0);

}  // namespace QuarnelGui

}  // namespace lumivane
