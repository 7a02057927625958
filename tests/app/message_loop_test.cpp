/*
 * Posts key messages to a real window and counts what its procedure receives, to show how
 * MessageLoop treats accelerators, an empty queue and WM_QUIT. The fixture makes the window and a
 * one-key accelerator table, and ties its counters to the window through GWLP_USERDATA. Posted
 * messages wait in the test thread's queue until PumpPending or Run takes them, so the counters
 * are read only after one of these returns.
 */
#include "app/message_loop.h"

#include <gtest/gtest.h>

using namespace lumivane;

namespace {

constexpr UINT kCommand = 40011;

struct Counts {
  int commands = 0;
  int keyDowns = 0;
};

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent while CreateWindowW runs arrive before SetUp stores the pointer, so counts is
  // still null for them.
  auto* counts = reinterpret_cast<Counts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // The WM_COMMAND of an accelerator has 1 in the high word of wParam, so only the low word is
  // compared.
  if (counts && message == WM_COMMAND && LOWORD(wParam) == kCommand) ++counts->commands;
  if (counts && message == WM_KEYDOWN) ++counts->keyDowns;
  return DefWindowProcW(window, message, wParam, lParam);
}

class MessageLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LumivaneMessageLoopTest";
    RegisterClassW(&windowClass);
    window = CreateWindowW(L"LumivaneMessageLoopTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&counts));
    ACCEL accelerator{FVIRTKEY, VK_F5, kCommand};
    table = CreateAcceleratorTableW(&accelerator, 1);
  }
  void TearDown() override {
    DestroyAcceleratorTable(table);
    DestroyWindow(window);
  }

  HWND window = nullptr;
  HACCEL table = nullptr;
  Counts counts;
};

TEST_F(MessageLoopTest, AcceleratorMessagesAreNotDispatchedAgain) {
  MessageLoop loop;
  loop.AddAcceleratorTable(table);
  loop.AddAcceleratorTable(table);
  PostMessageW(window, WM_KEYDOWN, VK_F5, 0);
  PostMessageW(window, WM_KEYDOWN, VK_F6, 0);
  loop.PumpPending();
  EXPECT_EQ(counts.commands, 1);  // one table, however often it was added
  EXPECT_EQ(counts.keyDowns, 1);  // only the key that no accelerator took
}

TEST_F(MessageLoopTest, RunEndsAtTheQuitMessageAndPumpReturnsWhenTheQueueIsEmpty) {
  MessageLoop loop;
  loop.PumpPending();
  PostMessageW(window, WM_KEYDOWN, VK_F6, 0);
  PostQuitMessage(0);
  loop.Run();
  EXPECT_EQ(counts.keyDowns, 1);
}

TEST_F(MessageLoopTest, AQuitMessageThatThePumpMeetsIsLeftForRun) {
  // Posted while the installation pumps (the window was closed, or Finish pressed as the
  // installation ended): Run, further out, must still see it, or the program never ends.
  MessageLoop loop;
  PostMessageW(window, WM_KEYDOWN, VK_F6, 0);
  PostQuitMessage(0);
  loop.PumpPending();
  EXPECT_EQ(counts.keyDowns, 1);
  MSG message;
  // PM_NOREMOVE looks without taking: Run below needs this same WM_QUIT to return.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  loop.PumpPending();
  loop.Run();
}

}  // namespace
