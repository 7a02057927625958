#pragma once
// What a window procedure does with an exception out of its handling of a message: an exception
// that crossed the system's dispatching would end the program, so it ends here as an error the
// user is shown.

#include <windows.h>

#include <functional>
#include <string>

namespace lumivane {

namespace QuarnelGui {

// Called inside a catch handler of the procedure of |hwnd| for |message|: shows what happened in
// an error message box owned by |hwnd|'s top-level window and titled like it (one box at a time:
// a fault while one is shown adds none), and returns the answer to the message: creation fails,
// a paint counts as done, any other message gets 0.
LRESULT AnswerAfterFault(HWND hwnd, UINT message) noexcept;

// Shows the box through |show| (owner and text) instead, so that tests see it without a window;
// an empty function restores the message box.
void SetFaultBoxForTesting(std::function<void(HWND owner, const std::wstring& text)> show);

}  // namespace QuarnelGui

}  // namespace lumivane
