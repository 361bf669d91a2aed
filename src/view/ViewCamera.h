#pragma once
// The camera of one viewport and the rules that tie it to the nine view
// modes: the six axis views, the orbit camera in perspective (3D Rotate) or
// orthographic projection (Ortho Rotate) and the free 3D Look camera. Pure
// arithmetic without GL or wx, so the canvas, the tools' picking and the
// tests all read the same numbers.

#include <array>

#include "model/Vector2.h"
#include "model/Vector3.h"

// View modes; the menu commands are 133 + mode.
enum EViewMode : int {
    VIEW_FRONT = 0,
    VIEW_BACK = 1,
    VIEW_LEFT = 2,
    VIEW_RIGHT = 3,
    VIEW_TOP = 4,
    VIEW_BOTTOM = 5,
    VIEW_3D_ROTATE = 6,
    VIEW_ORTHO_ROTATE = 7,
    VIEW_3D_LOOK = 8,
    VIEW_MODE_COUNT = 9,
};

enum ECameraType : int {
    CAMERA_ORBIT = 0,  // 3D Rotate and Ortho Rotate
    CAMERA_LOOK = 1,   // 3D Look
    CAMERA_AXIS = 2,   // the six axis views
};

// A column-major 4 x 4 matrix in double precision, as glLoadMatrixd and
// gluUnProject take it.
using GLMatrix = std::array<double, 16>;

class CViewCamera {
public:
    float pitch = 0.0f;     // rotation about x, degrees
    float yaw = 0.0f;       // rotation about y, degrees
    float panX = 0.0f;      // in 3D Look: x of the camera translation
    float panY = 0.0f;      // in 3D Look: y of the camera translation
    float distance = -150.0f;  // along the view direction; in 3D Look the z of the translation
    CVector3 pivot;         // the point the orbit camera turns about
    float zoom = 5.0f;      // pixels per model unit of the orthographic projection
    int cameraType = CAMERA_ORBIT;
    bool orthoRotate = false;
    bool rotateAroundSelection = false;

    static constexpr float kMinZoom = 0.5f;
    static constexpr float kDefaultDistance = -150.0f;

    // --- view modes ---------------------------------------------------------
    // Derived from the camera type, the angles and the ortho flag.
    int GetViewMode() const;
    // Sets the fields for a mode; values outside 0..8 do nothing.
    void SetViewMode(int mode);
    bool IsAxisView() const { return cameraType == CAMERA_AXIS; }
    bool IsOrbitView() const { return cameraType == CAMERA_ORBIT; }
    bool IsLookView() const { return cameraType == CAMERA_LOOK; }
    // Axis views and Ortho Rotate project orthographically.
    bool IsOrthographic() const { return IsAxisView() || (IsOrbitView() && orthoRotate); }
    // Reset View: zoom 5 in axis views, angles 45 in orbit views, 0 in 3D
    // Look; then pan (0, 0) and distance -150.
    void Reset();

    // --- axes and planes -----------------------------------------------------
    // The model axis along the view direction (0 x, 1 y, 2 z).
    int GetViewAxis() const;
    // +1 or -1; the rotating modes report the opposite sign of the axis view
    // that looks the same way.
    int GetViewAxisSign() const;
    // (horizontal, vertical, depth) of the view into model coordinates.
    CVector3 ToViewPlane(const CVector3& local) const;
    // A model point as a 2-D point of the view plane that grows rightwards
    // and upwards on screen; (0, 0) in the rotating modes.
    CVector2 ToPlanePoint(const CVector3& point) const;
    // The model point under a client pixel of a width x height view in an
    // axis view. False (cursor unchanged) in the rotating modes.
    bool CursorFromMouse(int x, int y, int width, int height, CVector3& cursor) const;

    // --- fitting --------------------------------------------------------------
    // Pans and zooms an axis view so the box fills a width x height window;
    // other views keep their camera. False when the window is empty.
    bool Fit(const CVector3& boxMin, const CVector3& boxMax, int width, int height);
    // The zoom for a projected box of extents dx, dy: 0.9 of the scale that
    // fits the tighter side, at least 0.5; currentZoom when the box is no
    // larger than 0.001 both ways.
    static float FitZoom(float dx, float dy, int width, int height, float currentZoom);

    // --- transforms -----------------------------------------------------------
    // The projection of the current mode for a width x height window.
    GLMatrix ProjectionMatrix(int width, int height) const;
    // The model-view of the current mode (axis views with distance 0).
    GLMatrix ModelViewMatrix() const;
    // The eye position in model space, for tests and picking.
    CVector3 EyePosition() const;
    // The picking segment through client pixel (x, y) (y downwards) of a
    // width x height view: the model points under it at window depths 0
    // (nearPoint) and 1 (farPoint). False, points untouched, for a
    // degenerate view.
    bool PickSegment(int x, int y, int width, int height, CVector3& nearPoint, CVector3& farPoint) const;
    // The client pixel (x right, y down) at which a model point appears in
    // a width x height view, unrounded.
    CVector2 ProjectToPixel(const CVector3& point, int width, int height) const;

    // --- 3D Look movement -----------------------------------------------------
    void MoveForward(float d);
    void MoveSideways(float d);
    void MoveVertical(float d);
};

// Column-major products and elementary transforms of GLMatrix, mirroring
// glMultMatrix, glTranslate, glRotate, glOrtho and gluPerspective.
GLMatrix GLIdentity();
GLMatrix GLMultiply(const GLMatrix& a, const GLMatrix& b);
GLMatrix GLTranslation(double x, double y, double z);
GLMatrix GLRotation(double degrees, double x, double y, double z);
GLMatrix GLOrthographic(double left, double right, double bottom, double top, double nearZ, double farZ);
GLMatrix GLPerspective(double fovyDegrees, double aspect, double nearZ, double farZ);
// The matrix applied to a point (w = 1), divided by w.
CVector3 GLTransformPoint(const GLMatrix& m, const CVector3& p);
