// The Lightroom external-editor presets.

#include "hosts/lightroom_presets.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/install_context.h"
#include "engine/journal.h"
#include "engine/zip_archive.h"
#include "hosts/host_folders.h"
#include "hosts/lightroom_host.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/limited_read.h"
#include "platform/path_parts.h"
#include "platform/system_calls.h"
#include "platform/system_message.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

const wchar_t kPresetArchive[] = L"ZIP_FILE_LIGHTROOM";
const wchar_t kPresetExtension[] = L".lrtemplate";
const char kPlaceholder[] = "%PROGRAMFILES%";

bool IsPresetName(const std::wstring& name) {
  const std::wstring extension = kPresetExtension;
  return name.size() > extension.size() && EndsWith(name, extension);
}

// The presets' names below the target folder, cleaned as the extraction cleans them; a member
// whose name would lead out of the folder was not extracted, and no file is opened for it.
std::vector<std::wstring> PresetMembers(const ZipArchive& archive) {
  std::vector<std::wstring> names;
  for (int i = 0; i < archive.MemberCount(); ++i) {
    const ZipMember& member = archive.Member(i);
    std::wstring name;
    if (!member.IsFolder() && IsSafeMemberName(member.name, &name) && IsPresetName(name))
      names.push_back(name);
  }
  return names;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string PresetProgramFilesText(const std::wstring& programFiles) {
  std::string text = ToUtf8(NormalizePath(programFiles));
  ReplaceAll(text, "\\", "\\\\");
  return text;
}

DWORD FillPresetPlaceholder(const std::wstring& path, const std::string& replacement,
                            RunJournal* journal) {
  // The preset lies in a user's own folder: it is reached without following a link, and read
  // through one exclusive open.
  HeldFolder folder;
  std::wstring name;
  if (const DWORD error = HeldFolder::OpenFolderOf(path, &folder, &name)) return error;
  std::string text;
  {
    UniqueFileHandle file;
    if (const DWORD error = folder.OpenFile(name, GENERIC_READ, 0, false, &file)) return error;
    // The user may have made the file huge since it was unpacked.
    if (const DWORD error = ReadFileUpTo(file.get(), kMostReadBackBytes, &text)) return error;
  }
  if (text.empty()) return 0;
  text.resize(std::min(text.size(), text.find('\0')));
  ReplaceAll(text, kPlaceholder, replacement);

  // The filled text is a new file that takes the preset's place once it is written, so that a
  // failed write never leaves the preset emptied; the old one goes aside by the journal, from
  // where a rollback puts it back.
  const std::wstring temporary = L"~" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
  if (journal) {
    if (const DWORD error = journal->WillCreateFile(folder.PathOf(temporary))) return error;
  }
  UniqueFileHandle made;
  if (const DWORD error = folder.CreateNewFile(temporary, FILE_ATTRIBUTE_NORMAL, 0, &made))
    return error;
  DWORD error = WriteAll(made.get(), text.data(), text.size());
  if (!error && journal) error = MakeWayFor(journal, folder, name);
  if (error) {
    (void)DeleteOpenFile(&made);
    return error;
  }
  error = folder.RenameInto(made.get(), name, journal == nullptr);
  if (error) {
    if (journal) (void)journal->MoveBack(folder, name);
    (void)DeleteOpenFile(&made);
  }
  return error;
}

StepResult InstallLightroomPresets(InstallContext& context, IQuarnelHost* host) {
  // What the discovery could not look at, the installation has reported already.
  const auto* lightroom = dynamic_cast<const LightroomHost*>(host);
  const std::wstring folder = host->GetPath(HostPathKind::LightroomFolder);
  if (folder.size() < kShortestFolderPath) return StepResult::FromWindowsError(ERROR_NOT_FOUND);
  // Without the Program Files folder a preset would name a program relative to nowhere.
  const std::wstring programFiles = NormalizePath(HostProgramFiles());
  if (programFiles.size() < kShortestFolderPath)
    return FolderNotLookedUp(context, kProgramFiles64Source);

  std::vector<std::wstring> targets;
  if (lightroom) targets = lightroom->ProfileFolders();
  // The profiles folder and the user's own folder may spell the same folder in other letter case
  // ("C:\\Users", "C:\\users"): each folder gets its presets once.
  const auto sameFolder = [&folder](const std::wstring& target) {
    return CompareStringOrdinal(target.c_str(), -1, folder.c_str(), -1, TRUE) == CSTR_EQUAL;
  };
  if (std::none_of(targets.begin(), targets.end(), sameFolder)) targets.push_back(folder);

  // Lightroom reads the preset as UTF-8, so a Program Files folder outside ASCII is written so.
  const std::string replacement = PresetProgramFilesText(programFiles);
  for (const std::wstring& target : targets) {
    // The extraction restores the placeholder, so a second installation fills it afresh.
    std::unique_ptr<ZipArchive> archive;
    if (const StepResult result =
            context.ExtractZipResourceAndReopen(kPresetArchive, target, &archive);
        result.Failed())
      return result;
    const std::vector<std::wstring> presets = PresetMembers(*archive);
    if (presets.empty()) return {};
    for (const std::wstring& name : presets) {
      const std::wstring preset = PathParts(target).Append(name).Join();
      // A preset the extraction could not put there, it has reported already. One that it did put
      // there and that cannot be filled now (a link on its way, another name on it since, the
      // file gone) is a failure of its own.
      if (!context.IsLogged(preset)) continue;
      if (const DWORD error = FillPresetPlaceholder(preset, replacement, context.Journal())) {
        if (error == kRefusedLinkError)
          context.ReportRefusedLink(preset);
        else
          context.ReportItemError(preset, error == ERROR_FILE_TOO_LARGE
                                              ? std::wstring(kTooLargeToReadBackText)
                                              : SystemMessage(error));
      }
    }
  }
  return {};
}

}  // namespace lumivane
