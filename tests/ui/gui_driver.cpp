/*
 * Drives another program's user interface from a test process and reports what that program shows.
 * A DrivenProcess supplies the process handle and windows; the free functions then find controls,
 * send them messages, press keys and read back text, state or pixels. Almost everything is
 * asynchronous, so actions are posted or injected and WaitUntil polls for their effect, with a
 * time limit instead of fixed pauses. List and tree queries that carry a structure go through a
 * RemoteBuffer, because the control can follow pointers only within its own process. Key presses
 * and screen pictures depend on the shared desktop: the target must reach the foreground, and
 * whatever covers a window appears in its picture.
 */
#include "tests/ui/gui_driver.h"

// GDI+ needs min and max, which NOMINMAX takes away.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <commctrl.h>
#include <gdiplus.h>
#include <oleacc.h>

#include <cwchar>
#include <vector>

#include "platform/child_process.h"

using namespace lumivane;

namespace gui {
namespace {

// How often a wait looks again.
constexpr DWORD kPollInterval = 10;

// Ignores case because Windows itself treats class names that way: "BUTTON" and "Button" are one
// class.
bool SameClass(HWND window, const wchar_t* className) {
  return _wcsicmp(ClassName(window).c_str(), className) == 0;
}

// Waits for the condition, giving up early when |process| ends.
bool WaitWhileRunning(HANDLE process, const std::function<bool()>& condition,
                      DWORD timeoutMilliseconds) {
  // The wait ends for either reason, so the condition is asked once more to tell success from the
  // end of the process. It therefore runs again after it has succeeded and must give the same
  // answer twice.
  return WaitUntil([&] { return condition() || WaitForSingleObject(process, 0) == WAIT_OBJECT_0; },
                   timeoutMilliseconds) &&
         condition();
}

INPUT KeyInput(WORD virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// The PNG encoder of GDI+, started once for the process.
bool PngEncoder(CLSID* clsid) {
  // The token and the result are static, so a failed start is remembered and not tried again.
  static ULONG_PTR token = 0;
  static bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  if (!started) return false;
  UINT count = 0;
  UINT bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  // The size in bytes exceeds count times the structure size, since the strings the entries point
  // to lie behind them in the same block. The buffer must outlive the loop that reads MimeType.
  std::vector<BYTE> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (encoders[i].MimeType && wcscmp(encoders[i].MimeType, L"image/png") == 0) {
      *clsid = encoders[i].Clsid;
      return true;
    }
  return false;
}

// A false result, whether from a missing encoder or a failed save, makes SavePicture fall back to
// SaveBmp.
bool SavePng(HBITMAP bitmap, const std::wstring& path) {
  CLSID png;
  if (!PngEncoder(&png)) return false;
  Gdiplus::Bitmap image(bitmap, nullptr);
  return image.GetLastStatus() == Gdiplus::Ok &&
         image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

bool SaveBmp(HDC context, HBITMAP bitmap, int width, int height, const std::wstring& path) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // A positive height means the rows run from the bottom up, the usual order in a BMP file;
  // GetDIBits then delivers them that way.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Each row is padded to a multiple of 4 bytes. A width of 5 needs 15 bytes: 15 + 3 = 18, and
  // clearing the low two bits gives 16.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  std::vector<BYTE> pixels(stride * static_cast<DWORD>(height));
  // The header alone can pass as a BITMAPINFO because 24-bit pixels have no colour table to follow
  // it.
  if (!GetDIBits(context, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                 reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS))
    return false;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly: 14 + 40 bytes, so they begin at offset 54.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  UniqueFileHandle out(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return out && WriteFile(out.get(), &file, sizeof file, &written, nullptr) &&
         WriteFile(out.get(), &header, sizeof header, &written, nullptr) &&
         WriteFile(out.get(), pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
}

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  std::vector<HWND> found;
};

// Returns TRUE even after a match, so that the enumeration goes on and gathers further windows of
// the class. Hidden windows are left out.
BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window) && SameClass(window, search->className))
    search->found.push_back(window);
  return TRUE;
}

// Whether the id matters is a separate flag because no id value, 0 included, could be set aside to
// mean "any".
struct ControlSearch {
  const wchar_t* className;
  int id;
  HWND found;
  bool anyId;
};

// Returning FALSE stops the enumeration, so the first match stands; without a match |found| keeps
// the null it was given.
BOOL CALLBACK FindControl(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ControlSearch*>(parameter);
  if ((!search->anyId && ControlId(window) != search->id) || !SameClass(window, search->className))
    return TRUE;
  search->found = window;
  return FALSE;
}

// Starts at index 3 to step over a drive root such as "C:\". For "C:\a\b\c.png" it creates "C:\a",
// then "C:\a\b"; the part after the last backslash counts as the file name. Results are ignored,
// since a folder that already exists also makes the call fail.
void CreateFolderFor(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
}

}  // namespace

