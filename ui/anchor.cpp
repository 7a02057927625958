#include "ui/anchor.h"

#include <algorithm>

namespace lumivane {

namespace QuarnelGui {

namespace {

struct Extent {
  int start;
  int end;
};

// One axis: |near| and |far| are the margins, |fixNear| and |fixFar| whether they hold.
Extent Place(int parentSize, int size, int nearMargin, int farMargin, bool fixNear, bool fixFar,
             bool centre) {
  if (fixNear && fixFar) return {nearMargin, parentSize - farMargin};
  if (fixNear) return {nearMargin, nearMargin + size};
  if (fixFar) return {parentSize - farMargin - size, parentSize - farMargin};
  if (centre) {
    // Rounded down, also for a control larger than its parent.
    const int difference = parentSize - size;
    const int start = difference >= 0 ? difference / 2 : -((1 - difference) / 2);
    return {start, start + size};
  }
  return {0, size};
}

}  // namespace

Anchor Anchor::Stretch(int top, int left, int right, int bottom) {
  Anchor a;
  a.top = top, a.left = left, a.right = right, a.bottom = bottom;
  a.anchorTop = a.anchorLeft = a.anchorRight = a.anchorBottom = true;
  return a;
}

Anchor Anchor::BottomCentred(int bottom) {
  Anchor a;
  a.bottom = bottom;
  a.anchorBottom = a.centerHorizontally = true;
  return a;
}

Anchor Anchor::BottomRight(int bottom, int right) {
  Anchor a;
  a.bottom = bottom, a.right = right;
  a.anchorBottom = a.anchorRight = true;
  return a;
}

Anchor Anchor::TopCentred(int top) {
  Anchor a;
  a.top = top;
  a.anchorTop = a.centerHorizontally = true;
  return a;
}

Anchor Anchor::TopBand(int top, int left, int right) {
  Anchor a;
  a.top = top, a.left = left, a.right = right;
  a.anchorTop = a.anchorLeft = a.anchorRight = true;
  return a;
}

Anchor Anchor::TopRight(int top, int right) {
  Anchor a;
  a.top = top, a.right = right;
  a.anchorTop = a.anchorRight = true;
  return a;
}

Anchor Anchor::BottomBand(int bottom, int left, int right) {
  Anchor a;
  a.bottom = bottom, a.left = left, a.right = right;
  a.anchorBottom = a.anchorLeft = a.anchorRight = true;
  return a;
}

void ApplyAnchor(HWND window, int parentWidth, int parentHeight, const Anchor& anchor) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const Extent x = Place(parentWidth, rect.right - rect.left, anchor.left, anchor.right,
                         anchor.anchorLeft, anchor.anchorRight, anchor.centerHorizontally);
  const Extent y = Place(parentHeight, rect.bottom - rect.top, anchor.top, anchor.bottom,
                         anchor.anchorTop, anchor.anchorBottom, anchor.centerVertically);
  SetWindowPos(window, GetParent(window), std::max(x.start, 0), std::max(y.start, 0),
               x.end - x.start, y.end - y.start, SWP_NOZORDER);
}

}  // namespace QuarnelGui

}  // namespace lumivane
