#pragma once
// The words for an exception that reached a place where work starts (the install job, a worker
// thread, a window procedure, the quiet run), where it becomes a reported error.

#include <string>

namespace lumivane {

// Says what the exception being handled is: the system's message for a lack of memory or for a
// Windows error the exception carries, otherwise the exception's own text. Only valid inside a
// catch handler; never throws (empty text when even that fails).
std::wstring CurrentExceptionText() noexcept;

}  // namespace lumivane
