#pragma once
// Driving another process's windows from a test, as a person would: start the program, find its
// windows and controls, read them, click, type, answer its message boxes, take pictures. Every
// wait polls with a deadline; nothing here sleeps for a fixed time to let the program catch up.

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_handles.h"

namespace gui {

// How long a wait for a window, a text or an exit lasts unless told otherwise.
inline constexpr DWORD kDefaultTimeout = 15000;

// Calls |condition| every few milliseconds until it returns true or |timeoutMilliseconds| have
// passed. Returns the last answer.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds = kDefaultTimeout);

// A program started by the test. Ending the owner terminates the program if it still runs.
class DrivenProcess {
 public:
  DrivenProcess() = default;
  DrivenProcess(const DrivenProcess&) = delete;
  DrivenProcess& operator=(const DrivenProcess&) = delete;
  ~DrivenProcess();

  // Starts |program| with the command line |arguments| (the text after the program name). With
  // a primary |token|, the program runs as that token says (CreateProcessAsUserW). Returns false,
  // with GetLastError set, when the program could not be started.
  bool Start(const std::wstring& program, const std::wstring& arguments = L"",
             HANDLE token = nullptr);

  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_.get(); }
  bool IsRunning() const;
  // Waits for the program to end; its exit code, or nothing when it still runs at the deadline.
  std::optional<DWORD> WaitForExit(DWORD timeoutMilliseconds = kDefaultTimeout) const;
  // The program's visible top-level windows of |className|, in z-order.
  std::vector<HWND> Windows(const wchar_t* className) const;
  // Waits for a visible top-level window of |className| that belongs to the program; null when
  // none appeared before the deadline or the program ended.
  HWND WaitForWindow(const wchar_t* className, DWORD timeoutMilliseconds = kDefaultTimeout) const;
  // Ends the program at once with |exitCode|, if it still runs.
  void Terminate(UINT exitCode = 1);

 private:
  lumivane::UniqueHandle process_;
  DWORD id_ = 0;
};

// A primary token like the caller's in which the Administrators group only denies access, so
// that a program started with it is not an administrator. Null when it cannot be made.
lumivane::UniqueHandle MakeNonAdministratorToken();

// Window facts. Texts are read with WM_GETTEXT, which also works for another process's windows.
std::wstring ClassName(HWND window);
std::wstring Text(HWND window);
int ControlId(HWND window);
LONG Style(HWND window);
bool IsDefaultButton(HWND button);
// The window's rectangle in the client coordinates of |reference|.
RECT RectIn(HWND window, HWND reference);

// The first window below |parent| (children, grandchildren ...) of |className| whose control id
// is |id|. Ids are compared in full, so controls whose low 16 bits agree are told apart by the
// class. Null when there is none.
HWND FindDescendant(HWND parent, const wchar_t* className, int id);
// The first window below |parent| of |className|, whatever its id; null when there is none.
HWND FindDescendant(HWND parent, const wchar_t* className);
// The direct children of |parent| of |className|, in z-order.
std::vector<HWND> Children(HWND parent, const wchar_t* className);

// Posts a BM_CLICK to the button. Posting keeps the test free when the click opens a modal
// message box.
void Click(HWND button);
// Sends |message| and waits for the answer for at most |timeoutMilliseconds|; nothing when the
// window did not answer in time.
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                            DWORD timeoutMilliseconds = 5000);
// Returns once the thread of |window| has handled everything sent to it before, so that the
// effects of a finished command can be checked. False when it did not answer in time.
bool Settle(HWND window);

// Posts a left-button press and release at |point| of |window|'s client area to the window, the
// messages a click there brings. (Typed-in mouse input through SendInput loses clicks on list
// views under Wine now and then; the posted pair reaches the same handling every time.)
bool PostClick(HWND window, POINT point);

// Memory in another process, for the control messages whose arguments are pointers (list and
// tree items). Freed with the owner.
class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, size_t size);
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  ~RemoteBuffer();
  explicit operator bool() const { return address_ != nullptr; }
  // The buffer's address in the other process, at |offset|.
  LPARAM At(size_t offset = 0) const {
    return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset);
  }
  bool Write(const void* data, size_t size, size_t offset = 0) const;
  bool Read(void* data, size_t size, size_t offset = 0) const;

 private:
  HANDLE process_;
  void* address_;
};

