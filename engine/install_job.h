#pragma once
// The runner of an installation: it runs a chain of steps (engine/install_step.h) between the
// phase's start and Finished by the rules of their rows, owns the texts and counters that the
// progress sink shows, the stop request, the failures that the rows ignore and the lines of the
// installation log, and writes the log when the run ends.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/install_step.h"
#include "engine/journal.h"
#include "engine/progress_events.h"
#include "engine/step_result.h"

namespace lumivane {

class DestinationFolder;
class InstallModel;
class IQuarnelHost;

// Which runs a job takes back, through the journal of its run (engine/journal.h).
enum class RollbackRule {
  None,           // none: no journal is kept, and the installation log is written in any case
  UnfinishedRun,  // a run that does not reach its end (a step ended it, or a stop was asked for)
  UnfinishedRunOrError,  // also a run that reached its end after an Error event
};

class InstallJob {
 public:
  // A job for |model| that runs |chain|; without a chain it only unpacks what it is asked to.
  explicit InstallJob(InstallModel* model, InstallChain chain = {});
  InstallJob(const InstallJob&) = delete;
  InstallJob& operator=(const InstallJob&) = delete;
  virtual ~InstallJob();

  // Which runs are taken back (RollbackRule::None unless set), and where the run's journal lies
  // (JournalPath() unless set).
  void SetRollbackRule(RollbackRule rule, std::wstring journalPath = JournalPath()) {
    rollbackRule_ = rule;
    journalPath_ = std::move(journalPath);
  }
  // What the last run's rollback gave; rolledBack is false when the run kept what it did. Either
  // way leftForNextStart names what stays of the finished journals (this run's, and earlier runs'
  // that its start could not finish) until the next start.
  const RollbackOutcome& Rollback() const { return rollback_; }
  // The journal of the run under way, which notes before each change what undoes it; null
  // outside a run and without a rollback rule.
  RunJournal* Journal() const { return journal_.get(); }

  // Takes a copy of |hosts| as the hosts that receive plug-ins and computes the progress total:
  // the sum of the shares of the chain's steps that run on this machine.
  void SetHosts(const std::vector<IQuarnelHost*>& hosts);

  // Performs the whole installation and writes the installation log, whatever happened. An
  // exception out of a step ends the chain as a failure: an Error event says what it was. With a
  // rollback rule, a run that the rule takes back leaves the machine as it found it, the
  // installation log included, and only a run that is kept writes the log; a journal that an
  // earlier run left is finished first, and when that cannot be done the run changes nothing and
  // ends with an Error event that names what could not be restored.
  void Run(IInstallProgressEventSink* sink);

  void RequestStop() { stopRequested_ = true; }
  bool IsStopRequested() const { return stopRequested_; }
  std::wstring CurrentText() const { return currentText_; }
  std::wstring PhaseText() const { return phaseText_; }
  std::wstring ErrorText() const { return errorText_; }
  int ProgressTotal() const { return progressTotal_; }
  int ProgressPosition() const { return progressPosition_; }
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

  // Unpacks the archive resource |resourceName| into |folder|, replacing what is there. Succeeds
  // when the archive opened (whatever happened to single members); else the resource lookup's
  // Windows error, or an archive that does not open. Without a sink nothing is reported. A few
  // worker threads write the members ahead of the events; the sink still hears of every member in
  // archive order on this thread, and after a stop request the members already started are
  // finished and logged.
  [[nodiscard]] StepResult ExtractZipResource(const std::wstring& resourceName,
                                              const std::wstring& folder,
                                              IInstallProgressEventSink* sink, bool recordInLog);
  // The same into |destination|: every deletion, folder and file of the extraction goes through
  // it, and its path is the folder that the installation log and the error texts name.
  [[nodiscard]] StepResult ExtractZipResource(const std::wstring& resourceName,
                                              DestinationFolder& destination,
                                              IInstallProgressEventSink* sink, bool recordInLog);

  // Appends the UTF-8 form of an absolute path to the lines of the installation log.
  void AddLogLine(const std::wstring& path);

  // Runs |call| on a thread of its own while the run goes on: work whose outcome the run neither
  // waits for nor reports, such as a notice to the shell. Every such call has returned when Run
  // returns (and when the job is destroyed). Where no thread can be started, |call| runs at once.
  void RunAside(std::function<void()> call);

  // Writes the installation log from the collected lines, and the earlier log's files that still
  // exist and this run did not name (a host left out this time keeps its files logged). A failure
  // to read the earlier log or to write the new one is kept for Run to report; the earlier log
  // then stays as it was.
  void WriteInstallationLog() const;
  // Replaces the writing of the installation log at the end of Run by |write|, so that a test of
  // the chain sees when it happens without touching the machine. An empty function restores it.
  void SetLogWriterForTesting(std::function<void()> write) {
    logWriterForTesting_ = std::move(write);
  }