// The condition runs at least once, even with a timeout of 0. It is asked a last time after the
// deadline, so a change that came during the final sleep still counts. The time the condition
// itself takes is not cut short.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return condition();
    Sleep(kPollInterval);
  }
}

DrivenProcess::~DrivenProcess() { Terminate(); }

bool DrivenProcess::Start(const std::wstring& program, const std::wstring& arguments,
                          HANDLE token) {
  // One object drives one process at a time: a program still running from an earlier start is
  // ended before its handle is replaced.
  Terminate();
  process_ = StartProgram(program, arguments, token);
  if (!process_) return false;
  id_ = GetProcessId(process_.get());
  return true;
}

bool DrivenProcess::IsRunning() const {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> DrivenProcess::WaitForExit(DWORD timeoutMilliseconds) const {
  // The exit code is read only after the handle is signalled. Asking for the code alone could not
  // tell a running process from one that exited with 259, the value of STILL_ACTIVE.
  if (!process_ || WaitForSingleObject(process_.get(), timeoutMilliseconds) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  return code;
}

std::vector<HWND> DrivenProcess::Windows(const wchar_t* className) const {
  WindowSearch search{id_, className, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Gives null when the process was not started, ended first, or showed no such window in time.
// |found| is overwritten on each look, so it reflects the last one and not a window that has since
// gone.
HWND DrivenProcess::WaitForWindow(const wchar_t* className, DWORD timeoutMilliseconds) const {
  if (!process_) return nullptr;
  HWND found = nullptr;
  WaitWhileRunning(
      process_.get(),
      [&] {
        const std::vector<HWND> windows = Windows(className);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
      },
      timeoutMilliseconds);
  return found;
}

void DrivenProcess::Terminate(UINT exitCode) {
  if (IsRunning()) {
    TerminateProcess(process_.get(), exitCode);
    // TerminateProcess only begins the ending; waiting, for at most 10 seconds, lets the process's
    // files and windows go before the caller continues.
    WaitForSingleObject(process_.get(), 10000);
  }
}

// Copies this process's token with the Administrators group marked deny-only: the group still
// counts where access is denied but no longer grants any. No privileges are removed by this call.
// An empty handle means a step failed.
UniqueHandle MakeNonAdministratorToken() {
  UniqueHandle own;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY |
                            TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                        own.put()))
    return {};
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  UniqueSid administrators;
  // Two sub-authorities under the NT authority, 32 and 544, make S-1-5-32-544, the built-in
  // Administrators group, whose name differs between Windows languages.
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, administrators.put()))
    return {};
  SID_AND_ATTRIBUTES denyOnly{administrators.get(), 0};
  UniqueHandle restricted;
  if (!CreateRestrictedToken(own.get(), 0, 1, &denyOnly, 0, nullptr, 0, nullptr, restricted.put()))
    return {};
  return restricted;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

// Sends the text messages itself because GetWindowText does not fetch the text of a control in
// another process. A null window, a timeout and an empty text all give an empty string.
std::wstring Text(HWND window) {
  if (!window) return L"";
  const std::optional<LRESULT> length = Send(window, WM_GETTEXTLENGTH);
  if (!length || *length <= 0) return L"";
  // The extra character is room for the terminating null, which WM_GETTEXT counts in the size
  // passed but not in its result. A length of 5 gives a buffer of 6, cut back to 5 afterwards. The
  // text may change between the two messages, so the second result decides, capped at the buffer.
  std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
  const std::optional<LRESULT> copied =
      Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied && *copied > 0 ? std::min<size_t>(*copied, text.size() - 1) : 0);
  return text;
}

