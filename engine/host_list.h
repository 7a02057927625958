#pragma once
// The hosts found on the machine, as the install model holds them. The list owns its hosts; every
// other host list points into it.

#include <vector>

namespace lumivane {

class IQuarnelHost;

class HostList {
 public:
  virtual ~HostList() = default;
  // The hosts in discovery order, not owned by the caller.
  virtual const std::vector<IQuarnelHost*>& Hosts() const = 0;
};

}  // namespace lumivane
