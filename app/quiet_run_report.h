#pragma once
// The quiet run's diagnostic file for whoever deploys the product: "Lumivane X4 Installation.txt"
// in the temporary folder of the installing user, replaced on each quiet run. It tells when the
// run started and ended, its exit code, every error the installation reported with the item it
// was working on, and every failure of a step that the chain ignored, with the step's name. Nothing
// of the installer or the uninstaller reads it; the installation log is another file.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/held_folder.h"

namespace lumivane {

class QuietRunReport {
 public:
  struct Error {
    std::wstring item;    // what the installation worked on: a file, a resource or a step
    std::wstring detail;  // why it failed; may be empty
  };

  // The report of a run that starts now.
  QuietRunReport();

  // Notes an Error event of the installation.
  void AddError(const std::wstring& item, const std::wstring& detail);
  // Notes the failure of the step |step| that the chain ignored and went on after; |detail| is
  // the failure's text.
  void AddIgnoredFailure(const std::wstring& step, const std::wstring& detail);
  // Notes that the installation went through all its steps (its Finished event).
  void NoteAllStepsDone() { allStepsDone_ = true; }
  // Notes that the installation has returned; |lastItem| is the item it worked on last.
  void NoteInstallationReturned(const std::wstring& lastItem) { lastItem_ = lastItem; }
  // Notes that the installation was taken back; |notRestored| names what could not be put back.
  void NoteRollback(const std::vector<std::wstring>& notRestored) {
    rolledBack_ = true;
    notRestored_ = notRestored;
  }
  // Notes what stays of the run's finished journal (the journal, a backup), each with its reason;
  // the next start of the installer or the uninstaller deletes it. No error: the run's outcome
  // stands.
  void NoteLeftForNextStart(const std::vector<std::wstring>& entries) {
    leftForNextStart_ = entries;
  }
  // Notes the end of the run, now, with |exitCode|.
  void Finish(int exitCode);

  const std::vector<Error>& Errors() const { return errors_; }
  // The ignored failures; each item is the step's name.
  const std::vector<Error>& IgnoredFailures() const { return ignoredFailures_; }

  // The report, one fact per line, with CRLF line ends. Before Finish it says that the run has
  // not ended, which is what the file keeps when a run never gets that far.
  std::wstring Text() const;

  // Replaces the file |path| with Text() in UTF-8, behind a byte-order mark. Whatever stood under
  // that name is deleted first and never written through. Returns 0 or the Windows error code.
  [[nodiscard]] DWORD WriteTo(const std::wstring& path) const;
  // The same into the entry |name| of the held folder |folder|.
  [[nodiscard]] DWORD WriteInto(const HeldFolder& folder, const std::wstring& name) const;

 private:
  FILETIME start_{};
  std::optional<FILETIME> end_;
  int exitCode_ = 0;
  std::vector<Error> errors_;
  std::vector<Error> ignoredFailures_;
  bool allStepsDone_ = false;
  std::optional<std::wstring> lastItem_;
  bool rolledBack_ = false;
  std::vector<std::wstring> notRestored_;
  std::vector<std::wstring> leftForNextStart_;
};

// "Lumivane X4 Installation.txt" in the user's temporary folder; empty when the user has none.
std::wstring QuietRunReportPath();

// A moment as the report writes it: the local time and its distance from UTC,
// "2024-05-17 14:03:09 +02:00".
std::wstring ReportTimeText(const FILETIME& utc);

}  // namespace lumivane
