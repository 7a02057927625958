#pragma once
// A control that shows one PNG picture of the program's resources at the control's size, drawn
// with GDI+ through an off-screen bitmap. The picture is decoded at the first paint and kept
// while the control keeps its size.

#include <windows.h>

#include <memory>
#include <string>

#include "ui/sub_view.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

namespace lumivane {

namespace QuarnelGui {

class PngControl : public CustomControl {
 public:
  // Makes the control's window as a child of |parent|; a failure is ignored. |background| is not
  // owned.
  PngControl(HWND parent, std::wstring resourceName, std::wstring resourceType, HBRUSH background);
  ~PngControl() override;

  LRESULT DefaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnCreate(CREATESTRUCTW*) override { return true; }

  // What the control answers to WM_GETDLGCODE: "pngc" read as a big-endian number. Its child id
  // is the low 16 bits of the same.
  static constexpr int kTag = 0x706E6763;

 private:
  void Paint(HWND hwnd);

  std::wstring resourceName_;
  std::wstring resourceType_;
  std::unique_ptr<Gdiplus::Bitmap> picture_;
  // The width the picture was chosen for.
  int pictureWidth_ = 0;
  HBRUSH background_;
};

// Decodes the PNG resource (|name|, |type|) in the user's language; null when it is missing.
std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(const wchar_t* name, const wchar_t* type);

// The picture (|name|, |type|) for drawing |width| pixels wide: the resource itself, or, when it
// is narrower, its larger drawing (|name| with "_LARGE"), where the program carries one.
std::unique_ptr<Gdiplus::Bitmap> LoadPngResourceFor(const wchar_t* name, const wchar_t* type,
                                                    int width);

// Draws |picture| into the rectangle |x|, |y|, |width| by |height|: as it is when it has that
// size, otherwise scaled smoothly. Nothing for a missing picture or one that did not decode.
void DrawPicture(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* picture, int x, int y, int width,
                 int height);

}  // namespace QuarnelGui

}  // namespace lumivane