int ControlId(HWND window) { return static_cast<int>(GetWindowLongPtrW(window, GWLP_ID)); }

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// The low style bits hold a type number, not separate flags, so they are compared as a whole.
// BS_AUTOCHECKBOX is 3 and contains the bit of BS_DEFPUSHBUTTON, 1; a plain bit test would take it
// for a default button.
bool IsDefaultButton(HWND button) { return (Style(button) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

RECT RectIn(HWND window, HWND reference) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // Null as the source means screen coordinates. Passing both corners in one call lets Windows
  // keep left and right in order when |reference| has a mirrored, right-to-left layout.
  MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Searches at any depth, since EnumChildWindows also visits children of children. Children, in
// contrast, looks at direct children alone.
HWND FindDescendant(HWND parent, const wchar_t* className) {
  ControlSearch search{className, 0, nullptr, true};
  EnumChildWindows(parent, FindControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindDescendant(HWND parent, const wchar_t* className, int id) {
  ControlSearch search{className, id, nullptr, false};
  EnumChildWindows(parent, FindControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> Children(HWND parent, const wchar_t* className) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SameClass(child, className)) children.push_back(child);
  return children;
}

// Posted, not sent: a click that opens a modal dialog would hold a sender until that dialog
// closed. The caller must wait for the effect.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// An empty result means the message failed or timed out, which keeps it apart from a genuine
// answer of 0. Windows carries pointers across processes for system messages such as WM_GETTEXT,
// but not for those from WM_USER upwards; these need addresses from a RemoteBuffer.
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            DWORD timeoutMilliseconds) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, timeoutMilliseconds,
                           &result))
    return std::nullopt;
  return static_cast<LRESULT>(result);
}

bool BringToForeground(HWND window) {
  if (GetForegroundWindow() == window) return true;
  SetForegroundWindow(window);
  if (WaitUntil([&] { return GetForegroundWindow() == window; }, 1000)) return true;
  // Windows lets a process take the foreground only from the thread that has it: borrow its
  // input state for the call.
  const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const DWORD ownThread = GetCurrentThreadId();
  const bool attached = foregroundThread && foregroundThread != ownThread &&
                        AttachThreadInput(ownThread, foregroundThread, TRUE);
  SetForegroundWindow(window);
  // While attached, the two threads share focus and key state, so the link is undone right after
  // the call.
  if (attached) AttachThreadInput(ownThread, foregroundThread, FALSE);
  return WaitUntil([&] { return GetForegroundWindow() == window; }, 2000);
}

// Handles what the system sent to the test program's own windows.
void PumpOwnMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Uses the system's STATIC class, so no window class has to be registered. The window belongs to
// the creating thread, and the object must be destroyed on that thread, as DestroyWindow demands.
ForegroundWindow::ForegroundWindow()
    : window_(CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"Another application",
                              WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 160, 60, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr)) {}

ForegroundWindow::~ForegroundWindow() {
  if (window_) DestroyWindow(window_);
  PumpOwnMessages();
}

bool ForegroundWindow::Activate() const {
  if (!window_) return false;
  SetForegroundWindow(window_);
  // This window's messages arrive on the waiting thread itself, so each look pumps them; otherwise
  // activation could not complete. The comma expression requests the foreground again and yields
  // false, which leads to another look.
  return WaitUntil([&] {
    PumpOwnMessages();
    return GetForegroundWindow() == window_ || (SetForegroundWindow(window_), false);
  });
}

// WM_NULL does nothing, so a reply shows just that the window's thread is taking messages again.
// False means it stayed busy past the timeout or the window is gone.
bool Settle(HWND window) { return Send(window, WM_NULL, 0, 0, kDefaultTimeout).has_value(); }

