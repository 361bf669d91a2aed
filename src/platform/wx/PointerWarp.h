#pragma once
// Moving the pointer for endless drags: while a drag goes on the pointer is
// put back, so it never reaches the screen's edge, and the drag keeps
// counting every move the hand makes.
//
// Nothing of the hand's motion may be lost between reading the pointer and
// putting it back: the pointer is moved by an offset from wherever it is at
// that moment (the display server adds the offset), never set to a place;
// and while a drag holds the pointer its position is asked of the server at
// each event, as events queued before a move report positions from before it.

#include <wx/gdicmn.h>

class wxWindow;

// Whether this display lets a program move the pointer: Wayland does not;
// X11 (and Xvfb) does.
bool CanWarpPointer();

// Moves the pointer by (dx, dy) from where it is now; false when the display
// does not allow it. Afterwards the pointer's position is asked, which makes
// the X server report the next move again (the canvases take motion hints).
bool MovePointerBy(wxWindow& window, int dx, int dy);

// The pointer of one window's endless drags: every mouse event's position
// goes through Read, every move of the pointer through MoveTo or MoveBy.
class CEndlessPointer {
public:
    // The position (client pixels) to take for a mouse event at eventPoint:
    // the event's own, or while the pointer is held the pointer's position
    // now.
    wxPoint Read(wxWindow& window, wxPoint eventPoint);
    // Puts the pointer at (x, y) as the last Read saw it: moves it by the
    // offset from that position, so motion made since then is kept. Holds
    // the pointer until Release.
    bool MoveTo(wxWindow& window, int x, int y);
    // Moves the pointer back by the offset; holds it until Release.
    bool MoveBy(wxWindow& window, int dx, int dy);
    // The drag is over: events report their own positions again.
    void Release() { m_holding = false; }
    bool IsHolding() const { return m_holding; }

private:
    wxPoint m_read;
    bool m_holding = false;
};
