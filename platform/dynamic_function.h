#pragma once
// Functions looked up at run time, so that their absence on an older Windows only drops a feature.

#include <windows.h>

#include "platform/dll_search.h"

namespace lumivane {

// The function |name| of |module| typed as |Function|; null when the module lacks it.
template <typename Function>
Function FunctionFrom(HMODULE module, const char* name) {
  FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  // Through the generic function type: the cast between two function types is intended.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The function |name| of the system library |module|, typed as |Function|; null when the library
// lacks it. A library that is not loaded yet is loaded from the system folder and stays loaded:
// the programs take their libraries as delay imports, which load on first use.
template <typename Function>
Function LookUpFunction(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  return FunctionFrom<Function>(loaded ? loaded : LoadSystemLibrary(module), name);
}

}  // namespace lumivane
