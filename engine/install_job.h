#pragma once
// The installation: a fixed chain of steps that unpack the payload and make the system entries,
// reporting progress to a sink, and the removal of an installation.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/progress_events.h"

class DestinationFolder;
class InstallModel;
class IQuarnelHost;

class InstallJob {
 public:
  explicit InstallJob(InstallModel* model);
  InstallJob(const InstallJob&) = delete;
  InstallJob& operator=(const InstallJob&) = delete;
  virtual ~InstallJob();

  // Takes a copy of |hosts| as the hosts that receive plug-ins and computes the progress total.
  void SetHosts(const std::vector<IQuarnelHost*>& hosts);

  // Performs the whole installation and writes the installation log, whatever happened.
  void Run(IInstallProgressEventSink* sink);

  // Removes the installation that the records and the log describe.
  void Uninstall();

  void RequestStop() { stopRequested_ = true; }
  bool IsStopRequested() const { return stopRequested_; }
  std::wstring CurrentText() const { return currentText_; }
  std::wstring PhaseText() const { return phaseText_; }
  std::wstring ErrorText() const { return errorText_; }
  int ProgressTotal() const { return progressTotal_; }
  int ProgressPosition() const { return progressPosition_; }
  int LastZipResult() const { return lastZipResult_; }
  const std::vector<std::string>& LogLines() const { return logLines_; }
  InstallModel* Model() const { return model_; }
  const std::vector<IQuarnelHost*>& Hosts() const { return hosts_; }

  // Sets the function that keeps a window responsive while an extraction waits for its workers:
  // while they survey and clear the way, and while a member is written (a long member raises no
  // event until it is written). It is called on the job's thread, never from a worker, at least
  // every 100 ms, and every 4 MB written while the job waits for a member; it must raise no
  // progress event. It may request a stop: the members being written are finished and no other
  // starts. An empty function (the default) pumps nothing.
  void SetPumpCallback(std::function<void()> pump) { pump_ = std::move(pump); }

  // Unpacks the archive resource |resourceName| into |folder|, replacing what is there. Returns 0
  // when the archive opened (whatever happened to single members), else the resource lookup's
  // error or 262144. Without a sink nothing is reported. A few worker threads write the members
  // ahead of the events; the sink still hears of every member in archive order on this thread,
  // and after a stop request the members already started are finished and logged.
  [[nodiscard]] int ExtractZipResource(const std::wstring& resourceName, const std::wstring& folder,
                                       IInstallProgressEventSink* sink, bool recordInLog);
  // The same into |destination|: every deletion, folder and file of the extraction goes through
  // it, and its path is the folder that the installation log and the error texts name.
  [[nodiscard]] int ExtractZipResource(const std::wstring& resourceName,
                                       DestinationFolder& destination,
                                       IInstallProgressEventSink* sink, bool recordInLog);

  // Appends the UTF-8 form of an absolute path to the lines of the installation log.
  void AddLogLine(const std::wstring& path);

  // Writes the installation log from the collected lines; nothing happens when it cannot be made.
  virtual void WriteInstallationLog() const;

  // The system's message for a Windows error code without its trailing line break, so that what
  // follows it in an error text stays on its line; empty when none.
  static std::wstring SystemErrorText(DWORD code);

  // True when the installation ended without an error event and reached Finished.
  bool Succeeded() const { return finished_ && !errorRaised_; }

 protected:
  // The steps of the chain, in order. Each lives in the file of its subsystem.
  virtual int CancelPendingFileOperations(const std::wstring& productName);
  virtual int InstallRuntimeComponents(IInstallProgressEventSink* sink);
  virtual int InstallProgramFiles(IInstallProgressEventSink* sink);
  virtual int InstallLightroomModule(IInstallProgressEventSink* sink);
  virtual int RegisterSettingsComponent(IInstallProgressEventSink* sink);
  virtual void RegisterFileAssociations(IInstallProgressEventSink* sink);
  virtual int InstallProgramData(IInstallProgressEventSink* sink);
  virtual int WriteEntityResolverFile();
  virtual void WriteExternalEditorList(IInstallProgressEventSink* sink);
  virtual void RemoveCachedManifests();
  virtual void CreateShortcuts();
  virtual void RegisterUninstallEntry();
  virtual void InstallIntoHost(IQuarnelHost* host, IInstallProgressEventSink* sink);

 public:
  // Parts of the per-host step and of the external-editor step.
  int InstallLightroomPresets(IQuarnelHost* host, IInstallProgressEventSink* sink);
  void AppendExternalEditorLine(IQuarnelHost* host, int number, bool flag);

 protected:
  // Raises |event| on |sink| (when present) and keeps what the job's outcome needs to know.
  void Raise(IInstallProgressEventSink* sink, int event);
  void SetCurrentText(const std::wstring& text) { currentText_ = text; }
  // Raises event 3 for |item|, which was not written because a link lies on its way.
  void ReportRefusedLink(IInstallProgressEventSink* sink, const std::wstring& item);
  void AdvanceProgress(int units = 1) { progressPosition_ += units; }

 private:
  // The chain of steps between event 5 and event 2; returns when a step ends it.
  void RunSteps(IInstallProgressEventSink* sink);

  std::wstring currentText_;
  std::vector<IQuarnelHost*> hosts_;
  int progressTotal_ = 0;
  int progressPosition_ = 0;
  int lastZipResult_ = 0;
  std::wstring phaseText_;
  std::wstring errorText_;
  bool stopRequested_ = false;
  std::vector<std::string> logLines_;
  InstallModel* model_;
  bool finished_ = false;
  bool errorRaised_ = false;
  std::function<void()> pump_;
};
