#pragma once
// The hosts found on the machine, in discovery order: Photoshop installations first, then at most
// one Lightroom host. The list owns them; every other host list points into it.

#include <memory>
#include <vector>

#include "engine/host_list.h"
#include "hosts/quarnel_host.h"

namespace lumivane {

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

 private:
  std::vector<std::unique_ptr<PhotoshopHost>> photoshopHosts_;
  std::unique_ptr<LightroomHost> lightroomHost_;
  std::vector<IQuarnelHost*> ordered_;
};

// Finds every host of the machine: the Photoshop installations of the registry, then the Lightroom
// host when Lightroom is installed.
DiscoveredHosts BuildHostList();

}  // namespace lumivane
