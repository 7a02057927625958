#include "integration/pending_file_operations.h"

#include <vector>

#include "engine/install_context.h"
#include "engine/step_failures.h"
#include "platform/product_identity.h"
#include "platform/registry.h"

namespace lumivane {

namespace {

// The SYSTEM hive is the same in both registry views.
const wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingOperationsValue[] = L"PendingFileRenameOperations";

}  // namespace

int CancelPendingFileOperations(const std::wstring& productName) {
  return static_cast<int>(
      CancelPendingFileOperationsIn(HKEY_LOCAL_MACHINE, kSessionManagerKey, productName));
}

LONG CancelPendingFileOperationsIn(HKEY root, const std::wstring& keyPath,
                                   const std::wstring& productName) {
  // Every text contains the empty name; it must not withdraw other programs' operations.
  if (productName.empty()) return 0;
  std::vector<std::wstring> entries;
  // A list that cannot be read may still hold a deletion of the product's files.
  if (const LONG error = ReadMultiString(root, keyPath, kPendingOperationsValue, &entries))
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  const auto namesProduct = [&productName](const std::wstring& path) {
    return path.find(productName) != std::wstring::npos;
  };
  std::vector<std::wstring> kept;
  bool dropped = false;
  size_t i = 0;
  for (; i + 1 < entries.size(); i += 2) {
    if (namesProduct(entries[i]) || namesProduct(entries[i + 1])) {
      dropped = true;
      continue;
    }
    kept.push_back(entries[i]);
    kept.push_back(entries[i + 1]);
  }
  // A source without a destination cannot be told apart as ours or another program's; the
  // system decides what to do with it at the restart.
  if (i < entries.size()) kept.push_back(entries[i]);
  if (!dropped) return 0;
  // With no entry left the value is deleted.
  return WriteMultiString(root, keyPath, kPendingOperationsValue, kept);
}

StepResult CancelPendingFileOperations(InstallContext& context) {
  // A rollback gives the withdrawn operations back.
  if (!context.RecordRegistryValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingOperationsValue,
                                   RegistryView::Default))
    return {};
  StepFailures failures(context);
  (void)failures.NoteValue(
      CancelPendingFileOperationsIn(HKEY_LOCAL_MACHINE, kSessionManagerKey, Product().product),
      HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingOperationsValue);
  return failures.Result();
}

}  // namespace lumivane
