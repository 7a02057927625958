#pragma once
// A place that receives the product's plug-ins or must know of the product: a Photoshop
// installation, the Lightroom folders, a hand-picked plug-in folder, or an external editor.

#include <string>

#include "engine/info_by_key.h"

namespace lumivane {

// The paths a host knows; the values are the kinds' numbers in the host model.
enum class HostPathKind {
  PluginFolder = 0,
  PanelsFolder = 1,
  ScriptsFolder = 2,
  LightroomFolder = 3,
  ApplicationFolder = 6,
  Executable = 7,
};

// Hosts are owned by whoever made them (the install model's discovered-host list, the custom
// install page), never through this interface, so it has no destructor slot.
class IQuarnelHost : public InfoByKey {
 public:
  virtual bool IsInstalled() const = 0;
  virtual bool SupportsScripts() const = 0;
  virtual bool SupportsPanels() const = 0;
  virtual bool Is64Bit() const = 0;
  virtual std::wstring GetDisplayName() const = 0;
  virtual std::wstring GetPath(HostPathKind kind) const = 0;
  virtual void SetPath(HostPathKind kind, const std::wstring& text) = 0;

 protected:
  ~IQuarnelHost() = default;
};

}  // namespace lumivane
