/*
 * Keeps one viewport's camera fields consistent with its view mode and turns them into the
 * matrices that drawing and picking use. The mode is never stored. GetViewMode reads it back from
 * cameraType, orthoRotate and the exact pitch and yaw that SetViewMode writes for axis views. The
 * projection and model-view matrices are built with column-major helpers that mirror the
 * fixed-function GL calls. EyePosition, PickSegment and ProjectToPixel are all derived from those
 * two matrices, so changing a transform changes picking and pixel projection together. The 3D Look
 * moves edit panX, panY and distance as the camera's own translation.
 */
#include "view/ViewCamera.h"

#include <algorithm>
#include <cmath>

#include "model/Geometry.h"

namespace {
// Degrees to radians with the single-precision factor the 3D Look moves use.
constexpr float kDegToRad = 0.017453293f;
// Pi in double precision, used by GLRotation and GLPerspective to turn degrees into radians.
constexpr double kViewCameraPi = 3.14159265358979323846;

// Distance from the camera at which 3D Look and 3D Rotate clip near.
constexpr double kPerspectiveNear = 2.0;
// The far plane of 3D Look is fixed. The orbit camera's far plane follows its distance instead.
constexpr double kLookFar = 3000.0;
// The orthographic near and far planes lie at -8000 and +8000 units about the eye.
constexpr double kOrthoDepth = 8000.0;
}  // namespace

// --- view modes ----------------------------------------------------------------

int CViewCamera::GetViewMode() const {
    // Orbit and Look modes come straight from the camera type. Only axis views are told apart by
    // their angles.
    if (cameraType == CAMERA_ORBIT) return orthoRotate ? VIEW_ORTHO_ROTATE : VIEW_3D_ROTATE;
    if (cameraType == CAMERA_LOOK) return VIEW_3D_LOOK;
    // The exact float comparisons hold because SetViewMode writes these literal values for axis
    // views.
    if (pitch == 0.0f) {
        if (yaw == 0.0f) return VIEW_FRONT;
        if (yaw == 180.0f) return VIEW_BACK;
        if (yaw == 90.0f) return VIEW_LEFT;
        if (yaw == -90.0f) return VIEW_RIGHT;
    }
    if (pitch == 90.0f && yaw == 0.0f) return VIEW_TOP;
    // Every other angle pair of an axis camera, including the pitch -90, yaw 0 that SetViewMode
    // writes for Bottom, ends here.
    return VIEW_BOTTOM;
}

void CViewCamera::SetViewMode(int mode) {
    if (mode < 0 || mode >= VIEW_MODE_COUNT) return;
    // The old mode and the axis flag are read before the switch overwrites the fields that they
    // are derived from.
    const int old = GetViewMode();
    const bool fromAxis = IsAxisView();
    switch (mode) {
        case VIEW_FRONT: case VIEW_BACK: case VIEW_LEFT: case VIEW_RIGHT: {
            // The table is indexed by mode, so its order must follow the enum: Front, Back, Left,
            // Right.
            static const float kYaw[4] = {0.0f, 180.0f, 90.0f, -90.0f};
            pitch = 0.0f;
            yaw = kYaw[mode];
            cameraType = CAMERA_AXIS;
            break;
        }
        case VIEW_TOP: case VIEW_BOTTOM:
            pitch = mode == VIEW_TOP ? 90.0f : -90.0f;
            yaw = 0.0f;
            cameraType = CAMERA_AXIS;
            break;
        case VIEW_3D_ROTATE: case VIEW_ORTHO_ROTATE:
            // Leaving an axis view keeps its angles and resets only pan and distance. Leaving 3D
            // Look also resets the angles to 45. Switching between 3D Rotate and Ortho Rotate
            // changes nothing but the ortho flag.
            if (fromAxis) {
                panX = panY = 0.0f;
                distance = kDefaultDistance;
            } else if (IsLookView()) {
                panX = panY = 0.0f;
                pitch = yaw = 45.0f;
                distance = kDefaultDistance;
            }
            cameraType = CAMERA_ORBIT;
            orthoRotate = mode == VIEW_ORTHO_ROTATE;
            break;
        case VIEW_3D_LOOK:
            if (fromAxis) {
                // The camera goes 150 units out along the axis view's axis,
                // keeping the axis view's angles.
                static const float kPlacement[6][3] = {
                    {0.0f, 0.0f, -150.0f}, {0.0f, 0.0f, 150.0f}, {150.0f, 0.0f, 0.0f},
                    {-150.0f, 0.0f, 0.0f}, {0.0f, -150.0f, 0.0f}, {0.0f, 150.0f, 0.0f}};
                // Here old is 0..5 because fromAxis holds. From Left (mode 2), for example, the
                // camera gets panX 150, panY 0 and distance 0.
                panX = kPlacement[old][0];
                panY = kPlacement[old][1];
                distance = kPlacement[old][2];
            } else if (IsOrbitView()) {
                pitch = yaw = 0.0f;
                panX = panY = 0.0f;
                distance = kDefaultDistance;
            }
            cameraType = CAMERA_LOOK;
            break;
        default:
            break;
    }
}

