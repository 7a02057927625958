/*
 * Checks the layer that counts system calls made through the sys:: functions and makes chosen ones
 * fail with a given error. A plan holds the number of the call to fail, whether later calls fail
 * too, and the error. Tests either parse a plan from text or set one directly, make calls, and
 * compare their results and the counters. The plan is state shared by the whole program, so it has
 * to be set after any preparation that must succeed and cleared afterwards.
 */
#include "platform/fault_seam.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/system_calls.h"
#include "tests/support/test_folders.h"

using namespace lumivane;

namespace {

// Every test ends with no plan in force, so that the other tests of the program run undisturbed.
class FaultSeam : public testing::Test {
 protected:
  // Skips the tests that need calls to fail. FaultPlanText does not use this fixture, so the
  // parser is tested in every build.
  void SetUp() override {
    if (!IsFaultSeamBuilt()) GTEST_SKIP() << "the build has no fault seam";
  }
  void TearDown() override { ClearFaultPlanForTesting(); }
};

// A plan reads as a call number, an optional "+" for that call and all later ones, then ":" and an
// error by name or decimal code. "12+:sharing-violation" gives call 12, persistent,
// ERROR_SHARING_VIOLATION. Only "0", which fails no call, may go without an error; "3:0" is
// refused because code 0 means success.
TEST(FaultPlanText, ReadsTheFormsOfThePlan) {
  const struct {
    const wchar_t* text;
    bool valid;
    unsigned long long call;
    bool persistent;
    DWORD error;
  } cases[] = {
      {L"0", true, 0, false, ERROR_ACCESS_DENIED},
      {L"7:access-denied", true, 7, false, ERROR_ACCESS_DENIED},
      {L"12+:sharing-violation", true, 12, true, ERROR_SHARING_VIOLATION},
      {L"3:disk-full", true, 3, false, ERROR_DISK_FULL},
      {L"3+:path-not-found", true, 3, true, ERROR_PATH_NOT_FOUND},
      {L"1:out-of-memory", true, 1, false, ERROR_NOT_ENOUGH_MEMORY},
      {L"40:1224", true, 40, false, 1224},
      {L"", false, 0, false, 0},
      {L"7", false, 0, false, 0},  // failing needs an error
      {L"+3:disk-full", false, 0, false, 0},
      {L"3:", false, 0, false, 0},
      {L"3:disk-empty", false, 0, false, 0},
      {L"3:0", false, 0, false, 0},
      {L"3-:disk-full", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    FaultPlan plan;
    EXPECT_EQ(ParseFaultPlan(c.text, &plan), c.valid) << c.text;
    // For refused texts only the return value counts; the other columns of those rows are fillers.
    if (!c.valid) continue;
    EXPECT_EQ(plan.call, c.call) << c.text;
    EXPECT_EQ(plan.persistent, c.persistent) << c.text;
    EXPECT_EQ(plan.error, c.error) << c.text;
  }
}

TEST_F(FaultSeam, FailsOnlyTheNthCallOnce) {
  ScratchFolder scratch;
  const std::wstring missing = scratch / L"missing";
  SetFaultPlanForTesting({3, false, ERROR_SHARING_VIOLATION});
  for (int call = 1; call <= 5; ++call) {
    // Cleared in each round so that the error read below comes from this call and not from the one
    // before.
    SetLastError(0);
    const DWORD attributes = sys::GetFileAttributesW(missing.c_str());
    EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
    // The file is missing, so the real calls fail as well. Only the error code shows that call 3
    // was failed by the plan.
    EXPECT_EQ(GetLastError(), call == 3 ? ERROR_SHARING_VIOLATION : ERROR_FILE_NOT_FOUND) << call;
  }
  EXPECT_EQ(CountedCalls(), 5u);
  EXPECT_EQ(FailedCalls(), 1u);
  EXPECT_EQ(FirstFailedCall(), L"GetFileAttributesW");
}

TEST_F(FaultSeam, FailsEveryCallFromTheNthOn) {
  SetFaultPlanForTesting({2, true, ERROR_DISK_FULL});
  HKEY key = nullptr;
  EXPECT_EQ(sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  // Called directly and not through sys::, so it is not counted. Otherwise it would be call 2, and
  // the failures would add up to 4.
  RegCloseKey(key);
  for (int call = 2; call <= 4; ++call) {
    key = nullptr;
    EXPECT_EQ(sys::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key),
              ERROR_DISK_FULL);
  }
  // Calls 2, 3 and 4; the first one reached the registry.
  EXPECT_EQ(FailedCalls(), 3u);
}

// Each kind of result fails as the system's own function fails.
TEST_F(FaultSeam, EachCallFailsInItsOwnForm) {
  const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL,
                          ERROR_PATH_NOT_FOUND, ERROR_NOT_ENOUGH_MEMORY};
  for (DWORD error : errors) {
    // Persistent from the first call, so one plan covers all the kinds of call below.
    SetFaultPlanForTesting({1, true, error});
    SetLastError(0);
    EXPECT_EQ(sys::CreateFileW(L"C:\\windows\\win.ini", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), error);
    // Starts at a value other than 0, so that the check below proves the failing call resets it.
    DWORD written = 7;
    SetLastError(0);
    EXPECT_FALSE(sys::WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), error);
    EXPECT_EQ(written, 0u);
    // Registry functions return their error instead of setting the last error.
    EXPECT_EQ(sys::RegDeleteValueW(HKEY_CURRENT_USER, L"none"), static_cast<LONG>(error));
    // A pointer that is not null, to show that the failing call clears it.
    void* object = reinterpret_cast<void*>(1);
    const HRESULT result = sys::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IShellLinkW, &object);
    // Running out of memory has an HRESULT of its own; the other errors are wrapped by
    // HRESULT_FROM_WIN32.
    EXPECT_EQ(result, error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(error));
    EXPECT_EQ(object, nullptr);
    HANDLE file = INVALID_HANDLE_VALUE;
    OBJECT_ATTRIBUTES objectAttributes{};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = sys::NtCreateFile(&file, GENERIC_READ, &objectAttributes, &io, nullptr,
                                              0, 0, FILE_OPEN, 0, nullptr, 0);
    // A negative NTSTATUS is an error. Translated back, it must give the error of the plan.
    EXPECT_LT(status, 0);
    EXPECT_EQ(sys::ErrorOfNtStatus(status), error == ERROR_NOT_ENOUGH_MEMORY
                                                ? static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)
                                                : error);
  }
}

