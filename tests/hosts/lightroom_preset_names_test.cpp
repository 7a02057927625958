// The presets' placeholder filling with an archive of the test's own whose member names are
// "../outside.lrtemplate" and "C:/drive.lrtemplate" beside the real preset.

#include <gtest/gtest.h>

#include "hosts/lightroom_host.h"
#include "hosts/lightroom_presets.h"
#include "tests/hosts/host_test_support.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

const char kPlaceholder[] = "%PROGRAMFILES%";

TEST(PresetMemberNames, OnlyFilesBelowTheTargetAreFilledUnderTheNamesTheExtractionGaveThem) {
  ScopedNoWaits noWaits;
  ScratchFolder scratch;
  ScopedHostFolders folders{{L"C:\\Program Files", {}, {}}};
  const std::wstring roaming = scratch / L"Users\\A\\AppData\\Roaming";
  const std::wstring target = roaming + L"\\Adobe\\Lightroom";
  CreateFolders(target);
  // A file of that name beside the target folder, where the raw member name points.
  const std::wstring outside = roaming + L"\\Adobe\\outside.lrtemplate";
  WriteTestFile(outside, kPlaceholder);
  LightroomHost host(roaming, L"");
  HostStepsJob job(nullptr);
  RecordingSink sink;

  EXPECT_EQ(job.InstallLightroomPresets(&host, &sink), 0);
  EXPECT_EQ(ReadTestFile(outside), kPlaceholder);
  EXPECT_FALSE(PathExists(target + L"\\outside.lrtemplate"));
  for (const wchar_t* name :
       {L"drive.lrtemplate", L"External Editor Presets\\Lumivane X4.lrtemplate"}) {
    const std::string text = ReadTestFile(target + L"\\" + name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.find(kPlaceholder), std::string::npos) << name;
    EXPECT_NE(text.find("C:\\\\Program Files"), std::string::npos) << name;
  }
}

}  // namespace
