/*
 * Projects model points through column-major 4x4 matrices and fits the animation preview's cameras
 * to the posed model. CPreviewCameras keeps one CViewInfo record per view mode, the current pitch
 * and yaw, and the last non-perspective angles, which FindOrthoView matches against the six axis
 * views. FitView sets a view's zoom and pan from bounds the caller supplies, while FitThumbnails
 * gathers its bounds by posing the model at every frame time and then restores the current frame's
 * pose. Both reduce 3D bounds to the view's axis plane, centre them with FitPan and pick a scale
 * with FitScale; perspective views are not fitted.
 */
#include "animation/PreviewCameras.h"

#include <algorithm>
#include <cmath>

#include "animation/AnimationEditor.h"
#include "model/Dpi.h"
#include "model/Geometry.h"
#include "model/Vertex.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

void Identity(double m[16]) {
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// out = a x b, column-major; out may not alias a or b.
void Multiply(const double a[16], const double b[16], double out[16]) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            // a[k * 4 + r] is row r, column k, so each column of b is multiplied by a.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// m = m x rotation by degrees about the unit axis (as glRotate).
void Rotate(double m[16], double degrees, double x, double y, double z) {
    const double c = std::cos(degrees * kDegreesToRadians);
    const double s = std::sin(degrees * kDegreesToRadians);
    const double t = 1.0 - c;
    // Each text row here is one column of the rotation matrix.
    const double r[16] = {x * x * t + c,     y * x * t + z * s, x * z * t - y * s, 0,
                          x * y * t - z * s, y * y * t + c,     y * z * t + x * s, 0,
                          x * z * t + y * s, y * z * t - x * s, z * z * t + c,     0,
                          0,                 0,                 0,                 1};
    double product[16];
    Multiply(m, r, product);
    // The product goes through a temporary because Multiply may not write into one of its inputs.
    std::copy(product, product + 16, m);
}

void Widen(CVector3& boundsMin, CVector3& boundsMax, const CVector3& p) {
    for (int axis = 0; axis < 3; ++axis) {
        boundsMin[axis] = std::min(boundsMin[axis], p[axis]);
        boundsMax[axis] = std::max(boundsMax[axis], p[axis]);
    }
}

void Widen2D(CVector2& boundsMin, CVector2& boundsMax, const CVector2& p) {
    boundsMin.x = std::min(boundsMin.x, p.x);
    boundsMin.y = std::min(boundsMin.y, p.y);
    boundsMax.x = std::max(boundsMax.x, p.x);
    boundsMax.y = std::max(boundsMax.y, p.y);
}

// Whether the view's record or the Ortho Rotate record is one of two modes.
bool EitherIs(int a, int b, int mode1, int mode2) { return a == mode1 || a == mode2 || b == mode1 || b == mode2; }

}  // namespace

// --- projection ---------------------------------------------------------------------

SViewTransform IdentityViewTransform() {
    SViewTransform view;
    Identity(view.modelview);
    Identity(view.projection);
    view.viewport[0] = view.viewport[1] = 0;
    view.viewport[2] = view.viewport[3] = 1;
    return view;
}

bool ProjectPoint(const SViewTransform& view, const CVector3& point, CVector2& screen) {
    double combined[16];
    Multiply(view.projection, view.modelview, combined);
    const double in[4] = {point.x, point.y, point.z, 1.0};
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = combined[r] * in[0] + combined[4 + r] * in[1] + combined[8 + r] * in[2] + combined[12 + r] * in[3];
    // A w of 0 puts the point on the camera plane, where the perspective division has no result.
    if (clip[3] == 0.0) return false;
    // Normalized coordinates -1 to 1 map across the viewport: with viewport (0, 0, 100, 100) and
    // x/w = 0.5, winX is 75.
    const double winX = view.viewport[0] + (clip[0] / clip[3] + 1.0) * view.viewport[2] / 2.0;
    const double winY = view.viewport[1] + (clip[1] / clip[3] + 1.0) * view.viewport[3] / 2.0;
    screen.x = static_cast<float>(winX);
    // Y is flipped to count down from the viewport's top: winY 75 in a viewport 100 high becomes
    // 25.
    screen.y = static_cast<float>(view.viewport[1] + view.viewport[3] - winY);
    return true;
}

