// The installer's entry point: one install model, then the quiet run or the wizard.

#include <windows.h>

#include <memory>
#include <thread>

#include "app/quiet_run.h"
#include "engine/install_model.h"
#include "engine/journal.h"
#include "hosts/discovered_hosts.h"
#include "platform/fault_text.h"
#include "platform/known_folders.h"
#include "platform/product_identity.h"
#include "platform/unique_handles.h"
#include "ui/wizard_run.h"

namespace lumivane {

namespace {

// The wizard's first single-threaded COM apartment sets up the window system (under Wine its
// display driver and the theme, tens of milliseconds). A thread of its own does that while the
// model is made; the apartment of the wizard's thread, made later, finds it done. The libraries
// it loads hold the loader's lock for most of that time, so it starts after the recovery, whose
// own first loads (the shell's known folders) would otherwise wait for it.
class WindowSystemWarmUp {
 public:
  WindowSystemWarmUp() {
    try {
      thread_ = std::thread([] { const ScopedComInitialization com; });
    } catch (...) {
      // Without the thread the installing thread does it all itself.
    }
  }
  WindowSystemWarmUp(const WindowSystemWarmUp&) = delete;
  WindowSystemWarmUp& operator=(const WindowSystemWarmUp&) = delete;
  ~WindowSystemWarmUp() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

std::unique_ptr<InstallModel> DiscoveredModel() {
  return std::make_unique<InstallModel>(std::make_unique<DiscoveredHosts>(BuildHostList()));
}

}  // namespace

}  // namespace lumivane

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  // The system's folders are what their first look-ups said for the whole run.
  const lumivane::KeptFolderLookUps keptFolders;
  // Before anything else: what a killed run left is taken back (or its backups deleted). What
  // cannot be finished now is tried again by the installation, which then changes nothing.
  try {
    (void)lumivane::RecoverInterruptedRun(lumivane::JournalPath());
  } catch (...) {
    // The installation tries again and reports it.
  }
  // The quiet run sets up no window system at all.
  if (lumivane::IsQuietCommandLine(commandLine)) {
    return lumivane::RunQuietInstallation(lumivane::DiscoveredModel);
  }
  const lumivane::WindowSystemWarmUp warmUp;
  try {
    const std::unique_ptr<lumivane::InstallModel> model = lumivane::DiscoveredModel();
    return lumivane::RunWizard(*model);
  } catch (...) {
    // The window procedures catch their own; this is a fault before or after the wizard.
    MessageBoxW(nullptr, lumivane::CurrentExceptionText().c_str(),
                lumivane::Product().product.c_str(), MB_ICONERROR | MB_OK);
    return ERROR_INSTALL_FAILURE;
  }
}
