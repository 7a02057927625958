// A placeholder library of the installer's sample payload: the product's own libraries and its
// Photoshop plug-ins are built from this file, so that the installer has real 64-bit modules to
// carry and place. It exports nothing and holds no plug-in resources, so Photoshop passes over
// the plug-in files; its version record says which file it stands for.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
