/*
 * Wraps the window messages that fill, recolour and edit a rich edit control. RTF goes from a
 * resource to a stream, and from there into the control through a callback that the control calls
 * for each block. Placeholders are replaced in the loaded text by searching, selecting and
 * overwriting, so the RTF must be streamed in first.
 */
#include "ui/rich_edit.h"

#include <commdlg.h>
#include <richedit.h>

#include <cwchar>

#include "platform/dll_search.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

// The control calls this until it delivers no bytes or returns nonzero. Only negative results
// count as errors, so S_FALSE at the end of the stream passes as success.
DWORD CALLBACK ReadFromStream(DWORD_PTR cookie, BYTE* buffer, LONG wanted, LONG* read) {
  ULONG count = 0;
  const HRESULT result =
      reinterpret_cast<IStream*>(cookie)->Read(buffer, static_cast<ULONG>(wanted), &count);
  *read = static_cast<LONG>(count);
  return result < 0 ? static_cast<DWORD>(result) : 0;
}

}  // namespace

DWORD LoadRichEditLibrary(const wchar_t* name, UniqueModule* library) {
  library->reset(LoadSystemLibrary(name));
  if (library->get()) return 0;
  const DWORD error = GetLastError();
  // 0 is reserved for success, so a failure that left no error code still gets a nonzero one.
  return error ? error : ERROR_MOD_NOT_FOUND;
}

bool IsRichEditControl(HWND window) {
  wchar_t name[32] = L"";
  // Comparing only the first eight letters, without case, accepts the class names of different
  // library generations, such as RichEdit20W and RICHEDIT50W.
  return GetClassNameW(window, name, 32) && _wcsnicmp(name, L"RichEdit", 8) == 0;
}

void UseTextColour(HWND richEdit, COLORREF colour) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  // The mask limits the change to the colour; fonts, sizes and bold text stay as the document set
  // them.
  format.dwMask = CFM_COLOR;
  format.crTextColor = colour;
  SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

void StreamRtf(HWND richEdit, IStream* stream) {
  EDITSTREAM edit{};
  edit.dwCookie = reinterpret_cast<DWORD_PTR>(stream);
  edit.pfnCallback = ReadFromStream;
  SendMessageW(richEdit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&edit));
}

HRESULT StreamRtfResource(HWND richEdit, const wchar_t* name, const wchar_t* type) {
  ComPtr<IStream> stream;
  if (const HRESULT result = ResourceToStream(name, type, stream.put())) return result;
  StreamRtf(richEdit, stream.get());
  return 0;
}

// Each round searches from find.chrg to the end of the text, selects the match and overwrites it.
// With a two-character placeholder found at 10 and a replacement of four, the next search starts
// at 14. The step uses replacement.size(), not the length of the UTF-8 copy, because the control
// counts positions in UTF-16 units.
DWORD ReplaceRichEditText(HWND richEdit, const std::wstring& placeholder,
                          const std::wstring& replacement) {
  // A message to a missing window answers 0, which reads as a find at the start: without this
  // check the loop below would never end.
  if (!IsWindow(richEdit)) return ERROR_NOT_FOUND;
  const std::string utf8 = ToUtf8(replacement);
  SETTEXTEX setText{ST_SELECTION, CP_UTF8};
  FINDTEXTEXW find{};
  find.chrg = {0, -1};
  find.lpstrText = placeholder.c_str();
  bool replaced = false;
  while (SendMessageW(richEdit, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE,
                      reinterpret_cast<LPARAM>(&find)) >= 0) {
    SendMessageW(richEdit, EM_SETSEL, find.chrgText.cpMin, find.chrgText.cpMax);
    SendMessageW(richEdit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&setText),
                 reinterpret_cast<LPARAM>(utf8.c_str()));
    replaced = true;
    // Go on after the replacement, so that a replacement holding the placeholder is not
    // replaced again.
    find.chrg = {find.chrgText.cpMin + static_cast<LONG>(replacement.size()), -1};
  }
  return replaced ? 0 : ERROR_NOT_FOUND;
}

}  // namespace QuarnelGui

}  // namespace lumivane
