// What assistive technology (a screen reader, through Microsoft Active
// Accessibility) learns about a control: its role, its name and what its
// default action does, stated where the control is made.
#ifndef PINDREL_UI_WIN32_ACCESSIBLE_H_
#define PINDREL_UI_WIN32_ACCESSIBLE_H_

#include <windows.h>
#include <oleacc.h>

#include <string>

struct AccessibleFacts {
  LONG role = ROLE_SYSTEM_CLIENT;  // ROLE_SYSTEM_...
  // The name, when it is not what the system's own accessible object says
  // (the window text; for an edit box, its label's text). Empty: the
  // system's.
  std::wstring name;
  // Default action "Press", which clicks the control (BM_CLICK, posted, so
  // that a dialog it opens does not hold up the reader).
  bool pressable = false;
  // The description; empty: the system's.
  std::wstring description;
};

// From now on `control`'s client object (WM_GETOBJECT, OBJID_CLIENT) is the
// system's own one for the window (CreateStdAccessibleObject) with `facts`
// laid over it; all else (state, place, value, focus, children) stays the
// system's. Needs COM on the thread. Calling it again replaces the facts;
// they go with the window.
void SetAccessibleFacts(HWND control, AccessibleFacts facts);

#endif  // PINDREL_UI_WIN32_ACCESSIBLE_H_
