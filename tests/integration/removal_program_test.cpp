#include "integration/removal_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install_model.h"
#include "engine/installation_log.h"
#include "integration/removal.h"
#include "platform/file_system.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "tests/support/installer_process.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

const std::wstring kQuestionEnglish = L"Are you sure you want to uninstall Lumivane X4?";
const std::wstring kCompletedEnglish = L"Uninstall has completed. ";
const HWND kOwner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4242));

// What the command did, in order: a message box or the removal itself.
struct Step {
  enum Kind { Box, Removal } kind;
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT style = 0;
  InstallModel* model = nullptr;
};

// Answers the message boxes with |answer|, acts out the removal with |removalResult|, and records
// every step instead of showing a window or touching the machine.
class RemovalFlowTest : public testing::Test {
 protected:
  void SetUp() override {
    SetRemovalMessageBoxForTesting(
        [this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
          steps_.push_back({Step::Box, owner, text, caption, style});
          return answer_;
        });
    SetRemovalForTesting([this](InstallModel& model) {
      steps_.push_back({Step::Removal, nullptr, L"", L"", 0, &model});
      return removalResult_;
    });
  }
  void TearDown() override {
    SetRemovalMessageBoxForTesting({});
    SetRemovalForTesting({});
    SetUserInterfaceLanguageForTesting(0);
  }
  size_t Count(Step::Kind kind) const {
    size_t count = 0;
    for (const Step& step : steps_) count += step.kind == kind;
    return count;
  }

  int answer_ = IDYES;
  DWORD removalResult_ = 0;
  std::vector<Step> steps_;
};

TEST_F(RemovalFlowTest, YesRemovesAndThenReportsCompletion) {
  InstallModel model;
  removalResult_ = ERROR_FILE_NOT_FOUND;

  EXPECT_EQ(RunRemovalCommand(kOwner, model), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  ASSERT_EQ(steps_.size(), 3u);
  EXPECT_EQ(steps_[0].kind, Step::Box);
  EXPECT_EQ(steps_[0].owner, kOwner);
  EXPECT_EQ(steps_[0].text, kQuestionEnglish);
  EXPECT_EQ(steps_[0].caption, L"Uninstall");
  // Yes destroys the installation: No is the default answer.
  EXPECT_EQ(steps_[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(steps_[1].kind, Step::Removal);
  EXPECT_EQ(steps_[1].model, &model);
  EXPECT_EQ(steps_[2].kind, Step::Box);
  EXPECT_EQ(steps_[2].owner, kOwner);
  EXPECT_EQ(steps_[2].text, kCompletedEnglish);
  EXPECT_EQ(steps_[2].caption, L"Uninstall");
  EXPECT_EQ(steps_[2].style, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
}

TEST_F(RemovalFlowTest, AnyOtherAnswerChangesNothing) {
  InstallModel model;
  for (int answer : {IDNO, IDCANCEL, 0}) {
    SCOPED_TRACE(answer);
    steps_.clear();
    answer_ = answer;
    EXPECT_EQ(RunRemovalCommand(kOwner, model), static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_EQ(Count(Step::Removal), 0u);
    EXPECT_EQ(Count(Step::Box), 1u);
  }
}

struct LanguageCase {
  LANGID language;
  const wchar_t* question;
  const wchar_t* completed;
};

TEST_F(RemovalFlowTest, MessagesComeInTheUsersLanguage) {
  const LanguageCase cases[] = {
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), kQuestionEnglish.c_str(),
       kCompletedEnglish.c_str()},
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
       L"Sind Sie sicher, dass Sie Lumivane X4 deinstallieren m\x00F6"
       L"chten?",
       L"Deainstallation wurde abgeschlossen. "},
      {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH),
       L"\x00CA"
       L"tes-vous s\x00FB"
       L"r de vouloir d\x00E9sinstaller Lumivane X4?",
       L"La d\x00E9sinstallation est termin\x00E9"
       L"e. "},
  };
  InstallModel model;
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    SetUserInterfaceLanguageForTesting(c.language);
    steps_.clear();
    (void)RunRemovalCommand(kOwner, model);
    ASSERT_EQ(steps_.size(), 3u);
    EXPECT_EQ(steps_[0].text, c.question);
    EXPECT_EQ(steps_[2].text, c.completed);
  }
}

// --- The uninstaller program's command line ---

const std::wstring kProgram =
    L"\"C:\\Program Files\\Lumivane Software\\Lumivane X4 Uninstaller.exe\"";

