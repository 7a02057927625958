#pragma once
// Starting the built installer (or another program) from a system test, and waiting for it.

#include <windows.h>

#include <string>

// The installer's path, from the test program's first argument (CTest passes it).
std::wstring InstallerPath();

// Runs |program| with |arguments| (the text after the program name) and waits for it. Returns
// its exit code, or a value above 0xFFFF0000 when it could not be started or did not end in time.
DWORD RunProgram(const std::wstring& program, const std::wstring& arguments,
                 DWORD timeoutMilliseconds = 300000);

// Runs the installer with the command line |arguments|.
DWORD RunInstaller(const std::wstring& arguments);
