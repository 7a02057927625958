#include "engine/maker_folder.h"

#include "engine/install_context.h"
#include "engine/journal.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/protected_folder.h"
#include "platform/system_message.h"

namespace lumivane {

StepResult SecureMakerFolder(InstallContext& context, const std::wstring& programData,
                             HeldFolder* folder, const std::wstring& item,
                             HeldFolder* makerFolder) {
  // Secured once, the folders stay the installer's for the rest of the run: the held folders
  // serve every later step.
  const HeldFolder* heldMaker = context.SecuredMakerFolder(programData);
  const HeldFolder* heldProduct = context.SecuredProductFolder(programData);
  if (heldMaker && heldProduct) {
    if (folder) *folder = *heldProduct;
    if (makerFolder) *makerFolder = *heldMaker;
    return {};
  }
  const ProductIdentity& product = Product();
  HeldFolder maker;
  HeldFolder secured;
  std::wstring refused;
  // The folders made and the entries moved aside are noted first: a rollback takes the folders
  // away again and gives the entries back their names.
  const DWORD error = OpenInstallerOwnedFolder(programData, {product.company, product.product},
                                               &secured, &refused, context.Journal(), &maker);
  if (!error) {
    context.KeepSecuredFolders(programData, maker, secured);
    if (folder) *folder = secured;
    if (makerFolder) *makerFolder = maker;
    return {};
  }
  // What a user made there and holds on to is named itself.
  const std::wstring path =
      !refused.empty() && refused != programData ? refused
      : !item.empty()
          ? item
          : PathParts(programData).Append(product.company).Append(product.product).Join();
  if (error == kRefusedLinkError)
    context.ReportRefusedLink(path);
  else
    context.ReportItemError(path, SystemMessage(error));
  return StepResult::FromWindowsError(error);
}

}  // namespace lumivane