// Injected keys go to whichever window has the foreground, so nothing is sent unless |window| gets
// it. True means the events were queued, not that the program has handled them; callers wait for
// the effect.
bool Press(HWND window, Key key) {
  if (!BringToForeground(window)) return false;
  std::vector<INPUT> inputs;
  const std::pair<bool, WORD> modifiers[] = {
      {key.control, VK_CONTROL}, {key.shift, VK_SHIFT}, {key.alt, VK_MENU}};
  // Modifiers go down before the key and come up after it in reverse order: Ctrl down, Shift down,
  // Tab down, Tab up, Shift up, Ctrl up. One SendInput call keeps other input from slipping in
  // between.
  for (const auto& [held, modifier] : modifiers)
    if (held) inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(key.virtualKey, false));
  inputs.push_back(KeyInput(key.virtualKey, true));
  for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
    if (m->first) inputs.push_back(KeyInput(m->second, true));
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// The point is in client coordinates, and the real mouse pointer does not move. Both messages are
// posted because a control may wait inside its button-down handling for the release, which must
// then already be on its way.
bool PostClick(HWND window, POINT point) {
  const LPARAM at = MAKELPARAM(point.x, point.y);
  return PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
         PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Keeps the process handle without owning it, so the handle must stay open as long as the buffer.
// If the allocation fails, the address is null and Write and Read return false.
RemoteBuffer::RemoteBuffer(HANDLE process, size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}

RemoteBuffer::~RemoteBuffer() {
  // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
  if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

// The caller keeps |offset| plus |size| within the allocation; a partial copy counts as failure.
bool RemoteBuffer::Write(const void* data, size_t size, size_t offset) const {
  SIZE_T written = 0;
  return address_ &&
         WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size,
                            &written) &&
         written == size;
}

bool RemoteBuffer::Read(void* data, size_t size, size_t offset) const {
  SIZE_T read = 0;
  return address_ &&
         ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &read) &&
         read == size;
}

int ListItemCount(HWND list) { return static_cast<int>(Send(list, LVM_GETITEMCOUNT).value_or(0)); }

std::wstring ListItemText(const DrivenProcess& process, HWND list, int item) {
  constexpr int kCharacters = 512;
  // The structure comes first and the text area right behind it, in one allocation. Since LVITEMW
  // contains pointers, its layout matches only if both programs have the same pointer size.
  const RemoteBuffer remote(process.Handle(), sizeof(LVITEMW) + kCharacters * sizeof(wchar_t));
  LVITEMW request{};
  request.iSubItem = 0;
  request.cchTextMax = kCharacters;
  // An address in the other process: it is passed on for the list to write to and must not be
  // dereferenced here.
  request.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(LVITEMW)));
  if (!remote.Write(&request, sizeof request)) return L"";
  // The reply is the number of characters without the null, so exactly that many are read back.
  // With room for 512 including the null, longer names are cut to 511.
  const LRESULT length =
      Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), remote.At()).value_or(0);
  std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)), L'\0');
  if (!text.empty() && !remote.Read(text.data(), text.size() * sizeof(wchar_t), sizeof(LVITEMW)))
    return L"";
  return text;
}

bool IsListItemTicked(HWND list, int item) {
  const LRESULT state =
      Send(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK).value_or(0);
  // Bits 12 to 15 hold the index of the state image: 1 is the empty check box, 2 the ticked one. A
  // state of 0x2000 shifts to 2. A failed send gives 0 and reads as not ticked.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

RECT ListItemRect(const DrivenProcess& process, HWND list, int item, int part) {
  RECT rect{};
  // LVM_GETITEMRECT reads the wanted part from |left| before it overwrites the structure with the
  // rectangle, so the structure has to travel both ways.
  rect.left = part;
  const RemoteBuffer remote(process.Handle(), sizeof rect);
  if (!remote.Write(&rect, sizeof rect) ||
      !Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), remote.At()).value_or(0) ||
      !remote.Read(&rect, sizeof rect))
    return RECT{};
  return rect;
}

