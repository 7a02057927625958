/*
 * Checks ServerPathRecordFor, which turns an archive member and an installation root into an
 * application name and the full path of its executable, or into no record. Each table row is one
 * member; the single test body compares both fields or, for a row without an application, expects
 * nothing.
 */
#include "engine/server_paths.h"

#include <gtest/gtest.h>

#include "engine/zip_archive.h"

using namespace lumivane;

namespace {

struct RecordCase {
  const wchar_t* memberName;
  DWORD attributes;
  const wchar_t* application;  // null: no record
  const wchar_t* serverPath;
};

class ServerPathRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(ServerPathRecords, OnlyApplicationsInTheirPublishersFolderCount) {
  ZipMember member;
  member.name = GetParam().memberName;
  member.attributes = GetParam().attributes;
  const std::optional<ServerPathRecord> record = ServerPathRecordFor(member, L"C:\\Program Files");
  // The rows without a record hold null in serverPath too, so the case has to end here: comparing
  // a std::wstring with a null pointer is undefined.
  if (!GetParam().application) {
    EXPECT_FALSE(record) << GetParam().memberName;
    return;
  }
  // Fatal on purpose: the lines below dereference the optional.
  ASSERT_TRUE(record) << GetParam().memberName;
  EXPECT_EQ(record->application, GetParam().application);
  EXPECT_EQ(record->serverPath, GetParam().serverPath);
}

// Without a name generator gtest numbers the cases, so the failure messages print the member name.
INSTANTIATE_TEST_SUITE_P(
    Members, ServerPathRecords,
    testing::Values(
        RecordCase{L"Quarnel/Lumivane X4/Quarnel Lumivane X4 x64.exe", 0x20, L"Lumivane X4",
                   L"C:\\Program Files\\Quarnel\\Lumivane X4\\Quarnel Lumivane X4 x64.exe"},
        RecordCase{L"Lumivane Software/Tool/Tool x64.exe", 0x20, L"Tool",
                   L"C:\\Program Files\\Lumivane Software\\Tool\\Tool x64.exe"},
        // The publisher folder must match the application's kind.
        RecordCase{L"Quarnel/Corvalen/Corvalen x64.exe", 0x20, nullptr, nullptr},
        RecordCase{L"Lumivane Software/Lumivane X4/Quarnel Lumivane X4 x64.exe", 0x20, nullptr,
                   nullptr},
        // Exactly three parts, a file, and the 64-bit suffix.
        RecordCase{L"Quarnel/Lumivane X4/bin/Quarnel Lumivane X4 x64.exe", 0x20, nullptr, nullptr},
        RecordCase{L"Quarnel/Quarnel Lumivane X4 x64.exe", 0x20, nullptr, nullptr},
        RecordCase{L"Quarnel/Lumivane X4/Quarnel Lumivane X4 x64.exe/", 0x10, nullptr, nullptr},
        RecordCase{L"Quarnel/Lumivane X4/Quarnel Lumivane X4.exe", 0x20, nullptr, nullptr},
        RecordCase{L"Quarnel/Corvalen/Corvalen.exe", 0x20, nullptr, nullptr}));

}  // namespace
