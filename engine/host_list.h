#pragma once
// The hosts found on the machine, as the install model holds them. The list owns its hosts; every
// other host list points into it.

#include <windows.h>

#include <string>
#include <vector>

namespace lumivane {

class IQuarnelHost;

// A look of the discovery that failed: the key, value or folder it concerns and the Windows error.
// A host that could not be looked at is not a host found missing, so the installation reports it.
struct HostDiscoveryFailure {
  std::wstring item;
  DWORD error = 0;
};

class HostList {
 public:
  virtual ~HostList() = default;
  // The hosts in discovery order, not owned by the caller.
  virtual const std::vector<IQuarnelHost*>& Hosts() const = 0;
  // What the discovery could not look at, in its order; empty when it saw everything.
  virtual const std::vector<HostDiscoveryFailure>& DiscoveryFailures() const {
    static const std::vector<HostDiscoveryFailure> none;
    return none;
  }
};

}  // namespace lumivane