struct CommandCase {
  const char* name;
  std::wstring arguments;
  int answer;
  DWORD removalResult;
  DWORD exitCode;
  size_t boxes;
  size_t removals;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const CommandCase kCommandCases[] = {
    {"UninstallStringAsksAndRemoves", L"\"Lumivane X4\"", IDYES, 0, 0, 2, 1},
    {"UninstallStringAnsweredNoKeepsEverything", L"\"Lumivane X4\"", IDNO, 0, ERROR_CANCELLED, 1,
     0},
    {"QuietRemovesWithoutAWindow", L"\"Lumivane X4\" /quiet", IDNO, 0, 0, 0, 1},
    {"QuietReportsAnUnreadableLog", L"\"Lumivane X4\" /quiet", IDNO, ERROR_FILE_NOT_FOUND,
     ERROR_FILE_NOT_FOUND, 0, 1},
    {"OtherProductIsRefused", L"\"Corvalen\" /quiet", IDYES, 0, ERROR_INVALID_PARAMETER, 0, 0},
    {"OtherProductWithoutQuietIsRefusedSilently", L"\"Corvalen\"", IDYES, 0,
     ERROR_INVALID_PARAMETER, 0, 0},
    {"ProductNameInOtherCaseIsRefused", L"\"lumivane x4\" /quiet", IDYES, 0,
     ERROR_INVALID_PARAMETER, 0, 0},
    {"MissingProductNameIsRefused", L"", IDYES, 0, ERROR_INVALID_PARAMETER, 0, 0},
    {"QuietAloneIsRefused", L"/quiet", IDYES, 0, ERROR_INVALID_PARAMETER, 0, 0},
    {"UnquotedProductNameIsTwoArguments", L"Lumivane X4 /quiet", IDYES, 0, ERROR_INVALID_PARAMETER,
     0, 0},
    {"UnknownOptionIsRefused", L"\"Lumivane X4\" /Quiet", IDYES, 0, ERROR_INVALID_PARAMETER, 0, 0},
    {"ExtraArgumentIsRefused", L"\"Lumivane X4\" /quiet /quiet", IDYES, 0, ERROR_INVALID_PARAMETER,
     0, 0},
};

class UninstallerCommandTest : public RemovalFlowTest,
                               public testing::WithParamInterface<CommandCase> {};

TEST_P(UninstallerCommandTest, ExitCodeAndStepsFollowTheCommandLine) {
  const CommandCase& c = GetParam();
  answer_ = c.answer;
  removalResult_ = c.removalResult;
  const std::wstring commandLine = kProgram + (c.arguments.empty() ? L"" : L" " + c.arguments);

  EXPECT_EQ(RunUninstaller(commandLine.c_str()), c.exitCode);

  EXPECT_EQ(Count(Step::Box), c.boxes);
  EXPECT_EQ(Count(Step::Removal), c.removals);
  if (c.boxes == 2) {
    EXPECT_EQ(steps_[0].owner, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UninstallerCommandTest, testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The built uninstaller ---

// The uninstaller as the build makes it; the test program's first argument names it.
class UninstallerProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = InstallerPath();
    ASSERT_TRUE(PathExists(path_)) << ToUtf8(path_);
  }
  std::wstring path_;
};

TEST_F(UninstallerProgramTest, CarriesTheTextsAndAskForAdministratorRights) {
  UniqueModule module(LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(module);
  for (LANGID language : {1033, 1031, 1036, 4})
    EXPECT_NE(FindResourceExW(module.get(), RT_STRING, MAKEINTRESOURCEW(256 / 16 + 1), language),
              nullptr)
        << language;
  HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module.get(), manifest)));
  ASSERT_NE(bytes, nullptr);
  const std::string text(bytes, SizeofResource(module.get(), manifest));
  EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos);
}

TEST_F(UninstallerProgramTest, RefusesAnotherProductWithoutChangingAnything) {
  // An installation log that names one file: a removal would delete both.
  const std::wstring log = InstallationLogPath();
  ASSERT_FALSE(log.empty());
  ASSERT_TRUE(CreateFolderPath(log.substr(0, log.find_last_of(L'\\'))));
  const bool hadLog = PathExists(log);
  const std::string previousLog = hadLog ? ReadTestFile(log) : std::string();
  ScratchFolder folder;
  const std::wstring logged = folder / L"installed.txt";
  WriteTestFile(logged, "installed");
  const std::string seeded = ToUtf8(logged) + "\r\n";
  WriteTestFile(log, seeded);

  EXPECT_EQ(RunProgram(path_, L"\"Corvalen\" /quiet"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(ReadTestFile(log), seeded);
  EXPECT_EQ(ReadTestFile(logged), "installed");
  if (hadLog) {
    WriteTestFile(log, previousLog);
  } else {
    DeleteFileW(log.c_str());
  }
}

}  // namespace
