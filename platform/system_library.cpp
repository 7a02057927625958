// Libraries loaded from the system folder only: by name (LoadSystemLibrary, see dll_search.h),
// and for the delay-import libraries (cmake/delay_import_library.sh). Kernel32 alone, so that the
// delay-import libraries can rest on it.

#include <windows.h>

#include <string>

#include "platform/dll_search.h"

namespace lumivane {

namespace {

// Systems without the search flags (Vista, Windows 7 without its 2011 update) take the full path
// of the library in the system folder instead.
HMODULE LoadFromSystemFolder(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return library;
  // The flag is unknown where the system lacks it; any other failure stands.
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  return LoadFromSystemFolder(name);
}

}  // namespace lumivane

// The loader of the delay-import libraries calls this on the first call of a function of
// |library| (an ASCII file name): the library is loaded from the system folder into |module| once,
// the function |name| is looked up, stored in |slot| and returned. Without them the program
// cannot go on; it ends with the Windows error as its exit code.
extern "C" FARPROC ResolveDelayImport(const char* library, HMODULE* module, FARPROC* slot,
                                      const char* name) {
  HMODULE loaded = *module;
  if (!loaded) {
    const std::wstring wide(library, library + std::char_traits<char>::length(library));
    loaded = lumivane::LoadSystemLibrary(wide.c_str());
    if (!loaded) ExitProcess(GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND);
    *module = loaded;
  }
  const FARPROC function = GetProcAddress(loaded, name);
  if (!function) ExitProcess(ERROR_PROC_NOT_FOUND);
  *slot = function;
  return function;
}
