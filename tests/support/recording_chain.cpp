#include "tests/support/recording_chain.h"

#include <gtest/gtest.h>

#include "app/install_chain.h"
#include "engine/install_context.h"

using namespace lumivane;

const std::vector<std::string>& InstallationStepNames() {
  static const std::vector<std::string> names = {
      "cancel",       "runtime",     "programfiles", "lightroom", "settings",
      "associations", "programdata", "identifier",   "editors",   "manifests",
      "shortcuts",    "uninstall",   "host"};
  return names;
}

InstallChain RecordingChain(
    std::function<StepResult(const std::string& step, InstallContext& context)> record) {
  InstallChain chain = InstallationChain();
  const std::vector<std::string>& names = InstallationStepNames();
  EXPECT_EQ(chain.size(), names.size()) << "a step of the chain has no name here";
  for (size_t i = 0; i < chain.size() && i < names.size(); ++i) {
    const std::string name = names[i];
    if (name == "host") {
      chain[i].run = ForEachHost([record](InstallContext& context, IQuarnelHost*) {
        (void)record("host", context);
        context.Raise(ProgressEvent::Tick);
      });
    } else {
      chain[i].run = [record, name](InstallContext& context) { return record(name, context); };
    }
  }
  return chain;
}
