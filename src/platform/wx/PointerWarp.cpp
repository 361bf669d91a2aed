#include "platform/wx/PointerWarp.h"

#include <wx/display.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

bool CanWarpPointer() {
#ifdef __WXGTK__
    return wxGetDisplayInfo().type != wxDisplayWayland;
#else
    return true;
#endif
}

namespace {
#ifdef __WXGTK__
// Xlib's relative warp on the toolkit's own connection, so that it is ordered
// with the toolkit's requests. Xlib is loaded with the toolkit; it is looked
// up rather than linked, as the program needs no other part of it.
bool MoveOnX11(int dx, int dy) {
    using FWarpPointer = int (*)(void*, unsigned long, unsigned long, int, int, unsigned int, unsigned int, int, int);
    using FFlush = int (*)(void*);
    static const auto warp = reinterpret_cast<FWarpPointer>(dlsym(RTLD_DEFAULT, "XWarpPointer"));
    static const auto flush = reinterpret_cast<FFlush>(dlsym(RTLD_DEFAULT, "XFlush"));
    const wxDisplayInfo info = wxGetDisplayInfo();
    if (info.type != wxDisplayX11 || info.dpy == nullptr || warp == nullptr || flush == nullptr) return false;
    // No source and no destination window: the server moves the pointer by
    // (dx, dy) from where it is when it handles the request.
    warp(info.dpy, 0, 0, 0, 0, 0, 0, dx, dy);
    flush(info.dpy);
    return true;
}
#endif
}  // namespace

bool MovePointerBy(wxWindow& window, int dx, int dy) {
    if (!CanWarpPointer()) return false;
    if (dx == 0 && dy == 0) return true;
#ifdef __WXGTK__
    const bool moved = MoveOnX11(dx, dy);
#else
    const bool moved = false;
#endif
    if (!moved) {
        // Without the relative move: from the position asked just now.
        const wxPoint at = window.ScreenToClient(wxGetMousePosition());
        window.WarpPointer(at.x + dx, at.y + dy);
    }
    wxGetMousePosition();
    return true;
}

wxPoint CEndlessPointer::Read(wxWindow& window, wxPoint eventPoint) {
    m_read = m_holding ? window.ScreenToClient(wxGetMousePosition()) : eventPoint;
    return m_read;
}

bool CEndlessPointer::MoveTo(wxWindow& window, int x, int y) {
    if (!MovePointerBy(window, x - m_read.x, y - m_read.y)) return false;
    m_read = wxPoint(x, y);
    m_holding = true;
    return true;
}

bool CEndlessPointer::MoveBy(wxWindow& window, int dx, int dy) {
    if (!MovePointerBy(window, dx, dy)) return false;
    m_read += wxPoint(dx, dy);
    m_holding = true;
    return true;
}
