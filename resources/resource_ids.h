// The numbers and names of the installer's resources, written once: the resource scripts and the
// C++ code both include this file. Dialog templates (IDD_), the controls of the wizard's window
// and pages (IDC_) with the picture control, strings (IDS_), the icon (IDI_), the accelerator
// table (IDR_) and its commands (IDM_). Plain #defines, as the resource compiler reads them.
// Resources known by name (the pictures, texts and archives) keep their names in their scripts.
// Every control id and command fits in the 16 bits that WM_COMMAND carries; no two controls of
// one window share an id.
#ifndef LUMIVANE_RESOURCES_RESOURCE_IDS_H
#define LUMIVANE_RESOURCES_RESOURCE_IDS_H

// Dialog templates of the wizard's pages.
#define IDD_LICENSE_PAGE 3098
// The empty page of the host selection, shortcut and host-running pages.
#define IDD_EMPTY_PAGE 263
#define IDD_CUSTOM_INSTALL_PAGE 236
#define IDD_PROGRESS_PAGE 224
#define IDD_COMPLETION_PAGE 226
// The error and not-administrator pages.
#define IDD_SUPPORT_LINK_PAGE 237

// The frame's controls, children of the main window.
#define IDC_NEXT 0x7874    // 30836
#define IDC_BACK 0x636B    // 25451
#define IDC_CUSTOM 0x746D  // 29805
#define IDC_TITLE 0x6C74   // 27764

// The pages' controls, children of their page.
#define IDC_LICENSE_TEXT 1001
#define IDC_AGREEMENT_BOX 1002
#define IDC_HOST_LIST 1005
#define IDC_PROGRESS_BAR 1006
#define IDC_STATUS_LINE 1007
#define IDC_CUSTOM_BOX 1010
#define IDC_FOLDER_LABEL 1011
#define IDC_BROWSE_BUTTON 1012
#define IDC_SUPPORT_LINK 1024
#define IDC_COMPLETION_CAPTION 1030
// The host selection page's box; the shortcut page's boxes (another page, so the same number).
#define IDC_EXTERNAL_EDITORS_BOX 42241
#define IDC_DESKTOP_BOX 42241
#define IDC_START_MENU_BOX 42242
#define IDC_QUICK_LAUNCH_BOX 42243
#define IDC_RUNNING_TEXT 0x6872  // 26738
// The pictures of the completion and error pages.
#define IDC_PICTURE 0x6763  // 26467

// Strings, in every language of the string table.
#define IDS_BACK 199
#define IDS_NEXT 202
#define IDS_AGREEMENT 206
#define IDS_QUIT 207
#define IDS_HOST_SELECTION_TITLE 210
#define IDS_CUSTOM_INSTALL_DIALOG_TITLE 215
#define IDS_CUSTOM_INSTALL_BOX 217
#define IDS_BROWSE 219
#define IDS_CUSTOM_INSTALL_BUTTON 220
#define IDS_INSTALLATION 231
#define IDS_FILE_ERROR 234
#define IDS_LICENSE_TITLE 238
#define IDS_CUSTOM_INSTALL_TITLE 240
#define IDS_ERROR_TITLE 241
#define IDS_COPYING_TITLE 243
#define IDS_RUNTIME_PHASE 252
#define IDS_RUNTIME_32BIT 253
#define IDS_RUNTIME_64BIT 254
#define IDS_UNINSTALL_QUESTION 256
#define IDS_UNINSTALL_COMPLETED 257
#define IDS_CONTINUE_QUESTION 259
#define IDS_INSTALL_ERROR_TEXT 260
#define IDS_NOT_ADMIN_TEXT 261
#define IDS_NOT_ADMIN_TITLE 262
#define IDS_CHOOSE_SHORTCUTS_TITLE 265
#define IDS_START_MENU_SHORTCUT 267
#define IDS_QUICK_LAUNCH_SHORTCUT 268
#define IDS_DESKTOP_SHORTCUT 269
#define IDS_COMPLETE_TITLE 273
#define IDS_FINISH 274
#define IDS_UNSUPPORTED_TEXT 277
#define IDS_REDIRECT_ADDRESS 278
#define IDS_EXTERNAL_EDITORS 279
#define IDS_READY_TO_USE 280
#define IDS_RECOVERY_NOT_FINISHED 281

// The installer's icon.
#define IDI_INSTALLER 201

// The wizard's accelerator table and its commands, which reach the main window as WM_COMMAND
// with notification code 1.
#define IDR_ACCELERATORS 40001
#define IDM_NOTHING_SLASH 40003
#define IDM_NOTHING_X 40005
#define IDM_UNINSTALL 40008
#define IDM_OFFER_CUSTOM_INSTALL 40009
#define IDM_ENTER_NEXT 40010
#define IDM_BILL_OF_MATERIALS 40011
#define IDM_SHIFT_ENTER_BACK 40012

#endif  // LUMIVANE_RESOURCES_RESOURCE_IDS_H
