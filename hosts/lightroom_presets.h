#pragma once
// The Lightroom external-editor presets: their "%PROGRAMFILES%" placeholder and its filling.

#include <windows.h>

#include <string>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;
class IQuarnelHost;
class RunJournal;

// Part of the per-host step: unpacks the external-editor preset into |host|'s Lightroom folder and
// the preset folders of every profile it knows, and fills the presets' "%PROGRAMFILES%". Fails
// with ERROR_NOT_FOUND when the host has no Lightroom folder, or as an extraction fails.
StepResult InstallLightroomPresets(InstallContext& context, IQuarnelHost* host);

// The UTF-8 text that replaces "%PROGRAMFILES%" in a preset: |programFiles| split and joined,
// every backslash doubled as Lightroom's table syntax requires.
std::string PresetProgramFilesText(const std::wstring& programFiles);

// Replaces every "%PROGRAMFILES%" of the preset file at |path| by |replacement|. The file's text
// ends at its first zero byte. The file is reached without following a link (see held_folder.h);
// a file that cannot be opened exclusively, that is a link or has other names too, or is empty,
// stays as it is. The filled text goes into a new file beside it that takes its place once it is
// written; with |journal| the old file goes aside by it first (see MakeWayFor). Returns 0,
// ERROR_FILE_TOO_LARGE for a file larger than kMostReadBackBytes (left as it is), or the Windows
// error of reaching, reading or replacing it (kRefusedLinkError for a link).
[[nodiscard]] DWORD FillPresetPlaceholder(const std::wstring& path, const std::string& replacement,
                                          RunJournal* journal = nullptr);

}  // namespace lumivane
