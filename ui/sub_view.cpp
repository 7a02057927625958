/*
 * Routes window messages to C++ objects. The two window procedures bind a window to its object at
 * the message that carries the pointer, look the object up for later messages and call its virtual
 * handler; an exception ends in AnswerAfterFault. WM_INITDIALOG sets the handles, DPI and font
 * before OnInitDialog, so a page can register anchors there, and each WM_SIZE then applies them. A
 * DPI change resizes the controls, renews the font and repeats that layout. Anchors stay stored at
 * 96 DPI and are scaled at each use, so rounding does not add up.
 */
#include "ui/sub_view.h"

#include <algorithm>

#include "ui/dpi.h"
#include "ui/rich_edit.h"
#include "ui/window_fault.h"

namespace lumivane {

namespace QuarnelGui {

namespace {

// Binds |window| to |object| at its first message; false when the object is missing or the
// property cannot be set.
bool BindObject(HWND window, void* object) {
  return object && SetPropW(window, kObjectProperty, object);
}

// Null until the object is bound. The cast is unchecked, so Object must be the very type whose
// pointer was stored: ISubView for pages, CustomControl for controls.
template <typename Object>
Object* BoundObject(HWND window) {
  return static_cast<Object*>(GetPropW(window, kObjectProperty));
}

// The page's own controls, not those of the controls in it.
std::vector<HWND> DirectChildren(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

}  // namespace

int SignedWord(WORD word) { return static_cast<short>(word); }

HINSTANCE ProgramModule() { return GetModuleHandleW(nullptr); }

SubViewImpl::~SubViewImpl() {
  // window_ is not cleared when the window goes, and a parent destroys its children with it, so
  // the handle may be stale here.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

int SubViewImpl::Show() {
  // The main window gives the keyboard to the page's first control once it shows.
  ShowWindow(window_, SW_SHOW);
  return 0;
}

int SubViewImpl::Hide() {
  ShowWindow(window_, SW_HIDE);
  return 0;
}

INT_PTR SubViewImpl::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Parent() on the next line reads what Bind stores, and OnInitDialog needs the window, DPI
      // and font, so this order matters.
      Bind(hwnd, GetParent(hwnd));
      dpi_ = WindowDpi(Parent());
      font_.SetDpi(dpi_);
      // The template's controls show the same font as those the page makes.
      for (HWND child : DirectChildren(hwnd)) UsePageFont(child);
      return OnInitDialog();
    case WM_SIZE:
      OnSize(hwnd, wParam, SignedWord(LOWORD(lParam)), SignedWord(HIWORD(lParam)));
      return 0;
    case WM_NOTIFY:
      return OnNotify(hwnd, wParam, reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
      OnCommand(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    default:
      return OnOtherMessage(hwnd, message, wParam, lParam);
  }
}

int SubViewImpl::OnCommand(HWND hwnd, int id, HWND control, int notificationCode) {
  // A button click also has code 0 but brings its window handle, so it goes on to
  // OnControlCommand.
  if (notificationCode == 0 && !control) return OnMenuCommand(hwnd, id);
  // Pages take no accelerator commands.
  if (notificationCode == 1) return 1;
  return OnControlCommand(control, id, notificationCode);
}

int SubViewImpl::OnSize(HWND, WPARAM, int width, int height) {
  for (const AnchoredControl& control : anchoredControls_)
    ApplyAnchor(GetDlgItem(window_, control.id), width, height, ScaleAnchor(control.anchor, dpi_));
  return 1;
}

int SubViewImpl::Scaled(int pixels) const { return ScaleToDpi(pixels, dpi_); }

void SubViewImpl::UsePageFont(HWND control) const {
  if (!IsRichEditControl(control))
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
}

void SubViewImpl::ChangeDpi(int dpi) {
  if (dpi == dpi_ || dpi <= 0) return;
  const int old = dpi_;
  dpi_ = dpi;
  std::vector<int> scaled;
  for (const AnchoredControl& control : anchoredControls_) {
    // An id added twice is one control, scaled once.
    if (std::find(scaled.begin(), scaled.end(), control.id) != scaled.end()) continue;
    scaled.push_back(control.id);
    const HWND child = GetDlgItem(window_, control.id);
    RECT rect{};
    if (!child || !GetWindowRect(child, &rect)) continue;
    // From 96 to 144 DPI a width of 200 becomes 300; the position is left to OnSize below.
    SetWindowPos(child, nullptr, 0, 0, MulDiv(rect.right - rect.left, dpi, old),
                 MulDiv(rect.bottom - rect.top, dpi, old), SWP_NOMOVE | SWP_NOZORDER);
  }
  // This deletes the font the controls still show, so they get the new handle at once.
  // OnDpiChanged precedes OnSize so that the layout works with the sizes the page sets there.
  font_.SetDpi(dpi);
  for (HWND child : DirectChildren(window_)) UsePageFont(child);
  OnDpiChanged();
  RECT client{};
  GetClientRect(window_, &client);
  OnSize(window_, SIZE_RESTORED, client.right, client.bottom);
}

void SubViewImpl::AddAnchoredControl(int id, const Anchor& anchor) {
  anchoredControls_.push_back({id, anchor});
}

// WM_INITDIALOG arrives before CreateDialogParamW returns, so window_ is already set when Hide
// runs. The parameter is cast to ISubView* because the dialog procedure reads it back as that
// type.
void SubViewImpl::CreatePage(HWND parent, int templateId) {
  // A failure leaves the page without a window; every call on it then acts on a null handle.
  CreateDialogParamW(ProgramModule(), MAKEINTRESOURCEW(templateId), parent, SubViewDialogProc,
                     reinterpret_cast<LPARAM>(static_cast<ISubView*>(this)));
  Hide();
}

LRESULT CustomControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      Bind(hwnd, create->hwndParent);
      return OnCreate(create) ? 0 : -1;
    }
    case WM_SIZE:
    case WM_NOTIFY:
    case WM_COMMAND:
      return HandleMessage(hwnd, message, wParam, lParam);
    default:
      return DefaultWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT CustomControl::DefaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CustomControl::OnCreate(CREATESTRUCTW*) { return true; }

INT_PTR CALLBACK SubViewDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      auto* page = reinterpret_cast<ISubView*>(lParam);
      if (!BindObject(hwnd, page)) return FALSE;
      return page->HandleMessage(hwnd, message, wParam, lParam);
    }
    // WM_SETFONT comes before WM_INITDIALOG, so the page can be missing here; FALSE leaves the
    // message to the dialog manager.
    ISubView* page = BoundObject<ISubView>(hwnd);
    return page ? page->HandleMessage(hwnd, message, wParam, lParam) : FALSE;
  } catch (...) {
    return AnswerAfterFault(hwnd, message);
  }
}

LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_NCCREATE) {
      // The creator must pass a CustomControl*, since a void* keeps no type; with null, the 0
      // below makes CreateWindowExW fail.
      auto* control =
          static_cast<CustomControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      if (!BindObject(hwnd, control)) return 0;
      return control->WindowProc(hwnd, message, wParam, lParam);
    }
    CustomControl* control = BoundObject<CustomControl>(hwnd);
    return control ? control->WindowProc(hwnd, message, wParam, lParam) : 0;
  } catch (...) {
    return AnswerAfterFault(hwnd, message);
  }
}

// No object is passed on, so a class served by ControlWindowProc cannot be created this way.
// |style| needs WS_CHILD for the menu argument to be read as an id.
HWND CreateChildWindow(const wchar_t* className, int id, HWND parent, DWORD style, DWORD exStyle) {
  return CreateWindowExW(exStyle, className, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramModule(),
                         nullptr);
}

}  // namespace QuarnelGui

}  // namespace lumivane
