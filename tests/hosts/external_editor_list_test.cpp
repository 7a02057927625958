/*
 * Runs the step that writes the external-editor list against a scratch folder tree and compares
 * the resulting CSV byte for byte with lines put together here. Tests that run the whole step
 * first register Photoshop keys or write sibling programs, then call Model(), which discovers the
 * hosts at that moment, and give the model to a job. The step draws on the model's hosts and on
 * the programs below the overridden Program Files folder. Its outcome shows in the file, in the
 * job's log lines and in the events of the sink.
 */
#include "hosts/external_editor_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/install_model.h"
#include "hosts/custom_host.h"
#include "hosts/external_editor_info.h"
#include "hosts/lightroom_host.h"
#include "hosts/photoshop_discovery.h"
#include "platform/fault_seam.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/hosts/host_test_support.h"
#include "tests/support/error_recorder.h"
#include "tests/support/link_stand_ins.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// Members are built in declaration order, and the folders and list members are computed from
// scratch, so scratch must stay ahead of them. As a member, model also outlives the jobs in the
// test bodies, which are given a plain pointer to it.
class ExternalEditorListTest : public testing::Test {
 protected:
  ExternalEditorListTest() { CreateFolders(scratch / L"ProgramData"); }

  // Registers an installed Photoshop whose application folder is "Photoshop <version>".
  void AddPhotoshop(const std::wstring& version) {
    const std::wstring application = scratch / (L"Photoshop " + version);
    CreateFolders(application + L"\\Plug-ins");
    keys.Add(version, application + L"\\Plug-ins", application);
  }

  // The model over the registered Photoshop hosts and an installed Lightroom host.
  InstallModel& Model() {
    DiscoveredHosts hosts;
    AddPhotoshopHosts(hosts, keys.Key());
    CreateFolders(scratch / L"Roaming\\Adobe\\Lightroom");
    hosts.Add(std::make_unique<LightroomHost>(scratch / L"Roaming", L""));
    // A new model takes the place of the last one and destroys it, so a job made from an earlier
    // call must be gone by then. The fault loop below meets this by making its job inside the loop
    // body.
    model = std::make_unique<InstallModel>(std::make_unique<DiscoveredHosts>(std::move(hosts)));
    return *model;
  }

  std::wstring SiblingExecutable(const std::wstring& name) const {
    return scratch / (L"Program Files\\Quarnel\\" + name + L"\\Quarnel " + name + L" x64.exe");
  }

  static std::string Line(const std::wstring& executable, const std::wstring& name, int kind) {
    return ToUtf8(executable) + "," + ToUtf8(name) + "," + std::to_string(kind) +
           ",2,1003,100,ORIGINAL,\n";
  }

  std::string PhotoshopLine(const std::wstring& version) const {
    return Line(scratch / (L"Photoshop " + version + L"\\PhotoShop.exe"), L"Photoshop " + version,
                9);
  }

  ScratchFolder scratch;
  PhotoshopTestKeys keys;
  ScopedHostFolders folders{{scratch / L"Program Files", scratch / L"ProgramData", {}}};
  RecordingSink sink;
  const std::wstring list = scratch / L"ProgramData\\Quarnel\\Lumivane X4\\ExternalEditors.csv";
  std::unique_ptr<InstallModel> model;
};

TEST_F(ExternalEditorListTest, NamesOnlyTheNewestPhotoshopWhateverTheJobsHosts) {
  AddPhotoshop(L"120.0");
  AddPhotoshop(L"130.0");
  HostStepsJob job(&Model());
  // The job is narrowed to the 120 host, yet the list must name 130: the step chooses among the
  // model's discovered hosts, not among the job's.
  job.SetHosts({model->CopyDiscoveredHosts()[1]});
  ASSERT_EQ(job.Hosts()[0]->GetInfo(InfoKey::Version), L"120");

  job.WriteExternalEditorList(&sink);
  EXPECT_EQ(ReadTestFile(list), PhotoshopLine(L"130.0"));
  EXPECT_EQ(job.LogLines(), std::vector<std::string>{ToUtf8(list)});
}

// Both keys read as version 130, so the version cannot decide and the order of the hosts does. The
// host of key 130.0 stands first in the discovery although it is registered second here.
TEST_F(ExternalEditorListTest, EqualVersionsKeepTheEarlierHost) {
  AddPhotoshop(L"130");
  AddPhotoshop(L"130.0");
  HostStepsJob job(&Model());
  job.WriteExternalEditorList(&sink);
  EXPECT_EQ(ReadTestFile(list), PhotoshopLine(L"130.0"));
}

TEST_F(ExternalEditorListTest, SiblingsFollowThePhotoshopInTheirOrderAndEachLineIsLogged) {
  AddPhotoshop(L"60.0");
  WriteTestFile(SiblingExecutable(L"Veyrin 4"), "exe");
  WriteTestFile(SiblingExecutable(L"Ostrel 3"), "exe");
  WriteTestFile(list, "stale line\n");
  HostStepsJob job(&Model());

  job.WriteExternalEditorList(&sink);
  EXPECT_EQ(ReadTestFile(list), PhotoshopLine(L"60.0") +
                                    Line(SiblingExecutable(L"Ostrel 3"), L"Ostrel 3", 4) +
                                    Line(SiblingExecutable(L"Veyrin 4"), L"Veyrin 4", 4));
  EXPECT_EQ(job.LogCount(list), 3);
  EXPECT_EQ(job.LogLines().size(), 3u);
}

