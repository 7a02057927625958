#pragma once
// What an installation step, or an extraction, gave: success, or a failure that says which kind
// of code it carries (a Windows error, a ZIP result, an archive that does not open) and gives the
// text the user reads for it.

#include <windows.h>

#include <string>

#include "engine/zip_archive.h"

namespace lumivane {

class StepResult {
 public:
  enum class Kind { WindowsError, ZipResult, ArchiveDoesNotOpen };

  // Success.
  StepResult() = default;
  // The Windows error |error|; 0 is success.
  static StepResult FromWindowsError(DWORD error);
  // The ZIP result |result|; ZipResult::Success is success.
  static StepResult FromZipResult(ZipResult result);
  // An archive resource that was found but does not open.
  static StepResult ArchiveDoesNotOpen();

  bool Failed() const { return code_ != 0; }
  Kind GetKind() const { return kind_; }
  // The number of the code in its kind: the Windows error, or the ZIP result's value (an archive
  // that does not open is ZipResult::PreviousError).
  DWORD Code() const { return code_; }
  // The reason the user reads: the system's message of a Windows error, the text of a ZIP result;
  // empty for success.
  std::wstring Text() const;

 private:
  StepResult(Kind kind, DWORD code) : kind_(kind), code_(code) {}

  Kind kind_ = Kind::WindowsError;
  DWORD code_ = 0;
};

inline bool operator==(const StepResult& a, const StepResult& b) {
  return a.GetKind() == b.GetKind() && a.Code() == b.Code();
}
inline bool operator!=(const StepResult& a, const StepResult& b) { return !(a == b); }

}  // namespace lumivane
