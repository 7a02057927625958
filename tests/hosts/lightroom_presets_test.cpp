/*
 * Runs the Lightroom preset step against profile folders built in a scratch folder and checks what
 * it leaves behind: the preset files, the log, the progress events, the error text and the
 * returned code. The fixture supplies the folders, the job and the recording sink, and a test lays
 * out its profiles before it runs the step on a host. The expected text comes from a second,
 * unfilled extraction of the same archive whose placeholder is replaced in memory. The tests at
 * the end call FillPresetPlaceholder directly on small files, without a job or a host.
 */
#include "hosts/lightroom_presets.h"

#include <gtest/gtest.h>

#include "hosts/custom_host.h"
#include "hosts/lightroom_host.h"
#include "platform/held_folder.h"
#include "platform/path_parts.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/hosts/host_test_support.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// Relative to a Lightroom folder and without a leading backslash, so the path it is appended to
// must end in one.
const wchar_t kPreset[] = L"External Editor Presets\\Lumivane X4.lrtemplate";
const char kPlaceholder[] = "%PROGRAMFILES%";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself contained |from|
  // would not be replaced again and the loop ends.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct ReplacementCase {
  const wchar_t* programFiles;
  const char* replacement;
};

class PresetProgramFilesTextTest : public testing::TestWithParam<ReplacementCase> {};

TEST_P(PresetProgramFilesTextTest, DoublesBackslashesInUtf8) {
  EXPECT_EQ(PresetProgramFilesText(GetParam().programFiles), GetParam().replacement);
}

// A trailing backslash is dropped before the others are doubled, so "C:\Program Files\" gives the
// same text as "C:\Program Files". U+00E4 becomes the bytes C3 A4 and U+4E2D the bytes E4 B8 AD.
// An empty folder gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Folders, PresetProgramFilesTextTest,
    testing::Values(ReplacementCase{L"C:\\Program Files", "C:\\\\Program Files"},
                    ReplacementCase{L"C:\\Program Files\\", "C:\\\\Program Files"},
                    ReplacementCase{L"D:\\Progr\x00E4mme\\\x4E2D",
                                    "D:\\\\Progr\xC3\xA4mme\\\\\xE4\xB8\xAD"},
                    ReplacementCase{L"", ""}));

class LightroomPresetsTest : public testing::Test {
 protected:
  // The roaming application-data folder of the profile |name|, with a Lightroom folder when
  // |withLightroom| is true.
  std::wstring Profile(const std::wstring& name, bool withLightroom) {
    const std::wstring roaming = profiles + L"\\" + name + L"\\AppData\\Roaming";
    CreateFolders(withLightroom ? roaming + L"\\Adobe\\Lightroom" : roaming);
    return roaming;
  }

  static std::wstring PresetBelow(const std::wstring& roaming) {
    return roaming + L"\\Adobe\\Lightroom\\" + kPreset;
  }

  // The preset as the archive holds it, placeholder and all.
  std::string PristinePreset() {
    // A separate job keeps this extraction away from |job|, whose log and texts the tests check.
    InstallJob unpacker(nullptr);
    EXPECT_EQ(
        unpacker.ExtractZipResource(L"ZIP_FILE_LIGHTROOM", scratch / L"pristine", nullptr, false),
        StepResult());
    const std::string text = ReadTestFile(scratch / L"pristine\\" + kPreset);
    // Without a placeholder in the archive's preset, Replaced would change nothing and the
    // comparisons would pass even if the step filled nothing in.
    EXPECT_NE(text.find(kPlaceholder), std::string::npos);
    return text;
  }

  ScopedNoWaits noWaits;
  // Must stay above |profiles|, whose initializer uses it: members are initialized in the order of
  // their declaration.
  ScratchFolder scratch;
  std::wstring profiles = scratch / L"Users";
  ScopedHostFolders folders{{L"C:\\Program Files", {}, {}}};
  HostStepsJob job{nullptr};
  RecordingSink sink;
};

TEST_F(LightroomPresetsTest, EveryProfileGetsThePresetAndTheInstallingUsersFolderOnlyOnce) {
  const std::wstring a = Profile(L"A", true);
  const std::wstring b = Profile(L"B", true);
  // Profile A can be reached in two ways, as the installing user's folder and as one of the
  // folders below |profiles|; the log count of 1 shows that it is handled once.
  LightroomHost host(a, profiles);

  EXPECT_EQ(job.InstallLightroomPresets(&host, &sink), 0);
  const std::string filled = Replaced(PristinePreset(), kPlaceholder, "C:\\\\Program Files");
  EXPECT_EQ(ReadTestFile(PresetBelow(a)), filled);
  EXPECT_EQ(ReadTestFile(PresetBelow(b)), filled);
  EXPECT_EQ(job.LogCount(PresetBelow(a)), 1);
  EXPECT_EQ(job.LogCount(PresetBelow(b)), 1);
  EXPECT_EQ(sink.Count(ProgressEvent::Error), 0);
}