// A sibling product whose program could not be looked for is no sibling found missing.
TEST_F(ExternalEditorListTest, ASiblingThatCannotBeLookedForIsReportedNotLeftOut) {
  if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  WriteTestFile(SiblingExecutable(L"Ostrel 3"), "exe");
  const std::string good = Line(SiblingExecutable(L"Ostrel 3"), L"Ostrel 3", 4);
  for (unsigned long long call = 1;; ++call) {
    HostStepsJob job(&Model());
    ErrorRecorder errors(job);
    // Fails just the call with this number, once. The plan is set after Model() has run, so the
    // discovery is not hit. The number rises until a round meets no failure, which means that it
    // has passed the last call of the step.
    SetFaultPlanForTesting({call, false, ERROR_ACCESS_DENIED});
    job.WriteExternalEditorList(&errors);
    const bool failed = FailedCalls() > 0;
    ClearFaultPlanForTesting();
    if (!failed) break;
    if (ReadTestFile(list) != good) {
      EXPECT_FALSE(errors.errors.empty()) << "call " << call << ": the list is\n"
                                          << ReadTestFile(list);
    }
  }
}

TEST_F(ExternalEditorListTest, WithoutAnyEditorTheListIsDeletedAndNotWrittenAgain) {
  WriteTestFile(list, "stale line\n");
  SetFileAttributesW(list.c_str(), FILE_ATTRIBUTE_READONLY);
  HostStepsJob job(&Model());

  job.WriteExternalEditorList(&sink);
  EXPECT_FALSE(PathExists(list));
  EXPECT_TRUE(job.LogLines().empty());
}

// A link in the place of the maker's folder is never the installer's: it is moved aside, what it
// leads to is left alone, and the folder is made anew for the list.
TEST_F(ExternalEditorListTest, ALinkInThePlaceOfTheMakersFolderIsMovedAsideAndLeftAlone) {
  AddPhotoshop(L"60.0");
  WriteTestFile(list, "someone else's\n");
  const std::wstring programData = scratch / L"ProgramData";
  {
    ScopedLinkStandIns links({programData + L"\\Quarnel"});
    HostStepsJob job(&Model());
    job.WriteExternalEditorList(&sink);
    EXPECT_EQ(sink.Count(ProgressEvent::Error), 0);
    EXPECT_EQ(job.LogCount(list), 1);
  }
  WIN32_FIND_DATAW found;
  // The end of the moved folder's name is not known beforehand, so the folder is searched for by
  // pattern. The search must succeed before found.cFileName may be read.
  UniqueFindHandle find(FindFirstFileW((programData + L"\\Quarnel.moved-*").c_str(), &found));
  ASSERT_TRUE(find);
  EXPECT_EQ(
      ReadTestFile(programData + L"\\" + found.cFileName + L"\\Lumivane X4\\ExternalEditors.csv"),
      "someone else's\n");
  EXPECT_NE(ReadTestFile(list), "someone else's\n");
}

TEST_F(ExternalEditorListTest, APlantedListWithAnotherNameIsReplacedAndTheOtherFileKept) {
  AddPhotoshop(L"60.0");
  const std::wstring elsewhere = scratch / L"someone else's.csv";
  WriteTestFile(elsewhere, "someone else's\n");
  CreateFolders(scratch / L"ProgramData\\Quarnel\\Lumivane X4");
  // A hard link gives one file two names. Writing into the list in place would change the other
  // file as well, so the step has to put a new file under the list's name.
  ASSERT_TRUE(CreateHardLinkW(list.c_str(), elsewhere.c_str(), nullptr));
  HostStepsJob job(&Model());

  job.WriteExternalEditorList(&sink);
  EXPECT_EQ(ReadTestFile(list), PhotoshopLine(L"60.0"));
  EXPECT_EQ(ReadTestFile(elsewhere), "someone else's\n");
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(ExternalEditorListTest, LeftAsItIsWhenEditorsAreNotConfigured) {
  AddPhotoshop(L"60.0");
  WriteTestFile(SiblingExecutable(L"Ostrel 3"), "exe");
  WriteTestFile(list, "kept line\n");
  HostStepsJob job(&Model());
  model->SetConfigureExternalEditors(false);

  job.WriteExternalEditorList(&sink);
  EXPECT_EQ(ReadTestFile(list), "kept line\n");
  EXPECT_TRUE(job.LogLines().empty());
}

TEST_F(ExternalEditorListTest, AppendedLinesGoToTheEndInUtf8WithTheKindOfTheirHost) {
  WriteTestFile(list, "first\n");
  ExternalEditorInfo editor;
  // The literals are split after the escape because a hexadecimal escape takes in all hex digits
  // that follow: written in one piece, the b and e of "ber" would become part of the character's
  // number.
  editor.SetPath(HostPathKind::Executable,
                 L"C:\\Programme\\\x00DC"
                 L"ber\\e.exe");
  editor.SetInfo(InfoKey::ApplicationName,
                 L"\x00DC"
                 L"ber 1");
  CustomHost custom;
  HostStepsJob job(nullptr);

  job.AppendExternalEditorLine(&editor);
  job.AppendExternalEditorLine(&custom);
  EXPECT_EQ(ReadTestFile(list),
            "first\n"
            "C:\\Programme\\\xC3\x9C"
            "ber\\e.exe,\xC3\x9C"
            "ber 1,4,2,1003,100,ORIGINAL,\n"
            "Photoshop.exe,Custom Install 32,4,2,1003,100,ORIGINAL,\n");
  EXPECT_EQ(job.LogCount(list), 2);
}

// Asking for the path has a side effect: the folders above the list are made, while the list
// itself is not.
TEST_F(ExternalEditorListTest, ThePathCreatesTheListsFolders) {
  EXPECT_EQ(ExternalEditorListPath(), list);
  EXPECT_TRUE(PathExists(scratch / L"ProgramData\\Quarnel\\Lumivane X4"));
  EXPECT_FALSE(PathExists(list));
}

}  // namespace
