/*
 * Works out where bones and vertices stand in the current frame, builds the main view's matrices,
 * and turns mouse input into camera moves, bone picking and posing. A press records LastX/LastY,
 * picks the bone under the pointer and arms Rotating when it lands on the selected bone's gizmo.
 * Each move then pans or orbits, hovers or poses from the change since LastX/LastY. The release
 * ends the drag, drops the selection on a plain click, and pushes one undo state after a rotating
 * drag that changed the pose. Picking in the rotate views and Pose read View, which the window
 * must keep equal to the last draw's matrices.
 */
#include "animation/PreviewPosing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "animation/AnimationEditor.h"
#include "document/Settings.h"
#include "model/Bone.h"
#include "model/Dpi.h"
#include "model/Geometry.h"
#include "model/Vertex.h"

namespace {

// The Hamilton product a·b; the constructor takes x, y, z and then w, as the call in Pose shows.
CQuaternion PreviewPosingMultiply(const CQuaternion& a, const CQuaternion& b) {
    return CQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The perspective matrix gluPerspective makes.
void PerspectiveMatrix(double fovY, double aspect, double zNear, double zFar, double out[16]) {
    // The cotangent of half the vertical angle: fovY is in degrees, so times pi/360 gives the half
    // angle in radians. For 45 that is 22.5°, and f is about 2.414.
    const double f = 1.0 / std::tan(fovY * 3.14159265358979323846 / 360.0);
    std::fill(out, out + 16, 0.0);
    out[0] = f / aspect;
    out[5] = f;
    // Maps depth zNear to -1 and zFar to +1 after the divide; out[11] puts -z into w for that
    // divide.
    out[10] = (zFar + zNear) / (zNear - zFar);
    out[11] = -1.0;
    out[14] = 2.0 * zFar * zNear / (zNear - zFar);
}

}  // namespace

// --- posed positions ---------------------------------------------------------------------

CVector3 PosedVertexPosition(const CAnimationEditor& editor, int index) {
    const CVertex* vertex = editor.WorkingState->Vertices.GetAt(index);
    const CAnimation* animation = editor.CurrentAnimation;
    // Without an animation, the editor's cached position is used where the cache reaches, else the
    // vertex's own.
    if (animation == nullptr)
        return index < editor.VertexPositions.GetCount() ? editor.VertexPositions.GetAt(index) : vertex->GetPosition();
    // A vertex the skin positions do not reach is drawn where it is.
    if (index >= animation->SkinPositions.GetCount()) return vertex->GetPosition();
    const CVector3& skin = animation->SkinPositions.GetAt(index);
    const int b = vertex->boneIndex;
    // Only a vertex whose bone index has a matrix is moved; a negative index or one past the
    // matrices keeps the skin position.
    if (b >= 0 && b < animation->BoneMatrices.GetCount()) return TransformPoint(animation->BoneMatrices.GetAt(b), skin);
    return skin;
}

CVector3 PosedBonePosition(const CAnimationEditor& editor, int index) {
    const CAnimation* animation = editor.CurrentAnimation;
    const CBone& bone = *editor.Bones().GetAt(index);
    const CVector3 rest(bone.x, bone.y, bone.z);
    if (animation == nullptr)
        return index < editor.BonePositions.GetCount() ? editor.BonePositions.GetAt(index) : rest;
    if (index >= animation->BoneMatrices.GetCount() || animation->Frames.GetCount() == 0) return rest;
    // An out-of-range frame uses the nearest end: CurrentFrame 12 with 10 frames reads frame 9.
    const int frame = std::clamp(editor.CurrentFrame, 0, animation->Frames.GetCount() - 1);
    const CAnimation::Frame& f = animation->Frames.GetAt(frame);
    // A frame without the bone's key joints it at its rest position.
    const CVector3 joint = index < f.Keys.GetCount() ? f.Keys.GetAt(index).Position : rest;
    return TransformPoint(animation->BoneMatrices.GetAt(index), joint);
}

bool RayHitsBox(const CVector3& boxMin, const CVector3& boxMax, const CVector3& origin, const CVector3& direction) {
    float entry = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // For a negative component the faces swap, so t0 stays the entry and t1 the exit along
        // that axis.
        const float inverse = 1.0f / direction[axis];  // infinite for a zero component
        float t0 = ((inverse >= 0 ? boxMin : boxMax)[axis] - origin[axis]) * inverse;
        float t1 = ((inverse >= 0 ? boxMax : boxMin)[axis] - origin[axis]) * inverse;
        // With a zero component and the origin on that face, 0 times infinity gives NaN; reading
        // it as unbounded keeps that axis from rejecting the ray.
        if (std::isnan(t0)) t0 = -std::numeric_limits<float>::infinity();  // origin on a slab face
        if (std::isnan(t1)) t1 = std::numeric_limits<float>::infinity();
        // The slab intervals do not overlap, so the ray misses.
        if (t0 > exit || t1 < entry) return false;
        entry = std::max(entry, t0);
        exit = std::min(exit, t1);
    }
    // A box ahead has entry ≥ 0; an origin inside has a negative entry but exit ≥ 0; a box wholly
    // behind fails both.
    return entry >= 0.0f || exit >= 0.0f;
}

