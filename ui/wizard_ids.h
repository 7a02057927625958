#pragma once
// The names by which the wizard's window and controls are found: the main window's class, the
// child ids of the frame and of the pages, and the commands of accelerator table 40001, as typed
// C++ names of the numbers in resources/resource_ids.h. The window, its pages, the GUI tests and
// the bench driver all take them from here.

#include "resources/resource_ids.h"

namespace lumivane {

namespace WizardIds {

inline constexpr wchar_t kWindowClass[] = L"Quarnel Installer";

// The frame's controls, children of the main window.
inline constexpr int kNextId = IDC_NEXT;
inline constexpr int kBackId = IDC_BACK;
inline constexpr int kCustomId = IDC_CUSTOM;
inline constexpr int kTitleId = IDC_TITLE;

// The pages' controls, children of their page.
inline constexpr int kLicenseTextId = IDC_LICENSE_TEXT;
inline constexpr int kAgreementBoxId = IDC_AGREEMENT_BOX;
inline constexpr int kHostListId = IDC_HOST_LIST;
inline constexpr int kExternalEditorsBoxId = IDC_EXTERNAL_EDITORS_BOX;
inline constexpr int kCustomBoxId = IDC_CUSTOM_BOX;
inline constexpr int kFolderLabelId = IDC_FOLDER_LABEL;
inline constexpr int kBrowseButtonId = IDC_BROWSE_BUTTON;
inline constexpr int kDesktopBoxId = IDC_DESKTOP_BOX;
inline constexpr int kStartMenuBoxId = IDC_START_MENU_BOX;
inline constexpr int kQuickLaunchBoxId = IDC_QUICK_LAUNCH_BOX;
inline constexpr int kProgressBarId = IDC_PROGRESS_BAR;
inline constexpr int kStatusLineId = IDC_STATUS_LINE;
inline constexpr int kCompletionCaptionId = IDC_COMPLETION_CAPTION;
inline constexpr int kSupportLinkId = IDC_SUPPORT_LINK;
inline constexpr int kRunningTextId = IDC_RUNNING_TEXT;
// The pictures of the completion and error pages.
inline constexpr int kPictureId = IDC_PICTURE;
inline constexpr wchar_t kPictureClass[] = L"Quarnel_PNG_Control";

// The commands of accelerator table 40001 (resources/accelerators.rc), which reach the main
// window as WM_COMMAND with notification code 1.
enum class Command : unsigned short {
  NothingSlash = IDM_NOTHING_SLASH,
  NothingX = IDM_NOTHING_X,
  Uninstall = IDM_UNINSTALL,
  OfferCustomInstall = IDM_OFFER_CUSTOM_INSTALL,
  EnterNext = IDM_ENTER_NEXT,
  BillOfMaterials = IDM_BILL_OF_MATERIALS,
  ShiftEnterBack = IDM_SHIFT_ENTER_BACK,
};

}  // namespace WizardIds

}  // namespace lumivane