TEST_F(LightroomPresetsTest, AProfileReachedOnlyThroughALinkGetsNothingAndEachItemIsReported) {
  const std::wstring a = Profile(L"A", true);
  const std::wstring b = Profile(L"B", true);
  LightroomHost host(a, profiles);
  ScopedLinkStandIns links({b + L"\\Adobe"});

  // The refused profile does not fail the step: the result is still 0, and profile A gets its
  // filled preset.
  EXPECT_EQ(job.InstallLightroomPresets(&host, &sink), 0);
  EXPECT_FALSE(PathExists(b + L"\\Adobe\\Lightroom\\External Editor Presets"));
  EXPECT_EQ(job.LogCount(PresetBelow(b)), 0);
  EXPECT_EQ(ReadTestFile(PresetBelow(a)),
            Replaced(PristinePreset(), kPlaceholder, "C:\\\\Program Files"));
  EXPECT_EQ(sink.Count(ProgressEvent::Error), 2) << "the preset's folder and the preset itself";
  EXPECT_NE(job.ErrorText().find(L"a link on the way is not followed"), std::wstring::npos);
}

TEST_F(LightroomPresetsTest, APresetWithAnotherNameElsewhereKeepsItsPlaceholder) {
  const std::wstring a = Profile(L"A", true);
  LightroomHost host(a, L"");
  ASSERT_EQ(job.InstallLightroomPresets(&host, &sink), 0);
  // Between the extraction and the rewrite another program puts a second name on the preset.
  WriteTestFile(PresetBelow(a), "%PROGRAMFILES%");
  const std::wstring elsewhere = scratch / L"elsewhere.lrtemplate";
  // Both hard links name the same file data, so a rewrite through the preset's name would also
  // change |elsewhere|. The refusal therefore has to come before anything is written.
  ASSERT_TRUE(CreateHardLinkW(elsewhere.c_str(), PresetBelow(a).c_str(), nullptr));
  EXPECT_EQ(FillPresetPlaceholder(PresetBelow(a), "C:"), kRefusedLinkError);
  EXPECT_EQ(ReadTestFile(elsewhere), "%PROGRAMFILES%");
}

// What happens to a preset between its extraction and the filling of its placeholder.
struct ChangeAfterExtraction {
  const char* name;
  // AnotherName gives the preset a second hard link; LinkOnTheWay makes the folder that holds it
  // count as a link.
  enum class Kind { AnotherName, LinkOnTheWay } kind;
};

class PresetChangedAfterExtraction : public LightroomPresetsTest,
                                     public testing::WithParamInterface<ChangeAfterExtraction> {};