UINT ListHitTest(const DrivenProcess& process, HWND list, POINT point, int* item) {
  LVHITTESTINFO hit{};
  hit.pt = point;
  const RemoteBuffer remote(process.Handle(), sizeof hit);
  if (!remote.Write(&hit, sizeof hit)) return 0;
  // The message returns the item's index, or -1 where there is none; the flags come back in the
  // structure. An item under the point and the kind of spot hit are thus two separate answers.
  const LRESULT found = Send(list, LVM_HITTEST, 0, remote.At()).value_or(-1);
  if (!remote.Read(&hit, sizeof hit)) return 0;
  if (item) *item = static_cast<int>(found);
  return hit.flags;
}

bool ClickListItem(const DrivenProcess& process, HWND list, int item, bool onName) {
  // The bounds give the row and its left edge, the label the extent of the name. The row's
  // vertical middle serves both kinds of click.
  const RECT bounds = ListItemRect(process, list, item, LVIR_BOUNDS);
  const RECT label = ListItemRect(process, list, item, LVIR_LABEL);
  const LONG y = (bounds.top + bounds.bottom) / 2;
  if (onName) return PostClick(list, POINT{(label.left + label.right) / 2, y});
  // The check box lies left of the name; find it the way the list itself does.
  for (LONG x = bounds.left; x < label.right; ++x) {
    int hitItem = -1;
    // Tests one pixel after another from the left, so the first hit is the icon's edge; 4 more
    // pixels move the click inside. An icon starting at 6 is clicked at 10. The index must match
    // too, and -1 keeps a failed test from matching.
    if ((ListHitTest(process, list, POINT{x, y}, &hitItem) & LVHT_ONITEMSTATEICON) &&
        hitItem == item)
      return PostClick(list, POINT{x + 4, y});
  }
  return false;
}

// A null |parent| asks for the first root item, otherwise for the parent's first child. Null comes
// back when there is none; TreeNext then walks the siblings until it also gives null.
HTREEITEM TreeChild(HWND tree, HTREEITEM parent) {
  return reinterpret_cast<HTREEITEM>(
      Send(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent))
          .value_or(0));
}

HTREEITEM TreeNext(HWND tree, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)).value_or(0));
}

std::wstring TreeItemText(const DrivenProcess& process, HWND tree, HTREEITEM item) {
  constexpr int kCharacters = 512;
  const RemoteBuffer remote(process.Handle(), sizeof(TVITEMW) + kCharacters * sizeof(wchar_t));
  TVITEMW request{};
  request.mask = TVIF_TEXT;
  request.hItem = item;
  request.cchTextMax = kCharacters;
  request.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(TVITEMW)));
  // Unlike the list's text message, TVM_GETITEMW reports success and not a length. The whole text
  // area is therefore read back and then cut at its first null.
  std::wstring text(kCharacters, L'\0');
  if (!remote.Write(&request, sizeof request) ||
      !Send(tree, TVM_GETITEMW, 0, remote.At()).value_or(0) ||
      !remote.Read(text.data(), text.size() * sizeof(wchar_t), sizeof(TVITEMW)))
    return L"";
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// GetFocus sees just the calling thread's input, so the focus of the window's own thread is asked
// for instead. Null means that nothing there has the focus or the window no longer exists.
HWND FocusedWindow(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return thread && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// The focus is checked before each press, so a target that already has it costs no key. Each press
// waits until the focus moves, since a second Tab sent too early could run past the target unseen.
bool TabTo(HWND window, HWND target, int maxPresses, bool backwards) {
  for (int i = 0; i < maxPresses; ++i) {
    const HWND before = FocusedWindow(window);
    if (before == target) return true;
    if (!Press(window, {VK_TAB, backwards})) return false;
    WaitUntil([&] { return FocusedWindow(window) != before; }, 2000);
  }
  return FocusedWindow(window) == target;
}

// Lists the stops in Tab order, beginning with the current focus. With A, B and C in the cycle and
// the focus on A, the third press returns to A and ends it, so A appears once. It also ends when
// the focus stays put, and |maxPresses| bounds a path that does not lead back.
std::vector<HWND> TabCycle(HWND window, int maxPresses) {
  std::vector<HWND> cycle;
  const HWND start = FocusedWindow(window);
  if (!start) return cycle;
  cycle.push_back(start);
  for (int i = 0; i < maxPresses; ++i) {
    const HWND before = FocusedWindow(window);
    if (!Press(window, {VK_TAB})) break;
    WaitUntil([&] { return FocusedWindow(window) != before; }, 2000);
    const HWND now = FocusedWindow(window);
    if (now == start || now == before) break;
    cycle.push_back(now);
  }
  return cycle;
}

std::wstring AccessibleName(HWND control) {
  // Fails when the thread already uses COM in another mode; COM is usable then as well, so the
  // query goes ahead. CoUninitialize must balance only a successful call, and comes after the
  // interface has been released.
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::wstring name;
  IAccessible* accessible = nullptr;
  if (SUCCEEDED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                           IID_IAccessible,
                                           reinterpret_cast<void**>(&accessible))) &&
      accessible) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    // Asks for the name of the control itself rather than one of its parts.
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (accessible->get_accName(self, &text) == S_OK && text) name.assign(text, SysStringLen(text));
    SysFreeString(text);
    accessible->Release();
  }
  if (SUCCEEDED(initialised)) CoUninitialize();
  return name;
}

