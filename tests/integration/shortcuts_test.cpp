// The shortcut step against folders and a record key of the test's own.

#include "integration/shortcuts.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "engine/info_by_key.h"
#include "integration/file_associations.h"
#include "platform/held_folder.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/integration/registry_probes.h"
#include "tests/integration/shell_link_probe.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

using Record = std::map<std::wstring, std::wstring>;

// A model stand-in that hands the step any text for a choice, not only the "1" and "0" the
// install model stores.
class ChoiceTexts final : public InfoByKey {
 public:
  // The arguments run desktop, Quick Launch, Start menu, so ChoiceTexts(L"0", L"0", L"1") asks for
  // the Start menu link alone.
  ChoiceTexts(std::wstring desktop, std::wstring quickLaunch, std::wstring startMenu)
      : texts_{{InfoKey::DesktopShortcut, std::move(desktop)},
               {InfoKey::QuickLaunchShortcut, std::move(quickLaunch)},
               {InfoKey::StartMenuShortcut, std::move(startMenu)}} {}
  // A key outside the three reads as empty text, which the step takes as a choice that is off.
  std::wstring GetInfo(InfoKey key) const override {
    const auto found = texts_.find(key);
    return found == texts_.end() ? std::wstring() : found->second;
  }
  // Writes are dropped, so the texts given to the constructor hold for the whole test.
  void SetInfo(InfoKey, const std::wstring&) override {}

 private:
  std::map<InfoKey, std::wstring> texts_;
};