  // The system's message for a Windows error code without its trailing line break, so that what
  // follows it in an error text stays on its line; empty when none.
  static std::wstring SystemErrorText(DWORD code);

  // What the install context gives the steps (engine/install_context.h). The item being worked
  // on, as the sink shows it.
  void SetCurrentText(const std::wstring& text) { currentText_ = text; }
  void AdvanceProgress(int units) { progressPosition_ += units; }
  // Raises |event| on |sink| (when present) and keeps what the job's outcome needs to know.
  void Raise(IInstallProgressEventSink* sink, ProgressEvent event);
  // Raises Error for |item|, which was not written because a link lies on its way.
  void ReportRefusedLink(IInstallProgressEventSink* sink, const std::wstring& item);
  // Raises Error for |item| with |detail| as the error text; without a sink nothing happens.
  void ReportItemError(IInstallProgressEventSink* sink, const std::wstring& item,
                       const std::wstring& detail);

  // A failure of a step whose row ignores it: the step's name and the failure's text.
  struct IgnoredFailure {
    std::wstring step;
    std::wstring text;
  };
  // The ignored failures of the last run, in the order of the steps.
  const std::vector<IgnoredFailure>& IgnoredFailures() const { return ignoredFailures_; }

  // True when the installation ended without an error event and reached Finished.
  bool Succeeded() const { return finished_ && !errorRaised_; }

 private:
  // What a step left to the end of the steps (InstallContext::FinishAfterTheSteps), with the row
  // of the step that left it; none for a step that ended with an exception.
  struct LeftWork {
    const InstallStep* step;
    std::function<StepResult(InstallContext&)> finish;
  };
  // The chain's steps between the phase's start and Finished, and what they left to the end, which
  // is finished however the chain ends.
  void RunSteps(InstallContext& context, IInstallProgressEventSink* sink);
  // The chain's steps; true when the chain ran to its end. What each step leaves to the end goes
  // to |left|.
  bool RunChain(InstallContext& context, IInstallProgressEventSink* sink,
                std::vector<LeftWork>* left);
  // Finishes |left| in order; false when a failure among it ends the chain.
  bool FinishLeftWork(InstallContext& context, IInstallProgressEventSink* sink,
                      std::vector<LeftWork>& left);
  // The row of |step| applied to its failure |result|, after |errorsBefore| Error events: true
  // when the chain goes on.
  bool GoesOnAfterFailure(const InstallStep& step, const StepResult& result,
                          unsigned long long errorsBefore, IInstallProgressEventSink* sink);
  // Starts the run's journal; on failure raises Error and returns false.
  bool BeginJournal(IInstallProgressEventSink* sink);
  // Keeps the run (writing the log through the journal) or takes it back, by the rule.
  void EndJournal(IInstallProgressEventSink* sink);
  // Writes the installation log of a run that is kept, noted in the journal first.
  DWORD WriteJournalledLog();
  // Resets the counters and the stop request and raises PhaseStarted.
  void StartPhase(IInstallProgressEventSink* sink);
  // Inside a catch handler: raises Error for the exception being handled, keeping currentText
  // (the item worked on). A sink that throws in turn hears nothing more.
  void ReportFault(IInstallProgressEventSink* sink) noexcept;
  // Waits until every call of RunAside has returned.
  void WaitForAsideCalls() noexcept;

  std::wstring currentText_;
  std::vector<IQuarnelHost*> hosts_;
  int progressTotal_ = 0;
  int progressPosition_ = 0;
  std::wstring phaseText_;
  std::wstring errorText_;
  bool stopRequested_ = false;
  std::vector<std::string> logLines_;
  InstallModel* model_;
  InstallChain chain_;
  bool finished_ = false;
  bool errorRaised_ = false;
  unsigned long long errorEvents_ = 0;  // Error events raised, for the failure rules
  bool ranToTheEnd_ = false;            // every step ran and no stop was asked for
  std::vector<IgnoredFailure> ignoredFailures_;
  mutable DWORD logError_ = 0;  // why the installation log could not be read or written
  std::function<void()> pump_;
  std::function<void()> logWriterForTesting_;
  RollbackRule rollbackRule_ = RollbackRule::None;
  std::wstring journalPath_;
  std::unique_ptr<RunJournal> journal_;
  RollbackOutcome rollback_;
  std::vector<std::thread> asideCalls_;
};

}  // namespace lumivane
