#pragma once
// How a viewport hands its mouse and key events to the current tool before
// it uses them itself. COpenGLView and the tests' FakeView both route through
// one CViewRouter, so the headless tool tests exercise the program's own
// routing: a tool that returns false from a hook leaves the event to the
// view (camera navigation, the context menu, deselecting on a click).
//
// The router keeps the routing state of one view (click pending, middle
// capture, last mouse point) and asks the view, through CViewRouter::CView,
// for everything else.

#include "tools/Tool.h"

class CViewServices;

class CViewRouter {
public:
    // What the routing needs of its view besides the tool services.
    class CView {
    public:
        virtual ~CView() = default;
        virtual CViewServices& Services() = 0;
        // The tool the events go to first, or null.
        virtual CTool* CurrentTool() = 0;
        // Moves are handled only while the program is the active application.
        virtual bool IsProgramActive() = 0;
        // Hit-tests the camera buttons of a free view, updating the hover
        // state (status text, redraw); returns the hovered button (0 none).
        virtual int UpdateHover(SViewPoint point) = 0;
        // A press on a camera button.
        virtual void PressCameraButton(int button) = 0;
        // The 3-D cursor point from a client pixel (axis views).
        virtual void UpdateCursorFromMouse(SViewPoint point) = 0;
        // Takes the keyboard focus and becomes the frame's active view.
        virtual void TakeFocusAndActivate() = 0;
        // Pans, zooms or rotates the camera by a drag step; false when the
        // flags make no navigation.
        virtual bool NavigateCamera(unsigned flags, int dx, int dy) = 0;
        // One step of the held arrow keys in 3D Look, without redrawing.
        virtual void StepLookKeys() = 0;
        // A click without motion on the model: deselect everything.
        virtual void SelectNone() = 0;
        // The view's right-button menu.
        virtual void ShowContextMenu(SViewPoint point) = 0;
        // Snap To Grid of the main frame (the crosshair follows the cursor).
        virtual bool IsSnapToGrid() = 0;
    };

    explicit CViewRouter(CView& view) : m_view(view) {}

    // The mouse, with flags MK_... and a client pixel.
    //
    // The toolkit may leave out moves (it reports them as hints, and drops
    // those that come before the program asked where the pointer is), so a
    // busy program can see a drag as a press and a release with few or no
    // moves between. A press is therefore always first taken as a move to
    // its point, with the buttons held before it, so that what the tool and
    // the view hover (a handle, a vertex, a camera button) is what lies
    // under the press: also when the last move was elsewhere, when there was
    // none (the pointer was there before the view took input, or the program
    // was in the background), or when the model or camera changed under a
    // still pointer. A release away from the last move is first taken as a
    // move there, so every drag (of a tool or of the camera) ends where the
    // button went up.
    void MouseMove(unsigned flags, SViewPoint point);
    // The left button, or the middle one with MK_MBUTTON in the flags.
    void ButtonDown(unsigned flags, SViewPoint point);
    void ButtonUp(unsigned flags, SViewPoint point);
    // True when the press is left to the default window handling.
    bool RightButtonDown(unsigned flags, SViewPoint point);
    void RightButtonUp(unsigned flags, SViewPoint point);
    // True when the tool has set the cursor shape.
    bool SetCursor();
    // A key going down: the tool's hook, then the Z flag. Space (maximize)
    // is done by the view before, the 3D Look arrows after.
    void KeyDown(unsigned key);
    // True when the key was consumed (Escape or Enter with a tool, or Z);
    // the view then skips its keypad and arrow handling.
    bool KeyUp(unsigned key);

    // Another window took the mouse: the drag ends as a release would.
    void CaptureLost();

    // The program put the pointer at point (an endless drag puts it back):
    // a later press or release there is no move, one elsewhere is.
    void PointerPutAt(SViewPoint point);

    bool IsClickPending() const { return m_clickPending; }
    SViewPoint LastMouse() const { return m_lastMouse; }

private:
    // A move to point first when the last mouse event was elsewhere (or
    // there was none); flags are the buttons and keys held during it.
    void CatchUpMove(unsigned flags, SViewPoint point);
    // The move a press makes to its own point, handled also while the
    // program is not the active one (the press is what activates it).
    void MoveBeforePress(unsigned flags, SViewPoint point);
    void Move(unsigned flags, SViewPoint point, bool beforePress);

    CView& m_view;
    bool m_clickPending = false;
    unsigned m_middleCapture = 0;
    SViewPoint m_lastMouse;
    // The pointer as the last mouse event of any kind gave it, or where the
    // program put it since.
    SViewPoint m_lastEvent;
    bool m_seenEvent = false;
};
