#pragma once
// What the host tests share: Photoshop version keys of their own, the host folders pointed at
// scratch folders, a sink that records the progress events, and a job that runs the host steps.

#include <windows.h>

#include <string>
#include <vector>

#include "engine/install_context.h"
#include "engine/install_job.h"
#include "engine/progress_events.h"
#include "hosts/external_editor_list.h"
#include "hosts/host_folders.h"
#include "hosts/host_plugins.h"
#include "hosts/lightroom_presets.h"

// Version keys below HKEY_LOCAL_MACHINE\SOFTWARE\LumivaneTests\<process id>\Photoshop in the
// 64-bit view, deleted again with the object.
class PhotoshopTestKeys {
 public:
  PhotoshopTestKeys();
  PhotoshopTestKeys(const PhotoshopTestKeys&) = delete;
  PhotoshopTestKeys& operator=(const PhotoshopTestKeys&) = delete;
  ~PhotoshopTestKeys();

  // The discovery key that holds the version keys.
  const std::wstring& Key() const { return key_; }
  // Adds the version key |name|; an empty text leaves its value out.
  void Add(const std::wstring& name, const std::wstring& pluginPath,
           const std::wstring& applicationPath = L"") const;

 private:
  std::wstring processKey_;
  std::wstring key_;
};

// Points the host folders at the given folders for the object's lifetime.
class ScopedHostFolders {
 public:
  explicit ScopedHostFolders(const lumivane::HostFolderOverrides& overrides);
  ScopedHostFolders(const ScopedHostFolders&) = delete;
  ScopedHostFolders& operator=(const ScopedHostFolders&) = delete;
  ~ScopedHostFolders();
};

// Replaces the installer's deliberate waits with nothing for the object's lifetime.
class ScopedNoWaits {
 public:
  ScopedNoWaits();
  ScopedNoWaits(const ScopedNoWaits&) = delete;
  ScopedNoWaits& operator=(const ScopedNoWaits&) = delete;
  ~ScopedNoWaits();
};

class RecordingSink final : public lumivane::IInstallProgressEventSink {
 public:
  void OnProgress(lumivane::ProgressEvent event) override { events.push_back(event); }
  int Count(lumivane::ProgressEvent event) const;

  std::vector<lumivane::ProgressEvent> events;
};

// A job on which the tests run the host steps one at a time; each reports to the sink given, and
// a step's result is given as its code.
class HostStepsJob : public lumivane::InstallJob {
 public:
  using lumivane::InstallJob::InstallJob;

  void InstallIntoHost(lumivane::IQuarnelHost* host, lumivane::IInstallProgressEventSink* sink) {
    lumivane::InstallContext context(*this, sink);
    lumivane::InstallIntoHost(context, host);
  }
  DWORD InstallLightroomPresets(lumivane::IQuarnelHost* host,
                                lumivane::IInstallProgressEventSink* sink) {
    lumivane::InstallContext context(*this, sink);
    return lumivane::InstallLightroomPresets(context, host).Code();
  }
  DWORD InstallLightroomModule(lumivane::IInstallProgressEventSink* sink) {
    return RunStep(lumivane::InstallLightroomModule, sink);
  }
  DWORD WriteEntityResolverFile(lumivane::IInstallProgressEventSink* sink = nullptr) {
    return RunStep(lumivane::WriteEntityResolverFile, sink);
  }
  DWORD WriteExternalEditorList(lumivane::IInstallProgressEventSink* sink) {
    return RunStep(lumivane::WriteExternalEditorList, sink);
  }
  DWORD RemoveCachedManifests(lumivane::IInstallProgressEventSink* sink = nullptr) {
    return RunStep(lumivane::RemoveCachedManifests, sink);
  }
  void AppendExternalEditorLine(lumivane::IQuarnelHost* host) {
    lumivane::InstallContext context(*this, nullptr);
    lumivane::AppendExternalEditorLine(context, host);
  }

  // How often the installation log would name |path|.
  int LogCount(const std::wstring& path) const;

 private:
  DWORD RunStep(lumivane::StepResult (*step)(lumivane::InstallContext&),
                lumivane::IInstallProgressEventSink* sink) {
    lumivane::InstallContext context(*this, sink);
    return step(context).Code();
  }
};

// Creates |path| and the folders on the way to it.
void CreateFolders(const std::wstring& path);
