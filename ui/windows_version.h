#pragma once
// Which Windows the wizard runs on, where the pages differ by it.

namespace lumivane {

namespace QuarnelGui {

// True on Windows 7 (6.1) and later, where the taskbar replaced the Quick Launch bar.
bool IsWindows7OrLater();

}  // namespace QuarnelGui

}  // namespace lumivane
