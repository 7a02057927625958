#include "hosts/discovered_hosts.h"

#include <algorithm>

#include "engine/install_context.h"
#include "engine/install_model.h"
#include "engine/step_failures.h"
#include "hosts/lightroom_host.h"
#include "hosts/photoshop_discovery.h"
#include "hosts/photoshop_host.h"
#include "platform/product_identity.h"

namespace lumivane {

DiscoveredHosts::DiscoveredHosts() = default;
DiscoveredHosts::DiscoveredHosts(DiscoveredHosts&&) noexcept = default;
DiscoveredHosts& DiscoveredHosts::operator=(DiscoveredHosts&&) noexcept = default;
DiscoveredHosts::~DiscoveredHosts() = default;

void DiscoveredHosts::Add(std::unique_ptr<PhotoshopHost> host) {
  ordered_.push_back(host.get());
  photoshopHosts_.push_back(std::move(host));
}

void DiscoveredHosts::Add(std::unique_ptr<LightroomHost> host) {
  // The list holds at most one Lightroom host: a second one takes the first one's place.
  if (lightroomHost_)
    ordered_.erase(std::find(ordered_.begin(), ordered_.end(), lightroomHost_.get()));
  ordered_.push_back(host.get());
  lightroomHost_ = std::move(host);
}

DiscoveredHosts BuildHostList() {
  DiscoveredHosts list;
  AddPhotoshopHosts(list, Product().photoshopKey);
  auto lightroom = std::make_unique<LightroomHost>();
  // A Lightroom folder that could not be looked at may be all there is of Lightroom.
  for (const HostDiscoveryFailure& failure : lightroom->DiscoveryFailures())
    list.AddFailure(failure);
  if (lightroom->IsInstalled()) list.Add(std::move(lightroom));
  return list;
}

StepResult ReportHostDiscoveryFailures(InstallContext& context) {
  if (!context.Model()) return {};
  StepFailures failures(context);
  for (const HostDiscoveryFailure& failure : context.Model()->DiscoveryFailures())
    (void)failures.Note(failure.error, failure.item);
  return failures.Result();
}

}  // namespace lumivane
