#include "integration/settings_component.h"

#include "engine/install_context.h"
#include "engine/step_failures.h"
#include "integration/file_associations.h"
#include "integration/shortcuts.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"

namespace lumivane {

namespace {

const wchar_t kComponentName[] = L"Corvalen";
const std::wstring kSharedComponentsKey =
    L"Software\\" + Product().company + L"\\Shared Components\\" + kComponentName;
const wchar_t kSettingsExtensionKey[] = L"Software\\Classes\\.f1s";
const wchar_t kSettingsProgId[] = L"Quarnel.SettingDocument.1";

}  // namespace

std::wstring SettingsComponentFolder() { return SettingsComponentFolderIn(ProgramFiles64()); }

std::wstring SettingsComponentFolderIn(const std::wstring& programFiles) {
  return PathParts(programFiles).Append(Product().company).Append(kComponentName).Join();
}

StepResult RegisterSettingsComponent(InstallContext& context) {
  StepFailures failures(context);
  // Looked up once: a second look that fails would leave a path below no folder at all.
  const std::wstring programFiles = ProgramFiles64();
  if (programFiles.size() < kShortestFolderPath) {
    (void)failures.Note(FolderLookUpError(kProgramFiles64Source), kProgramFiles64Source);
    return failures.Result();
  }
  const std::wstring folder = SettingsComponentFolderIn(programFiles);
  // Noted first, so that a rollback gives back the earlier component and ".f1s" program.
  for (const std::wstring& product : ProductList())
    if (!context.RecordRegistryValue(HKEY_LOCAL_MACHINE, kSharedComponentsKey, product,
                                     RegistryView::Default))
      return {};
  if (!context.RecordRegistryValue(HKEY_LOCAL_MACHINE, kSettingsExtensionKey, L"",
                                   RegistryView::Bits64) ||
      !context.RecordRegistryTree(HKEY_LOCAL_MACHINE,
                                  std::wstring(L"Software\\Classes\\") + kSettingsProgId,
                                  RegistryView::Bits64))
    return {};
  // Every product that ships the component records it under its own name. Deliberately without a
  // view request: the record belongs in the 32-bit view (Wow6432Node on 64-bit Windows).
  for (const std::wstring& product : ProductList())
    (void)failures.WriteString(HKEY_LOCAL_MACHINE, kSharedComponentsKey, product, folder,
                               RegistryView::Default);
  // Unlike the product's photo formats, setting files belong to the component outright.
  (void)failures.WriteString(HKEY_LOCAL_MACHINE, kSettingsExtensionKey, L"", kSettingsProgId,
                             RegistryView::Bits64);
  RegisterProgId(kSettingsProgId, L"Quarnel Setting File",
                 folder + L"\\" + kComponentName + L".exe", 1, failures);
  context.RunAside(NotifyAssociationsChanged);
  return failures.Result();
}

}  // namespace lumivane
