// Runs that fail or stop part-way: a quiet run whose preset its owner makes huge while the
// installation runs is taken back, the installation log with it; a re-installation without a
// rollback, stopped at its first event, still leaves the log that the uninstaller needs. The
// installations run in this process, from the payload it carries as the installer does; the first
// installation of the stopped case is the built installer's.

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/install_chain.h"
#include "app/quiet_run.h"
#include "engine/install_job.h"
#include "engine/install_model.h"
#include "engine/installation_log.h"
#include "engine/zip_archive.h"
#include "hosts/discovered_hosts.h"
#include "integration/removal.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/limited_read.h"
#include "platform/path_parts.h"
#include "platform/unique_handles.h"
#include "tests/integration/redirected_temp_folder.h"
#include "tests/support/installer_process.h"
#include "tests/support/quiet_run_report_file.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

bool IsLogged(const std::vector<std::wstring>& logged, const std::wstring& path) {
  return std::any_of(logged.begin(), logged.end(), [&](const std::wstring& line) {
    return _wcsicmp(line.c_str(), path.c_str()) == 0;
  });
}

// The files an archive of the payload puts below |folder|.
std::vector<std::wstring> ArchiveFiles(const std::wstring& resource, const std::wstring& folder) {
  std::unique_ptr<ZipArchive> archive;
  EXPECT_EQ(OpenZipResource(resource, &archive), 0u);
  std::vector<std::wstring> files;
  if (!archive) return files;
  for (int i = 0; i < archive->MemberCount(); ++i)
    if (!archive->Member(i).IsFolder())
      files.push_back(PathParts(folder).Append(archive->Member(i).name).Join());
  return files;
}

// Makes |file| |size| bytes long without writing them: sparse where the file system can.
bool MakeHuge(const std::wstring& file, long long size) {
  UniqueFileHandle handle(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle) return false;
  DWORD returned = 0;
  // Not every file system (nor Wine) knows sparse files; a file extended on a Linux file system
  // takes no room anyway.
  (void)DeviceIoControl(handle.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  return SetFilePointerEx(handle.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(handle.get());
}

TEST(OversizedPreset, TheQuietRunEndsWithInstallFailureNamesThePresetAndIsTakenBack) {
  const std::wstring lightroom = NormalizePath(UserAppData()) + L"\\Adobe\\Lightroom";
  const bool lightroomExisted = PathExists(lightroom);
  ASSERT_TRUE(CreateFolderPath(lightroom));
  const std::wstring presets = lightroom + L"\\External Editor Presets";
  const std::wstring preset = presets + L"\\Lumivane X4.lrtemplate";
  RemoveTree(presets);
  RemoveDirectoryW(presets.c_str());
  DeleteFileW(InstallationLogPath().c_str());

  // The layer asks about the presets' folder (from any thread) as the installer opens it to fill
  // in the preset it has just unpacked: that is when the folder's owner makes the preset 3 GB.
  std::atomic<bool> madeHuge{false};
  SetLinkStandInForTesting([&](const std::wstring& path) {
    if (!madeHuge && _wcsicmp(path.c_str(), presets.c_str()) == 0 && IsExistingFile(preset))
      madeHuge = MakeHuge(preset, 3LL << 30);
    return false;
  });
  RedirectedTempFolder temp;
  int exitCode = 0;
  {
    struct RestoreLinks {
      ~RestoreLinks() { SetLinkStandInForTesting({}); }
    } restore;
    InstallModel model(std::make_unique<DiscoveredHosts>(BuildHostList()));
    exitCode = RunQuietInstallation(model);
  }

  EXPECT_TRUE(madeHuge);
  EXPECT_EQ(exitCode, ERROR_INSTALL_FAILURE);
  // The log follows the machine: there was none before the run.
  EXPECT_FALSE(PathExists(InstallationLogPath()));
  EXPECT_FALSE(PathExists(preset));
  EXPECT_FALSE(PathExists(presets));

  const QuietRunReportFile report(temp.Path() + L"Lumivane X4 Installation.txt");
  ASSERT_TRUE(report.wellFormed);
  EXPECT_EQ(report.Value(L"Exit code"), L"1603 (the installation failed)");
  EXPECT_NE(std::find(report.lines.begin(), report.lines.end(),
                      L"The installation was rolled back: the machine is as it was before."),
            report.lines.end());
  const std::vector<std::wstring> errors = report.ErrorLines();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], L"Errors: 1");
  EXPECT_EQ(_wcsicmp(errors[1].c_str(), (L"Error: " + preset).c_str()), 0) << errors[1];
  EXPECT_EQ(errors[2], L"  " + std::wstring(kTooLargeToReadBackText));

  if (lightroomExisted) {
    RemoveTree(presets);
    RemoveDirectoryW(presets.c_str());
  } else {
    RemoveTree(NormalizePath(UserAppData()) + L"\\Adobe");
  }
}

// Asks for a stop at the first event, as closing the window when the copying begins does.
class StopAtFirstEvent : public IInstallProgressEventSink {
 public:
  explicit StopAtFirstEvent(InstallJob& job) : job_(job) {}
  void OnProgress(ProgressEvent event) override {
    events.push_back(event);
    job_.RequestStop();
  }
  std::vector<ProgressEvent> events;

 private:
  InstallJob& job_;
};

TEST(StoppedReinstallation, TheLogStillNamesTheEarlierFilesAndTheRemovalTakesThem) {
  ASSERT_EQ(RunInstaller(L"/quiet"), 0u);
  const std::vector<std::wstring> dataFiles =
      ArchiveFiles(L"ZIP_FILE_PROGRAMDATA", CommonAppData());
  ASSERT_FALSE(dataFiles.empty());
  for (const std::wstring& file : dataFiles) ASSERT_TRUE(PathExists(file)) << file;

  InstallModel model;
  {
    InstallJob job(&model, InstallationChain());
    job.SetHosts({});
    StopAtFirstEvent sink(job);
    job.Run(&sink);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front(), ProgressEvent::PhaseStarted);
  }
  const std::vector<std::wstring> logged = ReadInstallationLog(InstallationLogPath());
  for (const std::wstring& file : dataFiles) EXPECT_TRUE(IsLogged(logged, file)) << file;
  // Only files that are there: what the stopped run cleared away is not named any more.
  for (const std::wstring& line : logged) EXPECT_TRUE(IsExistingFile(line)) << line;

  EXPECT_EQ(RemoveInstallation(model), 0u);
  for (const std::wstring& file : dataFiles) EXPECT_FALSE(PathExists(file)) << file;
}

}  // namespace
