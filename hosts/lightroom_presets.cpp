// The Lightroom external-editor presets.

#include "hosts/lightroom_presets.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/install_context.h"
#include "engine/zip_archive.h"
#include "hosts/host_folders.h"
#include "hosts/lightroom_host.h"
#include "platform/held_folder.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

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

// The whole content of |file|; false when it cannot be read.
bool ReadWhole(HANDLE file, std::string* bytes) {
  char buffer[16384];
  DWORD read = 0;
  for (;;) {
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) return true;
    bytes->append(buffer, read);
  }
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

void FillPresetPlaceholder(const std::wstring& path, const std::string& replacement) {
  PathParts folderPath(path);
  const std::wstring name = folderPath.Last();
  folderPath.RemoveLast();
  // The preset lies in a user's own folder: it is reached without following a link, and opened
  // once, exclusively, for the reading and the rewrite.
  HeldFolder folder;
  UniqueFileHandle file;
  if (HeldFolder::Open(folderPath.Join(), FolderCreation::OpenExisting, &folder) ||
      folder.OpenFile(name, GENERIC_READ | GENERIC_WRITE, 0, false, &file))
    return;
  std::string text;
  if (!ReadWhole(file.get(), &text) || text.empty()) return;
  text.resize(std::min(text.size(), text.find('\0')));
  ReplaceAll(text, kPlaceholder, replacement);

  DWORD written = 0;
  if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(file.get()))
    return;
  if (!text.empty())
    (void)WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

StepResult InstallLightroomPresets(InstallContext& context, IQuarnelHost* host) {
  const std::wstring folder = host->GetPath(HostPathKind::LightroomFolder);
  if (folder.size() < kShortestFolderPath) return StepResult::FromWindowsError(ERROR_NOT_FOUND);

  std::vector<std::wstring> targets;
  if (const auto* lightroom = dynamic_cast<const LightroomHost*>(host))
    targets = lightroom->ProfileFolders();
  if (std::find(targets.begin(), targets.end(), folder) == targets.end()) targets.push_back(folder);

  // Lightroom reads the preset as UTF-8, so a Program Files folder outside ASCII is written so.
  const std::string replacement = PresetProgramFilesText(HostProgramFiles());
  for (const std::wstring& target : targets) {
    // The extraction restores the placeholder, so a second installation fills it afresh.
    std::unique_ptr<ZipArchive> archive;
    if (const StepResult result =
            context.ExtractZipResourceAndReopen(kPresetArchive, target, &archive);
        result.Failed())
      return result;
    const std::vector<std::wstring> presets = PresetMembers(*archive);
    if (presets.empty()) return {};
    for (const std::wstring& name : presets)
      FillPresetPlaceholder(target + L"\\" + name, replacement);
  }
  return {};
}
