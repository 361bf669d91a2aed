#pragma once
// The animation preview's cameras without GL: one record per view mode of
// the editor, the view angles, the Ortho Rotate view taking over the camera
// of the axis view last shown, the fitting of a record's main camera to the
// model and of its filmstrip camera to the current animation, and the
// projection of points with matrices passed as values.

#include "model/Vector2.h"
#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CAnimationEditor;

// The matrices and viewport of one drawing, as GL keeps them (column-major;
// viewport x, y, width, height with y counted up from the bottom).
struct SViewTransform {
    double modelview[16];
    double projection[16];
    int viewport[4];
};

// Identity matrices over a 1 x 1 viewport.
SViewTransform IdentityViewTransform();
// The point in window pixels: x, and y counted down from the viewport's top
// (viewport y + height - GL window y). False when the point lies at infinity.
bool ProjectPoint(const SViewTransform& view, const CVector3& point, CVector2& screen);
// The world points under the GL window point (x, windowY) at depth 0 and 1.
bool UnprojectWindowPoint(const SViewTransform& view, double x, double windowY, CVector3& nearPoint,
                          CVector3& farPoint);
// The orthographic projection glOrtho makes, column-major.
void OrthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar, double out[16]);
// translate(pan) x rotate(pitch about x) x rotate(yaw about y), column-major.
void PanPitchYawMatrix(const CVector3& pan, float pitch, float yaw, double out[16]);

// One camera of the preview: the main view's and the filmstrip pictures'.
class CViewInfo : public CObject {
public:
    explicit CViewInfo(int viewIndex = 0) : ViewIndex(viewIndex) {}
    CViewInfo(const CViewInfo&) = default;
    CViewInfo& operator=(const CViewInfo&) = default;

    float Zoom = 5.0f;       // pixels per unit of the orthographic main view
    float PanX = 0.0f;
    float PanY = 0.0f;
    float Distance = -100.0f;  // z translation; the perspective camera's distance
    int ViewIndex = 0;         // the view mode 0-7 the record describes
    float ThumbZoom = 5.0f;
    float ThumbPanX = 0.0f;
    float ThumbPanY = 0.0f;
    float ThumbPanZ = -25.0f;
};

class CPreviewCameras {
public:
    static constexpr int kViewCount = 8;
    static constexpr int kOrthoRotate = 6;
    static constexpr int kPerspRotate = 7;

    // The eight records at their initial values, record k for view mode k.
    void CreateViews();

    // Perspective and FreeRotation from the view mode; the angles, also kept
    // as the saved angles unless the mode is Persp Rotate.
    void SetViewAngles(int viewMode, float pitch, float yaw);
    // Views[6]; when the saved angles are exactly those of an axis view,
    // that view's record is first copied into it (its ViewIndex included).
    CViewInfo* FindOrthoView();
    // 0 (x), 1 (y) or 2 (z): the axis a record looks along.
    int GetViewAxis(const CViewInfo& view) const;

    // Fits the record's main camera to the model bounds in a W x H control
    // (the main view is its top 80 %). Nothing without vertices, in an empty
    // control or in perspective. A point-sized model gets Zoom 1.0.
    void FitView(CViewInfo& view, bool hasVertices, const CVector3& boundsMin, const CVector3& boundsMax,
                 int width, int height);
    // Fits the record's filmstrip camera to the current animation over all
    // its frames, in a control of height H with thumbnails of tw x th
    // pixels. Leaves the editor's time and pose as they were.
    void FitThumbnails(CViewInfo& view, CAnimationEditor& editor, int height, int thumbWidth, int thumbHeight);

    // Widens the 3-D bounds by every working vertex moved by its bone's
    // matrix (identity unbound, without a current animation, or for a bone
    // past the pose), and with a projection also the 2-D screen bounds.
    void GetPosedBounds(const CAnimationEditor& editor, const SViewTransform* projection, CVector3& boundsMin,
                        CVector3& boundsMax, CVector2& screenMin, CVector2& screenMax) const;

    float Pitch = 0.0f;
    float Yaw = 0.0f;
    float SavedPitch = 0.0f;
    float SavedYaw = 0.0f;
    bool Perspective = false;
    bool FreeRotation = false;
    COwnedObjArray<CViewInfo> Views;
    CViewInfo* CurrentView = nullptr;

private:
    // Pan of a view from the projected bounds, with the sign turns of the
    // mirrored axis views.
    void FitPan(CViewInfo& view, const CVector2& a, const CVector2& b, float& panX, float& panY);
};

// The scale that fits extents w x h into a W x H area: by width when the
// model is wider than the area's aspect, by height when higher, the square
// rule (by the area's shorter side) when they are equal. 0 when the chosen
// extent is zero, so the caller can fall back.
float FitScale(float w, float h, float areaWidth, float areaHeight);
