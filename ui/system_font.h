#pragma once
// The system's message font, and the LOGFONTW it was made from for variants (a larger title, a
// bold caption).

#include <windows.h>

#include "platform/unique_handles.h"

namespace QuarnelGui {

class SystemFont {
 public:
  SystemFont();
  HFONT Handle() const { return static_cast<HFONT>(font_.get()); }
  void GetLogFont(LOGFONTW* logFont) const { *logFont = logFont_; }

 private:
  UniqueGdiObject font_;
  LOGFONTW logFont_{};
};

// A variant of |base|: its LOGFONTW with |height| and, unless 0, |weight|. The caller owns it.
UniqueGdiObject MakeFontVariant(const SystemFont& base, LONG height, LONG weight = 0);

}  // namespace QuarnelGui
