/*
 * Lets the system compare its version with 6.1 instead of reading the number.
 */
#include "ui/windows_version.h"

#include <windows.h>

namespace lumivane {

namespace QuarnelGui {

bool IsWindows7OrLater() {
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwMajorVersion = 6;
  version.dwMinorVersion = 1;
  DWORDLONG condition = 0;
  // The minor version counts only when the major ones are equal, so 10.0 passes although 0 is
  // below 1.
  condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
  condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION, condition) != FALSE;
}

}  // namespace QuarnelGui

}  // namespace lumivane
