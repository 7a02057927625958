#include "engine/install_job.h"

#include "engine/install_model.h"
#include "engine/server_paths.h"
#include "engine/zip_archive.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "platform/system_message.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace {

constexpr UINT kPhaseTextId = 252;
constexpr int kHostShare = 4;
constexpr int kFixedShare = 80;
constexpr int kRuntimeShare = 80;

}  // namespace

InstallJob::InstallJob(InstallModel* model) : model_(model) {}

InstallJob::~InstallJob() = default;

void InstallJob::SetHosts(const std::vector<IQuarnelHost*>& hosts) {
  hosts_ = hosts;
  progressTotal_ =
      kHostShare * static_cast<int>(hosts_.size()) + CountZipMembers(L"ZIP_FILE_PROGRAMDATA") +
      CountZipMembers(L"ZIP_FILE_PROGRAMFILES") + kFixedShare + (IsWow64() ? kRuntimeShare : 0);
}

void InstallJob::Run(IInstallProgressEventSink* sink) {
  (void)CancelPendingFileOperations(Product().product);
  RunSteps(sink);
  WriteInstallationLog();
}

void InstallJob::RunSteps(IInstallProgressEventSink* sink) {
  progressPosition_ = 0;
  lastZipResult_ = 0;
  stopRequested_ = false;
  finished_ = false;
  errorRaised_ = false;
  phaseText_ = LoadString(kPhaseTextId);
  Raise(sink, PhaseStarted);

  const auto endsChain = [this](int result) { return result != 0 || stopRequested_; };
  if (IsWow64()) {
    if (const int result = InstallRuntimeComponents(sink)) {
      // The question and the quiet run's report say why, not what an earlier member said.
      errorText_ = SystemErrorText(static_cast<DWORD>(result));
      Raise(sink, Error);
      return;
    }
  }
  if (endsChain(InstallProgramFiles(sink))) return;
  if (endsChain(InstallLightroomModule(sink))) return;
  if (endsChain(RegisterSettingsComponent(sink))) return;
  RegisterFileAssociations(sink);
  if (endsChain(InstallProgramData(sink))) return;
  (void)WriteEntityResolverFile();
  WriteExternalEditorList(sink);
  RemoveCachedManifests();
  CreateShortcuts();
  RegisterUninstallEntry();
  for (IQuarnelHost* host : hosts_) {
    if (stopRequested_) break;
    InstallIntoHost(host, sink);
  }
  Raise(sink, Finished);
}

void InstallJob::Raise(IInstallProgressEventSink* sink, int event) {
  if (event == Error) errorRaised_ = true;
  if (event == Finished) finished_ = true;
  if (sink) sink->OnProgress(event);
}

void InstallJob::AddLogLine(const std::wstring& path) { logLines_.push_back(ToUtf8(path)); }

void InstallJob::ReportRefusedLink(IInstallProgressEventSink* sink, const std::wstring& item) {
  if (!sink) return;
  currentText_ = item;
  errorText_ = ZipResultText(ZipCannotCreateFile) + L" (" + kRefusedLinkText + L")";
  Raise(sink, Error);
}

std::wstring InstallJob::SystemErrorText(DWORD code) {
  std::wstring text = SystemMessage(code);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text;
}

int InstallJob::InstallProgramFiles(IInstallProgressEventSink* sink) {
  const std::wstring programFiles = NormalizePath(ProgramFiles64());
  // Without a Program Files folder the files would land relative to the current folder.
  if (programFiles.size() < kShortestFolderPath) return ERROR_PATH_NOT_FOUND;
  if (int result = ExtractZipResource(L"ZIP_FILE_PROGRAMFILES", programFiles, sink, true))
    return result;
  if (stopRequested_) return 0;

  std::unique_ptr<ZipArchive> archive;
  if (DWORD error = OpenZipResource(L"ZIP_FILE_PROGRAMFILES", &archive)) return error;
  if (!archive) return ZipPreviousError;

  const ProductIdentity& product = Product();
  const std::wstring serverPathsKey = product.installationKey + L"\\ServerPaths";
  (void)DeleteTree(HKEY_CURRENT_USER, product.installationKey, L"ServerPaths",
                   RegistryView::Default);
  for (int i = 0; i < archive->MemberCount(); ++i) {
    const std::optional<ServerPathRecord> record =
        ServerPathRecordFor(archive->Member(i), programFiles);
    if (!record) continue;
    (void)WriteString(HKEY_LOCAL_MACHINE,
                      L"Software\\" + product.company + L"\\" + record->application,
                      product.serverPathValue, record->serverPath, RegistryView::Bits64);
    (void)WriteString(HKEY_CURRENT_USER, serverPathsKey, record->application, L"",
                      RegistryView::Default);
  }
  return 0;
}

int InstallJob::InstallProgramData(IInstallProgressEventSink* sink) {
  const std::wstring programData = NormalizePath(CommonAppData());
  // Ends the chain without a word.
  if (programData.size() < kShortestAppDataFolderPath) return ERROR_PATH_NOT_FOUND;
  return ExtractZipResource(L"ZIP_FILE_PROGRAMDATA", programData, sink, true);
}