class ShortcutsTest : public ::testing::Test {
 protected:
  // Makes the three places but not the publisher's folder below programs_, which the step has to
  // make itself.
  void SetUp() override {
    // ProbeShellLink needs COM on this thread. Without it every link would look as if it did not
    // load.
    ASSERT_TRUE(com_.succeeded());
    for (const std::wstring& folder : {desktop_, programs_, quickLaunch_})
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  // Deletes the key of this process with everything below it. The result is ignored because a test
  // that recorded nothing may have no key to delete.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, recordParent_.c_str()); }

  // The look-ups capture the fixture, so the returned places must not outlive it. Tests take a
  // copy and swap one look-up to make a single place fail. The step gets the parent key and keeps
  // its record in the "shortcuts" key below it.
  ShortcutPlaces Places() const {
    return {[this] { return desktop_; }, [this] { return programs_; },
            [this] { return quickLaunch_; }, recordParent_};
  }
  // Comparing the whole map catches a value too many as well as a missing or changed one.
  Record ReadRecord() const { return ProbeTexts(HKEY_CURRENT_USER, recordKey_); }
  // What an earlier installation left: a link file and the record naming it.
  void SeedEarlierInstallation() {
    WriteTestFile(earlierLink_, "earlier link");
    // RegSetKeyValueW makes the key if it is missing. It takes the size in bytes with the
    // terminating null: a path of 10 characters gives (10 + 1) * 2 = 22.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, recordKey_.c_str(), kEarlierName, REG_SZ,
                              earlierLink_.c_str(),
                              static_cast<DWORD>((earlierLink_.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  Record EarlierRecord() const { return {{kEarlierName, earlierLink_}}; }

  // The link at |path| starts the product and carries its name.
  void ExpectProductLink(const std::wstring& path) const {
    // Loads the link through the shell, so a file that merely exists under the right name does not
    // pass. The ASSERT returns before an empty result could be dereferenced.
    const std::optional<ShellLinkFacts> link = ProbeShellLink(path);
    ASSERT_TRUE(link) << path;
    // Windows paths differ in case without naming another file, hence the TRUE, which ignores
    // case. The -1 lengths mean null-terminated text.
    EXPECT_EQ(CompareStringOrdinal(link->target.c_str(), -1,
                                   ProductExecutablePath(L"Lumivane X4").c_str(), -1, TRUE),
              CSTR_EQUAL)
        << link->target;
    EXPECT_EQ(link->description, L"Lumivane X4");
  }

  // The same value name that the step gives its own desktop link, so a new desktop shortcut takes
  // over this entry instead of adding one beside it.
  static constexpr const wchar_t* kEarlierName = L"Lumivane X4 | desktop";
  ScopedComInitialization com_;
  ScratchFolder scratch_;
  // Members are initialised in the order of their declaration: scratch_ must stay above the paths
  // built from it, and recordParent_ above recordKey_.
  const std::wstring desktop_ = scratch_ / L"desktop";
  const std::wstring programs_ = scratch_ / L"programs";
  const std::wstring quickLaunch_ = scratch_ / L"quick launch";
  const std::wstring desktopLink_ = desktop_ + L"\\Lumivane X4.lnk";
  const std::wstring startMenuFolder_ = programs_ + L"\\Lumivane Software";
  const std::wstring startMenuLink_ = startMenuFolder_ + L"\\Lumivane X4.lnk";
  const std::wstring quickLaunchLink_ = quickLaunch_ + L"\\Lumivane X4.lnk";
  // Lies in none of the three places, so no run of the step writes to this path.
  const std::wstring earlierLink_ = scratch_ / L"earlier\\Lumivane X4.lnk";
  // The process id keeps test processes that run at the same time out of each other's records.
  const std::wstring recordParent_ =
      L"Software\\Quarnel\\Lumivane X4 shortcut tests\\" + std::to_wstring(GetCurrentProcessId());
  const std::wstring recordKey_ = recordParent_ + L"\\shortcuts";
};

struct TruthCase {
  const wchar_t* text;
  bool on;
};

class ChoiceTruthTest : public ShortcutsTest, public ::testing::WithParamInterface<TruthCase> {};

// Only the desktop text varies. The other two choices are off, one by "0" and one by empty text,
// so with an off desktop text no choice is on and the earlier record has to survive.
TEST_P(ChoiceTruthTest, OnlyEmptyZeroFalseAndFALSETurnAChoiceOff) {
  SeedEarlierInstallation();
  CreateShortcuts(ChoiceTexts(GetParam().text, L"0", L""), Places());
  if (GetParam().on) {
    ExpectProductLink(desktopLink_);
    EXPECT_EQ(ReadRecord(), (Record{{L"Lumivane X4 | desktop", desktopLink_}}));
  } else {
    EXPECT_FALSE(PathExists(desktopLink_));
    EXPECT_EQ(ReadRecord(), EarlierRecord());
  }
}

// The off texts match exactly: "False" is on although "false" and "FALSE" are off, and " 0" is on
// because the blank is not trimmed.
INSTANTIATE_TEST_SUITE_P(Texts, ChoiceTruthTest,
                         ::testing::Values(TruthCase{L"1", true}, TruthCase{L"False", true},
                                           TruthCase{L"yes", true}, TruthCase{L" 0", true},
                                           TruthCase{L"0", false}, TruthCase{L"false", false},
                                           TruthCase{L"FALSE", false}, TruthCase{L"", false}));

TEST_F(ShortcutsTest, EveryChoiceOffLeavesAnEarlierInstallationAlone) {
  SeedEarlierInstallation();
  CreateShortcuts(ChoiceTexts(L"0", L"false", L"FALSE"), Places());
  EXPECT_EQ(ReadRecord(), EarlierRecord());
  EXPECT_TRUE(PathExists(earlierLink_));
  for (const std::wstring& link : {desktopLink_, startMenuLink_, quickLaunchLink_})
    EXPECT_FALSE(PathExists(link)) << link;
}

TEST_F(ShortcutsTest, EveryChoiceOnMakesThreeLinksAndReplacesTheRecordAsAWhole) {
  SeedEarlierInstallation();
  CreateShortcuts(ChoiceTexts(L"1", L"1", L"1"), Places());
  for (const std::wstring& link : {desktopLink_, startMenuLink_, quickLaunchLink_})
    ExpectProductLink(link);
  EXPECT_EQ(ReadRecord(), (Record{{L"Lumivane X4 | desktop", desktopLink_},
                                  {L"Lumivane X4 | start_menu", startMenuLink_},
                                  {L"Lumivane X4 | quick_launch", quickLaunchLink_}}));
  // No longer recorded, but not the step's to delete.
  EXPECT_TRUE(PathExists(earlierLink_));
}

TEST_F(ShortcutsTest, TheStartMenuLinkGoesIntoThePublishersFolderWhetherOrNotItExists) {
  for (const bool folderExists : {false, true}) {
    // The first pass finds no folder and the step makes it. The second finds that folder with the
    // first pass's link still in it, so it also covers making a link where one already exists.
    EXPECT_EQ(PathExists(startMenuFolder_), folderExists);
    CreateShortcuts(ChoiceTexts(L"0", L"0", L"1"), Places());
    ExpectProductLink(startMenuLink_);
    EXPECT_EQ(ReadRecord(), (Record{{L"Lumivane X4 | start_menu", startMenuLink_}}));
    EXPECT_FALSE(PathExists(desktopLink_));
    EXPECT_FALSE(PathExists(quickLaunchLink_));
  }
}

TEST_F(ShortcutsTest, AFolderThatCannotBeFoundDropsOnlyItsOwnShortcut) {
  ShortcutPlaces places = Places();
  // An empty path is how a look-up says that it found no folder. The choice itself stays on, so
  // the missing place alone is what drops the shortcut.
  places.quickLaunchFolder = [] { return std::wstring(); };
  CreateShortcuts(ChoiceTexts(L"1", L"1", L"1"), places);
  ExpectProductLink(desktopLink_);
  ExpectProductLink(startMenuLink_);
  EXPECT_EQ(ReadRecord(), (Record{{L"Lumivane X4 | desktop", desktopLink_},
                                  {L"Lumivane X4 | start_menu", startMenuLink_}}));
}

// The Quick Launch folder is the user's: a second name of another file where a link goes must not
// get that file overwritten with the link's bytes.
TEST_F(ShortcutsTest, AnotherFilesNameWhereALinkGoesLeavesThatFileUnchanged) {
  const std::wstring victim = scratch_ / L"victim.ini";
  WriteTestFile(victim, "[someone else's]");
  // A hard link is a second name for the same data: writing into the file under the link's name
  // would change victim.ini too. The step has to put a new file under the name instead. Hard links
  // need one volume, which the shared scratch folder gives.
  for (const std::wstring& link : {quickLaunchLink_, desktopLink_})
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), victim.c_str(), nullptr)) << ToUtf8(link);

  CreateShortcuts(ChoiceTexts(L"1", L"1", L"0"), Places());

  EXPECT_EQ(ReadTestFile(victim), "[someone else's]");
  for (const std::wstring& link : {quickLaunchLink_, desktopLink_}) ExpectProductLink(link);
}

TEST_F(ShortcutsTest, AThreadWithoutComMakesAndRecordsNothing) {
  SeedEarlierInstallation();
  // COM is initialised per thread, and com_ covers only the thread that runs the test. The join
  // comes before the checks, so nothing is read while the step still works.
  std::thread withoutCom([this] { CreateShortcuts(ChoiceTexts(L"1", L"1", L"1"), Places()); });
  withoutCom.join();
  EXPECT_EQ(ReadRecord(), EarlierRecord());
  for (const std::wstring& link : {desktopLink_, startMenuLink_, quickLaunchLink_})
    EXPECT_FALSE(PathExists(link)) << link;
}

TEST_F(ShortcutsTest, RemovalDeletesTheRecordedLinksAndTheRecordButKeepsTheFolder) {
  CreateShortcuts(ChoiceTexts(L"1", L"1", L"1"), Places());
  // A recorded link that is already gone does not stop the others.
  ASSERT_TRUE(DeleteFileW(desktopLink_.c_str()));
  RemoveShortcuts(Places());
  for (const std::wstring& link : {startMenuLink_, quickLaunchLink_})
    EXPECT_FALSE(PathExists(link)) << link;
  // Only the record key goes. The parent key, which the caller named, and the publisher's folder
  // both stay, even though the folder's link is gone.
  EXPECT_FALSE(ProbeKeyExists(HKEY_CURRENT_USER, recordKey_));
  EXPECT_TRUE(ProbeKeyExists(HKEY_CURRENT_USER, recordParent_));
  EXPECT_TRUE(PathExists(startMenuFolder_));
}

// A place the shell names once and then not (a look-up that fails) leaves no link behind
// unreported: either every link goes with the record, or the removal fails and keeps the record.
TEST_F(ShortcutsTest, APlaceThatCannotBeNamedOnceLeavesNoLinkWithoutItsRecord) {
  // Each pass fails a different one of the removal's desktop look-ups. If the removal makes fewer
  // than |failing|, none fails and the pass checks a plain removal.
  for (int failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(testing::Message() << "look-up " << failing);
    CreateShortcuts(ChoiceTexts(L"1", L"1", L"1"), Places());
    int looks = 0;
    ShortcutPlaces flaky = Places();
    flaky.desktopFolder = [this, &looks, failing] {
      return ++looks == failing ? std::wstring() : desktop_;
    };
    const DWORD error = RemoveShortcuts(flaky);
    const bool recordStays = ProbeKeyExists(HKEY_CURRENT_USER, recordKey_);
    // An error and a kept record must come together: an error without the record would leave
    // nothing to retry from, and a record kept without an error would hide the leftover.
    EXPECT_EQ(error != 0, recordStays);
    if (!recordStays) {
      EXPECT_FALSE(PathExists(desktopLink_));
    }
    // With every look-up working again, this finishes what a failed removal left, so the next pass
    // starts without a desktop link.
    RemoveShortcuts(Places());
    EXPECT_FALSE(PathExists(desktopLink_));
  }
}

// A place reached only through a link keeps its shortcut and the record, and that is the
// removal's failure, never an absent shortcut.
TEST_F(ShortcutsTest, ALinkOnTheWayToAPlaceKeepsItsShortcutAndTheRecordAndFails) {
  for (const std::wstring& place : {desktop_, startMenuFolder_, quickLaunch_}) {
    SCOPED_TRACE(ToUtf8(place));
    CreateShortcuts(ChoiceTexts(L"1", L"1", L"1"), Places());
    {
      ScopedLinkStandIns links({place});
      EXPECT_EQ(RemoveShortcuts(Places()), kRefusedLinkError);
    }
    EXPECT_TRUE(PathExists(place + L"\\Lumivane X4.lnk"));
    EXPECT_TRUE(ProbeKeyExists(HKEY_CURRENT_USER, recordKey_));
    EXPECT_EQ(RemoveShortcuts(Places()), 0u);
    EXPECT_FALSE(PathExists(place + L"\\Lumivane X4.lnk"));
  }
}

TEST_F(ShortcutsTest, RemovalLeavesEveryRecordedFileThatIsNotALinkWhereTheStepMakesThem) {
  CreateShortcuts(ChoiceTexts(L"1", L"0", L"0"), Places());
  // What another program of the user may have written into the record instead.
  const std::wstring elsewhere = scratch_ / L"elsewhere\\Lumivane X4.lnk";
  const std::wstring notALink = desktop_ + L"\\notes.txt";
  const std::wstring deeper = desktop_ + L"\\sub\\Lumivane X4.lnk";
  // Begins with the desktop folder as text but leads to the file in "elsewhere", so a check of the
  // prefix alone would let it be deleted. It needs no file of its own, being another spelling of
  // |elsewhere|.
  const std::wstring climbing = desktop_ + L"\\..\\elsewhere\\Lumivane X4.lnk";
  for (const std::wstring& file : {elsewhere, notALink, deeper}) WriteTestFile(file, "kept");
  int index = 0;
  for (const std::wstring& file : {elsewhere, notALink, deeper, climbing})
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, recordKey_.c_str(),
                        (L"planted " + std::to_wstring(++index)).c_str(), REG_SZ, file.c_str(),
                        static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);

