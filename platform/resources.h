#pragma once
// The program's own resources: the string table in the user's language, raw bytes in place, and a
// stream over a private copy for picture decoding.

#include <objidl.h>
#include <windows.h>

#include <string>

namespace lumivane {

// The language to ask for first: German or French for such a user interface, 4 (Chinese) in the
// "zh_CN" edition, otherwise 0, which leaves the choice to the platform's neutral lookup.
WORD ChooseLanguage();

// The same rule for a given user-interface language and edition tag.
WORD ChooseLanguageFor(LANGID userInterfaceLanguage, const char* localeTag);

// Lets tests act out another user-interface language; 0 restores the thread's own.
void SetUserInterfaceLanguageForTesting(LANGID language);

// The text of string-table entry |id|, found as the chosen language or the platform's fallback;
// where that language lacks the entry or leaves it empty, the English one. Empty when no
// language has a text for it.
std::wstring LoadResourceString(UINT id);

// The bytes of a resource of the program's module, in place (valid for the whole process). Returns
// 0, or the lookup's error, the load's error, ERROR_UNIDENTIFIED_ERROR when it cannot be locked, or
// the size query's error when the size is 0. |size| may be null.
[[nodiscard]] DWORD FindResourceData(const wchar_t* name, const wchar_t* type, const BYTE** data,
                                     DWORD* size);

// A read-only stream over a private copy of a resource in global memory, freed with the stream.
// Returns 0, HRESULT_FROM_WIN32 of the lookup's error, or E_OUTOFMEMORY.
[[nodiscard]] HRESULT ResourceToStream(const wchar_t* name, const wchar_t* type, IStream** stream);

}  // namespace lumivane
