#pragma once
// What the animation preview's main view does with the mouse, without GL:
// pan, orbit and wheel zoom of the camera, finding the bone under the mouse,
// selecting a bone, and posing the current frame by dragging the selected
// bone's rotation gizmo (a root bone moves the whole skeleton through the
// frame's offset, any other bone turns about the line of sight). A drag that
// changed the pose ends with one editor undo state. Points are in preview
// pixels (x from the left, y down from the top).

#include <functional>

#include "animation/PreviewCameras.h"

class CAnimationEditor;
class CBone;

// Mouse-message flags.
enum EMouseFlag : unsigned { MK_LEFT = 0x1, MK_CTRL = 0x8, MK_MIDDLE = 0x10 };

// The posed position of bone i and of vertex v (the rest positions of the
// editor's caches without a current animation).
CVector3 PosedBonePosition(const CAnimationEditor& editor, int i);
CVector3 PosedVertexPosition(const CAnimationEditor& editor, int v);

// The slab test of a ray against an axis-aligned box; an origin inside hits.
bool RayHitsBox(const CVector3& boxMin, const CVector3& boxMax, const CVector3& origin, const CVector3& direction);

// The matrices and viewport the preview's main view draws with in a W x H
// preview (the top 80 %), as Draw sets them.
SViewTransform MainViewTransform(const CPreviewCameras& cameras, int width, int height);

class CPreviewPosing {
public:
    CPreviewPosing(CAnimationEditor& editor, CPreviewCameras& cameras) : m_editor(editor), m_cameras(cameras) {}

    void OnLButtonDown(unsigned flags, int x, int y);
    void OnMouseMove(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    // Wheel delta (120 a notch): zoom in the orthographic views, distance in
    // Persp Rotate.
    bool SetWheelZoom(unsigned flags, int delta, int x, int y);

    // The point under the mouse on an axis view's plane through the origin;
    // CursorPoint unchanged in the rotate views.
    CVector3 CursorToPlane(int x, int y) const;
    // The world points under the mouse at depth 0 and 1 of the main view.
    bool Unproject(int x, int y, CVector3& nearPoint, CVector3& farPoint) const;
    // The first bone whose posed position lies within tolerance of the
    // cursor on the axis plane; null when none.
    CBone* PickBone(const CVector3& cursor, float tolerance, int axis, int& index) const;
    bool IsOverGizmo(const CVector3& cursor) const;
    // The gizmo's radius in model units (pixels in Persp Rotate: S(5) x S(5)).
    float GizmoRadius() const;

    // --- what the window provides ---------------------------------------------
    SViewTransform View = IdentityViewTransform();  // of the last draw
    int Width = 1;
    int Height = 1;
    std::function<void()> Redraw;
    // Switches the view mode as its key does (an axis view to Ortho Rotate).
    std::function<void(int mode)> SwitchView;
    // An endless drag: hide the cursor and put it back by (dx, dy).
    std::function<void(int dx, int dy)> HoldCursor;
    // The button is up: show the cursor again.
    std::function<void()> ShowCursor;
    bool FilmstripDragging = false;

    bool ButtonDown = false;
    bool Rotating = false;
    bool DragStarted = false;
    bool PoseChanged = false;
    int SelectedBone = -1;
    int HoveredBoneIndex = -1;
    CBone* HoveredBone = nullptr;
    CVector3 CursorPoint;
    int LastX = 0;
    int LastY = 0;

private:
    CViewInfo& View_() const { return *m_cameras.CurrentView; }
    bool Navigate(unsigned flags, int dx, int dy);
    // The bone under (x, y), and the cursor's point there in an axis view.
    void HoverAt(int x, int y);
    void Hover(int x, int y);
    void Pose(int x, int y, int dx, int dy);
    void HoverInPerspective(int x, int y);
    void CallRedraw() const { if (Redraw) Redraw(); }

    CAnimationEditor& m_editor;
    CPreviewCameras& m_cameras;
};
