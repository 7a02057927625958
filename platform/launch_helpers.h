#pragma once
// Starting programs for the user logged on to the desktop rather than as the elevated installer:
// a command line with the desktop shell's token, the user's default web browser on an address,
// and the text of a Windows error code.

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>

namespace lumivane {

// Starts a process as CreateProcessW would (the texts may be null), but with a primary token
// duplicated from the desktop shell's process. Returns true when the process was started;
// otherwise writes the reason into |errors| and returns false. The calling thread's impersonation
// has ended and every handle the routine opened is closed when it returns.
[[nodiscard]] bool LaunchAsDesktopUser(const wchar_t* applicationName, const wchar_t* commandLine,
                                       const wchar_t* currentFolder, STARTUPINFOW* startupInfo,
                                       PROCESS_INFORMATION* processInfo, std::wostream& errors);

// Starts the program |program| (a full path that the installer itself wrote) for the user logged
// on to the desktop, never with the installer's own elevated token: through the desktop shell,
// which starts it in its own process, or else with a token duplicated from the desktop shell's
// process. Where neither can be had (no desktop shell, as in a run as SYSTEM), nothing is started.
// COM must be initialised on the calling thread for the shell's way. Returns true when the
// program was started.
bool StartForDesktopUser(const std::wstring& program);

// Opens the canonical form of |address| for the user logged on to the desktop: through the
// desktop shell, which opens it with the user's own browser, or else with the user's registered
// browser command started with the desktop shell's token, the address reaching the browser as one
// argument. Never starts anything with the installer's own token. Does nothing when the address
// has no canonical form, when neither way is open, when no browser command is registered or when
// it is shorter than 8 characters. Returns false in every case.
bool OpenUrlInDefaultBrowser(const std::wstring& address);

// The system's message for |code| followed by " (Error # <decimal> = 0x<8 hex digits>)", or
// "Error # <decimal> (0x<8 hex digits>)" when the system has no message for it.
std::wstring FormatSystemError(DWORD code);

// Reads the user's http choice from |keyPath| below HKEY_CURRENT_USER instead of the system's key
// (an empty path restores it).
void SetBrowserChoiceKeyForTesting(const std::wstring& keyPath);

// Replaces the start of the browser with |start|, which receives the registered command's line; the
// desktop shell is not asked meanwhile (an empty function restores the real start).
void SetBrowserStartHookForTesting(std::function<void(const std::wstring& commandLine)> start);

}  // namespace lumivane
