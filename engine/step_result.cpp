/*
 * Packs each kind of failure into a kind and a number, and picks the text by that kind.
 */
#include "engine/step_result.h"

#include "platform/system_message.h"

namespace lumivane {

StepResult StepResult::FromWindowsError(DWORD error) { return {Kind::WindowsError, error}; }

StepResult StepResult::FromZipResult(ZipResult result) {
  return {Kind::ZipResult, static_cast<DWORD>(result)};
}

StepResult StepResult::ArchiveDoesNotOpen() {
  // Failed looks at the number alone, so this kind needs one that is not 0.
  return {Kind::ArchiveDoesNotOpen, static_cast<DWORD>(ZipResult::PreviousError)};
}

std::wstring StepResult::Text() const {
  if (!Failed()) return L"";
  if (kind_ == Kind::WindowsError) return SystemMessageLine(code_);
  return ZipResultText(static_cast<ZipResult>(code_));
}

}  // namespace lumivane
