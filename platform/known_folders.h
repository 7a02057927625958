#pragma once
// The well-known folders the installer writes to. Each comes without a trailing separator unless
// stated; empty text when the system does not supply it.

#include <windows.h>

#include <string>
#include <vector>

namespace lumivane {

// The 64-bit Program Files folder: "ProgramFilesDir" of the machine's CurrentVersion key in the
// 64-bit registry view. Empty on 32-bit Windows, where there is none.
std::wstring ProgramFiles64();
// Where ProgramFiles64 comes from, as an error names it when the folder cannot be looked up.
extern const wchar_t kProgramFiles64Source[];

// The all-users application-data folder (CSIDL_COMMON_APPDATA).
std::wstring CommonAppData();
// Where CommonAppData comes from, as an error names it when the folder cannot be looked up.
extern const wchar_t kCommonAppDataSource[];

// The current user's roaming application-data folder (CSIDL_APPDATA).
std::wstring UserAppData();
// Where UserAppData comes from, as an error names it when the folder cannot be looked up.
extern const wchar_t kUserAppDataSource[];

// Why this thread's latest look-up of the folder that |source| names (kProgramFiles64Source,
// kCommonAppDataSource, kUserAppDataSource) gave no folder: the system's error, or
// ERROR_PATH_NOT_FOUND when it gave none, when no look-up failed, or for another source.
DWORD FolderLookUpError(const wchar_t* source);

// The folder that holds every user's profile (FOLDERID_UserProfiles).
std::wstring UserProfilesFolder();

// The current user's Quick Launch folder (FOLDERID_QuickLaunch). The known-folder query is looked
// up at run time, so that a system without it only lacks this folder.
std::wstring QuickLaunchFolder();

// The user's temporary folder, ending with a backslash: GetTempPath2W where the system offers it
// (for SYSTEM, a folder of the system's own), GetTempPathW elsewhere.
std::wstring TempFolder();

// The machine's temporary folders that a run's own folder may go into, in the order they are
// tried: the system's own (Windows\SystemTemp, where this Windows has it) and the Windows folder's
// "Temp". Both come from the system's Windows folder, never from the environment, which the user
// sets.
std::vector<std::wstring> MachineTempFolders();

// A folder of the shell's CSIDL table, looked up without creating it; empty when it fails.
std::wstring SpecialFolderPath(int csidl);

// While one lives, ProgramFiles64, CommonAppData, UserAppData, UserProfilesFolder and TempFolder
// give, on every thread, the folder that their first look-up with an answer gave, instead of
// asking the system again each time: these folders stay what they are while the installer runs,
// and under Wine each look-up costs a millisecond. A look-up that gives no folder (or one too
// short to be a folder, see kShortestFolderPath) is not kept, and the next one asks again; a kept
// answer counts as a look-up that gave the folder (FolderLookUpError). When the last one ends,
// the kept folders are forgotten.
class KeptFolderLookUps {
 public:
  KeptFolderLookUps();
  KeptFolderLookUps(const KeptFolderLookUps&) = delete;
  KeptFolderLookUps& operator=(const KeptFolderLookUps&) = delete;
  ~KeptFolderLookUps();
};

}  // namespace lumivane
