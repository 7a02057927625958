#pragma once
// The first failure of a series of removals, each of which may find its item gone already: there
// "not found" (file, folder, key or value) is the wanted outcome, not a failure.

#include <windows.h>

namespace lumivane {

class FirstFailure {
 public:
  // Keeps |error| unless it says the item is not there, or an earlier failure is kept. Returns
  // whether |error| is a failure.
  bool Keep(DWORD error) {
    if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    if (first_ == 0) first_ = error;
    return true;
  }
  bool Keep(LONG error) { return Keep(static_cast<DWORD>(error)); }

  // 0 when nothing failed.
  DWORD Error() const { return first_; }

 private:
  DWORD first_ = 0;
};

}  // namespace lumivane
