#include "engine/install_step.h"

#include "engine/install_context.h"

namespace lumivane {

int ProgressShare::Size(
    size_t hostCount,
    const std::function<int(const std::wstring& archiveResource)>& countMembers) const {
  if (!archive_.empty()) return countMembers(archive_);
  return perHost_ ? units_ * static_cast<int>(hostCount) : units_;
}

InstallStepFunction ForEachHost(std::function<void(InstallContext&, IQuarnelHost*)> hostStep) {
  return [hostStep = std::move(hostStep)](InstallContext& context) {
    for (IQuarnelHost* host : context.Hosts()) {
      if (context.IsStopRequested()) break;
      hostStep(context, host);
    }
    return StepResult();
  };
}

}  // namespace lumivane
