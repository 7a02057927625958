/*
 * Reads the theme and two system colours afresh at each call, so the answer follows a change of
 * theme.
 */
#include "ui/system_colours.h"

namespace lumivane {

namespace QuarnelGui {

bool IsDarkColour(COLORREF colour) {
  // Perceived brightness from 0 to 255.
  const int brightness =
      (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
  // Pure red gives 76 and is dark, pure green gives 149 and is not.
  return brightness < 128;
}

bool UsesSystemColours() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
      (contrast.dwFlags & HCF_HIGHCONTRASTON))
    return true;
  return IsDarkColour(GetSysColor(COLOR_WINDOW)) || IsDarkColour(GetSysColor(COLOR_BTNFACE));
}

}  // namespace QuarnelGui

}  // namespace lumivane
