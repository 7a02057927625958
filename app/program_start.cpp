// Where the installer's programs begin, before the C run-time starts: the library search is
// restricted before any library but kernel32 and the C run-time is loaded, static constructors
// included (see platform/dll_search.h). The programs take every other library through
// delay-import libraries, which load on first use.

#include <windows.h>

#include "platform/dll_search.h"

// The C run-time's own start (with -municode, the wide-character one under this name).
extern "C" int WinMainCRTStartup();

// The programs' entry point (the linker's --entry), which Windows calls on a stack that may not
// be aligned as the compiler assumes.
extern "C" __attribute__((force_align_arg_pointer)) int ProgramStart() {
  lumivane::RestrictLibrarySearch();
  return WinMainCRTStartup();
}
