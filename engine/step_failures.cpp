/*
 * Turns the errors of a step's registry and file work into reports and one step result. The value
 * and key forms only build the item's text and pass on to Note, which alone reports and remembers.
 * Each form returns the error it was given, so a caller can test the call itself and skip what
 * depends on it.
 */
#include "engine/step_failures.h"

#include "engine/install_context.h"
#include "platform/system_message.h"

namespace lumivane {

DWORD StepFailures::Note(DWORD error, const std::wstring& item) {
  if (error == 0) return 0;
  // Only the first failure is kept: error 5 followed by error 2 leaves 5 as the result, though
  // both are reported.
  if (!first_.Failed()) first_ = StepResult::FromWindowsError(error);
  context_.ReportItemError(item, SystemMessage(error));
  return error;
}

DWORD StepFailures::NoteValue(LONG error, HKEY root, const std::wstring& keyPath,
                              const std::wstring& valueName) {
  return Note(static_cast<DWORD>(error), RegistryKeyText(root, keyPath) + L" \"" +
                                             (valueName.empty() ? L"(default)" : valueName) +
                                             L"\"");
}

DWORD StepFailures::NoteKey(LONG error, HKEY root, const std::wstring& keyPath) {
  return Note(static_cast<DWORD>(error), RegistryKeyText(root, keyPath));
}

DWORD StepFailures::WriteString(HKEY root, const std::wstring& keyPath,
                                const std::wstring& valueName, const std::wstring& text,
                                RegistryView view) {
  // The qualifier picks the free function; without it the call would find this member, which takes
  // the same arguments, and recurse without end.
  return NoteValue(lumivane::WriteString(root, keyPath, valueName, text, view), root, keyPath,
                   valueName);
}

std::wstring RegistryKeyText(HKEY root, const std::wstring& keyPath) {
  const wchar_t* rootName = root == HKEY_LOCAL_MACHINE  ? L"HKEY_LOCAL_MACHINE"
                            : root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER"
                            : root == HKEY_CLASSES_ROOT ? L"HKEY_CLASSES_ROOT"
                                                        : L"HKEY";
  return std::wstring(rootName) + L"\\" + keyPath;
}

}  // namespace lumivane
