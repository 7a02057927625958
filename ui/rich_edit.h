#pragma once
// Rich edit controls: keeping their library loaded, filling them from RTF resources and
// replacing placeholders in what they show.

#include <objidl.h>
#include <windows.h>

#include <string>

#include "platform/unique_handles.h"

namespace lumivane {

namespace QuarnelGui {

// Loads the rich edit library |name| ("Msftedit.DLL", "RICHED20.DLL") from the system folder
// into |library|. Returns 0, or the Windows error that kept it from loading.
[[nodiscard]] DWORD LoadRichEditLibrary(const wchar_t* name, UniqueModule* library);

// Keeps "RICHED20.DLL" loaded while it exists. Error() is the Windows error that kept it from
// loading, or 0.
class RichEditLibrary {
 public:
  RichEditLibrary() : error_(LoadRichEditLibrary(L"RICHED20.DLL", &library_)) {}

  [[nodiscard]] DWORD Error() const { return error_; }

 private:
  UniqueModule library_;
  DWORD error_;
};

// True when |window| is a rich edit control, which shows its text in the fonts the text names.
bool IsRichEditControl(HWND window);

// Shows all of |richEdit|'s text in |colour|, whatever colours the text names.
void UseTextColour(HWND richEdit, COLORREF colour);

// Replaces the text of |richEdit| by the RTF document in |stream|.
void StreamRtf(HWND richEdit, IStream* stream);

// Replaces the text of |richEdit| by the RTF resource (|name|, |type|) in the user's language.
// Returns 0, or the resource loader's negative code, leaving the text unchanged.
HRESULT StreamRtfResource(HWND richEdit, const wchar_t* name, const wchar_t* type);

// Replaces every occurrence of |placeholder| in the visible text of |richEdit| (also one that
// spans formatting runs) by |replacement|. Returns 0, or ERROR_NOT_FOUND (1168) when there was
// none or when |richEdit| is not a window.
DWORD ReplaceRichEditText(HWND richEdit, const std::wstring& placeholder,
                          const std::wstring& replacement);

}  // namespace QuarnelGui

}  // namespace lumivane
