#include "platform/system_message.h"

#include <gtest/gtest.h>

using namespace lumivane;

namespace {

TEST(SystemMessage, IsTheSystemsTextAndItsLineFormDropsTheLineBreak) {
  const std::wstring message = SystemMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_NE(message, L"");
  const std::wstring line = SystemMessageLine(ERROR_FILE_NOT_FOUND);
  ASSERT_NE(line, L"");
  // Without the system's trailing line break: an error text goes on after it on the same line.
  EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos) << testing::PrintToString(line);
  EXPECT_EQ(message.compare(0, line.size(), line), 0) << testing::PrintToString(message);
  EXPECT_EQ(SystemMessage(0x2A5F1234), L"");
  EXPECT_EQ(SystemMessageLine(0x2A5F1234), L"");
}

}  // namespace
