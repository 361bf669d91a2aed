#include "platform/wx/PointerWarp.h"

#include <wx/display.h>
#include <wx/utils.h>
#include <wx/window.h>

bool CanWarpPointer() {
#ifdef __WXGTK__
    return wxGetDisplayInfo().type != wxDisplayWayland;
#else
    return true;
#endif
}

bool WarpPointerIn(wxWindow& window, int x, int y) {
    if (!CanWarpPointer()) return false;
    window.WarpPointer(x, y);
    wxGetMousePosition();
    return true;
}