SViewTransform MainViewTransform(const CPreviewCameras& cameras, int width, int height) {
    SViewTransform view = IdentityViewTransform();
    const CViewInfo& v = *cameras.CurrentView;
    view.viewport[0] = 0;
    // GL counts y from the bottom, so the bottom 20 % is left out: H 500 gives viewport y 100 and
    // height 400.
    view.viewport[1] = static_cast<int>(0.2 * height);
    view.viewport[2] = width;
    view.viewport[3] = static_cast<int>(0.8 * height);
    if (cameras.Perspective)
        PerspectiveMatrix(45.0, width / (0.8 * height), 2.0, 10.0 * std::max(std::fabs(v.Distance), 10.0f), view.projection);
    else
        OrthoMatrix(-0.5 * width / v.Zoom, 0.5 * width / v.Zoom, -0.4 * height / v.Zoom, 0.4 * height / v.Zoom, -8000,
                    8000, view.projection);
    PanPitchYawMatrix(CVector3(v.PanX, v.PanY, v.Distance), cameras.Pitch, cameras.Yaw, view.modelview);
    return view;
}

// --- queries ------------------------------------------------------------------------------------

CVector3 CPreviewPosing::CursorToPlane(int x, int y) const {
    // Pixels from the main view's centre, which sits 40 % down the whole control.
    const int px = static_cast<int>(x - Width / 2.0);
    const int py = static_cast<int>(y - 0.4 * Height);
    const CViewInfo& v = View_();
    const float u = px / v.Zoom - v.PanX;
    const float w = -py / v.Zoom - v.PanY;
    // Each axis view lays the screen offsets on its own plane with its own signs. For W 800, H
    // 500, a pointer at (450, 150), Zoom 5 and no pan, u and w are both 10, and mode 1 gives (-10,
    // 10, 0).
    switch (m_editor.ViewMode) {
    case 0: return CVector3(u, w, 0);
    case 1: return CVector3(-u, w, 0);
    case 2: return CVector3(0, w, u);
    case 3: return CVector3(0, w, -u);
    case 4: return CVector3(u, 0, -w);
    case 5: return CVector3(u, 0, w);
    default: return CursorPoint;
    }
}

bool CPreviewPosing::Unproject(int x, int y, CVector3& nearPoint, CVector3& farPoint) const {
    // Flips y from counting down from the top to GL's count up from the bottom.
    return UnprojectWindowPoint(View, x, Height - y, nearPoint, farPoint);
}

CBone* CPreviewPosing::PickBone(const CVector3& cursor, float tolerance, int axis, int& index) const {
    index = -1;
    if (m_editor.CurrentAnimation == nullptr) return nullptr;
    const CVector2 c = cursor.ProjectToAxisPlane(axis);
    const CObjArray<CBone>& bones = m_editor.Bones();
    // Bones are tried in array order and the first one within tolerance wins, not the nearest.
    for (int i = 0; i < bones.GetSize(); ++i) {
        const CVector2 p = PosedBonePosition(m_editor, i).ProjectToAxisPlane(axis);
        if (std::hypot(p.x - c.x, p.y - c.y) <= tolerance) {
            index = i;
            return bones.GetAt(i);
        }
    }
    return nullptr;
}

