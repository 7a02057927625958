// Unpacking an archive resource into a folder, replacing what is there. A few workers write the
// members (engine/member_pipeline.h); the events, the texts and the log follow archive order here,
// on the job's thread.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/install_job.h"
#include "engine/member_pipeline.h"
#include "engine/member_writer.h"
#include "engine/zip_archive.h"
#include "platform/destination_folder.h"
#include "platform/held_folder.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "platform/waits.h"

namespace lumivane {

namespace {

constexpr DWORD kWaitBeforeDeleting = 100;
// A file deleted while another process still holds it stays visible until that process lets go;
// the installer waits this long for each such file, then goes on.
constexpr int kGonePollsPerFile = 20;
constexpr DWORD kGonePollInterval = 250;
const wchar_t kSettingsExtension[] = L".f1s";

struct ExistingTarget {
  std::wstring name;  // below the destination
  DWORD attributes;
};

// Deletes the files the archive is about to replace, read-only ones included, and waits until
// they are really gone. Only attributes that would stop the deletion are cleared, and the pause
// that lets such a change settle is made only when one was: over a large installation the extra
// call per file is what a re-install would spend its time on. The deletions, each a round trip
// to the file system of its own, run on |workers| threads while this one pumps.
void ClearTheWay(DestinationFolder& destination, const std::vector<ExistingTarget>& existing,
                 int workers, const std::function<void()>& pump) {
  if (existing.empty()) return;
  bool attributesChanged = false;
  for (const ExistingTarget& target : existing) {
    if (target.attributes & FILE_ATTRIBUTE_READONLY) {
      (void)destination.ClearReadOnly(target.name);
      attributesChanged = true;
    }
  }
  if (attributesChanged) WaitMilliseconds(kWaitBeforeDeleting);
  const int count = static_cast<int>(existing.size());
  std::vector<char> deleted(existing.size());
  ForEachOnWorkers(
      count, workers,
      [&](int i) { deleted[i] = destination.DeleteEntry(existing[i].name) == 0 ? 1 : 0; }, pump);
  ForEachOnWorkers(
      count, workers,
      [&](int i) {
        if (!deleted[i]) return;
        for (int poll = 0; poll < kGonePollsPerFile && destination.Exists(existing[i].name); ++poll)
          WaitMilliseconds(kGonePollInterval);
      },
      pump);
}

// A new set of settings files supersedes the old one: remove every ".f1s" file of the folders
// that receive settings files from the archive. Failures are of no consequence.
void RemoveSupersededSettings(DestinationFolder& destination,
                              const std::vector<std::wstring>& settingsFolders) {
  for (const std::wstring& folder : settingsFolders)
    for (const std::wstring& name : destination.FileNames(folder))
      if (EndsWithIgnoringCase(name, kSettingsExtension))
        (void)destination.DeleteEntry(PathParts(folder).Append(name).Join());
}

}  // namespace

StepResult InstallJob::ExtractZipResource(const std::wstring& resourceName,
                                          const std::wstring& folder,
                                          IInstallProgressEventSink* sink, bool recordInLog) {
  DestinationFolder destination(folder);
  return ExtractZipResource(resourceName, destination, sink, recordInLog);
}

StepResult InstallJob::ExtractZipResource(const std::wstring& resourceName,
                                          DestinationFolder& destination,
                                          IInstallProgressEventSink* sink, bool recordInLog) {
  std::unique_ptr<ZipArchive> archive;
  const DWORD lookupError = OpenZipResource(resourceName, &archive);
  if (lookupError || !archive) {
    const StepResult result =
        lookupError ? StepResult::FromWindowsError(lookupError) : StepResult::ArchiveDoesNotOpen();
    if (sink) {
      // The question and the quiet run's report say why the archive gave nothing.
      currentText_ = resourceName;
      errorText_ = result.Text();
      Raise(sink, ProgressEvent::Error);
    }
    return result;
  }

  const std::wstring& folder = destination.Path();
  const int count = archive->MemberCount();
  std::vector<std::wstring> names(static_cast<size_t>(count));
  std::vector<bool> safe(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) safe[i] = IsSafeMemberName(archive->Member(i).name, &names[i]);

  std::vector<bool> folders(static_cast<size_t>(count));
  std::vector<std::wstring> collisionNames(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    folders[i] = archive->Member(i).IsFolder();
    // A refused name touches nothing, so it collides with nothing.
    if (safe[i]) collisionNames[i] = names[i];
  }

  // The survey asks the file system once per file member; the questions go out on the workers,
  // the answers are taken in archive order.
  const PipelineLimits limits = ExtractionLimits();
  std::vector<DWORD> found(static_cast<size_t>(count), INVALID_FILE_ATTRIBUTES);
  ForEachOnWorkers(
      count, limits.workers,
      [&](int i) {
        if (!folders[i] && safe[i]) found[i] = destination.Attributes(names[i]);
      },
      pump_);
  std::vector<ExistingTarget> existing;
  std::vector<std::wstring> settingsFolders;
  for (int i = 0; i < count; ++i) {
    if (folders[i] || !safe[i]) continue;
    if (found[i] != INVALID_FILE_ATTRIBUTES) existing.push_back({names[i], found[i]});
    if (EndsWith(names[i], kSettingsExtension)) {
      PathParts parent(names[i]);
      parent.RemoveLast();
      const std::wstring parentFolder = parent.Join();
      if (std::find(settingsFolders.begin(), settingsFolders.end(), parentFolder) ==
          settingsFolders.end())
        settingsFolders.push_back(parentFolder);
    }
  }
  ClearTheWay(destination, existing, limits.workers, pump_);
  RemoveSupersededSettings(destination, settingsFolders);
  if (count == 0 || stopRequested_) return {};

  const std::vector<int> after = CollidingPredecessors(collisionNames, folders);
  std::vector<PlannedMember> plan(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) plan[i] = {archive->Member(i).size, after[i]};

  const int workers = std::clamp(limits.workers, 1, count);
  std::vector<std::unique_ptr<MemberWriter>> writers;
  for (int worker = 0; worker < workers; ++worker)
    writers.push_back(std::make_unique<MemberWriter>(*archive));
  MemberPipeline pipeline(
      std::move(plan), PipelineLimits{workers, limits.membersAhead, limits.bytesAhead},
      [&](int worker, int index, const std::function<void(DWORD)>& written) {
        // A name that would still lead out of the destination is refused
        // like an unwritable file, and nothing outside the destination is
        // touched for it.
        if (!safe[index]) return MemberOutcome{ZipResult::CannotCreateFile, 0, 0};
        return writers[worker]->Write(index, destination, names[index], written);
      });
  // While the job waits for a member, the window is pumped; a stop asked for meanwhile lets the
  // members up to |needed| - 1 finish and starts no other.
  const auto pumpFor = [this, &pipeline](int needed) -> std::function<void()> {
    if (!pump_) return {};
    return [this, &pipeline, needed] {
      pump_();
      if (stopRequested_) (void)pipeline.StopStarting(needed);
    };
  };

  const auto logMember = [&](int index, const MemberOutcome& outcome) {
    if (outcome.result == ZipResult::Success && recordInLog && !folders[index])
      AddLogLine(PathParts(folder).Append(names[index]).Join());
  };
  int i = 0;
  // A stop that the sink asks for takes effect at once: no member starts any more, this one is
  // still reported to its end.
  const auto raise = [&](ProgressEvent event) {
    Raise(sink, event);
    if (stopRequested_) (void)pipeline.StopStarting(i + 1);
  };
  for (; i < count && !stopRequested_; ++i) {
    const MemberOutcome outcome = pipeline.Take(i, pumpFor(i + 1));
    if (sink) raise(ProgressEvent::MemberStarting);
    currentText_ = names[i];
    logMember(i, outcome);
    if (outcome.result != ZipResult::Success && sink) {
      errorText_ = ZipResultText(outcome.result) + L"; unzipping into: " + folder;
      if (outcome.deleteError)
        errorText_ +=
            L" (error deleting existing file: " + SystemErrorText(outcome.deleteError) + L")";
      if (outcome.createError == kRefusedLinkError)
        errorText_ += L" (" + std::wstring(kRefusedLinkText) + L")";
      if (!outcome.fault.empty()) errorText_ += L" (" + outcome.fault + L")";
      raise(ProgressEvent::Error);
    }
    if (sink) raise(ProgressEvent::MemberDone);
    ++progressPosition_;
  }
  // After a stop, the members the workers had started are finished; what they wrote goes into the
  // log, so that the uninstaller removes it, but no event tells of them.
  const int end = pipeline.StopStarting(i);
  for (; i < end; ++i) logMember(i, pipeline.Take(i, pumpFor(end)));
  return {};
}

}  // namespace lumivane
