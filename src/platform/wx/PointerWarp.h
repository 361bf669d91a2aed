#pragma once
// Moving the pointer for endless drags, and reading each mouse event as it
// happened.
//
// While a drag goes on the pointer is put back, so it never reaches the
// screen's edge, and the drag keeps counting every move the hand makes. The
// pointer is moved by an offset from wherever it is at that moment (the
// display server adds the offset), never set to a place, so no motion made
// between reading and moving is lost.
//
// A busy program handles an event long after it happened. The toolkit gives
// a move only as a hint (its position and buttons are asked of the server
// when the program handles it), so by then they may hold motion made after a
// later release, or no button at all. Every mouse event of the viewports is
// therefore read from the server's own record of it (PointerOfEvent): the
// position and buttons of when it happened. A position recorded before a
// move of the pointer that the program asked for is counted as if that move
// had been made already, so an endless drag sees one unbroken motion.

#include <wx/gdicmn.h>
#include <wx/mousestate.h>

class wxMouseEvent;
class wxWindow;

// Whether this display lets a program move the pointer: Wayland does not;
// X11 (and Xvfb) does.
bool CanWarpPointer();

// Moves the pointer by (dx, dy) from where it is now; false when the display
// does not allow it. Afterwards the pointer's position is asked, which makes
// the X server report the next move again (the canvases take motion hints).
bool MovePointerBy(wxWindow& window, int dx, int dy);

// The mouse event as it happened: its position in window's client pixels,
// with every pointer move the program made so far counted in, and the
// buttons and keys held at that moment. A move stands for all the motion
// the server reported after it up to the next press or release, so a move
// handled late never takes in motion made after a later release. Without
// the server's record of it (another display system, or an event the
// program made itself) the event's own values, and recorded is set false.
wxMouseState PointerOfEvent(wxWindow& window, const wxMouseEvent& event, bool* recorded = nullptr);

// The pointer of one window's endless drags: every mouse event goes through
// Read, every move of the pointer through MoveTo or MoveBy.
class CEndlessPointer {
public:
    CEndlessPointer();
    // The event as it happened (PointerOfEvent); its position is the one
    // MoveTo measures from. An event the server has no record of, while
    // the pointer is held, takes the pointer's position now: its own
    // position knows nothing of the moves made.
    wxMouseState Read(wxWindow& window, const wxMouseEvent& event);
    // Puts the pointer at (x, y) as the last Read saw it: moves it by the
    // offset from that position, so motion made since then is kept. Holds
    // the pointer until Release.
    bool MoveTo(wxWindow& window, int x, int y);
    // Moves the pointer back by the offset; holds it until Release.
    bool MoveBy(wxWindow& window, int dx, int dy);
    // The drag is over.
    void Release() { m_holding = false; }

private:
    wxPoint m_read;
    bool m_holding = false;
};
