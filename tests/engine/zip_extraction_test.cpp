/*
 * Unpacks zip archives kept as resources into scratch folders and checks what is left on disk,
 * which events a sink receives, what the job logs and what step result comes back. The Extraction
 * fixture joins one folder, one job and one recording sink, while tests that need a journal, a
 * trusted destination or several rounds build their own jobs. A member that fails is reported
 * through the sink and leaves the step result a success; only an archive that is absent or does
 * not open fails the step. Hooks for waits, links and ownership are process-wide, so a test that
 * sets one has to clear it before the next test runs. The last tests check ZipArchive,
 * ZipResultText and StepResult without extracting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/install_job.h"
#include "engine/install_model.h"
#include "engine/journal.h"
#include "engine/step_result.h"
#include "engine/zip_archive.h"
#include "platform/destination_folder.h"
#include "platform/held_folder.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "platform/waits.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// What the job showed at the moment of one event. It is copied because the job's text and position
// move on with the next member.
struct Observed {
  ProgressEvent event;
  std::wstring currentText;
  int position;
};

// Keeps the events in the order they arrive. |errorTexts| gets an entry only on Error, so its nth
// entry belongs to the nth Error in |seen|. Nothing clears either list: a second extraction with
// the same sink adds to them. The job is held by a bare pointer and has to outlive the sink.
class RecordingSink : public IInstallProgressEventSink {
 public:
  explicit RecordingSink(InstallJob* job) : job_(job) {}
  void OnProgress(ProgressEvent event) override {
    seen.push_back({event, job_->CurrentText(), job_->ProgressPosition()});
    if (event == ProgressEvent::Error) errorTexts.push_back(job_->ErrorText());
  }
  std::vector<ProgressEvent> Events() const {
    std::vector<ProgressEvent> events;
    for (const Observed& o : seen) events.push_back(o.event);
    return events;
  }
  std::vector<Observed> seen;
  std::vector<std::wstring> errorTexts;

 private:
  InstallJob* job_;
};

// The names of the entries of |folder|, sorted: what an extraction leaves there.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  // A folder that does not exist gives the same empty list as an empty one.
  if (!find) return names;
  // FindFirstFileW has already filled |entry|, so the body runs once before the first
  // FindNextFileW; a plain while loop would lose the first name.
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &entry));
  // The order in which Windows lists entries depends on the file system; sorting lets callers
  // compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The fixture's folder as a destination, its changes noted in a run journal of its own when
// |journalled|.
struct Destination {
  Destination(const std::wstring& path, bool journalled) : folder(path) {
    if (!journalled) return;
    // An ASSERT cannot be used in a constructor, as it returns a value-less result from the
    // function. A failure is noted here, and the tests assert on |journal| afterwards before they
    // go on.
    EXPECT_EQ(RunJournal::Begin(journalFolder / L"run.journal", &journal), 0u);
    folder.SetChangeRecorder(journal.get());
  }
  // The order of these members matters: they are destroyed from the bottom up, so |folder| goes
  // before the journal whose raw pointer it was given, and the journal goes before the scratch
  // folder its file lies in.
  ScratchFolder journalFolder;
  std::unique_ptr<RunJournal> journal;
  DestinationFolder folder;
};

// Shared setting of the extraction tests. The wait hook adds up the milliseconds the code asks to
// wait, so a test can show that nothing was waited for. The hook captures the fixture, which is
// why TearDown has to take it out before the fixture is destroyed.
class Extraction : public testing::Test {
 protected:
  void SetUp() override {
    SetWaitHookForTesting([this](DWORD ms) { waited += ms; });
  }
  void TearDown() override { SetWaitHookForTesting({}); }

  // Extracts into the fixture's folder with the fixture's job. Without a sink the job gets null,
  // which is how the tests check that reporting is optional.
  StepResult Extract(const wchar_t* resource, bool withSink = true) {
    return job.ExtractZipResource(resource, folder.Path(), withSink ? &sink : nullptr, true);
  }
  // Builds the expected log: the full path of each name as UTF-8, in the order given. Names are
  // written with backslashes here, as they are on disk, while the sink reports them with the
  // archive's forward slashes.
  std::vector<std::string> LoggedUnder(std::vector<std::wstring> names) {
    std::vector<std::string> lines;
    for (const std::wstring& name : names) lines.push_back(ToUtf8(folder / name));
    return lines;
  }

  // The job takes the address of |model| and the sink that of |job|, so these have to stay
  // declared in this order.
  ScratchFolder folder;
  InstallModel model;
  InstallJob job{&model};
  RecordingSink sink{&job};
  std::atomic<DWORD> waited{0};
};

TEST_F(Extraction, MembersInArchiveOrderWithTwoEventsEach) {
  // A default StepResult carries code 0 and stands for success.
  ASSERT_EQ(Extract(L"ORDERED"), StepResult());
  const std::vector<std::wstring> names{L"folder/", L"folder/a.txt", L"b.txt", L"folder/sub/c.dll"};
  ASSERT_EQ(sink.seen.size(), 2 * names.size());
  // Each member fills two places in |seen|: for i = 1, seen[2] is the start of folder/a.txt at
  // position 1 and seen[3] is its end. The position counts finished members, so it still equals i
  // at the start and reaches 4 after the last one.
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(sink.seen[2 * i].event, ProgressEvent::MemberStarting);
    EXPECT_EQ(sink.seen[2 * i].position, static_cast<int>(i));
    EXPECT_EQ(sink.seen[2 * i + 1].event, ProgressEvent::MemberDone);
    EXPECT_EQ(sink.seen[2 * i + 1].currentText, names[i]);
  }
  EXPECT_EQ(sink.seen[2].currentText, L"folder/");  // still the previous member's name
  EXPECT_EQ(job.ProgressPosition(), 4);
  EXPECT_EQ(ReadTestFile(folder / L"folder\\sub\\c.dll"), "charlie\n");
  // Three lines for four members: the folder member raises events and moves the position, but is
  // not logged.
  EXPECT_EQ(job.LogLines(), LoggedUnder({L"folder\\a.txt", L"b.txt", L"folder\\sub\\c.dll"}));
  EXPECT_EQ(waited.load(), 0u) << "nothing was replaced";
}

TEST_F(Extraction, FilesGetTheirStoredAttributesAndTimes) {
  ASSERT_EQ(Extract(L"ORDERED"), StepResult());
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW((folder / L"b.txt").c_str(), GetFileExInfoStandard, &data));
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE);
  SYSTEMTIME written{};
  // FileTimeToSystemTime gives UTC, so the year, month and hour checked below do not depend on the
  // time zone of the machine.
  FileTimeToSystemTime(&data.ftLastWriteTime, &written);
  EXPECT_EQ(written.wYear, 2010);  // 1262304000 is 2010-01-01 00:00 UTC
  EXPECT_EQ(written.wMonth, 1);
  EXPECT_EQ(written.wHour, 0);
  EXPECT_TRUE(GetFileAttributesW((folder / L"folder").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Extraction, ExistingFilesAreReplacedEvenReadOnlyAndExistingFoldersAreNoError) {
  WriteTestFile(folder / L"folder\\a.txt", "old");
  // Windows refuses to delete a read-only file or to open it for writing, so the extraction has to
  // deal with the attribute to get its new file in place.
  SetFileAttributesW((folder / L"folder\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(Extract(L"ORDERED"), StepResult());
  EXPECT_EQ(ReadTestFile(folder / L"folder\\a.txt"), "alpha\n");
  for (const Observed& o : sink.seen) EXPECT_NE(o.event, ProgressEvent::Error);
  EXPECT_EQ(job.LogLines().size(), 3u) << "the folder member is not logged";
  EXPECT_EQ(waited.load(), 0u) << "the new file takes the old one's place at once";

  // Over an installation: every file exists, the folders too.
  ASSERT_EQ(Extract(L"ORDERED"), StepResult());
  // |seen| now holds the events of both runs. In the second one b.txt is read-only as well, from
  // the attributes the first run gave it.
  for (const Observed& o : sink.seen) EXPECT_NE(o.event, ProgressEvent::Error);
  EXPECT_EQ(ReadTestFile(folder / L"b.txt").size(), 48u);
}

TEST_F(Extraction, AFileInUseIsReportedWithTheReasonItCouldNotBeDeleted) {
  const std::wstring busy = folder / L"folder\\a.txt";
  WriteTestFile(busy, "old");
  // Sharing only reads makes deleting the file fail with ERROR_SHARING_VIOLATION as long as
  // |holder| is open, yet lets ReadTestFile look at the contents further down. The handle has to
  // stay open until the test ends.
  UniqueFileHandle holder(CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);
  // The step succeeds although one member fails; the failure shows in the sink alone.
  ASSERT_EQ(Extract(L"ORDERED"), StepResult());
  // Asserted rather than expected, because the next check reads the first entry.
  ASSERT_EQ(sink.errorTexts.size(), 1u);
  EXPECT_EQ(sink.errorTexts[0], L"Couldn't create/open file; unzipping into: " + folder.Path() +
                                    L" (error deleting existing file: " +
                                    InstallJob::SystemErrorText(ERROR_SHARING_VIOLATION) + L")");
  EXPECT_EQ(ReadTestFile(folder / L"b.txt").size(), 48u) << "the other members still arrive";
  EXPECT_EQ(ReadTestFile(busy), "old");
  EXPECT_EQ(NamesIn(folder / L"folder"), (std::vector<std::wstring>{L"a.txt", L"sub"}))
      << "the new file that could not take its place is gone";
}

// A real folder where a file member goes is not the member's to replace, with a journal or
// without: the member fails, named with the reason, and the folder stays as it was (the commit
// leaves nothing of it behind); a link to a folder in a member's place goes as the link itself.
TEST_F(Extraction, AFolderInAFilesPlaceFailsThatMemberAndStays) {
  const std::wstring inTheWay = folder / L"b.txt\\inside.txt";
  const std::wstring linked = folder / L"folder\\sub\\c.dll";
  for (const bool journalled : {false, true}) {
    SCOPED_TRACE(journalled ? "with a journal" : "without a journal");
    // This makes b.txt a folder, with a file in it that would be lost if the member replaced the
    // folder.
    WriteTestFile(inTheWay, "the user's");
    // The previous round left a real file at c.dll. The tree is built again, parents before
    // children, so that c.dll is a folder once more.
    RemoveTree(folder / L"folder");
    for (const wchar_t* made : {L"folder", L"folder\\sub", L"folder\\sub\\c.dll"})
      ASSERT_TRUE(CreateDirectoryW((folder / made).c_str(), nullptr));
    ScopedLinkStandIns links({linked});
    Destination destination(folder.Path(), journalled);
    ASSERT_EQ(journalled, destination.journal != nullptr);
    InstallJob run(&model);
    RecordingSink seen(&run);
    ASSERT_EQ(run.ExtractZipResource(L"ORDERED", destination.folder, &seen, true), StepResult());
    if (std::unique_ptr<RunJournal>& journal = destination.journal) {
      ASSERT_EQ(journal->Commit(), 0u);
      // The message reads the first entry only when the expectation fails, and then the list has
      // one.
      EXPECT_TRUE(journal->LeftForNextStart().empty()) << journal->LeftForNextStart()[0];
      // |destination.folder| was given this journal's raw pointer, so nothing more may be changed
      // through it in this round.
      journal.reset();
      EXPECT_TRUE(NamesIn(destination.journalFolder.Path()).empty())
          << "the journal and its backups are gone";
    }
    std::vector<std::wstring> failed;
    for (const Observed& o : seen.seen)
      if (o.event == ProgressEvent::Error) failed.push_back(o.currentText);
    EXPECT_EQ(failed, std::vector<std::wstring>{L"b.txt"});
    EXPECT_EQ(seen.errorTexts,
              std::vector<std::wstring>{L"Couldn't create/open file; unzipping into: " +
                                        folder.Path() + L" (error deleting existing file: " +
                                        InstallJob::SystemErrorText(ERROR_ACCESS_DENIED) + L")"});
    EXPECT_EQ(ReadTestFile(inTheWay), "the user's");
    EXPECT_EQ(ReadTestFile(linked), "charlie\n");
    EXPECT_EQ(run.LogLines(), LoggedUnder({L"folder\\a.txt", L"folder\\sub\\c.dll"}));
  }
}

TEST_F(Extraction, AFileIsReplacedOnlyByACompleteNewOneAndNothingElseIsLeftBehind) {
  // Without a journal the new file is made beside the old one; with one, the old file goes into
  // the run's backups first and comes back when the new one does not arrive whole.
  for (const bool journalled : {false, true}) {
    WriteTestFile(folder / L"bad.txt", "old");
    (void)SetFileAttributesW((folder / L"good.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    // In the second round good.txt may still be read-only, and this write would fail; hence the
    // attribute is cleared first. In the first round there is no such file yet, so that call's
    // result is ignored.
    WriteTestFile(folder / L"good.txt", "old");
    SetFileAttributesW((folder / L"good.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    Destination destination(folder.Path(), journalled);
    // Stops the test if the journal did not begin, and checks that the round without one really
    // has none.
    ASSERT_EQ(journalled, destination.journal != nullptr);
    InstallJob run(&model);
    ASSERT_EQ(run.ExtractZipResource(L"CORRUPT", destination.folder, nullptr, true), StepResult());
    EXPECT_EQ(ReadTestFile(folder / L"bad.txt"), "old") << "a damaged member replaces nothing";
    EXPECT_NE(ReadTestFile(folder / L"good.txt"), "old");
    // The full listing shows that no half-written or temporary file stays beside the members.
    EXPECT_EQ(NamesIn(folder.Path()),
              (std::vector<std::wstring>{L"after.txt", L"bad.txt", L"good.txt"}));
    EXPECT_EQ(run.LogLines(), LoggedUnder({L"good.txt", L"after.txt"}));
    if (destination.journal) {
      // bad.txt is checked before and after the commit: the old file comes back during the
      // extraction itself, and the commit must not undo that.
      ASSERT_EQ(destination.journal->Commit(), 0u);
      EXPECT_EQ(ReadTestFile(folder / L"bad.txt"), "old") << "the commit keeps what came back";
      EXPECT_TRUE(NamesIn(destination.journalFolder.Path()).empty())
          << "the backups, a read-only one too";
    }
  }
}

// Which file a path names, and when it was last written.
struct FileIdentity {
  ULONGLONG index = 0;
  ULONGLONG written = 0;
  bool operator==(const FileIdentity& other) const {
    return index == other.index && written == other.written;
  }
};

FileIdentity IdentityOf(const std::wstring& path) {
  UniqueFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return {};
  // Windows hands out each number in two halves of 32 bits. High 1 and low 2 give 0x100000002. The
  // high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return {(ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
          (ULONGLONG{information.ftLastWriteTime.dwHighDateTime} << 32) |
              information.ftLastWriteTime.dwLowDateTime};
}

// Gives |path| a last-write time of its own, which a file written anew from the archive loses.
void StampTime(const std::wstring& path) {
  // Asking only for the right to write attributes also works on a read-only file such as b.txt,
  // which could not be opened for writing data.
  UniqueFileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // A failing ASSERT leaves only this function; the calling test is marked as failed but goes on.
  // The two nulls leave the creation and access times as they are.
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &now)) << ToUtf8(path);
}

TEST_F(Extraction, AReinstallationLeavesTheAdministratorsUnchangedFilesAloneAndLogsThem) {
  // Wine keeps no owners: the stand-in makes every file and folder the administrators' but the
  // foreign file (and, in one case, the folder of the unchanged one).
  const std::wstring foreign = folder / L"folder\\a.txt";
  const std::wstring changed = folder / L"folder\\sub\\c.dll";
  const std::wstring unchanged = folder / L"b.txt";
  struct Case {
    bool administratorsOnly;  // the destination is a folder only administrators write to
    bool folderTheirs;        // and the folder holding the unchanged file is theirs alone
    bool unchangedStays;
  };
  const Case* current = nullptr;
  struct StandIn {
    explicit StandIn(std::function<bool(const std::wstring&)> owned) {
      SetAdministratorsEntryStandInForTesting(std::move(owned));
    }
    // Clears the hook, which captures locals by reference. |standIn| is declared after them and so
    // is destroyed first, also when an ASSERT ends the test early.
    ~StandIn() { SetAdministratorsEntryStandInForTesting({}); }
  } standIn([&](const std::wstring& path) {
    // The foreign file is never the administrators'. The destination folder is theirs only when
    // |folderTheirs| says so, and other paths are. With {true, false, false} b.txt itself is
    // theirs but its folder is not, so it is made new.
    return path != foreign && (current->folderTheirs || path != folder.Path());
  });
  // The unchanged file stays only when both conditions hold; each of the other two cases takes one
  // of them away.
  for (const Case& c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    current = &c;
    RemoveTree(folder / L"folder");
    (void)SetFileAttributesW(unchanged.c_str(), FILE_ATTRIBUTE_NORMAL);
    // DeleteFileW fails on a read-only file, and the previous round left b.txt read-only, so the
    // attribute has to go first.
    DeleteFileW(unchanged.c_str());
    InstallJob first(&model);
    ASSERT_EQ(first.ExtractZipResource(L"ORDERED", folder.Path(), nullptr, true), StepResult());
    // The archive would bring back its own stored time, so a stamp that is still there shows that
    // the file was not written. It also means that the unchanged file has to be recognised
    // although its time differs from the archive's.
    for (const std::wstring& file : {foreign, changed, unchanged}) StampTime(file);
    // With the size equal, only comparing the contents can tell that this file was changed.
    WriteTestFile(changed, "CHARLIE\n");  // the same size, other bytes
    StampTime(changed);
    // Taken after the last stamp; an earlier reading would differ from the later one even for a
    // file left alone.
    const FileIdentity before[] = {IdentityOf(foreign), IdentityOf(changed), IdentityOf(unchanged)};

    InstallJob again(&model);
    RecordingSink seen(&again);
    DestinationFolder destination(folder.Path());
    if (c.administratorsOnly) destination.TrustAsAdministratorsOnly(L"");
    ASSERT_EQ(again.ExtractZipResource(L"ORDERED", destination, &seen, true), StepResult());

    for (const Observed& o : seen.seen) EXPECT_NE(o.event, ProgressEvent::Error);
    EXPECT_EQ(again.LogLines(), LoggedUnder({L"folder\\a.txt", L"b.txt", L"folder\\sub\\c.dll"}))
        << "every member is logged, whether written or left alone";
    EXPECT_EQ(IdentityOf(unchanged) == before[2], c.unchangedStays)
        << c.administratorsOnly << c.folderTheirs;
    EXPECT_FALSE(IdentityOf(foreign) == before[0]) << "a file of somebody else's is made new";
    EXPECT_FALSE(IdentityOf(changed) == before[1]) << "a changed file is made new";
    EXPECT_EQ(ReadTestFile(changed), "charlie\n");
    EXPECT_EQ(ReadTestFile(unchanged).size(), 48u);
    EXPECT_TRUE(GetFileAttributesW(unchanged.c_str()) & FILE_ATTRIBUTE_READONLY);
  }
}

TEST_F(Extraction, MembersBehindALinkAreRefusedAndWhatLiesThereIsLeftAlone) {
  // The destination lies below the temporary folder, so every folder on the way is held.
  ASSERT_TRUE(IsBelowTrustedRoot(folder.Path()));
  WriteTestFile(folder / L"folder\\a.txt", "someone else's");
  // A real folder shown as a link: had the extraction followed it, the write would land on the
  // file above and be seen.
  ScopedLinkStandIns links({folder / L"folder"});
  ASSERT_EQ(Extract(L"ORDERED"), StepResult());

  EXPECT_EQ(ReadTestFile(folder / L"folder\\a.txt"), "someone else's");
  EXPECT_FALSE(PathExists(folder / L"folder\\sub"));
  EXPECT_EQ(ReadTestFile(folder / L"b.txt").size(), 48u) << "the other members still arrive";
  EXPECT_EQ(job.LogLines(), LoggedUnder({L"b.txt"}));
  // The folder member and the two files below it: each is reported with the reason.
  ASSERT_EQ(sink.errorTexts.size(), 3u);
  for (const std::wstring& text : sink.errorTexts)
    EXPECT_EQ(text, L"Couldn't create/open file; unzipping into: " + folder.Path() +
                        L" (a link on the way is not followed)");
  std::vector<std::wstring> refused;
  for (const Observed& o : sink.seen)
    if (o.event == ProgressEvent::Error) refused.push_back(o.currentText);
  // Refusing the folder member does not settle the ones below it: each is tried and refused by
  // itself, in archive order.
  EXPECT_EQ(refused, (std::vector<std::wstring>{L"folder/", L"folder/a.txt", L"folder/sub/c.dll"}));
}

TEST_F(Extraction, SettingsFilesBehindALinkAreNotRemoved) {
  WriteTestFile(folder / L"presets\\old.f1s", "someone else's");
  ScopedLinkStandIns links({folder / L"presets"});
  ASSERT_EQ(Extract(L"SETTINGS"), StepResult());
  EXPECT_TRUE(PathExists(folder / L"presets\\old.f1s"));
  EXPECT_FALSE(PathExists(folder / L"presets\\new.f1s"));
  EXPECT_TRUE(PathExists(folder / L"other\\readme.txt"));
}

TEST_F(Extraction, EmptyArchiveRaisesNothing) {
  // An archive without members is a success with no events, unlike one that does not open, which
  // fails and raises Error.
  ASSERT_EQ(Extract(L"EMPTY"), StepResult());
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_EQ(job.ProgressPosition(), 0);
}

TEST_F(Extraction, NamesThatClimbOutLandInsideOrAreRefused) {
  // What lies beside the destination is neither replaced nor deleted.
  ScratchFolder outside;
  // Seen from |destination|, "../up.txt" names exactly this file, so a member that climbed out
  // would overwrite it. Nesting the destination keeps such a write inside a scratch folder.
  const std::wstring beside = outside / L"up.txt";
  WriteTestFile(beside, "keep");
  const std::wstring destination = outside / L"destination";
  CreateDirectoryW(destination.c_str(), nullptr);
  // Runs without a sink, so the two errors counted below come from the second extraction alone.
  ASSERT_EQ(job.ExtractZipResource(L"ODD_NAMES", destination, nullptr, false), StepResult());
  EXPECT_EQ(ReadTestFile(beside), "keep");

  ASSERT_EQ(Extract(L"ODD_NAMES"), StepResult());
  EXPECT_EQ(ReadTestFile(folder / L"drive.txt"), "alpha\n");
  EXPECT_EQ(ReadTestFile(folder / L"lead.txt"), "alpha\n");
  EXPECT_EQ(ReadTestFile(folder / L"inside\\parent.txt"), "alpha\n");
  // "../up.txt" and "..\up2.txt" cannot be made safe: two failing members, nothing outside.
  PathParts parent(folder.Path());
  parent.RemoveLast();
  EXPECT_FALSE(PathExists(parent.Join() + L"\\up.txt"));
  EXPECT_FALSE(PathExists(parent.Join() + L"\\up2.txt"));
  ASSERT_EQ(sink.errorTexts.size(), 2u);
  // A refused name carries no reason in brackets, unlike a member stopped by a link or by a file
  // in use.
  EXPECT_EQ(sink.errorTexts[0], L"Couldn't create/open file; unzipping into: " + folder.Path());
  EXPECT_EQ(job.LogLines(), LoggedUnder({L"drive.txt", L"lead.txt", L"inside\\parent.txt"}));
}

TEST_F(Extraction, SupersededSettingsFilesGoOnlyWhereNewOnesArrive) {
  WriteTestFile(folder / L"presets\\old.f1s", "old");
  // A superseded file has to go even when it is read-only.
  SetFileAttributesW((folder / L"presets\\old.f1s").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteTestFile(folder / L"other\\kept.f1s", "kept");
  ASSERT_EQ(Extract(L"SETTINGS"), StepResult());
  EXPECT_FALSE(PathExists(folder / L"presets\\old.f1s"));
  EXPECT_TRUE(PathExists(folder / L"presets\\new.f1s"));
  EXPECT_TRUE(PathExists(folder / L"other\\kept.f1s"));
}

TEST_F(Extraction, CorruptMemberIsReportedAndTheRestStillArrives) {
  ASSERT_EQ(Extract(L"CORRUPT"), StepResult());
  // Three members give seven events: the damaged second one has an Error between its start and its
  // end. MemberDone still follows, so a sink can count on it after a failure too.
  EXPECT_EQ(sink.Events(),
            (std::vector<ProgressEvent>{ProgressEvent::MemberStarting, ProgressEvent::MemberDone,
                                        ProgressEvent::MemberStarting, ProgressEvent::Error,
                                        ProgressEvent::MemberDone, ProgressEvent::MemberStarting,
                                        ProgressEvent::MemberDone}));
  // Index 3 is the Error: two events of good.txt and the start of bad.txt come before it.
  EXPECT_EQ(sink.seen[3].currentText, L"bad.txt");
  ASSERT_EQ(sink.errorTexts.size(), 1u);
  EXPECT_EQ(sink.errorTexts[0],
            ZipResultText(ZipResult::Corrupt) + L"; unzipping into: " + folder.Path());
  EXPECT_FALSE(PathExists(folder / L"bad.txt")) << "no damaged file is left behind";
  EXPECT_EQ(job.LogLines(), LoggedUnder({L"good.txt", L"after.txt"}));
}

TEST_F(Extraction, AWorkerWhoseWorkThrowsFailsThatMemberOnlyAndSaysWhy) {
  // The layer asks the stand-in about every folder a worker makes on its way: the one on the way
  // to c.dll throws, as a fault deep down in a member's file work would.
  SetLinkStandInForTesting([](const std::wstring& path) -> bool {
    if (EndsWith(path, L"\\folder\\sub")) throw std::runtime_error("no room for the folder");
    return false;
  });
  const StepResult result = Extract(L"ORDERED");
  SetLinkStandInForTesting({});
  ASSERT_EQ(result, StepResult());

  std::vector<std::wstring> failed;
  for (const Observed& o : sink.seen)
    if (o.event == ProgressEvent::Error) failed.push_back(o.currentText);
  EXPECT_EQ(failed, std::vector<std::wstring>{L"folder/sub/c.dll"});
  ASSERT_EQ(sink.errorTexts.size(), 1u);
  // The text of the exception ends up in the brackets, so what() has to be fit for a user to read.
  EXPECT_EQ(sink.errorTexts[0], L"Error writing to file; unzipping into: " + folder.Path() +
                                    L" (Unexpected fault: no room for the folder)");
  EXPECT_EQ(job.LogLines(), LoggedUnder({L"folder\\a.txt", L"b.txt"}));
  EXPECT_EQ(ReadTestFile(folder / L"b.txt").size(), 48u) << "the other members still arrive";
  EXPECT_FALSE(PathExists(folder / L"folder\\sub\\c.dll"));
}

TEST_F(Extraction, WithoutASinkNothingIsReportedButProgressAdvances) {
  ASSERT_EQ(Extract(L"CORRUPT", false), StepResult());
  // All three members count, the damaged one included.
  EXPECT_EQ(job.ProgressPosition(), 3);
  EXPECT_EQ(job.ErrorText(), L"");
  // The damaged member is still refused and the rest still arrives.
  EXPECT_FALSE(PathExists(folder / L"bad.txt"));
  EXPECT_EQ(job.LogLines(), LoggedUnder({L"good.txt", L"after.txt"}));
}

TEST_F(Extraction, StopRequestTakesEffectBeforeTheNextMember) {
  // Asks for the stop as soon as the first member is done. That member is finished and counted, so
  // the position is 1, and the step still ends as a success. |job| has no initial value and has to
  // be set before the extraction.
  struct StoppingSink : IInstallProgressEventSink {
    InstallJob* job;
    void OnProgress(ProgressEvent event) override {
      if (event == ProgressEvent::MemberDone) job->RequestStop();
    }
  } stopping;
  stopping.job = &job;
  ASSERT_EQ(job.ExtractZipResource(L"ORDERED", folder.Path(), &stopping, true), StepResult());
  EXPECT_EQ(job.ProgressPosition(), 1);
}

struct MissingCase {
  const wchar_t* resource;
  StepResult result;
};

// Runs the whole Extraction fixture once for each resource below.
class ExtractionMissing : public Extraction, public testing::WithParamInterface<MissingCase> {};

TEST_P(ExtractionMissing, RaisesErrorNamingTheResource) {
  EXPECT_EQ(Extract(GetParam().resource), GetParam().result);
  // A single Error and no MemberStarting: the step fails before it reaches a member. With no
  // member to name, the current text holds the resource's name.
  EXPECT_EQ(sink.Events(), std::vector<ProgressEvent>{ProgressEvent::Error});
  EXPECT_EQ(sink.seen[0].currentText, GetParam().resource);
  ASSERT_EQ(sink.errorTexts.size(), 1u);
  EXPECT_EQ(sink.errorTexts[0], GetParam().result.Text()) << "the question says why";
  // Without this the comparison above would also hold for two empty texts.
  EXPECT_FALSE(sink.errorTexts[0].empty());
  EXPECT_EQ(Extract(GetParam().resource, false), GetParam().result);
  // Still the one event of the first run: the run without a sink returns the same result and
  // reports nothing.
  EXPECT_EQ(sink.seen.size(), 1u);
}

// One resource that is not there, which gives a Windows error, and two that are there but cannot
// be opened as archives, which share a result of their own.
INSTANTIATE_TEST_SUITE_P(
    Resources, ExtractionMissing,
    testing::Values(MissingCase{L"NO_SUCH_ARCHIVE",
                                StepResult::FromWindowsError(ERROR_RESOURCE_NAME_NOT_FOUND)},
                    MissingCase{L"NOT_A_ZIP", StepResult::ArchiveDoesNotOpen()},
                    MissingCase{L"CUT_DIRECTORY", StepResult::ArchiveDoesNotOpen()}));

TEST_F(Extraction, AnArchiveWhoseDirectoryEndsEarlyInstallsNothingOfIt) {
  ASSERT_EQ(Extract(L"CUT_DIRECTORY"), StepResult::ArchiveDoesNotOpen());
  // folder/ is the first member of the whole archive, so its absence shows that the extraction did
  // not start on the members it could still have found.
  EXPECT_FALSE(PathExists(folder / L"folder"));
  EXPECT_TRUE(job.LogLines().empty());
  EXPECT_EQ(CountZipMembers(L"CUT_DIRECTORY"), 0);
  EXPECT_EQ(CountZipMembers(L"ORDERED"), 4) << "the same members with the whole directory";
}

TEST(ZipArchive, CountsMembersFoldersIncluded) {
  // folder/ counts as a member, but folder/sub does not: it appears only within the name of c.dll.
  // An archive that is missing or does not open counts 0, just like an empty one, so the count
  // cannot tell these apart.
  EXPECT_EQ(CountZipMembers(L"ORDERED"), 4);
  EXPECT_EQ(CountZipMembers(L"EMPTY"), 0);
  EXPECT_EQ(CountZipMembers(L"NOT_A_ZIP"), 0);
  EXPECT_EQ(CountZipMembers(L"NO_SUCH_ARCHIVE"), 0);
}

// Each open of a resource gives an archive of its own, the directory read once: one that goes
// leaves another of the same resource whole, and an archive that does not open opens no more the
// next time.
TEST(ZipArchive, EachOpenOfAResourceGivesAnArchiveOfItsOwn) {
  std::unique_ptr<ZipArchive> first;
  std::unique_ptr<ZipArchive> second;
  ASSERT_EQ(OpenZipResource(L"ORDERED", &first), 0u);
  ASSERT_EQ(OpenZipResource(L"ORDERED", &second), 0u);
  // The return value 0 is not enough to go on, as the cut archive below shows; the pointer has to
  // be checked before it is used.
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  first.reset();
  ASSERT_EQ(second->MemberCount(), 4);
  EXPECT_EQ(second->Member(1).name, L"folder/a.txt");
  ZipReader reader(*second);
  ASSERT_EQ(reader.Open(1), ZipResult::Success);
  // folder/a.txt holds "alpha\n", 6 bytes, so one Read into 16 bytes takes all of it.
  char bytes[16] = {};
  unsigned got = 0;
  ASSERT_EQ(reader.Read(bytes, sizeof bytes, &got), ZipResult::Success);
  EXPECT_EQ(got, second->Member(1).size);
  EXPECT_EQ(reader.Close(), ZipResult::Success);
  for (int open = 0; open < 2; ++open) {
    std::unique_ptr<ZipArchive> cut;
    // The resource is found, hence no Windows error, but no archive comes out of it. Callers have
    // to check both the code and the pointer.
    EXPECT_EQ(OpenZipResource(L"CUT_DIRECTORY", &cut), 0u);
    EXPECT_FALSE(cut);
  }
}

TEST(ZipArchive, ResultTexts) {
  // The texts are compared letter for letter, odd spelling included, so changing one in
  // ZipResultText means changing it here. The last case is a number without a text of its own,
  // which falls back to a general one.
  EXPECT_EQ(ZipResultText(ZipResult::Success), L"Success");
  EXPECT_EQ(ZipResultText(static_cast<ZipResult>(256)), L"Culdn't duplicate handle");
  EXPECT_EQ(ZipResultText(static_cast<ZipResult>(83886080)),
            L"Zip-bug: an internal error during flation");
  EXPECT_EQ(ZipResultText(static_cast<ZipResult>(7)), L"unknown zip result code");
}

TEST(StepResult, SaysWhatItCarriesAndGivesItsText) {
  // One row for each way to make a result. The default one is a Windows error with code 0, which
  // counts as not failed and has an empty text.
  struct Case {
    StepResult result;
    StepResult::Kind kind;
    DWORD code;
    std::wstring text;
  };
  const Case cases[] = {
      {StepResult(), StepResult::Kind::WindowsError, 0, L""},
      {StepResult::FromWindowsError(ERROR_ACCESS_DENIED), StepResult::Kind::WindowsError,
       ERROR_ACCESS_DENIED, InstallJob::SystemErrorText(ERROR_ACCESS_DENIED)},
      {StepResult::FromZipResult(ZipResult::Corrupt), StepResult::Kind::ZipResult, 0x700,
       L"Zipfile is corrupt or not a zipfile"},
      {StepResult::ArchiveDoesNotOpen(), StepResult::Kind::ArchiveDoesNotOpen, 262144,
       L"Caller: there was a previous error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.GetKind(), c.kind) << c.code;
    EXPECT_EQ(c.result.Code(), c.code);
    // Failure follows from the code alone: 0 is success, whatever the kind.
    EXPECT_EQ(c.result.Failed(), c.code != 0) << c.code;
    EXPECT_EQ(c.result.Text(), c.text) << c.code;
  }
  // Equality has to look at the kind as well, or a zip result with code 262144 would pass for an
  // archive that does not open.
  EXPECT_NE(StepResult::FromZipResult(ZipResult::PreviousError), StepResult::ArchiveDoesNotOpen())
      << "the same number, another kind";
}

}  // namespace
