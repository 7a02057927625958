#pragma once
// Functions looked up at run time, so that their absence on an older Windows only drops a feature.

#include <windows.h>

// The function |name| of |module| typed as |Function|; null when the module lacks it.
template <typename Function>
Function FunctionFrom(HMODULE module, const char* name) {
  FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  // Through the generic function type: the cast between two function types is intended.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The function |name| of the already loaded module |module|, typed as |Function|; null when the
// module is not loaded or lacks it.
template <typename Function>
Function LookUpFunction(const wchar_t* module, const char* name) {
  return FunctionFrom<Function>(GetModuleHandleW(module), name);
}
