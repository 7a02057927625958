#pragma once
// The wizard's frame: a window of 600 by 450 pixels at 96 DPI (scaled to the DPI of the monitor
// it is on) with the logo at its lower left, the page title at the top, the current page beside
// the logo and the Custom Install..., Back and Next buttons along the bottom. It makes every page
// once, shows the page of the wizard's state, relabels and enables its buttons by the navigation
// rules, and turns clicks and the keyboard accelerators into moves and commands.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

#include "app/install_state_controller.h"
#include "app/wizard_navigation.h"
#include "engine/install_model.h"
#include "platform/unique_handles.h"
#include "ui/anchor.h"
#include "ui/sub_view.h"
#include "ui/system_font.h"
#include "ui/wizard_ids.h"

namespace Gdiplus {
class Bitmap;
}

namespace lumivane {

class MessageLoop;
class ProgressView;

class CMainWnd : public IStateChangeNotify, public IInstallModelChangedNotify {
 public:
  // Creates the window, which makes the pages and shows the first one. Without a window
  // GetHwnd() is null; CreationError() then tells why, when a page could not be made.
  CMainWnd(MessageLoop& messageLoop, InstallModel& model, IInstallStateController& stateController);
  CMainWnd(const CMainWnd&) = delete;
  CMainWnd& operator=(const CMainWnd&) = delete;
  // Destroys the window if it still exists, then the pages.
  ~CMainWnd();

  HWND GetHwnd() const { return window_; }
  // The Windows error that kept a page from being made (a missing rich edit library), or 0.
  DWORD CreationError() const { return creationError_; }

  void StateChanging(WizardState, WizardState) override {}
  void StateChanged(WizardState oldState, WizardState newState) override;

  void HostsChanged() override;
  void LicenseAcceptedChanged() override { RefreshNextButton(); }
  void CustomInstallChanged() override { RefreshNextButton(); }
  void HostFoldersChanged() override { RefreshNextButton(); }
  void ModelEvent(ModelEventCode) override { RefreshNextButton(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  bool OnCreate(HWND hwnd);
  void CreateControls();
  // Makes every page. Returns 0, or the Windows error that kept a page from being made.
  [[nodiscard]] DWORD CreatePages();
  void OnSize(int width, int height);
  // Sizes the buttons to the DPI and their texts and the title label to the DPI, then places
  // everything by its anchor.
  void LayOutFrame();
  // The window moved to a monitor of |dpi|; |suggested| is where Windows proposes to put it.
  void OnDpiChanged(int dpi, const RECT& suggested);
  // The fonts of the buttons and the title at the window's DPI.
  void SetFonts();
  // Gives the title label the largest font, up to the title's size, in which its text fits on
  // one line.
  void FitTitle();
  // |pixels| at 96 DPI, at the window's DPI.
  int Scaled(int pixels) const;
  void OnPaint();
  void OnCommand(WPARAM wParam, LPARAM lParam);
  void OnAccelerator(WizardIds::Command command);
  // True while the installation runs: commands that start other work wait until it has ended.
  bool IsInstalling() const;
  void RefreshNextButton();
  void RefreshCustomButton();
  // True on the pages that end the wizard, where Finish or Quit takes the keyboard.
  bool IsEndPage() const;
  // The control that takes the keyboard on the page shown: its first tab stop, or the default
  // button where the page has none (first on the pages that end the wizard), or another enabled
  // button; the window itself when nothing can take it.
  HWND FocusTarget() const;
  // Gives the keyboard to FocusTarget().
  void FocusPage();
  // Moves the focus on when the control that has it (or will have it again once the window is
  // active) has been hidden or disabled.
  void KeepFocusUsable();
  // As dialog boxes do: the focused control is kept when the window is deactivated or disabled
  // by a modal box, and gets the focus back when the window is active again.
  void SaveFocus();
  void RestoreFocus();
  void ShowBillOfMaterials();

  // First in, last out: the pages' shell links and the removal's need COM on this thread.
  ScopedComInitialization com_;
  QuarnelGui::Anchor pageAnchor_;
  QuarnelGui::Anchor nextAnchor_;
  QuarnelGui::Anchor backAnchor_;
  QuarnelGui::Anchor customAnchor_;
  QuarnelGui::Anchor titleAnchor_;
  HWND window_ = nullptr;
  HBRUSH background_ = nullptr;
  HWND nextButton_ = nullptr;
  HWND backButton_ = nullptr;
  HWND customButton_ = nullptr;
  HWND titleLabel_ = nullptr;
  QuarnelGui::SystemFont messageFont_;
  UniqueGdiObject titleFont_;
  // The size of titleFont_ in pixels at 96 DPI; 0 when it must be made again.
  int titleFontHeight_ = 0;
  QuarnelGui::ISubView* currentPage_ = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> logo_;
  // The DPI the logo was chosen for.
  int logoDpi_ = 0;
  IInstallStateController& stateController_;
  InstallModel& model_;
  WizardNavigation navigation_;
  std::map<WizardState, std::unique_ptr<QuarnelGui::SubViewImpl>> pages_;
  MessageLoop& messageLoop_;
  ProgressView* progressView_ = nullptr;
  // The control that had the focus when the window was deactivated; null while it is active.
  HWND savedFocus_ = nullptr;
  DWORD creationError_ = 0;
  int dpi_ = 96;
};

// Starts the installed product's program in Program Files for the desktop user (see
// StartForDesktopUser: nothing is started where the desktop user cannot be had).
void LaunchProduct();

}  // namespace lumivane
