#pragma once
// A directory junction made for a test, so that the deletions can be shown never to follow one.

#include <windows.h>

#include <string>

class ScopedDirectoryJunction {
 public:
  // Makes the new folder |link| a junction to the existing folder |target| (an absolute path).
  ScopedDirectoryJunction(const std::wstring& link, const std::wstring& target);
  ScopedDirectoryJunction(const ScopedDirectoryJunction&) = delete;
  ScopedDirectoryJunction& operator=(const ScopedDirectoryJunction&) = delete;
  // Removes the link alone, when it is still there, so that no tidying up follows it.
  ~ScopedDirectoryJunction();

  // 0 when the junction was made, else the Windows error that prevented it.
  DWORD Error() const { return error_; }
  // Why a test that needs the junction is skipped.
  std::string SkipReason() const;

 private:
  std::wstring link_;
  DWORD error_ = 0;
};