void CViewCamera::Reset() {
    // Axis views keep their angles, so Reset never changes the mode; only the zoom is restored.
    if (IsAxisView()) zoom = 5.0f;
    else if (IsOrbitView()) pitch = yaw = 45.0f;
    else pitch = yaw = 0.0f;
    panX = panY = 0.0f;
    distance = kDefaultDistance;
}

// --- axes and planes -------------------------------------------------------------

int CViewCamera::GetViewAxis() const {
    switch (GetViewMode()) {
        case VIEW_FRONT: case VIEW_BACK: return 2;
        case VIEW_LEFT: case VIEW_RIGHT: return 0;
        case VIEW_TOP: case VIEW_BOTTOM: return 1;
        default: break;
    }
    // In the rotating modes the axis nearest the view direction wins. A pitch beyond 45 degrees
    // means y. Otherwise |yaw| is folded into 0..360: yaw 170 gives z, yaw -100 gives 100 and so
    // x.
    if (std::fabs(pitch) > 45.0f) return 1;
    const float a = std::fmod(std::fabs(yaw), 360.0f);
    if (a <= 45.0f || (a > 135.0f && a < 225.0f) || a > 315.0f) return 2;
    return 0;
}

int CViewCamera::GetViewAxisSign() const {
    switch (GetViewMode()) {
        case VIEW_FRONT: case VIEW_RIGHT: case VIEW_TOP: return -1;
        case VIEW_BACK: case VIEW_LEFT: case VIEW_BOTTOM: return 1;
        default: break;
    }
    // Yaw 30 at pitch 0 gives axis 2 and a = 30, so the sign is +1, while Front, which also looks
    // along z, gives -1.
    if (pitch > 45.0f) return 1;
    if (pitch < -45.0f) return -1;
    if (GetViewAxis() == 2) {
        const float a = std::fmod(std::fabs(yaw), 360.0f);
        return (a <= 45.0f || a > 225.0f) ? 1 : -1;
    }
    // The signed remainder keeps negative yaws apart: yaw 90 gives -1 (Left gives +1), and yaw
    // -270 falls in -315..-225 and also gives -1.
    const float b = std::fmod(yaw, 360.0f);
    return ((b > 45.0f && b <= 135.0f) || (b >= -315.0f && b < -225.0f)) ? -1 : 1;
}

CVector3 CViewCamera::ToViewPlane(const CVector3& p) const {
    switch (GetViewMode()) {
        // Left, for example, sends view depth to model x and view horizontal to model z. Top sends
        // depth to model y and the negated vertical to model z.
        case VIEW_FRONT: return p;
        case VIEW_BACK: return CVector3(-p.x, p.y, p.z);
        case VIEW_LEFT: return CVector3(p.z, p.y, p.x);
        case VIEW_RIGHT: return CVector3(p.z, p.y, -p.x);
        case VIEW_TOP: return CVector3(p.x, p.z, -p.y);
        case VIEW_BOTTOM: return CVector3(p.x, p.z, p.y);
        default: return p;
    }
}

CVector2 CViewCamera::ToPlanePoint(const CVector3& point) const {
    if (!IsAxisView()) return CVector2();
    CVector2 plane = point.ProjectToAxisPlane(GetViewAxis());
    const int mode = GetViewMode();
    // These are the same sign changes that Fit applies to the pan, so plane points and the fitted
    // pan agree in every axis view.
    if (mode == VIEW_BACK || mode == VIEW_RIGHT) plane.x = -plane.x;
    if (mode == VIEW_TOP) plane.y = -plane.y;
    return plane;
}

bool CViewCamera::CursorFromMouse(int x, int y, int width, int height, CVector3& cursor) const {
    // A zero or negative zoom is refused here, because the offsets below are divided by it.
    if (!IsAxisView() || zoom <= 0.0f) return false;
    // Offsets from the window centre, truncated towards zero.
    const float u = std::trunc(static_cast<float>(x) - static_cast<float>(width) / 2.0f);
    const float v = std::trunc(static_cast<float>(y) - static_cast<float>(height) / 2.0f);
    const float a = u / zoom - panX;
    const float b = -v / zoom - panY;
    switch (GetViewMode()) {
        case VIEW_FRONT: cursor = CVector3(a, b, 0.0f); break;
        case VIEW_BACK: cursor = CVector3(-a, b, 0.0f); break;
        case VIEW_LEFT: cursor = CVector3(0.0f, b, a); break;
        case VIEW_RIGHT: cursor = CVector3(0.0f, b, -a); break;
        // Top takes model z from +v and Bottom from -v, so screen-down means opposite z directions
        // in the two views.
        case VIEW_TOP: cursor = CVector3(a, 0.0f, v / zoom + panY); break;
        default: cursor = CVector3(a, 0.0f, -v / zoom - panY); break;
    }
    return true;
}

