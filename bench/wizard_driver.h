#pragma once
// What the bench drivers share to drive the installer's wizard from outside as a person would:
// a millisecond clock, starting a program, finding the wizard's window and controls, waiting,
// and walking the pages with Next. Everything reports failure through its result.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/child_process.h"
#include "platform/unique_handles.h"
#include "ui/wizard_ids.h"

namespace bench {

constexpr DWORD kPageDeadline = 120000;

// Milliseconds on the performance counter.
inline double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Prints why the driver gives up, after the driver's file name, and returns exit code 1.
inline int Fail(const char* why) {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* name = wcsrchr(path, L'\\');
  std::fprintf(stderr, "%ls: %s\n", name ? name + 1 : path, why);
  return 1;
}

// Starts |program| with |arguments| after its quoted path; an empty owner when it does not start.
using lumivane::StartProgram;

// Polls |done| every 10 ms until it holds or |deadline| milliseconds have passed.
template <typename Condition>
bool WaitFor(Condition done, DWORD deadline) {
  const double end = Now() + deadline;
  while (!done()) {
    if (Now() > end) return false;
    Sleep(10);
  }
  return true;
}

namespace detail {

struct WindowSearch {
  DWORD processId;
  HWND found;
};

inline BOOL CALLBACK FindMainWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  wchar_t name[64] = L"";
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && GetClassNameW(window, name, 64) &&
      wcscmp(name, lumivane::WizardIds::kWindowClass) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  int id;
  HWND found;
};

inline BOOL CALLBACK FindChild(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ChildSearch*>(parameter);
  if (GetDlgCtrlID(window) == search->id) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace detail

// The wizard's main window of the process |processId|, or null while it has none.
inline HWND MainWindowOf(DWORD processId) {
  detail::WindowSearch search{processId, nullptr};
  EnumWindows(detail::FindMainWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A descendant of |parent| with the control id |id|, wherever it sits among the pages.
inline HWND Descendant(HWND parent, int id) {
  detail::ChildSearch search{id, nullptr};
  EnumChildWindows(parent, detail::FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of |control|, asked with a deadline of 5 s; empty when it does not answer.
inline std::wstring ControlText(HWND control) {
  wchar_t text[512] = L"";
  DWORD_PTR length = 0;
  if (!control || !SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                                       SMTO_NORMAL, 5000, &length))
    return L"";
  return text;
}

inline std::wstring Title(HWND mainWindow) {
  return ControlText(GetDlgItem(mainWindow, lumivane::WizardIds::kTitleId));
}

inline bool IsNextEnabled(HWND mainWindow) {
  return IsWindowEnabled(GetDlgItem(mainWindow, lumivane::WizardIds::kNextId)) != FALSE;
}

// Clicks the main window's Next button, posted so that a long installation it starts does not
// hold the driver.
inline void PressNext(HWND mainWindow) {
  const HWND next = GetDlgItem(mainWindow, lumivane::WizardIds::kNextId);
  PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(lumivane::WizardIds::kNextId, BN_CLICKED),
               reinterpret_cast<LPARAM>(next));
}

// The wizard of the process |processId| once its license page shows, with the agreement box.
struct LicensePage {
  HWND mainWindow = nullptr;
  HWND agreement = nullptr;
};

// Waits for the license page within |deadline| ms; both handles are null when it never shows.
inline LicensePage WaitForLicensePage(DWORD processId, DWORD deadline) {
  LicensePage page;
  if (!WaitFor(
          [&] {
            page.mainWindow = MainWindowOf(processId);
            page.agreement = page.mainWindow
                                 ? Descendant(page.mainWindow, lumivane::WizardIds::kAgreementBoxId)
                                 : nullptr;
            return page.agreement && IsWindowVisible(page.agreement);
          },
          deadline))
    return LicensePage();
  return page;
}

// Ticks the agreement box as a click would.
inline void AcceptLicense(const LicensePage& page) {
  SendMessageW(page.agreement, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(GetParent(page.agreement), WM_COMMAND,
               MAKEWPARAM(lumivane::WizardIds::kAgreementBoxId, BN_CLICKED),
               reinterpret_cast<LPARAM>(page.agreement));
}

// Presses Next on each page, once it is enabled, until |target| shows, for at most |pages|
// pages. Returns the time of the press that showed it, or 0 when Next stays disabled, leads
// nowhere, or |target| never shows; |why| then says which.
inline double NextUntilVisible(HWND mainWindow, HWND target, int pages, const char** why) {
  for (int page = 0; page < pages; ++page) {
    const std::wstring before = Title(mainWindow);
    if (!WaitFor([&] { return IsNextEnabled(mainWindow); }, kPageDeadline)) {
      *why = "Next stays disabled";
      return 0;
    }
    const double pressed = Now();
    PressNext(mainWindow);
    // Either the title changes (the next page) or |target| shows, after which the window may be
    // too busy to answer the title question.
    if (!WaitFor(
            [&] {
              if (IsWindowVisible(target)) return true;
              DWORD_PTR ignored = 0;
              SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 100, &ignored);
              return Title(mainWindow) != before;
            },
            kPageDeadline)) {
      *why = "Next leads nowhere";
      return 0;
    }
    if (IsWindowVisible(target)) return pressed;
  }
  *why = "the page sought never shows";
  return 0;
}

}  // namespace bench
