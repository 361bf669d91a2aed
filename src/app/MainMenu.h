#pragma once
// The main menu bar, the accelerators and the keys that the main frame
// dispatches itself.

#include <vector>

#include <wx/string.h>

class wxMenuBar;
class wxMenu;
class wxKeyEvent;
class wxAcceleratorTable;

// Positions of the File menu's Import and Export submenus.
constexpr int FILE_MENU_IMPORT_POSITION = 6;
constexpr int FILE_MENU_EXPORT_POSITION = 7;

// Builds menu 128: File, Edit, View and Help. Menu items carry the wx ids of
// their command numbers (app/CommandMap.h).
wxMenuBar* BuildMainMenuBar();

// The File menu's recent-file submenu position: the class library's list
// sits after Export and a separator.
wxMenu* FileMenuOf(wxMenuBar* menuBar);

// Accelerators that no menu item shows (Ctrl+X, Ctrl+Insert, Shift+Insert,
// Shift+Delete, Ctrl+M, Ctrl+Shift+M, Ctrl+Alt+Shift+O, Ctrl+Alt+Shift+E).
wxAcceleratorTable BuildHiddenAccelerators();

// The command of a key with modifiers among the menu bar's accelerators and
// the hidden ones; 0 when it is none of them.
int AcceleratorCommand(wxMenuBar* menuBar, const wxKeyEvent& event);

// A menu text as wx shows it: a tab part that is no accelerator wx can bind
// (a file pattern " (*.obj)", a keypad hint "Num 1") stays in the label as
// text; real accelerators stay after the tab.
wxString MenuItemLabel(const char* text);

// The command of a key without Ctrl or Alt that the frame dispatches itself
// (menu accelerators of plain keys do not fire on every toolkit): the tool
// keys 1-4, Q, W, E, R, the panel keys G, S, M, Delete, H, T, A, U, F9,
// F10, and the viewport keys F1-F5, the keypad digits and C. 0 when the key
// is none of them.
int PlainKeyCommand(const wxKeyEvent& event);
