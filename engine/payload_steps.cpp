#include "engine/payload_steps.h"

#include <memory>
#include <optional>

#include "engine/install_context.h"
#include "engine/maker_folder.h"
#include "engine/server_paths.h"
#include "engine/step_failures.h"
#include "engine/zip_archive.h"
#include "platform/destination_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/system_message.h"

namespace lumivane {

StepResult InstallProgramFiles(InstallContext& context) {
  const std::wstring programFiles = NormalizePath(ProgramFiles64());
  // Without a Program Files folder the files would land relative to the current folder.
  if (programFiles.size() < kShortestFolderPath) {
    const DWORD error = FolderLookUpError(kProgramFiles64Source);
    context.ReportItemError(kProgramFiles64Source, SystemMessage(error));
    return StepResult::FromWindowsError(error);
  }
  // Only the administrators can write in Program Files.
  DestinationFolder destination(programFiles);
  destination.TrustAsAdministratorsOnly(L"");
  std::unique_ptr<ZipArchive> archive;
  if (const StepResult result =
          context.ExtractZipResourceAndReopen(L"ZIP_FILE_PROGRAMFILES", destination, &archive);
      result.Failed())
    return result;
  if (context.IsStopRequested()) return {};

  const ProductIdentity& product = Product();
  const std::wstring serverPathsKey = product.installationKey + L"\\ServerPaths";
  // The records and the product keys come back as they were with a rollback.
  if (!context.RecordRegistryTree(HKEY_CURRENT_USER, serverPathsKey, RegistryView::Default))
    return {};
  StepFailures failures(context);
  if (const LONG error = DeleteTree(HKEY_CURRENT_USER, product.installationKey, L"ServerPaths",
                                    RegistryView::Default);
      error != ERROR_FILE_NOT_FOUND)
    (void)failures.NoteKey(error, HKEY_CURRENT_USER, serverPathsKey);
  for (int i = 0; i < archive->MemberCount(); ++i) {
    const std::optional<ServerPathRecord> record =
        ServerPathRecordFor(archive->Member(i), programFiles);
    if (!record) continue;
    const std::wstring productKey = L"Software\\" + product.company + L"\\" + record->application;
    if (!context.RecordRegistryValue(HKEY_LOCAL_MACHINE, productKey, product.serverPathValue,
                                     RegistryView::Bits64))
      continue;
    // The record first: a product key the record does not name would outlive the removal.
    if (failures.WriteString(HKEY_CURRENT_USER, serverPathsKey, record->application, L"",
                             RegistryView::Default))
      continue;
    (void)failures.WriteString(HKEY_LOCAL_MACHINE, productKey, product.serverPathValue,
                               record->serverPath, RegistryView::Bits64);
  }
  return failures.Result();
}

StepResult InstallProgramData(InstallContext& context) {
  const std::wstring programData = NormalizePath(CommonAppData());
  if (programData.size() < kShortestAppDataFolderPath) {
    const DWORD error = FolderLookUpError(kCommonAppDataSource);
    context.ReportItemError(kCommonAppDataSource, SystemMessage(error));
    return StepResult::FromWindowsError(error);
  }
  // The maker's folder may have been made by a standard user before the installation; once it is
  // the administrators', the product's folder is written through the folder that was secured.
  HeldFolder productFolder;
  if (const StepResult secured = SecureMakerFolder(context, programData, &productFolder);
      secured.Failed())
    return secured;
  const ProductIdentity& product = Product();
  DestinationFolder destination(programData);
  destination.MapFolder(PathParts(product.company).Append(product.product).Join(), productFolder);
  destination.TrustAsAdministratorsOnly(product.company);
  return context.ExtractZipResource(L"ZIP_FILE_PROGRAMDATA", destination);
}

}  // namespace lumivane
