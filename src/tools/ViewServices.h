#pragma once
// What a tool may ask of the viewport it works in. COpenGLView implements it;
// tests drive tools through a fake, so tool code never needs a window.

#include "model/Vector3.h"

class CViewServices {
public:
    virtual ~CViewServices() = default;

    // 0 Front, 1 Back, 2 Left, 3 Right, 4 Top, 5 Bottom, 6 3D Rotate,
    // 7 Ortho Rotate, 8 3D Look.
    virtual int GetViewMode() const = 0;
    // Modes 0-5: the orthographic views along a model axis.
    bool IsAxisView() const { return GetViewMode() >= 0 && GetViewMode() <= 5; }
    // The model axis the view looks along (0 x, 1 y, 2 z) and its direction (+1 or -1).
    virtual int GetViewAxis() const = 0;
    virtual int GetViewAxisSign() const = 0;
    // The 3-D cursor point on the view plane, rounded to the snap step while
    // snapping is on; the zero vector in the free views.
    virtual CVector3 GetCursorPoint() const = 0;
    // The same point without rounding.
    virtual CVector3 GetOrthoCursor() const = 0;
    // Pixels per model unit in the axis views.
    virtual float GetZoom() const = 0;
    // The ray through a client pixel (y downwards), in model space.
    virtual void GetPickRay(int x, int y, CVector3& origin, CVector3& direction) const = 0;
    // Maps a point of the view's local frame (x, y in the view plane, z along
    // the view axis) into the model.
    virtual CVector3 ToViewPlane(const CVector3& local) const = 0;
    // Mouse capture for drags that leave the view.
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual bool HasMouseCapture() const = 0;
    // Repaints this view at once.
    virtual void Redraw() = 0;
    // The view's place in the 2 x 2 splitter: row * 2 + column.
    virtual int GetViewportIndex() const = 0;
};
