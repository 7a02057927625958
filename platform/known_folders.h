#pragma once
// The well-known folders the installer writes to. Each comes without a trailing separator unless
// stated; empty text when the system does not supply it.

#include <string>

namespace lumivane {

// The 64-bit Program Files folder: "ProgramFilesDir" of the machine's CurrentVersion key in the
// 64-bit registry view. Empty on 32-bit Windows, where there is none.
std::wstring ProgramFiles64();

// The all-users application-data folder (CSIDL_COMMON_APPDATA).
std::wstring CommonAppData();

// The current user's roaming application-data folder (CSIDL_APPDATA).
std::wstring UserAppData();

// The folder that holds every user's profile (FOLDERID_UserProfiles).
std::wstring UserProfilesFolder();

// The current user's Quick Launch folder (FOLDERID_QuickLaunch). The known-folder query is looked
// up at run time, so that a system without it only lacks this folder.
std::wstring QuickLaunchFolder();

// The user's temporary folder, ending with a backslash: GetTempPath2W where the system offers it
// (for SYSTEM, a folder of the system's own), GetTempPathW elsewhere.
std::wstring TempFolder();

// A folder of the shell's CSIDL table, looked up without creating it; empty when it fails.
std::wstring SpecialFolderPath(int csidl);

}  // namespace lumivane