  RemoveShortcuts(Places());
  EXPECT_FALSE(PathExists(desktopLink_));
  for (const std::wstring& file : {elsewhere, notALink, deeper})
    EXPECT_EQ(ReadTestFile(file), "kept") << ToUtf8(file);
  // The planted values go with the record although their files stay: being no link of the step's
  // is no failure of the removal.
  EXPECT_FALSE(ProbeKeyExists(HKEY_CURRENT_USER, recordKey_));
}

struct RecordedPathCase {
  std::wstring path;
  bool removed;
};

TEST_F(ShortcutsTest, OnlyTheLinksTheStepMakesAreRemoved) {
  // Folder and file name match without regard to case, but the path is taken as written:
  // "desktop\..\desktop\Lumivane X4.lnk" is refused even though it leads to the real link. The
  // file must lie directly in its place, so the product's link name in programs_ itself does not
  // count.
  const RecordedPathCase cases[] = {
      {desktopLink_, true},
      {startMenuLink_, true},
      {quickLaunchLink_, true},
      {desktop_ + L"\\LUMIVANE X4.LNK", true},
      {scratch_ / L"DESKTOP\\Lumivane X4.lnk", true},
      {desktop_ + L"\\Another Name.LNK", false},
      {desktop_ + L"\\Other Program.lnk", false},
      {startMenuFolder_ + L"\\Other Program.lnk", false},
      {quickLaunch_ + L"\\Lumivane X4.lnk.lnk", false},
      {programs_ + L"\\Lumivane X4.lnk", false},
      {desktop_ + L"\\Lumivane X4.exe", false},
      {desktop_ + L"\\.lnk", false},
      {desktop_ + L"\\sub\\Lumivane X4.lnk", false},
      {desktop_ + L"\\..\\desktop\\Lumivane X4.lnk", false},
      {scratch_ / L"Lumivane X4.lnk", false},
      {L"", false},
  };
  for (const RecordedPathCase& c : cases)
    EXPECT_EQ(IsShortcutToRemove(c.path, Places()), c.removed) << ToUtf8(c.path);
  // A place that cannot be named matches nothing, so even the step's own Quick Launch link is not
  // one to remove then.
  ShortcutPlaces withoutQuickLaunch = Places();
  withoutQuickLaunch.quickLaunchFolder = [] { return std::wstring(); };
  EXPECT_FALSE(IsShortcutToRemove(quickLaunchLink_, withoutQuickLaunch));
}

}  // namespace
