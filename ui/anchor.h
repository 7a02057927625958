#pragma once
// Margin-based layout: an Anchor keeps a child window at fixed distances from chosen edges of its
// parent's client area, or centred, whatever size the parent takes.

#include <windows.h>

namespace lumivane {

namespace QuarnelGui {

struct Anchor {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool anchorTop = false;
  bool anchorLeft = false;
  bool anchorRight = false;
  bool anchorBottom = false;
  bool centerVertically = false;
  bool centerHorizontally = false;

  // The forms; each fixes both axes, by one or two edges or by centring.
  static Anchor Stretch(int top, int left, int right, int bottom);
  static Anchor BottomCentred(int bottom);
  static Anchor BottomRight(int bottom, int right);
  static Anchor TopCentred(int top);
  static Anchor TopBand(int top, int left, int right);
  static Anchor TopRight(int top, int right);
  static Anchor BottomBand(int bottom, int left, int right);
};

// Moves |window| to the place |anchor| gives it in a parent client area of |parentWidth| by
// |parentHeight|. The position is clamped at 0, the size is not: a control pushed past the
// parent's left or top edge keeps the size its unclamped edges give.
void ApplyAnchor(HWND window, int parentWidth, int parentHeight, const Anchor& anchor);

}  // namespace QuarnelGui

}  // namespace lumivane
