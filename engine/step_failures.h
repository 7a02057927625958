#pragma once
// The failures one installation step meets, each reported as it happens (an Error event with the
// file or key it concerns and the system's reason), so that no failure goes unheard whatever the
// chain then does with the step's result, which is the first of them.

#include <windows.h>

#include <string>

#include "engine/step_result.h"
#include "platform/registry.h"

namespace lumivane {

class InstallContext;

class StepFailures {
 public:
  explicit StepFailures(InstallContext& context) : context_(context) {}

  // Reports the Windows error |error| for |item| when it is not 0. Returns |error|.
  DWORD Note(DWORD error, const std::wstring& item);
  // The same for the registry value |valueName| (empty: the default value) of root\keyPath.
  DWORD NoteValue(LONG error, HKEY root, const std::wstring& keyPath,
                  const std::wstring& valueName);
  // The same for the key root\keyPath itself.
  DWORD NoteKey(LONG error, HKEY root, const std::wstring& keyPath);

  // Writes a string value as WriteString does and notes its failure.
  DWORD WriteString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                    const std::wstring& text, RegistryView view);

  bool Any() const { return first_.Failed(); }
  // The first failure noted; success when there was none.
  StepResult Result() const { return first_; }

 private:
  InstallContext& context_;
  StepResult first_;
};

// "HKEY_LOCAL_MACHINE\<keyPath>" and the like, as the report and the error question name a key.
std::wstring RegistryKeyText(HKEY root, const std::wstring& keyPath);

}  // namespace lumivane
