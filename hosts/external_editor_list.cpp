// The product's own list of external editors.

#include "hosts/external_editor_list.h"

#include <windows.h>

#include "engine/install_context.h"
#include "engine/install_model.h"
#include "engine/journal.h"
#include "engine/maker_folder.h"
#include "engine/step_failures.h"
#include "hosts/external_editor_info.h"
#include "hosts/host_folders.h"
#include "hosts/photoshop_host.h"
#include "hosts/version_number.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/system_calls.h"
#include "platform/system_message.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

const wchar_t kListFileName[] = L"ExternalEditors.csv";
// The maker's sibling products, installed below Program Files\Quarnel\<name>.
const wchar_t* const kSiblingProducts[] = {L"Ostrel 3", L"Veyrin 4"};
// The product tells a Photoshop from other editors by these kinds.
constexpr int kPhotoshopKind = 9;
constexpr int kEditorKind = 4;
constexpr int kEditorNumber = 2;

std::wstring SiblingExecutable(const std::wstring& programFiles, const std::wstring& name) {
  const std::wstring& company = Product().company;
  return PathParts(programFiles)
      .Append(company)
      .Append(name)
      .Append(MainApplicationFileName(name))
      .Join();
}

// The discovered Photoshop with the highest version; the earlier one wins a tie.
IQuarnelHost* NewestPhotoshop(const std::vector<IQuarnelHost*>& hosts,
                              const InstallContext& context) {
  IQuarnelHost* best = nullptr;
  float bestVersion = 0;
  for (IQuarnelHost* host : hosts) {
    if (context.IsStopRequested()) break;
    if (IsTrueInfo(host->GetInfo(InfoKey::IsLightroom)) ||
        IsTrueInfo(host->GetInfo(InfoKey::IsCustomFolder)))
      continue;
    const float version = ReadNumber(host->GetInfo(InfoKey::Version));
    if (version > bestVersion) {
      best = host;
      bestVersion = version;
    }
  }
  return best;
}

// The list's folder, "Quarnel\Lumivane X4" below the all-users application-data folder
// |programData|, which a standard user may have made before the installation: its path, and the
// folder held.
std::wstring ListFolderPath(const std::wstring& programData) {
  const ProductIdentity& product = Product();
  return PathParts(programData).Append(product.company).Append(product.product).Join();
}

std::wstring ListPath(const std::wstring& programData) {
  return PathParts(ListFolderPath(programData)).Append(kListFileName).Join();
}

// Without the all-users folder the list's folder would be one relative to the current folder.
DWORD OpenListFolder(const std::wstring& programData, HeldFolder* folder) {
  if (NormalizePath(programData).size() < kShortestAppDataFolderPath) return ERROR_PATH_NOT_FOUND;
  return HeldFolder::Open(ListFolderPath(programData), FolderCreation::CreateMissing, folder);
}

// Appends |line| to the list, which the step's first line makes anew; neither a link nor a file
// with another name somewhere else is written to. |listThere| tells whether the list exists
// afterwards. Returns 0 or the Windows error.
DWORD AppendLine(const std::string& line, const HeldFolder* listFolder, bool* listThere) {
  *listThere = false;
  HeldFolder opened;
  if (!listFolder) {
    if (const DWORD error = OpenListFolder(HostCommonAppData(), &opened)) return error;
    listFolder = &opened;
  }
  const HeldFolder& folder = *listFolder;
  UniqueFileHandle file;
  DWORD made = folder.OpenFile(kListFileName, GENERIC_WRITE, FILE_SHARE_READ, false, &file);
  if (made == ERROR_FILE_NOT_FOUND)
    made = folder.CreateNewFile(kListFileName, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, &file);
  if (made) return made;
  *listThere = true;
  if (sys::SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
    return GetLastError();
  return WriteAll(file.get(), line.data(), line.size());
}

}  // namespace

std::wstring ExternalEditorListPath() {
  const std::wstring programData = HostCommonAppData();
  HeldFolder folder;
  (void)OpenListFolder(programData, &folder);
  return ListPath(programData);
}

StepResult WriteExternalEditorList(InstallContext& context) {
  InstallModel* model = context.Model();
  if (!model || !model->IsConfigureExternalEditors()) return {};
  // Reached only through a link, or in a folder that cannot be made the installer's, the list is
  // neither deleted nor written nor recorded; the lines go into the folder secured here.
  // The all-users folder is looked up once: a look-up that fails is the step's failure.
  const std::wstring programData = NormalizePath(HostCommonAppData());
  if (programData.size() < kShortestAppDataFolderPath)
    return FolderNotLookedUp(context, kCommonAppDataSource);
  const std::wstring list = ListPath(programData);
  HeldFolder folder;
  {
    if (const StepResult secured = SecureMakerFolder(context, programData, &folder, list);
        secured.Failed())
      return secured;
    // The product starts the programs the list names, for every user: the list is always a file
    // the installer has just made, never one it finds (a link in its place goes as the link
    // itself). The old list goes aside, so that a rollback puts it back.
    if (const DWORD error = MakeWayFor(context.Journal(), folder, kListFileName)) {
      context.ReportItemError(list, SystemMessage(error));
      return StepResult::FromWindowsError(error);
    }
  }

  if (IQuarnelHost* newest = NewestPhotoshop(model->CopyDiscoveredHosts(), context))
    AppendExternalEditorLine(context, newest, &folder);

  // A sibling that could not be looked for is not one that is missing.
  const std::wstring programFiles = HostProgramFiles();
  if (programFiles.size() < kShortestFolderPath)
    return FolderNotLookedUp(context, kProgramFiles64Source);
  StepFailures failures(context);
  for (const wchar_t* name : kSiblingProducts) {
    const std::wstring executable = SiblingExecutable(programFiles, name);
    bool installed = false;
    if (failures.Note(LookUpPath(executable, &installed), executable) || !installed) continue;
    ExternalEditorInfo sibling;
    sibling.SetPath(HostPathKind::Executable, executable);
    sibling.SetInfo(InfoKey::ApplicationName, name);
    AppendExternalEditorLine(context, &sibling, &folder);
  }
  return failures.Result();
}

void AppendExternalEditorLine(InstallContext& context, IQuarnelHost* host,
                              const HeldFolder* listFolder) {
  // The step's own folder names the list without looking anything up again.
  const std::wstring list =
      listFolder ? listFolder->PathOf(kListFileName) : ExternalEditorListPath();
  const int kind = dynamic_cast<const PhotoshopHost*>(host) ? kPhotoshopKind : kEditorKind;
  const std::string line = ToUtf8(host->GetPath(HostPathKind::Executable)) + "," +
                           ToUtf8(host->GetDisplayName()) + "," + std::to_string(kind) + "," +
                           std::to_string(kEditorNumber) + ",1003,100,ORIGINAL,\n";
  bool listThere = false;
  if (const DWORD error = AppendLine(line, listFolder, &listThere))
    context.ReportItemError(list, SystemMessage(error));
  // A list that is there belongs to the installation, whatever became of the line.
  if (listThere) context.AddLogLine(list);
}

}  // namespace lumivane
