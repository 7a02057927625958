#include "tests/support/recording_chain.h"

#include <gtest/gtest.h>

#include "app/install_chain.h"
#include "engine/install_context.h"
#include "platform/text.h"

using namespace lumivane;

void ReplaceStep(InstallChain& chain, const std::wstring& name, InstallStepFunction run) {
  for (InstallStep& step : chain) {
    if (step.name != name) continue;
    step.run = std::move(run);
    return;
  }
  ADD_FAILURE() << "the chain has no step " << ToUtf8(name);
}

InstallChain RecordingChain(
    std::function<StepResult(const std::string& step, InstallContext& context)> record) {
  InstallChain chain = InstallationChain();
  for (const InstallStep& step : InstallationChain()) {
    const std::string name = ToUtf8(step.name);
    if (step.share.IsPerHost()) {
      ReplaceStep(chain, step.name,
                  ForEachHost([record, name](InstallContext& context, IQuarnelHost*) {
                    (void)record(name, context);
                    context.Raise(ProgressEvent::Tick);
                  }));
    } else {
      ReplaceStep(chain, step.name,
                  [record, name](InstallContext& context) { return record(name, context); });
    }
  }
  return chain;
}
