#pragma once
// The product's own list of external editors, "ExternalEditors.csv" in the all-users
// application-data folder below "Quarnel" and "Lumivane X4": UTF-8, one editor per line.

#include <string>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;
class HeldFolder;
class IQuarnelHost;

// The full path of the list, creating its two folders when they are missing.
std::wstring ExternalEditorListPath();

// The installation step, when the model asks for it: the list made afresh with the newest
// discovered Photoshop and the maker's installed sibling products, each line recorded in the
// installation log. Fails, with an Error event that names the list, when the maker's folder
// cannot be secured or the old list cannot be deleted; succeeds when the model does not ask.
StepResult WriteExternalEditorList(InstallContext& context);

// Appends the line of |host| to the list, with the Photoshop kind for a Photoshop host and the
// editor kind for any other, into |listFolder| when given (the list's folder as the step secured
// it), and records the list in the installation log when it is there. A failure is reported.
void AppendExternalEditorLine(InstallContext& context, IQuarnelHost* host,
                              const HeldFolder* listFolder = nullptr);

}  // namespace lumivane