bool UnprojectWindowPoint(const SViewTransform& view, double x, double windowY, CVector3& nearPoint,
                          CVector3& farPoint) {
    // ScreenToWorldRay counts rows down from the viewport height.
    return ScreenToWorldRay(view.modelview, view.projection, view.viewport, x, view.viewport[3] - windowY,
                            nearPoint, farPoint);
}

void OrthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar, double out[16]) {
    Identity(out);
    // These terms map the box from left to right, bottom to top and near to far onto the -1 to 1
    // cube.
    out[0] = 2.0 / (right - left);
    out[5] = 2.0 / (top - bottom);
    out[10] = -2.0 / (zFar - zNear);
    out[12] = -(right + left) / (right - left);
    out[13] = -(top + bottom) / (top - bottom);
    out[14] = -(zFar + zNear) / (zFar - zNear);
}

void PanPitchYawMatrix(const CVector3& pan, float pitch, float yaw, double out[16]) {
    Identity(out);
    // The translation goes in first and the rotations are multiplied on the right, so a point is
    // turned by yaw, then by pitch, then moved by pan.
    out[12] = pan.x;
    out[13] = pan.y;
    out[14] = pan.z;
    Rotate(out, pitch, 1, 0, 0);
    Rotate(out, yaw, 0, 1, 0);
}

// --- view records and angles ---------------------------------------------------------

void CPreviewCameras::CreateViews() {
    Views.DeleteAll();
    // CurrentView is cleared with the old records so it is not left pointing at one of them.
    CurrentView = nullptr;
    for (int k = 0; k < kViewCount; ++k) Views.Add(new CViewInfo(k));
}

void CPreviewCameras::SetViewAngles(int viewMode, float pitch, float yaw) {
    Perspective = viewMode == kPerspRotate;
    // View modes above 5 are the free-rotation ones; 0 to 5 are the axis views in FindOrthoView's
    // table.
    FreeRotation = viewMode > 5;
    Pitch = pitch;
    Yaw = yaw;
    // Perspective angles are not saved, so FindOrthoView keeps matching the last non-perspective
    // view.
    if (viewMode != kPerspRotate) {
        SavedPitch = pitch;
        SavedYaw = yaw;
    }
}

CViewInfo* CPreviewCameras::FindOrthoView() {
    // Row k holds the pitch and yaw of axis view k. Example: saved angles (0, 90) copy record 2
    // over the kOrthoRotate record, ViewIndex included; with no exact match that record is left as
    // it was.
    static const float kAxisAngles[6][2] = {{0, 0}, {0, 180}, {0, 90}, {0, -90}, {90, 0}, {-90, 0}};
    for (int k = 0; k < 6; ++k) {
        if (SavedPitch == kAxisAngles[k][0] && SavedYaw == kAxisAngles[k][1]) {
            *Views.GetAt(kOrthoRotate) = *Views.GetAt(k);
            break;
        }
    }
    return Views.GetAt(kOrthoRotate);
}

int CPreviewCameras::GetViewAxis(const CViewInfo& view) const {
    switch (view.ViewIndex) {
    // Views 0 and 1 look along z, 2 and 3 along x, 4 and 5 along y.
    case 0: case 1: return 2;
    case 2: case 3: return 0;
    case 4: case 5: return 1;
    default: break;
    }
    // Free views go by angle: a pitch steeper than 45 gives y, otherwise the yaw decides. Example:
    // Yaw -100 gives 100, so axis 0; 200 gives 2; 300 gives 0.
    if (std::fabs(Pitch) > 45.0f) return 1;
    const float y = std::fmod(std::fabs(Yaw), 360.0f);
    if (y <= 45.0f) return 2;
    if (y <= 135.0f) return 0;
    if (y < 225.0f) return 2;
    return 0;
}

