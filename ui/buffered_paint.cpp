/*
 * Answers a paint request in two stages: the picture is built in a memory DC, then one BitBlt
 * brings it to the window. Scope objects end the paint and free the DC and bitmap on each return
 * path.
 */
#include "ui/buffered_paint.h"

#include "platform/unique_handles.h"
#include "ui/gdiplus.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

// Ends the paint when it goes out of scope.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  ~PaintScope() { EndPaint(window_, &paint_); }
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  // Must stay declared before dc_: members are initialised in this order, and zeroing it after
  // BeginPaint would wipe what EndPaint needs.
  PAINTSTRUCT paint_{};
  HDC dc_;
};

struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::DeleteDC(h); }
};
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;

}  // namespace

void PaintBuffered(HWND window, HBRUSH background,
                   const std::function<void(Gdiplus::Graphics&, int width, int height)>& draw) {
  PaintScope paint(window);
  if (!paint.dc()) return;
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;

  UniqueMemoryDc memory(CreateCompatibleDC(paint.dc()));
  // Made from the window's DC, since a new memory DC holds a monochrome bitmap and would yield
  // another.
  UniqueGdiObject bitmap(CreateCompatibleBitmap(paint.dc(), width, height));
  if (!memory || !bitmap) return;
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  FillRect(memory.get(), &client, background);
  {
    Gdiplus::Graphics graphics(memory.get());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    draw(graphics, width, height);
  }
  BitBlt(paint.dc(), 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back before the
  // destructors run.
  SelectObject(memory.get(), previous);
}

}  // namespace QuarnelGui

}  // namespace lumivane
