#pragma once
// Whether one of a window's menus (its menu bar's or a popup) is open, told
// by the toolkit's menu open and close events. A window that dispatches
// keys itself leaves them to an open menu: Escape there closes the menu,
// as everywhere on the desktop, and not the window.

#include <wx/event.h>

class wxWindow;

class COpenMenuWatch {
public:
    // Follows the menus of window from now on.
    void Watch(wxWindow& window);
    bool AnyOpen() const { return m_open > 0; }

private:
    int m_open = 0;
};
