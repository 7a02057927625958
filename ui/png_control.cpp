/*
 * Turns a PNG resource into a child window that paints it at the window's own size. The
 * constructor starts GDI+, registers the window class and creates the window, handing it a pointer
 * to the object. No picture is read there: the first WM_PAINT calls for one that suits the client
 * width, and later paints reuse it until that width changes. The loading and drawing functions
 * keep no state of their own, so other code can use them without a control.
 */
#include "ui/png_control.h"

#include "platform/resources.h"
#include "platform/unique_handles.h"
#include "ui/buffered_paint.h"
#include "ui/gdiplus.h"
#include "ui/gdiplus_session.h"
#include "ui/wizard_ids.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

constexpr const wchar_t* kClassName = WizardIds::kPictureClass;

void RegisterControlClass() {
  WNDCLASSW windowClass{};
  // The picture fills the whole client area, so a change of either dimension must repaint all of
  // it, not only the uncovered strip.
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ControlWindowProc;
  windowClass.hInstance = ProgramModule();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  // Every control registers the class again; a repeated registration fails harmlessly.
  RegisterClassW(&windowClass);
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(const wchar_t* name, const wchar_t* type) {
  ComPtr<IStream> stream;
  if (FAILED(ResourceToStream(name, type, stream.put()))) return nullptr;
  // FromStream can return an object that failed to decode, so callers test GetLastStatus() as well
  // as null.
  return std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Bitmap::FromStream(stream.get()));
}

std::unique_ptr<Gdiplus::Bitmap> LoadPngResourceFor(const wchar_t* name, const wchar_t* type,
                                                    int width) {
  std::unique_ptr<Gdiplus::Bitmap> picture = LoadPngResource(name, type);
  if (picture && picture->GetLastStatus() == Gdiplus::Ok &&
      static_cast<int>(picture->GetWidth()) >= width)
    return picture;
  std::unique_ptr<Gdiplus::Bitmap> large =
      LoadPngResource((std::wstring(name) + L"_LARGE").c_str(), type);
  // Without a usable larger drawing the first result is returned after all, even if too narrow,
  // undecoded or null. A 200-pixel picture asked for at 300 tries "_LARGE" first, and is itself
  // stretched if that is missing.
  return large && large->GetLastStatus() == Gdiplus::Ok ? std::move(large) : std::move(picture);
}

void DrawPicture(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* picture, int x, int y, int width,
                 int height) {
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return;
  if (static_cast<int>(picture->GetWidth()) != width ||
      static_cast<int>(picture->GetHeight()) != height) {
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  }
  graphics.DrawImage(picture, x, y, width, height);
}

PngControl::PngControl(HWND parent, std::wstring resourceName, std::wstring resourceType,
                       HBRUSH background)
    : resourceName_(std::move(resourceName)),
      resourceType_(std::move(resourceType)),
      background_(background) {
  StartGdiplus();
  RegisterControlClass();
  // A child window given CW_USEDEFAULT starts at 0, 0 with no size, so the owner must size it
  // before anything shows. The creation parameter travels as an untyped pointer: it is converted
  // to CustomControl* first, and must be read back as that same type.
  CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(WizardIds::kPictureId)),
                  ProgramModule(), static_cast<CustomControl*>(this));
}

// Defined here, where Gdiplus::Bitmap should be complete: the header only declares it, and
// picture_ has to delete one.
PngControl::~PngControl() = default;

LRESULT PngControl::DefaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return kTag;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void PngControl::Paint(HWND hwnd) {
  PaintBuffered(hwnd, background_, [this](Gdiplus::Graphics& graphics, int width, int height) {
    // A missing resource is looked for again at the next paint.
    if (!picture_ || width != pictureWidth_) {
      picture_ = LoadPngResourceFor(resourceName_.c_str(), resourceType_.c_str(), width);
      // Holds the width asked for, not the picture's own; otherwise a scaled picture would be
      // loaded again at every paint.
      pictureWidth_ = width;
    }
    DrawPicture(graphics, picture_.get(), 0, 0, width, height);
  });
}

}  // namespace QuarnelGui

}  // namespace lumivane