// Keys are handled in order, so once this Tab has moved the focus, the keys pressed earlier have
// been dealt with. Shift+Tab then puts the focus back. The window needs a second tab stop: if the
// focus cannot move, the result is false after 5 seconds.
bool DrainKeys(HWND window) {
  const HWND before = FocusedWindow(window);
  if (!Press(window, {VK_TAB})) return false;
  if (!WaitUntil([&] { return FocusedWindow(window) != before; }, 5000)) return false;
  if (!before) return true;
  return Press(window, {VK_TAB, true}) &&
         WaitUntil([&] { return FocusedWindow(window) == before; }, 5000);
}

bool MessageBoxView::HasButton(int id) const {
  const HWND button = GetDlgItem(window, id);
  return button && SameClass(button, L"Button") && IsWindowVisible(button);
}

// The click is only posted, so the box may still be open when this returns true.
bool MessageBoxView::Press(int id) const {
  if (!HasButton(id)) return false;
  Click(GetDlgItem(window, id));
  return true;
}

std::optional<MessageBoxView> WaitForMessageBox(const DrivenProcess& process,
                                                DWORD timeoutMilliseconds) {
  // "#32770" is the system's class for dialogs in general, so another visible dialog of the
  // process would be found as well.
  const HWND box = process.WaitForWindow(L"#32770", timeoutMilliseconds);
  if (!box) return std::nullopt;
  // The box is shown once its texts are in place; wait for the buttons all the same.
  WaitUntil([&] { return GetDlgItem(box, IDOK) || GetDlgItem(box, IDYES); }, 2000);
  MessageBoxView view;
  view.window = box;
  view.owner = GetWindow(box, GW_OWNER);
  view.caption = Text(box);
  view.text = Text(GetDlgItem(box, 0xFFFF));
  return view;
}

