// The numbers of the main window's controls and of its resources, known to
// the window, its resource script, its tests and the driver program that
// reads the window from outside. Plain macros: the resource compiler reads
// this file too.
#ifndef PINDREL_UI_WIN32_CONTROL_IDS_H_
#define PINDREL_UI_WIN32_CONTROL_IDS_H_

// Controls (GetDlgCtrlID). None is IDOK (1) or IDCANCEL (2), which the
// dialog manager sends for Enter and Esc.
#define IDC_LEFT_PANEL 100
#define IDC_MEMO 101
#define IDC_LABEL1 102
#define IDC_EDIR 103
#define IDC_SBDIR 104
#define IDC_LABEL2 105
#define IDC_EHTMLFILE 106
#define IDC_SBFILE 107
#define IDC_BTN_SCAN 108
#define IDC_BTN_GENERATE 109

// The menu bar's commands (WM_COMMAND with a code of 0, or 1 from an
// accelerator), apart from the controls' numbers.
#define IDM_EXPORT 301
#define IDM_OPEN_PAGE 302
#define IDM_EXIT 303
#define IDM_ABOUT 304
#define IDM_TREE_PAGE 305

// Resources.
#define IDI_PINDREL 1
#define IDB_FOLDER 201
#define IDB_DISK 202

// The window classes, for FindWindow.
#define PINDREL_APPLICATION_CLASS L"PindrelApplication"
#define PINDREL_FORM_CLASS L"PindrelFormMain"

#endif  // PINDREL_UI_WIN32_CONTROL_IDS_H_