// --- fitting ---------------------------------------------------------------------

float CViewCamera::FitZoom(float dx, float dy, int width, int height, float currentZoom) {
    // When both extents are 0.001 or less, or the window has no area, the current zoom is kept.
    if (!(std::fabs(dx) > 0.001f || std::fabs(dy) > 0.001f) || width < 1 || height < 1) return currentZoom;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const bool dxUsable = std::fabs(dx) > 0.001f;
    const bool dyUsable = std::fabs(dy) > 0.001f;
    float scale;
    // The square branch is taken when the box has exactly the window's aspect or when dx and dy
    // differ by at most 0.01.
    if (dx == dy * w / h || std::fabs(dx - dy) <= 0.01f) {
        // A (nearly) square box fits the window's shorter side, but never by
        // dividing through an extent of (nearly) nothing.
        const bool byWidth = height >= width ? dxUsable : !dyUsable;
        scale = byWidth ? w / std::fabs(dx) : h / std::fabs(dy);
    } else if (dx > dy * w / h) {
        scale = w / std::fabs(dx);
    } else {
        scale = h / std::fabs(dy);
    }
    return std::max(0.9f * scale, kMinZoom);
}

bool CViewCamera::Fit(const CVector3& boxMin, const CVector3& boxMax, int width, int height) {
    // Other views return true with the camera unchanged.
    if (width < 1 || height < 1) return false;
    if (!IsAxisView()) return true;
    const int axis = GetViewAxis();
    const CVector2 low = boxMin.ProjectToAxisPlane(axis);
    const CVector2 high = boxMax.ProjectToAxisPlane(axis);
    // The pan is the negated box centre, because the model-view translates by the pan. A box from
    // x 10 to 30 gives panX -20 in Front.
    panX = -(low.x + high.x) / 2.0f;
    panY = -(low.y + high.y) / 2.0f;
    const int mode = GetViewMode();
    if (mode == VIEW_BACK || mode == VIEW_RIGHT) panX = -panX;
    if (mode == VIEW_TOP) panY = -panY;
    zoom = FitZoom(high.x - low.x, high.y - low.y, width, height, zoom);
    return true;
}

// --- transforms ----------------------------------------------------------------

GLMatrix CViewCamera::ProjectionMatrix(int width, int height) const {
    // Each size is clamped to at least 1, so the aspect and the orthographic extents never divide
    // by zero.
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    if (IsOrthographic()) {
        // At zoom 5 an 800-pixel-wide window spans -80..80 model units. A non-positive zoom falls
        // back to kMinZoom.
        const double z = zoom > 0.0f ? zoom : kMinZoom;
        return GLOrthographic(-w / 2.0 / z, w / 2.0 / z, -h / 2.0 / z, h / 2.0 / z, -kOrthoDepth, kOrthoDepth);
    }
    if (IsLookView()) return GLPerspective(45.0, w / h, kPerspectiveNear, kLookFar);
    // The orbit far plane is ten times the distance, with a floor of 100: the default -150 gives
    // 1500.
    return GLPerspective(45.0, w / h, kPerspectiveNear, 10.0 * std::max(std::fabs(static_cast<double>(distance)), 10.0));
}

GLMatrix CViewCamera::ModelViewMatrix() const {
    // Points are translated by the camera translation first and then turned by yaw and pitch, so
    // the camera turns in place.
    if (IsLookView()) {
        GLMatrix m = GLRotation(pitch, 1, 0, 0);
        m = GLMultiply(m, GLRotation(yaw, 0, 1, 0));
        return GLMultiply(m, GLTranslation(panX, panY, distance));
    }
    // In the orbit and axis cameras the pivot is moved to the origin and rotated, then shifted by
    // the pan and the depth. Distance plays no part in axis views.
    const double depth = IsAxisView() ? 0.0 : distance;
    GLMatrix m = GLTranslation(panX, panY, depth);
    m = GLMultiply(m, GLRotation(pitch, 1, 0, 0));
    m = GLMultiply(m, GLRotation(yaw, 0, 1, 0));
    return GLMultiply(m, GLTranslation(-pivot.x, -pivot.y, -pivot.z));
}

CVector3 CViewCamera::EyePosition() const {
    // The eye sits where the model-view maps to the origin: rotations are
    // orthonormal, so invert them by transposing.
    const GLMatrix m = ModelViewMatrix();
    // These are the translation column. Each output dots one rotation column with it, which gives
    // -R^T t.
    const double tx = m[12], ty = m[13], tz = m[14];
    return CVector3(static_cast<float>(-(m[0] * tx + m[1] * ty + m[2] * tz)),
                    static_cast<float>(-(m[4] * tx + m[5] * ty + m[6] * tz)),
                    static_cast<float>(-(m[8] * tx + m[9] * ty + m[10] * tz)));
}