// --- fitting ------------------------------------------------------------------------------

float FitScale(float w, float h, float areaWidth, float areaHeight) {
    const float byWidth = w > 0.0f ? areaWidth / w : 0.0f;
    const float byHeight = h > 0.0f ? areaHeight / h : 0.0f;
    // k is the width the area's aspect allows for height h. Example: an area of 800 by 400 with w
    // 10 and h 2 gives k 4, below w, so width decides and the scale is 80.
    const float k = (areaWidth / areaHeight) * h;
    if (std::fabs(w - h) > 0.01f && k < w) return byWidth;
    if (std::fabs(w - h) > 0.01f && k > w) return byHeight;
    // Nearly square extents let the area's shorter side decide.
    return areaHeight < areaWidth ? byHeight : byWidth;
}

void CPreviewCameras::FitPan(CViewInfo& view, const CVector2& a, const CVector2& b, float& panX, float& panY) {
    // The pan moves the centre of the projected box to the origin.
    panX = -(a.x + b.x) / 2.0f;
    panY = -(a.y + b.y) / 2.0f;
    const int ortho = FindOrthoView()->ViewIndex;
    // Views 1 and 3 flip x and view 4 flips y; the sign changes when either the view or the
    // matched axis view is one of them.
    if (EitherIs(ortho, view.ViewIndex, 1, 3)) panX = -panX;
    if (EitherIs(ortho, view.ViewIndex, 4, 4)) panY = -panY;
}

void CPreviewCameras::FitView(CViewInfo& view, bool hasVertices, const CVector3& boundsMin,
                              const CVector3& boundsMax, int width, int height) {
    if (!hasVertices || width <= 0 || height <= 0 || Perspective) return;
    const int axis = GetViewAxis(view);
    const CVector2 a = boundsMax.ProjectToAxisPlane(axis);
    const CVector2 b = boundsMin.ProjectToAxisPlane(axis);
    float panX = 0.0f, panY = 0.0f;
    FitPan(view, a, b, panX, panY);
    const float w = a.x - b.x;
    const float h = a.y - b.y;
    view.Zoom = 1.0f;
    if (std::fabs(w) > 0.001f || std::fabs(h) > 0.001f) {
        // Only 0.8 of the height is offered as the area, and the result is cut by 0.9 with 0.5 as
        // the lowest zoom: a scale of 80 gives zoom 72.
        const float scale = FitScale(w, h, static_cast<float>(width), 0.8f * static_cast<float>(height));
        // A zero extent on the side the rule picks leaves the neutral zoom.
        if (scale > 0.0f && std::isfinite(scale)) view.Zoom = std::max(0.5f, 0.9f * scale);
    }
    view.PanX = panX;
    view.PanY = panY;
}

void CPreviewCameras::GetPosedBounds(const CAnimationEditor& editor, const SViewTransform* projection,
                                     CVector3& boundsMin, CVector3& boundsMax, CVector2& screenMin,
                                     CVector2& screenMax) const {
    const CAnimation* animation = editor.CurrentAnimation;
    // With no current animation, or a bone index with no matrix, a vertex stays at its rest
    // position.
    const int matrixCount = animation != nullptr ? animation->BoneMatrices.GetCount() : 0;
    for (const CVertex* vertex : editor.WorkingState->Vertices) {
        CVector3 p = vertex->GetPosition();
        const int b = vertex->boneIndex;
        if (b >= 0 && b < matrixCount) p = TransformPoint(animation->BoneMatrices.GetAt(b), p);
        if (projection != nullptr) {
            CVector2 screen;
            if (ProjectPoint(*projection, p, screen)) Widen2D(screenMin, screenMax, screen);
        }
        // The bounds are only widened, never reset, so the caller seeds them and they accumulate
        // over calls.
        Widen(boundsMin, boundsMax, p);
    }
}

