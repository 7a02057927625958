#pragma once
// The hosts found on the machine, in discovery order: Photoshop installations first, then at most
// one Lightroom host. The list owns them; every other host list points into it.

#include <memory>
#include <utility>
#include <vector>

#include "engine/host_list.h"
#include "engine/step_result.h"
#include "hosts/quarnel_host.h"

namespace lumivane {

class InstallContext;
class PhotoshopHost;
class LightroomHost;

class DiscoveredHosts : public HostList {
 public:
  DiscoveredHosts();
  DiscoveredHosts(DiscoveredHosts&&) noexcept;
  DiscoveredHosts& operator=(DiscoveredHosts&&) noexcept;
  ~DiscoveredHosts();

  void Add(std::unique_ptr<PhotoshopHost> host);
  // At most one Lightroom host: adding another replaces it.
  void Add(std::unique_ptr<LightroomHost> host);

  // The hosts in order, not owned by the caller.
  const std::vector<IQuarnelHost*>& Hosts() const override { return ordered_; }

  // Notes a look of the discovery that failed.
  void AddFailure(HostDiscoveryFailure failure) { failures_.push_back(std::move(failure)); }
  const std::vector<HostDiscoveryFailure>& DiscoveryFailures() const override { return failures_; }

 private:
  std::vector<std::unique_ptr<PhotoshopHost>> photoshopHosts_;
  std::unique_ptr<LightroomHost> lightroomHost_;
  std::vector<IQuarnelHost*> ordered_;
  std::vector<HostDiscoveryFailure> failures_;
};

// Finds every host of the machine: the Photoshop installations of the registry, then the Lightroom
// host when Lightroom is installed. What could not be looked at is in the list's failures.
DiscoveredHosts BuildHostList();

// The installation step that reports, each as an Error with its key, value or folder, what the
// discovery of the model's hosts could not look at. Fails with the first of them.
StepResult ReportHostDiscoveryFailures(InstallContext& context);

}  // namespace lumivane
