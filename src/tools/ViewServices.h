#pragma once
// What a tool may ask of the viewport it works in. COpenGLView implements it;
// the headless tests drive tools through FakeView (tests/tools/), so tool
// code never needs a window. Both keep their camera in a CViewCamera, so the
// cursor point, the axis, the plane mapping and the pick segment are the
// same arithmetic in the program and in the tests.

#include "model/Vector2.h"
#include "model/Vector3.h"
#include "view/ViewCamera.h"

class CPainter;

// The pointer shapes a tool can ask for while the mouse is over a view.
enum class ECursorKind {
    Arrow,
    SizeNWSE,  // north-west / south-east
    SizeNS,    // north / south
    SizeNESW,  // north-east / south-west
    SizeWE,    // west / east
    SizeAll,   // four-way move
};

class CViewServices {
public:
    virtual ~CViewServices() = default;

    // --- camera ---------------------------------------------------------------
    // The view's camera (modes, angles, zoom, pan, distance).
    virtual const CViewCamera& Camera() const = 0;
    // 0 Front, 1 Back, 2 Left, 3 Right, 4 Top, 5 Bottom, 6 3D Rotate,
    // 7 Ortho Rotate, 8 3D Look.
    virtual int GetViewMode() const { return Camera().GetViewMode(); }
    // Modes 0-5: the orthographic views along a model axis.
    bool IsAxisView() const { return GetViewMode() >= 0 && GetViewMode() <= 5; }
    // The model axis the view looks along (0 x, 1 y, 2 z) and its direction (+1 or -1).
    virtual int GetViewAxis() const { return Camera().GetViewAxis(); }
    virtual int GetViewAxisSign() const { return Camera().GetViewAxisSign(); }
    // Pixels per model unit in the axis views.
    virtual float GetZoom() const { return Camera().zoom; }
    // Negative; -150 after a reset.
    float GetCameraDistance() const { return Camera().distance; }
    // Degrees about x and about y.
    float GetPitch() const { return Camera().pitch; }
    float GetYaw() const { return Camera().yaw; }
    // Maps a point of the view's local frame (x, y in the view plane, z along
    // the view axis) into the model.
    virtual CVector3 ToViewPlane(const CVector3& local) const { return Camera().ToViewPlane(local); }

    // --- window ---------------------------------------------------------------
    // The client area in pixels.
    virtual void GetViewSize(int& width, int& height) const = 0;
    // The view's place in the 2 x 2 splitter: row * 2 + column.
    virtual int GetViewportIndex() const = 0;
    // "Draw Backfaces" of this view.
    virtual bool GetDrawBackfaces() const = 0;
    // A frame round the view (the outline tools mark the view they draw in).
    virtual bool GetHighlight() const = 0;
    virtual void SetHighlight(bool on) = 0;

    // --- cursor ---------------------------------------------------------------
    // The 3-D cursor point on the view plane, rounded to the snap step while
    // snapping is on; the zero vector in the free views.
    virtual CVector3 GetCursorPoint() const = 0;
    // The same point without rounding.
    virtual CVector3 GetOrthoCursor() const = 0;
    // The cursor as a 2-D point of the view plane growing rightwards and
    // upwards on screen: unrounded, and rounded; (0, 0) in the free views.
    CVector2 GetCursorPlanePoint() const { return Camera().ToPlanePoint(GetOrthoCursor()); }
    CVector2 GetSnappedCursorPlanePoint() const { return Camera().ToPlanePoint(GetCursorPoint()); }
    // The picking segment through a client pixel (y downwards): the model
    // points at window depths 0 and 1. Hit distances of the tools (below
    // 9999) are measured along it from nearPoint. False for a degenerate view.
    virtual bool GetPickSegment(int x, int y, CVector3& nearPoint, CVector3& farPoint) const = 0;
    // The same as an origin on the near plane and a unit direction.
    void GetPickRay(int x, int y, CVector3& origin, CVector3& direction) const;

    // --- background image (axis views) -----------------------------------------
    virtual bool HasBackgroundImage() const = 0;
    // The four corners in view-plane coordinates, in the order of their
    // texture coordinates (0, 0), (1, 0), (1, 1), (0, 1). False, corners
    // untouched, without an image.
    virtual bool GetBackgroundCorners(CVector2 corners[4]) const = 0;
    // Nothing without an image. The caller redraws.
    virtual void SetBackgroundCorners(const CVector2 corners[4]) = 0;

    // --- mouse ------------------------------------------------------------------
    // Mouse capture for drags that leave the view.
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual bool HasMouseCapture() const = 0;
    // Endless drags: the pointer is hidden (once, however often asked) and
    // put back where the drag step began, so it never reaches the screen's
    // edge. The view shows it again at the release and on Escape.
    virtual void HideCursorForDrag() = 0;
    virtual void ShowCursorAgain() = 0;
    virtual bool IsCursorHidden() const = 0;
    // Moves the pointer to a client pixel as the current mouse event saw the
    // pointer: motion the hand made since that event is kept (the view moves
    // the pointer by the offset, and reads the pointer's position from the
    // display while a drag holds it). False where the display cannot
    // (Wayland), which is then handled as if HIDE_CURSOR were off.
    virtual bool WarpCursor(int x, int y) = 0;
    virtual bool CanWarpCursor() const = 0;
    // Whether endless drags are on: HIDE_CURSOR and a display that can warp.
    bool EndlessDrags() const;
    // One move of an endless drag, the move the mouse event at (x, y) made
    // from home: hides the pointer (once) and puts it back at home; true when
    // it was put back, so that the next move counts from home again.
    bool HoldPointer(int x, int y, int homeX, int homeY);
    // The pointer shape, for CTool::OnViewSetCursor.
    virtual void SetCursorKind(ECursorKind kind) = 0;

    // --- drawing ----------------------------------------------------------------
    // Asks for a repaint of this view: it paints once the pending input is
    // handled, and requests made before that paint give one frame.
    virtual void Redraw() = 0;
    // Where the tools draw while the view paints (DrawInScene, DrawOverlay).
    virtual CPainter& Painter() = 0;
};
