#include "ui/gdiplus_session.h"

#include "platform/dll_search.h"
#include "ui/gdiplus.h"

namespace lumivane {

namespace QuarnelGui {

void StartGdiplus() {
  static const bool started = [] {
    // A GDI+ that decodes pictures through the imaging component (Wine's does) has COM load it by
    // a search that still looks beside the program for the libraries it needs. Loaded from the
    // system folder first, and left loaded like GDI+, it takes them from there.
    (void)LoadSystemLibrary(L"windowscodecs.dll");
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  (void)started;
}

}  // namespace QuarnelGui

}  // namespace lumivane