float CPreviewPosing::GizmoRadius() const {
    // In perspective the radius is in pixels, as IsOverGizmo compares it with a screen distance.
    if (m_cameras.Perspective) return static_cast<float>(ScaleForDpi(5) * ScaleForDpi(5));
    return 5.0f * ScaleForDpi(5) / View_().Zoom;
}

bool CPreviewPosing::IsOverGizmo(const CVector3& cursor) const {
    if (SelectedBone < 0 || SelectedBone >= m_editor.Bones().GetSize()) return false;
    CVector3 c = PosedBonePosition(m_editor, SelectedBone);
    const float zoom = View_().Zoom;
    if (!m_cameras.FreeRotation) {
        // The coordinate along the viewing axis is zeroed, as it is zero in CursorToPlane's point,
        // so the test is a distance on the view's plane.
        c[m_cameras.GetViewAxis(View_())] = 0.0f;
        return (cursor - c).Length() <= GizmoRadius();
    }
    CVector2 screen;
    // Free rotation tests the bone's screen point against LastX/LastY, not against the cursor
    // argument.
    if (!ProjectPoint(View, c, screen)) return false;
    const float d = std::hypot(screen.x - static_cast<float>(LastX), screen.y - static_cast<float>(LastY));
    if (m_cameras.Perspective) return d <= GizmoRadius();
    // With a positive zoom this is d ≤ 5·S(5) pixels, the zoom cancelling out.
    return d / zoom <= 5.0f * ScaleForDpi(5) / zoom;
}

// --- mouse -----------------------------------------------------------------------------------------

void CPreviewPosing::OnLButtonDown(unsigned flags, int x, int y) {
    // Every drag (a pan, an orbit, a pose) starts where the button went down.
    LastX = x;
    LastY = y;
    // Middle-button presses, playback and a missing animation only record the start point.
    if ((flags & MK_MIDDLE) != 0 || m_editor.Playing || m_editor.CurrentAnimation == nullptr) return;
    DragStarted = false;
    ButtonDown = true;
    // What the press takes is what lies under its own point: the last move
    // handled may have been elsewhere (the toolkit drops moves of a busy
    // program), or there was none (the pointer was already there when the
    // preview opened), or the pose or camera changed under a still pointer.
    HoverAt(x, y);
    // Hover leaves HoveredBone null for the already selected bone, so clicking that bone keeps the
    // selection as it is.
    if (HoveredBone != nullptr) {
        const CObjArray<CBone>& bones = m_editor.Bones();
        if (SelectedBone >= 0 && SelectedBone < bones.GetSize()) bones.GetAt(SelectedBone)->selected = false;
        HoveredBone->selected = true;
        SelectedBone = HoveredBoneIndex;
    }
    // Rotating is armed only when the press lands on the selected bone's gizmo; HoverAt has just
    // set CursorPoint for this test.
    if (SelectedBone != -1 && IsOverGizmo(CursorPoint)) Rotating = true;
}

bool CPreviewPosing::Navigate(unsigned flags, int dx, int dy) {
    CViewInfo& v = View_();
    if (((flags & MK_LEFT) != 0 && (flags & MK_CTRL) != 0) || (flags & MK_MIDDLE) != 0) {
        if (m_cameras.Perspective) {
            // The perspective pan scales with distance: Distance -100 and dy 10 take 2 units off
            // PanY.
            v.PanY -= -v.Distance * 0.02f * dy * 0.1f;
            v.PanX -= v.Distance * 0.02f * dx * 0.1f;
        } else {
            // In the orthographic views dx/Zoom units move the model pixel for pixel with the
            // pointer.
            v.PanY -= dy / v.Zoom;
            v.PanX += dx / v.Zoom;
        }
        return true;
    }
    // Orbiting runs only in the two rotate modes, at half a degree per pixel, with pitch kept
    // within ±90.
    if ((flags & MK_LEFT) != 0 && m_editor.ViewMode >= 6 && !Rotating && !FilmstripDragging) {
        m_cameras.Pitch = std::clamp(m_cameras.Pitch + 0.5f * dy, -90.0f, 90.0f);
        m_cameras.Yaw += 0.5f * dx;
        return true;
    }
    return false;
}

