#pragma once
// What an installation step may use of the job that runs it: the model and the hosts, the texts
// and the progress that the sink shows, the progress events, the stop request, the installation
// log and the extraction of archive resources. Nothing else of the job is within a step's reach.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/progress_events.h"
#include "engine/step_result.h"
#include "platform/held_folder.h"
#include "platform/registry.h"

namespace lumivane {

class DestinationFolder;
class InstallJob;
class InstallModel;
class IQuarnelHost;
class RunJournal;
class ZipArchive;

class InstallContext {
 public:
  // The steps' view of |job| while it reports to |sink|; without a sink nothing is reported.
  InstallContext(InstallJob& job, IInstallProgressEventSink* sink) : job_(job), sink_(sink) {}

  // The choices; may be absent.
  InstallModel* Model() const;
  // The hosts that receive plug-ins, in order.
  const std::vector<IQuarnelHost*>& Hosts() const;

  // The item being worked on, as the sink shows it.
  std::wstring CurrentText() const;
  void SetCurrentText(const std::wstring& text);
  void AdvanceProgress(int units = 1);
  void Raise(ProgressEvent event);
  // Raises Error for |item|, which was not written because a link lies on its way.
  void ReportRefusedLink(const std::wstring& item);
  // Raises Error for |item| with |detail| as the error text.
  void ReportItemError(const std::wstring& item, const std::wstring& detail);

  bool IsStopRequested() const;

  // Appends the UTF-8 form of an absolute path to the lines of the installation log.
  void AddLogLine(const std::wstring& path);
  // True when the run's installation log names |path| (as AddLogLine was given it): an extraction
  // of this run put the file there.
  bool IsLogged(const std::wstring& path) const;

  // Runs |call| beside the run, which does not wait for it before its end (see
  // InstallJob::RunAside).
  void RunAside(std::function<void()> call);

  // What a step started and leaves to go on beside the steps after it; finished by |finish|.
  using LeftWork = std::function<StepResult(InstallContext&)>;
  // Leaves |finish| to the end of the steps: the job calls it on its own thread after the last
  // step of its chain that runs, also when a step, a stop or an exception ends the chain early,
  // and counts its failure as the failure of the step that left it (see InstallJob::Run). A caller
  // that runs a step alone finishes what the step left itself (TakeLeftWork).
  void FinishAfterTheSteps(LeftWork finish);
  // What the steps left to the end since the last call, in the order they left it.
  std::vector<LeftWork> TakeLeftWork();

  // The run's journal, which notes before each change what undoes it; null when the run keeps
  // none (see InstallJob::SetRollbackRule).
  RunJournal* Journal() const;
  // Notes in the journal what undoes a write of the registry value |valueName| of root\keyPath
  // (see RunJournal::RecordRegistryValue). True when the write may go ahead (also without a
  // journal); false after an Error event for a key or value that could not be read, and then the
  // step must not write it.
  [[nodiscard]] bool RecordRegistryValue(HKEY root, const std::wstring& keyPath,
                                         const std::wstring& valueName, RegistryView view);
  // The same for the whole tree root\keyPath, before it is deleted or rewritten.
  [[nodiscard]] bool RecordRegistryTree(HKEY root, const std::wstring& keyPath, RegistryView view);
  // A value (or, with |tree|, the whole tree of the key) that a step records before it writes.
  struct RegistryRecord {
    HKEY root = nullptr;
    std::wstring keyPath;
    std::wstring valueName;
    RegistryView view = RegistryView::Default;
    bool tree = false;
  };
  // Records each of |records| as the calls above do, several at once (each is a few round trips
  // to the registry), and reports the first of them that could not be recorded, in their order:
  // true when none failed, and then the step may write them all.
  [[nodiscard]] bool RecordRegistry(const std::vector<RegistryRecord>& records);

  // The maker's folder in |programData| and the product's folder below it as the first step of
  // the run that secured them holds them (see SecureMakerFolder); null until then, and for
  // another |programData|. Held for the rest of the run, they can be neither renamed nor
  // replaced.
  const HeldFolder* SecuredMakerFolder(const std::wstring& programData) const;
  const HeldFolder* SecuredProductFolder(const std::wstring& programData) const;
  void KeepSecuredFolders(const std::wstring& programData, const HeldFolder& maker,
                          const HeldFolder& product);

  // Unpacks the archive resource |resourceName| into |folder|, reporting to the sink and
  // recording its files in the installation log (see InstallJob::ExtractZipResource).
  [[nodiscard]] StepResult ExtractZipResource(const std::wstring& resourceName,
                                              const std::wstring& folder);
  // The same into |destination|, whose folders the step may hold and vouch for already.
  [[nodiscard]] StepResult ExtractZipResource(const std::wstring& resourceName,
                                              DestinationFolder& destination);
  // The same, and then opens the archive again for the names of its members: fails as the
  // extraction does, or as the second opening does.
  [[nodiscard]] StepResult ExtractZipResourceAndReopen(const std::wstring& resourceName,
                                                       const std::wstring& folder,
                                                       std::unique_ptr<ZipArchive>* archive);
  [[nodiscard]] StepResult ExtractZipResourceAndReopen(const std::wstring& resourceName,
                                                       DestinationFolder& destination,
                                                       std::unique_ptr<ZipArchive>* archive);
  // Unpacks into |destination| without recording anything in the installation log, for files
  // that go again right after the step: of its events the sink hears only the Error of each
  // member that could not be written. Fails as the extraction fails (unreported: an archive that
  // is missing or does not open), and with ZipResult::PartlyUnzipped when a member could not be
  // written.
  [[nodiscard]] StepResult ExtractUnrecordedZipResource(const std::wstring& resourceName,
                                                        DestinationFolder& destination);

 private:
  InstallJob& job_;
  IInstallProgressEventSink* sink_;
  std::wstring securedProgramData_;
  HeldFolder securedMakerFolder_;
  HeldFolder securedProductFolder_;
  std::vector<LeftWork> leftWork_;
};

}  // namespace lumivane
