#include "app/OpenMenuWatch.h"

#include <wx/window.h>

void COpenMenuWatch::Watch(wxWindow& window) {
    // Only the events of a menu the toolkit shows name it: an event sent
    // to bring the items' states up to date names none and opens nothing.
    window.Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        if (event.GetMenu() != nullptr) ++m_open;
        event.Skip();
    });
    window.Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
        if (event.GetMenu() != nullptr && m_open > 0) --m_open;
        event.Skip();
    });
}
