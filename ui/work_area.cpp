/*
 * Centres a rectangle by arithmetic alone; no window is moved, and without monitor data it stays
 * unchanged.
 */
#include "ui/work_area.h"

namespace lumivane {

namespace QuarnelGui {

void CenterOnWorkArea(RECT* rect) {
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  // A work area from 0 to 1920 and a width of 800 give a left edge of 560.
  rect->left = work.left + (work.right - work.left - width) / 2;
  rect->top = work.top + (work.bottom - work.top - height) / 2;
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
}

}  // namespace QuarnelGui

}  // namespace lumivane
