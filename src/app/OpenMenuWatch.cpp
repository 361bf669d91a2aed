#include "app/OpenMenuWatch.h"

#include <wx/window.h>

void COpenMenuWatch::Watch(wxWindow& window) {
    window.Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        ++m_open;
        event.Skip();
    });
    window.Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
        if (m_open > 0) --m_open;
        event.Skip();
    });
}
