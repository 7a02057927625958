#pragma once
// A progress sink that keeps what each Error event of a job said: the item the job was working on
// and the error text.

#include <string>
#include <vector>

#include "engine/install_job.h"
#include "engine/progress_events.h"

class ErrorRecorder final : public lumivane::IInstallProgressEventSink {
 public:
  struct Error {
    std::wstring item;
    std::wstring text;
  };

  explicit ErrorRecorder(const lumivane::InstallJob& job) : job_(job) {}
  void OnProgress(lumivane::ProgressEvent event) override {
    if (event == lumivane::ProgressEvent::Error)
      errors.push_back({job_.CurrentText(), job_.ErrorText()});
  }

  std::vector<Error> errors;

 private:
  const lumivane::InstallJob& job_;
};
