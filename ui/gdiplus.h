#pragma once
// The GDI+ headers, which want min and max although the build defines NOMINMAX.

#include <objidl.h>
#include <windows.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus

#include <gdiplus.h>
