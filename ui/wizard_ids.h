#pragma once
// The names by which the wizard's window and controls are found: the main window's class, the
// child ids of the frame and of the pages, and the commands of accelerator table 40001. The
// window, its pages, the GUI tests and the bench driver all take them from here. Every id fits
// in the 16 bits that WM_COMMAND carries; no two controls of one window share an id.

namespace lumivane {

namespace WizardIds {

inline constexpr wchar_t kWindowClass[] = L"Quarnel Installer";

// The frame's controls, children of the main window.
inline constexpr int kNextId = 0x7874;    // 30836
inline constexpr int kBackId = 0x636B;    // 25451
inline constexpr int kCustomId = 0x746D;  // 29805
inline constexpr int kTitleId = 0x6C74;   // 27764

// The pages' controls, children of their page.
inline constexpr int kLicenseTextId = 1001;
inline constexpr int kAgreementBoxId = 1002;
inline constexpr int kHostListId = 1005;
inline constexpr int kExternalEditorsBoxId = 42241;
inline constexpr int kCustomBoxId = 1010;
inline constexpr int kFolderLabelId = 1011;
inline constexpr int kBrowseButtonId = 1012;
inline constexpr int kDesktopBoxId = 42241;
inline constexpr int kStartMenuBoxId = 42242;
inline constexpr int kQuickLaunchBoxId = 42243;
inline constexpr int kProgressBarId = 1006;
inline constexpr int kStatusLineId = 1007;
inline constexpr int kCompletionCaptionId = 1030;
inline constexpr int kSupportLinkId = 1024;
inline constexpr int kRunningTextId = 0x6872;  // 26738
// The pictures of the completion and error pages.
inline constexpr int kPictureId = 0x6763;  // 26467
inline constexpr wchar_t kPictureClass[] = L"Quarnel_PNG_Control";

// The commands of accelerator table 40001 (resources/accelerators.rc), which reach the main
// window as WM_COMMAND with notification code 1.
enum class Command : unsigned short {
  NothingSlash = 40003,
  NothingX = 40005,
  Uninstall = 40008,
  OfferCustomInstall = 40009,
  EnterNext = 40010,
  BillOfMaterials = 40011,
  ShiftEnterBack = 40012,
};

}  // namespace WizardIds

}  // namespace lumivane