void CPreviewCameras::FitThumbnails(CViewInfo& view, CAnimationEditor& editor, int height, int thumbWidth,
                                    int thumbHeight) {
    if (editor.WorkingState == nullptr || editor.WorkingState->Vertices.IsEmpty()) return;
    // Bounds are seeded with the first vertex's rest position so min and max start inside the
    // data.
    const CVector3 start = editor.WorkingState->Vertices.GetAt(0)->GetPosition();
    CVector3 boundsMin = start, boundsMax = start;
    CVector2 screenMin(0, 0), screenMax(0, 0), origin(0, 0);

    // The first picture's camera, to measure the rotated views on screen.
    SViewTransform picture = IdentityViewTransform();
    if (FreeRotation) {
        // This camera matches the first filmstrip picture: a viewport at S(5) with a side of 0.2 H
        // and an orthographic box just as wide, one world unit per pixel.
        const int side = static_cast<int>(0.2 * height);
        picture.viewport[0] = picture.viewport[1] = ScaleForDpi(5);
        picture.viewport[2] = picture.viewport[3] = side;
        const double half = 0.1 * height;
        OrthoMatrix(-half, half, -half, half, -8000, 8000, picture.projection);
        PanPitchYawMatrix(CVector3(view.ThumbPanX, view.ThumbPanY, view.ThumbPanZ), Pitch, Yaw, picture.modelview);
        CVector2 corner;
        // Screen bounds start from the first vertex's projection, and origin records where the
        // world origin lands so the pan can be measured from it.
        if (ProjectPoint(picture, start, corner)) screenMin = screenMax = corner;
        ProjectPoint(picture, CVector3(), origin);
    }

    CAnimation* animation = editor.CurrentAnimation;
    const int n = animation != nullptr ? animation->Frames.GetCount() : 0;
    for (int f = 0; f < n; ++f) {
        // Example: four frames are posed at times 0, 0.25, 0.5 and 0.75.
        editor.CurrentTime = static_cast<float>(f) / static_cast<float>(n);
        editor.UpdatePose();
        GetPosedBounds(editor, FreeRotation ? &picture : nullptr, boundsMin, boundsMax, screenMin, screenMax);
    }
    // The loop changed the editor's time and pose, so the current frame's pose is restored before
    // any return.
    editor.CurrentTime = n > 0 ? static_cast<float>(editor.CurrentFrame) / static_cast<float>(n) : 0.0f;
    editor.UpdatePose();
    if (Perspective) return;

    const int axis = GetViewAxis(view);
    const CVector2 a = boundsMax.ProjectToAxisPlane(axis);
    const CVector2 b = boundsMin.ProjectToAxisPlane(axis);
    float panX = 0.0f, panY = 0.0f;
    FitPan(view, a, b, panX, panY);
    const float w = a.x - b.x;
    const float h = a.y - b.y;
    const float tw = static_cast<float>(thumbWidth);
    const float th = static_cast<float>(thumbHeight);
    float scale = 0.0f;
    if (std::fabs(w) > 0.001f || std::fabs(h) > 0.001f) {
        if (FreeRotation) {
            const float sw = screenMax.x - screenMin.x;
            const float sh = screenMax.y - screenMin.y;
            // The pan centres the on-screen box relative to the projected origin; y changes sign
            // because screen rows grow downward.
            panX = -((screenMin.x - origin.x) + (screenMax.x - origin.x)) / 2.0f;
            panY = ((screenMin.y - origin.y) + (screenMax.y - origin.y)) / 2.0f;
            // The larger screen extent picks which thumbnail side the scale fits.
            scale = sw > sh ? (sw > 0.0f ? tw / sw : 0.0f) : (sh > 0.0f ? th / sh : 0.0f);
        } else {
            scale = FitScale(w, h, tw, th);
        }
    }
    // A model with no extent on screen keeps the neutral zoom.
    view.ThumbZoom = (scale > 0.0f && std::isfinite(scale)) ? std::max(0.5f, 0.8f * scale) : 1.0f;
    view.ThumbPanX = panX;
    view.ThumbPanY = panY;
}