namespace {

// One window with something left to paint settles the question, so the enumeration stops there.
BOOL CALLBACK NotePendingPaint(HWND child, LPARAM found) {
  if (!GetUpdateRect(child, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// True when |window| or a window below it still has something to paint.
bool HasPendingPaint(HWND window) {
  // With no rectangle and no erasing requested, this asks without changing what is still to be
  // painted.
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  bool pending = false;
  EnumChildWindows(window, NotePendingPaint, reinterpret_cast<LPARAM>(&pending));
  return pending;
}

// The pixels of |rect| of the screen as a bitmap, and their bytes for comparing.
struct ScreenPicture {
  UniqueGdiObject bitmap;
  std::vector<BYTE> bytes;
};

ScreenPicture TakeScreenPicture(const RECT& rect) {
  ScreenPicture picture;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  picture.bitmap.reset(CreateCompatibleBitmap(screen, width, height));
  if (memory && picture.bitmap) {
    HGDIOBJ old = SelectObject(memory, picture.bitmap.get());
    // CAPTUREBLT includes layered windows lying over the area. The source is the screen, not the
    // window, so the picture shows what a user would see.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old object
    // goes back first.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, which InkBounds relies on when it computes y *
    // width + x. At 32 bits a pixel, rows need no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    picture.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!GetDIBits(memory, static_cast<HBITMAP>(picture.bitmap.get()), 0, static_cast<UINT>(height),
                   picture.bytes.data(), &info, DIB_RGB_COLORS))
      picture.bytes.clear();
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

}  // namespace

// Gives the smallest rectangle, in client coordinates, around the pixels that differ from the top
// left one, which is taken as the background. Right and bottom lie one past the last such pixel:
// ink in columns 3 to 7 and rows 2 to 5 gives {3, 2, 8, 6}. All zeros means no ink or no picture.
RECT InkBounds(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  RECT ink{0, 0, 0, 0};
  if (width <= 0 || height <= 0) return ink;
  const HWND top = GetAncestor(window, GA_ROOT);
  // Waits on the root window because parents and siblings may paint into the same area. After a
  // timeout the picture is taken all the same.
  WaitUntil([&] { return !HasPendingPaint(top) && Settle(top); });
  const ScreenPicture picture = TakeScreenPicture(client);
  if (picture.bytes.empty()) return ink;
  const auto* pixels = reinterpret_cast<const DWORD*>(picture.bytes.data());
  // The top byte of a 32-bit pixel carries no colour, so it is masked out here and in the
  // comparison below.
  const DWORD ground = pixels[0] & 0xFFFFFF;
  bool any = false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == ground) continue;
      if (!any) ink = {x, y, x + 1, y + 1};
      any = true;
      ink.left = std::min<LONG>(ink.left, x);
      ink.top = std::min<LONG>(ink.top, y);
      ink.right = std::max<LONG>(ink.right, x + 1);
      ink.bottom = std::max<LONG>(ink.bottom, y + 1);
    }
  return ink;
}

// Returns the path actually written, which ends in ".bmp" when the PNG could not be saved, or an
// empty string on failure. Without a usable |window| the whole desktop is taken; |painted| names
// the windows to wait for, by default |window| itself.
std::wstring SavePicture(HWND window, const std::wstring& path, std::vector<HWND> painted,
                         PictureWait wait) {
  RECT rect{};
  if (!window || !GetWindowRect(window, &rect)) GetWindowRect(GetDesktopWindow(), &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return L"";
  if (painted.empty() && window) painted.push_back(window);
  CreateFolderFor(path);
  // Taken once the program has painted: no window has anything left to paint, and the screen
  // shows what they painted (the program's thread has gone through its queue again and two
  // pictures in a row agree).
  ScreenPicture picture;
  WaitUntil([&] {
    for (HWND shown : painted)
      if (HasPendingPaint(shown) || !Settle(shown) || !Settle(shown)) return false;
    // When two pictures must agree, the first is compared with an empty one and cannot match, so
    // at least two are taken. PictureWait::Painted accepts the first.
    ScreenPicture again = TakeScreenPicture(rect);
    const bool same =
        wait == PictureWait::Painted || (!again.bytes.empty() && again.bytes == picture.bytes);
    // Kept even when it differs: it is what the next round compares with, and what gets saved if
    // the wait runs out.
    picture = std::move(again);
    return same;
  });
  if (!picture.bitmap) return L"";
  const HBITMAP handle = static_cast<HBITMAP>(picture.bitmap.get());
  if (SavePng(handle, path)) return path;
  const size_t dot = path.find_last_of(L'.');
  const std::wstring bmp = (dot == std::wstring::npos ? path : path.substr(0, dot)) + L".bmp";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  const bool saved = memory && SaveBmp(memory, handle, width, height, bmp);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved ? bmp : L"";
}

}  // namespace gui
