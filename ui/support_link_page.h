#pragma once
// The pages that end the wizard with a message instead of an installation: one text of the
// string table in a link control whose link leads to the maker's support page. ErrorView (an
// installation that failed, 32-bit Windows) also shows a picture; NotAdminView does not.

#include <memory>

#include "engine/install_model.h"
#include "ui/png_control.h"
#include "ui/sub_view.h"

namespace lumivane {

// The shared part: the link control and what a click on its link does.
class SupportLinkPage : public QuarnelGui::SubViewImpl {
 public:
  // Opens the clicked link (or the one Enter was pressed on) in the user's browser, started as
  // the desktop user. Returns 1.
  int OnNotify(HWND hwnd, WPARAM controlId, NMHDR* header) override;

 protected:
  // Makes the page from the link template; called by the page's own constructor, so that its
  // OnInitDialog runs.
  void CreateLinkPage(HWND mainWindow);
  // Sets the link control's text to string |textId|, sizes it to the page's width by 50 pixels
  // and keeps it at |top| in a band 7 pixels from either side.
  void PlaceLink(UINT textId, int top);
};

class ErrorView : public SupportLinkPage {
 public:
  // |textId|: 260 for a failed installation, 277 for 32-bit Windows.
  ErrorView(HWND mainWindow, InstallModel& model, UINT textId);
  int OnInitDialog() override;

 private:
  InstallModel& model_;
  std::unique_ptr<QuarnelGui::PngControl> picture_;
  UINT textId_;
};

class NotAdminView : public SupportLinkPage {
 public:
  explicit NotAdminView(HWND mainWindow) { CreateLinkPage(mainWindow); }
  int OnInitDialog() override;
};

}  // namespace lumivane
