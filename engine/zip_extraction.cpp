// Unpacking an archive resource into a folder, replacing what is there. A few workers write the
// members (engine/member_pipeline.h); the events, the texts and the log follow archive order here,
// on the job's thread.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/install_job.h"
#include "engine/member_pipeline.h"
#include "engine/member_writer.h"
#include "engine/zip_archive.h"
#include "platform/destination_folder.h"
#include "platform/held_folder.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

const wchar_t kSettingsExtension[] = L".f1s";

// A name as the file system compares names: without regard to case.
std::wstring ComparableName(const std::wstring& name) {
  std::wstring upper = name;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

// What stands in the folders that receive files, from one listing of each folder: the entries by
// their comparable names. A folder that is not there (or cannot be reached) has none.
class Survey {
 public:
  // Lists every folder of |folders| (relative to |destination|, "" the destination itself) on
  // |workers| threads while this one pumps.
  Survey(DestinationFolder& destination, const std::vector<std::wstring>& folders, int workers,
         const std::function<void()>& pump)
      : folders_(folders), entries_(folders.size()) {
    ForEachOnWorkers(
        static_cast<int>(folders_.size()), workers,
        [&](int i) {
          std::vector<HeldEntry> listed;
          if (destination.List(folders_[i], &listed)) return;
          for (HeldEntry& entry : listed)
            entries_[i].emplace(ComparableName(entry.name), std::move(entry));
        },
        pump);
  }
  // The entries of folder |folder| (an index into the folders).
  const std::map<std::wstring, HeldEntry>& Entries(size_t folder) const { return entries_[folder]; }
  const std::wstring& Folder(size_t folder) const { return folders_[folder]; }
  size_t FolderCount() const { return folders_.size(); }

 private:
  std::vector<std::wstring> folders_;
  std::vector<std::map<std::wstring, HeldEntry>> entries_;
};

// A new set of settings files supersedes the old one: remove every ".f1s" file of the folders
// that receive settings files from the archive, except those the archive replaces itself.
// Failures are of no consequence.
void RemoveSupersededSettings(DestinationFolder& destination, const Survey& survey,
                              const std::vector<bool>& receivesSettings,
                              const std::vector<std::set<std::wstring>>& arriving) {
  for (size_t folder = 0; folder < survey.FolderCount(); ++folder) {
    if (!receivesSettings[folder]) continue;
    for (const auto& [comparable, entry] : survey.Entries(folder))
      if (!entry.IsFolder() && EndsWithIgnoringCase(entry.name, kSettingsExtension) &&
          !arriving[folder].count(comparable))
        (void)destination.DeleteEntry(PathParts(survey.Folder(folder)).Append(entry.name).Join());
  }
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

  // What stays after the run can be taken back with it.
  if (recordInLog && journal_) destination.SetChangeRecorder(journal_.get());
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

  // The survey lists each folder that receives files once; what stood at each file member's
  // target decides whether its new file is made beside it and then put in its place.
  const PipelineLimits limits = ExtractionLimits();
  std::vector<std::wstring> surveyed;       // the folders, relative to the destination
  std::map<std::wstring, size_t> folderOf;  // by comparable name
  std::vector<size_t> memberFolder(static_cast<size_t>(count));
  std::vector<std::wstring> leafNames(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (folders[i] || !safe[i]) continue;
    PathParts parent(names[i]);
    if (parent.Count() == 0) continue;
    leafNames[i] = ComparableName(parent.Components().back());
    parent.RemoveLast();
    const std::wstring parentFolder = parent.Join();
    const auto [known, added] = folderOf.emplace(ComparableName(parentFolder), surveyed.size());
    if (added) surveyed.push_back(parentFolder);
    memberFolder[i] = known->second;
  }
  const Survey survey(destination, surveyed, limits.workers, pump_);
  std::vector<std::optional<HeldEntry>> existing(static_cast<size_t>(count));
  std::vector<bool> receivesSettings(surveyed.size());
  std::vector<std::set<std::wstring>> arriving(surveyed.size());
  for (int i = 0; i < count; ++i) {
    if (folders[i] || !safe[i] || leafNames[i].empty()) continue;
    const size_t folderIndex = memberFolder[i];
    const auto& entries = survey.Entries(folderIndex);
    if (const auto found = entries.find(leafNames[i]); found != entries.end())
      existing[i] = found->second;
    arriving[folderIndex].insert(leafNames[i]);
    if (EndsWith(names[i], kSettingsExtension)) receivesSettings[folderIndex] = true;
  }
  RemoveSupersededSettings(destination, survey, receivesSettings, arriving);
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
        return writers[worker]->Write(index, destination, names[index],
                                      existing[index] ? &*existing[index] : nullptr, written);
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
      if (outcome.leftError)
        errorText_ += L" (left behind, error deleting it: " + outcome.leftFile + L": " +
                      SystemErrorText(outcome.leftError) + L")";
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