bool CViewCamera::PickSegment(int x, int y, int width, int height, CVector3& nearPoint, CVector3& farPoint) const {
    // The sizes are clamped as in ProjectionMatrix, and the ray uses the same two matrices as the
    // drawing code.
    const int viewport[4] = {0, 0, std::max(width, 1), std::max(height, 1)};
    const GLMatrix projection = ProjectionMatrix(viewport[2], viewport[3]);
    const GLMatrix modelView = ModelViewMatrix();
    return ScreenToWorldRay(modelView.data(), projection.data(), viewport, x, y, nearPoint, farPoint);
}

CVector2 CViewCamera::ProjectToPixel(const CVector3& point, int width, int height) const {
    const int w = std::max(width, 1), h = std::max(height, 1);
    const CVector3 ndc = GLTransformPoint(GLMultiply(ProjectionMatrix(w, h), ModelViewMatrix()), point);
    // NDC -1..1 is mapped to 0..w, and y is flipped because pixels grow downwards. NDC (0, 0) in
    // an 800 x 600 view is pixel (400, 300).
    return CVector2((ndc.x + 1.0f) * 0.5f * static_cast<float>(w), (1.0f - ndc.y) * 0.5f * static_cast<float>(h));
}

// --- 3D Look movement --------------------------------------------------------------

void CViewCamera::MoveForward(float d) {
    // At pitch 0 and yaw 0 only distance grows by d. Pitch moves a part of d into panY, and yaw
    // moves a part into panX.
    const float y = yaw * kDegToRad, p = pitch * kDegToRad;
    panX += d * std::sin(-y) * std::cos(-p);
    panY += d * std::sin(p);
    distance += d * std::cos(-y) * std::cos(-p);
}

void CViewCamera::MoveSideways(float d) {
    // There is no pitch term, so sideways moves stay level. At yaw 0, sin(-90 degrees) is -1, so
    // panX grows by d and distance is unchanged.
    const float y = (yaw + 90.0f) * kDegToRad;
    panX -= d * std::sin(-y);
    distance -= d * std::cos(-y);
}

void CViewCamera::MoveVertical(float d) {
    // At pitch 0, cos(-90 degrees) is 0, so only panY changes, dropping by d.
    const float y = yaw * kDegToRad, p = (pitch + 90.0f) * kDegToRad;
    panX -= d * std::sin(-y) * std::cos(-p);
    panY -= d * std::sin(p);
    distance -= d * std::cos(-y) * std::cos(-p);
}

// --- matrices ----------------------------------------------------------------------

GLMatrix GLIdentity() {
    GLMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

GLMatrix GLMultiply(const GLMatrix& a, const GLMatrix& b) {
    GLMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            // Element (row, col) is stored at col * 4 + row, so r = a * b and, applied to a point,
            // b acts first.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    return r;
}

GLMatrix GLTranslation(double x, double y, double z) {
    GLMatrix m = GLIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

GLMatrix GLRotation(double degrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis gives the identity instead of dividing by a zero length.
    if (length == 0.0) return GLIdentity();
    x /= length;
    y /= length;
    z /= length;
    const double a = degrees * kViewCameraPi / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    GLMatrix m = GLIdentity();
    // The axis is normalised first, as glRotate does. The entries are the axis-angle rotation
    // matrix stored by columns.
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

GLMatrix GLOrthographic(double l, double r, double b, double t, double n, double f) {
    GLMatrix m = GLIdentity();
    m[0] = 2.0 / (r - l);
    m[5] = 2.0 / (t - b);
    m[10] = -2.0 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    return m;
}

GLMatrix GLPerspective(double fovyDegrees, double aspect, double n, double f) {
    // fovy * pi / 360 is half the vertical angle in radians. For 45 degrees the cotangent is about
    // 2.414.
    const double cot = 1.0 / std::tan(fovyDegrees * kViewCameraPi / 360.0);
    GLMatrix m{};
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = -(f + n) / (f - n);
    // This copies -z into w, which gives the perspective divide in GLTransformPoint.
    m[11] = -1.0;
    m[14] = -2.0 * f * n / (f - n);
    return m;
}

CVector3 GLTransformPoint(const GLMatrix& m, const CVector3& p) {
    double out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    // A w of 0 leaves the point undivided instead of producing infinities.
    const double w = out[3] != 0.0 ? out[3] : 1.0;
    return CVector3(static_cast<float>(out[0] / w), static_cast<float>(out[1] / w), static_cast<float>(out[2] / w));
}