void CPreviewPosing::OnMouseMove(unsigned flags, int x, int y) {
    if (ButtonDown && !DragStarted && !Rotating) {
        // The first move of a press off the gizmo turns an axis view into Ortho Rotate, so the
        // drag orbits.
        if (m_editor.ViewMode != 6 && m_editor.ViewMode != 7 && SwitchView) SwitchView(6);
        DragStarted = true;
    }
    const int dx = x - LastX;
    const int dy = y - LastY;
    if (!m_cameras.Perspective) CursorPoint = CursorToPlane(x, y);

    bool keepLast = false;
    // With the pointer put back, LastX/LastY stay at the drag's start, and the next dx is again
    // measured from there.
    if (Navigate(flags, dx, dy)) {
        if (!m_editor.Playing && g_settings.IsOn(HIDE_CURSOR) && HoldCursor) {
            // An endless drag: the pointer stays where the drag began.
            HoldCursor(dx, dy);
            keepLast = true;
        }
    }
    if (!m_cameras.Perspective) {
        if (m_editor.CurrentAnimation != nullptr) {
            if (!Rotating) Hover(x, y);
            else if ((flags & MK_MIDDLE) == 0 && !((flags & MK_LEFT) != 0 && (flags & MK_CTRL) != 0)) Pose(x, y, dx, dy);
        }
    } else {
        // Perspective only hovers; nothing is posed there.
        HoverInPerspective(x, y);
    }
    CallRedraw();
    if (!keepLast) {
        LastX = x;
        LastY = y;
    }
}

void CPreviewPosing::HoverAt(int x, int y) {
    if (m_cameras.Perspective) {
        HoverInPerspective(x, y);
        return;
    }
    CursorPoint = CursorToPlane(x, y);
    Hover(x, y);
}

void CPreviewPosing::Hover(int x, int y) {
    HoveredBoneIndex = -1;
    HoveredBone = nullptr;
    const CObjArray<CBone>& bones = m_editor.Bones();
    if (!m_cameras.FreeRotation) {
        int index = -1;
        // The 8-pixel tolerance is turned into model units at the current zoom.
        CBone* bone = PickBone(CursorPoint, 8.0f / View_().Zoom, m_cameras.GetViewAxis(View_()), index);
        HoveredBoneIndex = index;
        if (bone != nullptr && !bone->selected) HoveredBone = bone;
        return;
    }
    CVector3 nearPoint, farPoint;
    if (!Unproject(x, y, nearPoint, farPoint)) return;
    const CVector3 direction = (farPoint - nearPoint).Normalized();
    // Each unselected bone is a cube of half side 5/Zoom; the first cube the ray meets in array
    // order wins.
    const float half = 5.0f / View_().Zoom;
    for (int i = 0; i < bones.GetSize(); ++i) {
        if (bones.GetAt(i)->selected) continue;
        const CVector3 p = PosedBonePosition(m_editor, i);
        if (RayHitsBox(p - CVector3(half, half, half), p + CVector3(half, half, half), nearPoint, direction)) {
            HoveredBone = bones.GetAt(i);
            HoveredBoneIndex = i;
            return;
        }
    }
}

void CPreviewPosing::Pose(int x, int y, int dx, int dy) {
    CAnimation* animation = m_editor.CurrentAnimation;
    const CObjArray<CBone>& bones = m_editor.Bones();
    // Posing needs a frame; CurrentFrame is clamped into range as in PosedBonePosition.
    if (SelectedBone < 0 || SelectedBone >= bones.GetSize() || animation->Frames.GetCount() == 0) return;
    CAnimation::Frame& frame = animation->Frames.GetAt(std::clamp(m_editor.CurrentFrame, 0, animation->Frames.GetCount() - 1));
    const CBone* bone = bones.GetAt(SelectedBone);
    if (!bone->HasParentIn(bones.GetSize())) {
        // A root moves the whole skeleton with the mouse on the near plane.
        CVector3 before, after, unused;
        if (!Unproject(x - dx, y - dy, before, unused) || !Unproject(x, y, after, unused)) return;
        // The offset moves by the gap between the near-plane points under the previous and current
        // pointer positions.
        frame.Offset += after - before;
    } else {
        CAnimation::Frame::Key* key = frame.FindKey(bone);
        // A frame without the bone's key has nothing to turn.
        if (key == nullptr || SelectedBone >= animation->BoneMatrices.GetCount()) return;
        CVector3 nearPoint, farPoint;
        if (!Unproject(x, y, nearPoint, farPoint)) return;
        const CVector3 sight = (farPoint - nearPoint).Normalized();
        CMatrix4 m = animation->BoneMatrices.GetAt(SelectedBone);
        // The translation is cleared so the inverse undoes only the bone's rotation and scale,
        // which carries the line of sight into the bone's frame.
        m[12] = m[13] = m[14] = 0.0f;
        m.Invert();
        // The line of sight in the bone's frame; one degree per pixel to the right.
        const CVector3 axis = TransformPoint(m, sight).Normalized();
        // Half of dx degrees in radians, since a quaternion's half-angle turns by twice that: dx
        // 10 turns 10°.
        const float h = dx * 0.017453293f * 0.5f;
        const float s = std::sin(h);
        key->Rotation = PreviewPosingMultiply(key->Rotation, CQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(h)));
    }
    // The matrices are rebuilt for the next move; PoseChanged lets the release push an undo state.
    m_editor.UpdatePose();
    PoseChanged = true;
}