// Only "not found" is an absence: a read or a listing that fails says why.
TEST_F(FaultSeam, ARegistryReadThatFailsIsNoAbsence) {
  const std::wstring key =
      L"Software\\LumivaneFaultSeamTests" + std::to_wstring(GetCurrentProcessId());
  // Written before the plan is set, so that the value really exists when the reads below fail.
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, key, L"value", L"text", RegistryView::Default), 0);
  std::wstring text;
  std::vector<std::wstring> names;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"none", RegistryView::Default, &text),
            ERROR_FILE_NOT_FOUND);
  // Persistent, so the test need not know how many system calls each read makes.
  SetFaultPlanForTesting({1, true, ERROR_ACCESS_DENIED});
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"value", RegistryView::Default, &text),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(EnumValueNames(HKEY_CURRENT_USER, key, RegistryView::Default, &names),
            ERROR_ACCESS_DENIED);
  ClearFaultPlanForTesting();
  // The same reads succeed once the plan is gone: the value was there all along, and the failures
  // were the plan's.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, L"value", RegistryView::Default, &text), 0);
  EXPECT_EQ(text, L"text");
  EXPECT_EQ(EnumValueNames(HKEY_CURRENT_USER, key, RegistryView::Default, &names), 0);
  EXPECT_EQ(names, std::vector<std::wstring>{L"value"});
  (void)DeleteTree(HKEY_CURRENT_USER, L"Software",
                   L"LumivaneFaultSeamTests" + std::to_wstring(GetCurrentProcessId()),
                   RegistryView::Default);
}

TEST_F(FaultSeam, CountsNothingWithoutAPlan) {
  // Call 0 never comes, so this plan only counts. That tells how many calls a piece of code makes,
  // and so which numbers can be failed.
  SetFaultPlanForTesting({0, false, ERROR_ACCESS_DENIED});
  (void)sys::GetFileAttributesW(L"C:\\windows");
  EXPECT_EQ(CountedCalls(), 1u);
  ClearFaultPlanForTesting();
  EXPECT_NE(sys::GetFileAttributesW(L"C:\\windows"), INVALID_FILE_ATTRIBUTES);
  // Clearing the plan keeps the last count readable, and the call just made did not add to it.
  EXPECT_EQ(CountedCalls(), 1u);
  EXPECT_FALSE(IsFaultPlanActive());
}

}  // namespace