// A preset that the extraction put there and that then cannot be filled is reported, never taken
// for one that the extraction could not write (which it reported itself).
TEST_P(PresetChangedAfterExtraction, IsReportedAsTheFailureItIs) {
  const std::wstring a = Profile(L"A", true);
  const std::wstring preset = PresetBelow(a);
  const std::wstring elsewhere = scratch / L"elsewhere.lrtemplate";
  PathParts presetFolder(preset);
  presetFolder.RemoveLast();
  // Stays false until the preset is written; otherwise the extraction itself would already be
  // refused at that folder.
  bool linked = false;
  SetLinkStandInForTesting([&](const std::wstring& path) {
    return linked && CompareStringOrdinal(path.c_str(), -1, presetFolder.Join().c_str(), -1,
                                          TRUE) == CSTR_EQUAL;
  });
  // Once the extraction has written the preset, it changes.
  struct ChangingSink final : IInstallProgressEventSink {
    std::function<void()> change;
    RecordingSink* recording;
    void OnProgress(ProgressEvent event) override {
      recording->OnProgress(event);
      // MemberDone can come for other members first, so the change waits until the preset exists.
      // Clearing |change| afterwards makes it happen once, and the test for it keeps an empty
      // function from being called.
      if (event == ProgressEvent::MemberDone && change && PathExists(preset)) {
        change();
        change = {};
      }
    }
    std::wstring preset;
  } changing;
  changing.recording = &sink;
  changing.preset = preset;
  switch (GetParam().kind) {
    case ChangeAfterExtraction::Kind::AnotherName:
      changing.change = [&] { CreateHardLinkW(elsewhere.c_str(), preset.c_str(), nullptr); };
      break;
    case ChangeAfterExtraction::Kind::LinkOnTheWay:
      changing.change = [&] { linked = true; };
      break;
  }
  LightroomHost host(a, L"");

  EXPECT_EQ(job.InstallLightroomPresets(&host, &changing), 0);
  SetLinkStandInForTesting({});
  // The one log entry shows that the extraction did write the preset; the single error then
  // belongs to the filling, and the current text still names the preset.
  EXPECT_EQ(job.LogCount(preset), 1);
  EXPECT_EQ(sink.Count(ProgressEvent::Error), 1);
  EXPECT_EQ(job.CurrentText(), preset);
  EXPECT_NE(ReadTestFile(preset).find(kPlaceholder), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PresetChangedAfterExtraction,
    testing::Values(ChangeAfterExtraction{"AnotherName", ChangeAfterExtraction::Kind::AnotherName},
                    ChangeAfterExtraction{"LinkOnTheWay",
                                          ChangeAfterExtraction::Kind::LinkOnTheWay}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightroomPresetsTest, AnInstallingUserWithoutAFolderPutsNoPresetAnywhere) {
  const std::wstring c = Profile(L"C", false);
  const std::wstring b = Profile(L"B", true);
  LightroomHost host(c, profiles);
  // Rules out a missing Lightroom as the reason for ERROR_NOT_FOUND below: the host counts as
  // installed, yet C has no Lightroom folder. B's folder does not make up for that, and no event
  // is sent.
  ASSERT_TRUE(host.IsInstalled());

  EXPECT_EQ(job.InstallLightroomPresets(&host, &sink), ERROR_NOT_FOUND);
  EXPECT_FALSE(PathExists(PresetBelow(b)));
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(LightroomPresetsTest, OtherHostsHaveNoLightroomFolder) {
  CustomHost host;
  host.SetPath(HostPathKind::PluginFolder, scratch.Path());
  EXPECT_EQ(job.InstallLightroomPresets(&host, &sink), ERROR_NOT_FOUND);
  EXPECT_TRUE(job.LogLines().empty());
}

TEST_F(LightroomPresetsTest, ANonAsciiProgramFilesFolderIsWrittenInUtf8AndAgainOnTheNextRun) {
  const std::wstring programFiles = L"D:\\Progr\x00E4mme \x4E2D";
  // Takes the place of the fixture's folders while this test runs.
  ScopedHostFolders nonAscii{{programFiles, {}, {}}};
  const std::wstring a = Profile(L"A", true);
  LightroomHost host(a, L"");

  ASSERT_EQ(job.InstallLightroomPresets(&host, &sink), 0);
  const std::string filled =
      Replaced(PristinePreset(), kPlaceholder, "D:\\\\Progr\xC3\xA4mme \xE4\xB8\xAD");
  EXPECT_EQ(ReadTestFile(PresetBelow(a)), filled);

  // The second run meets a preset that is already filled and must end with the same text, with no
  // backslash doubled twice.
  ASSERT_EQ(job.InstallLightroomPresets(&host, &sink), 0);
  EXPECT_EQ(ReadTestFile(PresetBelow(a)), filled);
}

TEST(FillPresetPlaceholder, ReplacesEveryOccurrenceAndEndsTheTextAtAZeroByte) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"x.lrtemplate";
  // The zero byte is appended as a character because a literal would end there. The 46 bytes
  // written shrink to 23: each 14-character placeholder becomes the 5 characters C:\\P, and the
  // zero byte and "tail" are dropped. The file must therefore be cut to its new length.
  WriteTestFile(path,
                std::string("a=\"%PROGRAMFILES%\\\\x\", b=\"%PROGRAMFILES%\"") + '\0' + "tail");
  EXPECT_EQ(FillPresetPlaceholder(path, "C:\\\\P"), 0u);
  EXPECT_EQ(ReadTestFile(path), "a=\"C:\\\\P\\\\x\", b=\"C:\\\\P\"");
}

// An empty preset has nothing to fill; a locked or missing one stays as it is, and says why.
TEST(FillPresetPlaceholder, LeavesEmptyLockedAndMissingFilesAlone) {
  ScratchFolder scratch;
  const std::wstring empty = scratch / L"empty.lrtemplate";
  WriteTestFile(empty, "");
  EXPECT_EQ(FillPresetPlaceholder(empty, "C:"), 0u);
  EXPECT_EQ(ReadTestFile(empty), "");

  const std::wstring locked = scratch / L"locked.lrtemplate";
  WriteTestFile(locked, "%PROGRAMFILES%");
  {
    // The handle shares reading only, so opening the file for writing fails while it is held. The
    // block closes it before the content is checked.
    UniqueFileHandle reader(CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    EXPECT_EQ(FillPresetPlaceholder(locked, "C:"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(ReadTestFile(locked), "%PROGRAMFILES%");

  EXPECT_EQ(FillPresetPlaceholder(scratch / L"missing.lrtemplate", "C:"),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The failed call must not have created the file either.
  EXPECT_FALSE(PathExists(scratch / L"missing.lrtemplate"));
}

}  // namespace