void CPreviewPosing::HoverInPerspective(int x, int y) {
    CVector3 nearPoint, farPoint;
    HoveredBone = nullptr;
    HoveredBoneIndex = -1;
    if (!Unproject(x, y, nearPoint, farPoint)) return;
    // The tolerance is 1 % of the camera distance: 1 unit at Distance -100.
    const float tolerance = -View_().Distance * 0.01f;
    const CObjArray<CBone>& bones = m_editor.Bones();
    for (int i = 0; i < bones.GetSize(); ++i) {
        if (PointNearLine3D(PosedBonePosition(m_editor, i), nearPoint, farPoint, tolerance)) {
            HoveredBone = bones.GetAt(i);
            HoveredBoneIndex = i;
            return;
        }
    }
}

void CPreviewPosing::OnLButtonUp(unsigned flags, int x, int y) {
    // A drag goes as far as the pointer went: the toolkit drops moves made
    // while the program asks where the pointer is, so a release away from
    // the last move (or, in an endless drag, from where the pointer was put
    // back) is first taken as a move there, with the button still held.
    if (ButtonDown && (x != LastX || y != LastY))
        OnMouseMove(flags | ((flags & MK_MIDDLE) != 0 ? 0u : static_cast<unsigned>(MK_LEFT)), x, y);
    const bool orbited = DragStarted && !Rotating;
    // A drag that orbited, a middle-button release, playback or no animation end here, keeping the
    // selection and pushing no undo state.
    if (orbited || (flags & MK_MIDDLE) != 0 || m_editor.Playing || m_editor.CurrentAnimation == nullptr) {
        ButtonDown = false;
        if (ShowCursor) ShowCursor();
        return;
    }
    const CObjArray<CBone>& bones = m_editor.Bones();
    if (!DragStarted && !Rotating && HoveredBone == nullptr && SelectedBone >= 0) {
        // A plain click on empty space drops the selection.
        if (SelectedBone < bones.GetSize()) bones.GetAt(SelectedBone)->selected = false;
        SelectedBone = -1;
    }
    CallRedraw();
    // One undo state for the whole drag.
    if (SelectedBone != -1 && Rotating && PoseChanged) m_editor.PushState(true);
    ButtonDown = false;
    Rotating = false;
    PoseChanged = false;
    if (ShowCursor) ShowCursor();
}

bool CPreviewPosing::SetWheelZoom(unsigned flags, int delta, int x, int y) {
    (void)flags;
    (void)x;
    (void)y;
    // Only the low 16 bits are kept, read as signed, so a notch back passed as 65416 gives -120.
    const float d = static_cast<float>(static_cast<int16_t>(delta));
    CViewInfo& v = View_();
    if (m_cameras.Perspective) {
        // One notch of 120 adds 18 % of the distance: -100 becomes -82, moving the camera closer.
        v.Distance += std::fabs(v.Distance) * (d / 500.0f) * 0.75f;
    } else {
        // One notch scales the zoom by 1.12; it never falls below 0.5.
        v.Zoom += d * 0.01f * v.Zoom * 0.1f;
        if (v.Zoom < 0.5f) v.Zoom = 0.5f;
    }
    CallRedraw();
    return true;
}
