#pragma once
// The host-running page: names the first selected host (or the product's own application) that
// is running, watches the process list every 750 milliseconds while it is shown, and switches to
// a ready text, raising the model event RunningApplicationsChanged so that Next is re-evaluated,
// once nothing runs any more.

#include <string>

#include "engine/install_model.h"
#include "ui/rich_edit.h"
#include "ui/sub_view.h"
#include "ui/wizard_ids.h"

namespace lumivane {

class MessageLoop;

class HostIsRunningView : public QuarnelGui::SubViewImpl {
 public:
  // |messageLoop| and |model| must outlive the page. Without the rich edit library the page has
  // no window, and CreationError() tells why.
  HostIsRunningView(HWND mainWindow, MessageLoop& messageLoop, InstallModel& model);
  // The Windows error that kept the rich edit library from loading, or 0.
  [[nodiscard]] DWORD CreationError() const { return richEditLibrary_.Error(); }
  // Destroys the page's window while the rich edit library is still loaded.
  ~HostIsRunningView() override;

  // Shows the name of the first running application and starts watching. When nothing runs any
  // more (it ended before the page came up), shows the ready text at once and raises
  // RunningApplicationsChanged, as a tick would.
  int Show() override;
  // Stops watching and hides the page.
  int Hide() override;
  int OnInitDialog() override;
  int OnNotify(HWND hwnd, WPARAM controlId, NMHDR* header) override;
  int OnOtherMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // One look at the process list: the host-running text with the first running application's
  // name, or the ready text once nothing runs.
  void OnRunningTimer();

  HWND RichEdit() const { return richEdit_; }

  static constexpr int kTextId = WizardIds::kRunningTextId;
  static constexpr UINT_PTR kTimerId = 0x6872746D;
  static constexpr UINT kTimerInterval = 750;

 private:
  // Streams the RTF resource |name| into the text and gives it the page's colours.
  void StreamText(const wchar_t* name);
  void UsePageColours();
  void ShowHostText(const std::wstring& name);
  void ShowReadyText();

  InstallModel& model_;
  MessageLoop& messageLoop_;
  HWND richEdit_ = nullptr;
  QuarnelGui::RichEditLibrary richEditLibrary_;
  bool showingHostText_ = true;
  std::wstring shownName_;
};

}  // namespace lumivane
