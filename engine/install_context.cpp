#include "engine/install_context.h"

#include <algorithm>

#include "engine/install_job.h"
#include "engine/member_pipeline.h"
#include "engine/zip_archive.h"
#include "platform/destination_folder.h"
#include "platform/text.h"

namespace lumivane {

InstallModel* InstallContext::Model() const { return job_.Model(); }

const std::vector<IQuarnelHost*>& InstallContext::Hosts() const { return job_.Hosts(); }

std::wstring InstallContext::CurrentText() const { return job_.CurrentText(); }

void InstallContext::SetCurrentText(const std::wstring& text) { job_.SetCurrentText(text); }

void InstallContext::AdvanceProgress(int units) { job_.AdvanceProgress(units); }

void InstallContext::Raise(ProgressEvent event) { job_.Raise(sink_, event); }

void InstallContext::ReportRefusedLink(const std::wstring& item) {
  job_.ReportRefusedLink(sink_, item);
}

void InstallContext::ReportItemError(const std::wstring& item, const std::wstring& detail) {
  job_.ReportItemError(sink_, item, detail);
}

RunJournal* InstallContext::Journal() const { return job_.Journal(); }

namespace {

// The registry item as the error text names it.
std::wstring RegistryItem(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
  // A root other than HKEY_CURRENT_USER is named as HKEY_LOCAL_MACHINE, so callers pass one of
  // these two.
  const std::wstring hive =
      root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\";
  // With HKEY_CURRENT_USER, Software\A and B this gives HKEY_CURRENT_USER\Software\A [B]; an empty
  // value name, as for a whole tree, leaves out the brackets.
  return hive + keyPath + (valueName.empty() ? L"" : L" [" + valueName + L"]");
}

}  // namespace

bool InstallContext::RecordRegistryValue(HKEY root, const std::wstring& keyPath,
                                         const std::wstring& valueName, RegistryView view) {
  return RecordRegistry({{root, keyPath, valueName, view}});
}

bool InstallContext::RecordRegistry(const std::vector<RegistryRecord>& records) {
  RunJournal* journal = Journal();
  if (!journal) return true;
  std::vector<DWORD> errors(records.size());
  ForEachOnWorkers(static_cast<int>(records.size()), ExtractionLimits().workers, [&](int i) {
    const RegistryRecord& record = records[static_cast<size_t>(i)];
    errors[static_cast<size_t>(i)] =
        record.tree ? journal->RecordRegistryTree(record.root, record.keyPath, record.view)
                    : journal->RecordRegistryValue(record.root, record.keyPath, record.valueName,
                                                   record.view);
  });
  for (size_t i = 0; i < records.size(); ++i) {
    if (!errors[i]) continue;
    const RegistryRecord& record = records[i];
    ReportItemError(RegistryItem(record.root, record.keyPath, record.tree ? L"" : record.valueName),
                    InstallJob::SystemErrorText(errors[i]));
    return false;
  }
  return true;
}

bool InstallContext::RecordRegistryTree(HKEY root, const std::wstring& keyPath, RegistryView view) {
  return RecordRegistry({{root, keyPath, L"", view, true}});
}

bool InstallContext::IsStopRequested() const { return job_.IsStopRequested(); }

void InstallContext::AddLogLine(const std::wstring& path) { job_.AddLogLine(path); }

const HeldFolder* InstallContext::SecuredMakerFolder(const std::wstring& programData) const {
  if (!securedMakerFolder_.IsHeld() || programData != securedProgramData_) return nullptr;
  return &securedMakerFolder_;
}

const HeldFolder* InstallContext::SecuredProductFolder(const std::wstring& programData) const {
  if (!securedProductFolder_.IsHeld() || programData != securedProgramData_) return nullptr;
  return &securedProductFolder_;
}

void InstallContext::KeepSecuredFolders(const std::wstring& programData, const HeldFolder& maker,
                                        const HeldFolder& product) {
  securedProgramData_ = programData;
  securedMakerFolder_ = maker;
  securedProductFolder_ = product;
}

void InstallContext::RunAside(std::function<void()> call) { job_.RunAside(std::move(call)); }

void InstallContext::FinishAfterTheSteps(LeftWork finish) {
  leftWork_.push_back(std::move(finish));
}

std::vector<InstallContext::LeftWork> InstallContext::TakeLeftWork() {
  std::vector<LeftWork> left = std::move(leftWork_);
  leftWork_.clear();
  return left;
}

bool InstallContext::IsLogged(const std::wstring& path) const {
  const std::string line = ToUtf8(path);
  const std::vector<std::string>& lines = job_.LogLines();
  // Most often asked right after the extraction that logged it.
  return std::find(lines.rbegin(), lines.rend(), line) != lines.rend();
}

StepResult InstallContext::ExtractZipResource(const std::wstring& resourceName,
                                              const std::wstring& folder) {
  return job_.ExtractZipResource(resourceName, folder, sink_, true);
}

StepResult InstallContext::ExtractZipResource(const std::wstring& resourceName,
                                              DestinationFolder& destination) {
  return job_.ExtractZipResource(resourceName, destination, sink_, true);
}

StepResult InstallContext::ExtractZipResourceAndReopen(const std::wstring& resourceName,
                                                       const std::wstring& folder,
                                                       std::unique_ptr<ZipArchive>* archive) {
  DestinationFolder destination(folder);
  return ExtractZipResourceAndReopen(resourceName, destination, archive);
}

StepResult InstallContext::ExtractZipResourceAndReopen(const std::wstring& resourceName,
                                                       DestinationFolder& destination,
                                                       std::unique_ptr<ZipArchive>* archive) {
  // Emptied first, so that after a failed extraction the caller does not go on holding an earlier
  // archive.
  archive->reset();
  if (const StepResult result = ExtractZipResource(resourceName, destination); result.Failed())
    return result;
  if (const DWORD error = OpenZipResource(resourceName, archive))
    return StepResult::FromWindowsError(error);
  // A lookup without a Windows error can still leave the archive null; unchecked, the caller would
  // get success and a null pointer.
  if (!*archive) return StepResult::ArchiveDoesNotOpen();
  return {};
}

StepResult InstallContext::ExtractUnrecordedZipResource(const std::wstring& resourceName,
                                                        DestinationFolder& destination) {
  // An archive that is missing or does not open is the step's failure, which the step reports.
  {
    std::unique_ptr<ZipArchive> archive;
    if (const DWORD error = OpenZipResource(resourceName, &archive))
      return StepResult::FromWindowsError(error);
    if (!archive) return StepResult::ArchiveDoesNotOpen();
  }
  // The members are no progress the sink shows, but a member that could not be written it hears
  // of.
  class ErrorsOnly final : public IInstallProgressEventSink {
   public:
    explicit ErrorsOnly(IInstallProgressEventSink* sink) : sink_(sink) {}
    void OnProgress(ProgressEvent event) override {
      if (event != ProgressEvent::Error) return;
      failed = true;
      if (sink_) sink_->OnProgress(event);
    }
    bool failed = false;

   private:
    IInstallProgressEventSink* sink_;
  } errors(sink_);
  const StepResult result = job_.ExtractZipResource(resourceName, destination, &errors, false);
  if (result.Failed()) return result;
  return errors.failed ? StepResult::FromZipResult(ZipResult::PartlyUnzipped) : StepResult();
}

}  // namespace lumivane
