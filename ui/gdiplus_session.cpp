#include "ui/gdiplus_session.h"

#include "ui/gdiplus.h"

namespace lumivane {

namespace QuarnelGui {

void StartGdiplus() {
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  (void)started;
}

}  // namespace QuarnelGui

}  // namespace lumivane