// List-view items of another process.
int ListItemCount(HWND list);
std::wstring ListItemText(const DrivenProcess& process, HWND list, int item);
// The item's check box: true when ticked (state image 2).
bool IsListItemTicked(HWND list, int item);
// The rectangle of |part| (LVIR_BOUNDS, LVIR_LABEL ...) of the item, in the list's client area.
RECT ListItemRect(const DrivenProcess& process, HWND list, int item, int part);
// What lies under |point| of the list's client area (LVHT_ flags); |item| receives the item.
UINT ListHitTest(const DrivenProcess& process, HWND list, POINT point, int* item);
// Clicks the item's check box, or its name with |onName| (PostClick).
bool ClickListItem(const DrivenProcess& process, HWND list, int item, bool onName = false);

// Tree-view items of another process.
HTREEITEM TreeChild(HWND tree, HTREEITEM parent);  // the first child; the root with null
HTREEITEM TreeNext(HWND tree, HTREEITEM item);
std::wstring TreeItemText(const DrivenProcess& process, HWND tree, HTREEITEM item);

// Keyboard input, as typed by a person into the foreground window.
struct Key {
  WORD virtualKey;
  bool shift = false;
  bool control = false;
  bool alt = false;
};
// Makes |window| (a top-level window) the foreground window; false when it did not become it.
bool BringToForeground(HWND window);

// A window of the test program that takes the foreground from another program's window while it
// exists, as switching to another application does.
class ForegroundWindow {
 public:
  ForegroundWindow();
  ForegroundWindow(const ForegroundWindow&) = delete;
  ForegroundWindow& operator=(const ForegroundWindow&) = delete;
  ~ForegroundWindow();
  // Takes the foreground; false when the window could not be made or did not become it.
  bool Activate() const;

 private:
  HWND window_ = nullptr;
};

// Brings |window| (a top-level window) to the foreground and types |key| with its modifiers.
// False when the window did not become the foreground window or the input was refused.
bool Press(HWND window, Key key);
// The window that has the keyboard focus in the thread of |window|; null when none.
HWND FocusedWindow(HWND window);
// Presses Tab (Shift+Tab with |backwards|) until |target| has the focus, at most |maxPresses|
// times. False when it never got it.
bool TabTo(HWND window, HWND target, int maxPresses = 12, bool backwards = false);
// The windows the focus visits when Tab is pressed again and again, starting with the one that has
// it now, until it comes back there (at most |maxPresses| presses). Empty when nothing has it.
std::vector<HWND> TabCycle(HWND window, int maxPresses = 12);
// The control's name as Microsoft Active Accessibility reads it out; empty when it has none.
std::wstring AccessibleName(HWND control);
// Returns once the program has handled every key typed before: a Tab moves the focus and a
// Shift+Tab moves it back, and both moves are seen. False when the focus did not move.
bool DrainKeys(HWND window);

// A message box (dialog class "#32770") of the program.
struct MessageBoxView {
  HWND window = nullptr;
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;  // of the static control 0xFFFF; empty when the box has none
  bool HasButton(int id) const;
  // Clicks the button with the command id (IDOK, IDYES, IDNO ...). False without such a button.
  bool Press(int id) const;
};
// Waits for a visible message box of |process|; nothing when none appeared before the deadline.
std::optional<MessageBoxView> WaitForMessageBox(const DrivenProcess& process,
                                                DWORD timeoutMilliseconds = kDefaultTimeout);

// The part of |window|'s client area, as the screen shows it once the program has painted, that is
// drawn in another colour than its top-left pixel (its text and lines), in client coordinates;
// empty when nothing is drawn there.
RECT InkBounds(HWND window);

// Saves a picture of |window| as it appears on the screen (the whole screen when |window| is
// null) into |path|: PNG through GDI+, or a BMP beside it (".bmp" instead of the extension)
// when GDI+ cannot encode PNG. Returns the path written, empty when nothing could be saved.
// The picture is taken once |painted| (|window| when empty) and the windows below them have
// painted what they were asked to and their thread has gone through its queue twice since; with
// PictureWait::Still, also only once two pictures of the screen in a row agree (a page that keeps
// changing, such as the copying page, is taken as it is).
enum class PictureWait { Still, Painted };
std::wstring SavePicture(HWND window, const std::wstring& path, std::vector<HWND> painted = {},
                         PictureWait wait = PictureWait::Still);

}  // namespace gui
