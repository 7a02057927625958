#include "integration/uninstall_entry.h"

#include <utility>

#include "engine/install_context.h"
#include "engine/step_failures.h"
#include "platform/first_failure.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace lumivane {

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

}  // namespace

std::wstring UninstallerPath() {
  return PublisherFolderPath(Product().product + L" Uninstaller.exe");
}

std::wstring UninstallEntryName() { return kPublisherFolder + L" " + Product().product; }

StepResult RegisterUninstallEntry(InstallContext& context) {
  StepFailures failures(context);
  const std::wstring& product = Product().product;
  const std::wstring uninstaller = UninstallerPath();
  if (uninstaller.empty()) {
    (void)failures.Note(FolderLookUpError(kProgramFiles64Source), kProgramFiles64Source);
    return failures.Result();
  }
  const std::wstring key = std::wstring(kUninstallKey) + L"\\" + UninstallEntryName();
  // A rollback gives back the entry of the earlier installation, or none.
  if (!context.RecordRegistryTree(HKEY_LOCAL_MACHINE, key, RegistryView::Bits64)) return {};
  // Only these four: Windows needs nothing else to list the product and start its removal.
  const std::pair<const wchar_t*, std::wstring> values[] = {
      {L"DisplayName", UninstallEntryName()},
      {L"UninstallString", Quoted(uninstaller) + L" " + Quoted(product)},
      {L"Publisher", kPublisherFolder},
      {L"DisplayIcon", Quoted(uninstaller)},
  };
  for (const auto& [name, text] : values)
    (void)failures.WriteString(HKEY_LOCAL_MACHINE, key, name, text, RegistryView::Bits64);
  return failures.Result();
}

DWORD RemoveUninstallEntry() {
  FirstFailure failure;
  failure.Keep(
      DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKey, UninstallEntryName(), RegistryView::Bits64));
  return failure.Error();
}

}  // namespace lumivane
