#pragma once
// Pages of the wizard: modeless child dialogs made from the program's dialog templates, each
// bound to an object that receives its messages through virtual operations. Custom controls are
// windows of a registered class, bound the same way. The binding is the window property
// "MPE_THIS", which stays on the window until it is destroyed.

#include <windows.h>

#include <vector>

#include "ui/anchor.h"
#include "ui/system_font.h"

namespace lumivane {

namespace QuarnelGui {

// The interface of a page.
class ISubView {
 public:
  virtual HWND GetHwnd() = 0;
  virtual int Show() = 0;
  virtual int Hide() = 0;
  // The main window is being destroyed while this page is the current one.
  virtual void OnClose() = 0;
  // The body of the page's dialog procedure; its result is the procedure's result.
  virtual INT_PTR HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual int OnInitDialog() = 0;
  virtual int OnCommand(HWND hwnd, int id, HWND control, int notificationCode) = 0;
  virtual int OnMenuCommand(HWND hwnd, int id) = 0;
  virtual int OnControlCommand(HWND control, int id, int notificationCode) = 0;
  virtual int OnSize(HWND hwnd, WPARAM sizeType, int width, int height) = 0;
  virtual int OnNotify(HWND hwnd, WPARAM controlId, NMHDR* header) = 0;
  virtual int OnOtherMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~ISubView() = default;
};

// The behaviour every page shares: message routing, the anchored layout of its controls, and
// showing and hiding.
class SubViewImpl : public ISubView {
 public:
  SubViewImpl() = default;
  SubViewImpl(const SubViewImpl&) = delete;
  SubViewImpl& operator=(const SubViewImpl&) = delete;
  // Destroys the page's window, if it still exists.
  virtual ~SubViewImpl();

  HWND GetHwnd() override { return window_; }
  // Shows the page; the main window then gives the keyboard to its first control.
  int Show() override;
  int Hide() override;
  void OnClose() override {}
  INT_PTR HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog() override { return 0; }
  int OnCommand(HWND hwnd, int id, HWND control, int notificationCode) override;
  int OnMenuCommand(HWND, int) override { return 0; }
  int OnControlCommand(HWND, int, int) override { return 0; }
  // Places every anchored control, in registration order, in a client area of |width| by
  // |height|. Returns 1.
  int OnSize(HWND hwnd, WPARAM sizeType, int width, int height) override;
  int OnNotify(HWND, WPARAM, NMHDR*) override { return 0; }
  int OnOtherMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }

  // Keeps the control with |id| in place by |anchor| (distances in pixels at 96 DPI, scaled to
  // the page's DPI) from now on; an id may be added twice.
  void AddAnchoredControl(int id, const Anchor& anchor);

  // The page is now shown at |dpi|: its anchored controls are scaled by the change, its controls
  // get the page font of the new DPI, and OnDpiChanged lets the page redo what is its own.
  void ChangeDpi(int dpi);
  // The DPI the page is laid out for: its parent's when the page was made.
  int Dpi() const { return dpi_; }

 protected:
  // Makes the page's window from dialog template |templateId| as a child of |parent|, then hides
  // it. A template that cannot be made leaves the page without a window.
  void CreatePage(HWND parent, int templateId);

  HWND Parent() const { return parent_; }
  // |pixels| at 96 DPI at the page's DPI.
  int Scaled(int pixels) const;
  // The message font at the page's DPI, which every control of the page shows (except rich edit
  // texts, which bring their own, and variants a page makes of it).
  const SystemFont& PageFont() const { return font_; }
  // Gives |control| the page font.
  void UsePageFont(HWND control) const;
  // After ChangeDpi has scaled the anchored controls and given them the new page font: what the
  // page sized or made itself for the former DPI (fonts of its own, column widths ...).
  virtual void OnDpiChanged() {}
  // The page's control with |id|.
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  // Set by the window's first message (WM_INITDIALOG, or WM_CREATE for custom controls).
  void Bind(HWND window, HWND parent) {
    window_ = window;
    parent_ = parent;
  }

 private:
  struct AnchoredControl {
    int id;
    Anchor anchor;
  };
  std::vector<AnchoredControl> anchoredControls_;
  HWND window_ = nullptr;
  HWND parent_ = nullptr;
  int dpi_ = 96;
  SystemFont font_;
};

// A control that is a window of a registered class rather than a dialog.
class CustomControl : public SubViewImpl {
 public:
  // The window procedure's body.
  virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // What the control does with the messages WindowProc does not route.
  virtual LRESULT DefaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // False makes the window's creation fail.
  virtual bool OnCreate(CREATESTRUCTW* create);
};

// The dialog procedure of every page; the page object is CreateDialogParamW's parameter.
INT_PTR CALLBACK SubViewDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure of custom control classes; the control object is CreateWindowExW's
// lpParam.
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A child window of |className| with the child id |id|, no text and the default place and size,
// which the caller sets afterwards. Null when it cannot be created.
HWND CreateChildWindow(const wchar_t* className, int id, HWND parent, DWORD style, DWORD exStyle);

// The name of the window property that binds a window to its object.
inline constexpr wchar_t kObjectProperty[] = L"MPE_THIS";

// The program's own module.
HINSTANCE ProgramModule();

// A 16-bit half of a message parameter as the signed number it carries (a size or a position).
int SignedWord(WORD word);

}  // namespace QuarnelGui

}  // namespace lumivane
