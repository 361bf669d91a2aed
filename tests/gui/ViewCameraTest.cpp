// The viewport camera's rules as tables: view-mode transitions, axes and
// signs, the cursor under the mouse, fitting and the transforms, checked
// against each other (pure code, no window).
#include <gtest/gtest.h>

#include <cmath>

#include "view/ViewCamera.h"

namespace {

CViewCamera CameraInMode(int mode) {
    CViewCamera camera;
    camera.SetViewMode(mode);
    return camera;
}

// The client pixel at which a model point appears in a width x height view.
void ProjectToPixel(const CViewCamera& camera, const CVector3& p, int width, int height, float& px, float& py) {
    const GLMatrix m = GLMultiply(camera.ProjectionMatrix(width, height), camera.ModelViewMatrix());
    const CVector3 ndc = GLTransformPoint(m, p);
    px = (ndc.x + 1.0f) * 0.5f * static_cast<float>(width);
    py = (1.0f - ndc.y) * 0.5f * static_cast<float>(height);
}

// The direction the camera looks along, in model space.
CVector3 LookDirection(const CViewCamera& camera) {
    const GLMatrix m = camera.ModelViewMatrix();
    // The eye's -z axis: minus the third row of the rotation.
    return CVector3(static_cast<float>(-m[2]), static_cast<float>(-m[6]), static_cast<float>(-m[10]));
}

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(ViewCamera, FreshCameraIs3DRotateAndResetTurnsTo45) {
    CViewCamera camera;
    EXPECT_EQ(camera.GetViewMode(), VIEW_3D_ROTATE);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(camera.yaw, 0.0f);
    EXPECT_EQ(camera.distance, -150.0f);
    EXPECT_EQ(camera.zoom, 5.0f);
    ExpectNear(LookDirection(camera), CVector3(0, 0, -1));
    camera.Reset();
    EXPECT_EQ(camera.pitch, 45.0f);
    EXPECT_EQ(camera.yaw, 45.0f);
}

TEST(ViewCamera, AxisModesSetTheirAnglesAndKeepTheRest) {
    struct SCase { int mode; float pitch, yaw; };
    const SCase cases[] = {{VIEW_FRONT, 0, 0},  {VIEW_BACK, 0, 180}, {VIEW_LEFT, 0, 90},
                           {VIEW_RIGHT, 0, -90}, {VIEW_TOP, 90, 0},   {VIEW_BOTTOM, -90, 0}};
    for (const SCase& c : cases) {
        CViewCamera camera;
        camera.panX = 3.0f;
        camera.zoom = 7.0f;
        camera.pivot = CVector3(1, 2, 3);
        camera.SetViewMode(c.mode);
        EXPECT_EQ(camera.GetViewMode(), c.mode);
        EXPECT_EQ(camera.cameraType, CAMERA_AXIS);
        EXPECT_EQ(camera.pitch, c.pitch);
        EXPECT_EQ(camera.yaw, c.yaw);
        EXPECT_EQ(camera.panX, 3.0f);
        EXPECT_EQ(camera.zoom, 7.0f);
        EXPECT_EQ(camera.pivot, CVector3(1, 2, 3));
    }
}

TEST(ViewCamera, LookFromAnAxisViewPlacesTheCamera150UnitsOut) {
    struct SCase { int mode; CVector3 eye; CVector3 direction; };
    const SCase cases[] = {
        {VIEW_FRONT, {0, 0, 150}, {0, 0, -1}},  {VIEW_BACK, {0, 0, -150}, {0, 0, 1}},
        {VIEW_LEFT, {-150, 0, 0}, {1, 0, 0}},   {VIEW_RIGHT, {150, 0, 0}, {-1, 0, 0}},
        {VIEW_TOP, {0, 150, 0}, {0, -1, 0}},    {VIEW_BOTTOM, {0, -150, 0}, {0, 1, 0}},
    };
    for (const SCase& c : cases) {
        CViewCamera camera = CameraInMode(c.mode);
        camera.SetViewMode(VIEW_3D_LOOK);
        EXPECT_EQ(camera.GetViewMode(), VIEW_3D_LOOK) << c.mode;
        ExpectNear(camera.EyePosition(), c.eye);
        ExpectNear(LookDirection(camera), c.direction);
    }
}

TEST(ViewCamera, OrbitAndLookTransitions) {
    // Top, then keypad 5: 3D Rotate with Top's angles, distance -150, pan reset.
    CViewCamera camera = CameraInMode(VIEW_TOP);
    camera.panX = 12.0f;
    camera.distance = 0.0f;
    camera.SetViewMode(VIEW_3D_ROTATE);
    EXPECT_EQ(camera.GetViewMode(), VIEW_3D_ROTATE);
    EXPECT_EQ(camera.pitch, 90.0f);
    EXPECT_EQ(camera.panX, 0.0f);
    EXPECT_EQ(camera.distance, -150.0f);

    // Ortho Rotate to 3D Rotate keeps angles and distance.
    camera.SetViewMode(VIEW_ORTHO_ROTATE);
    camera.pitch = 10.0f;
    camera.distance = -80.0f;
    camera.SetViewMode(VIEW_3D_ROTATE);
    EXPECT_EQ(camera.pitch, 10.0f);
    EXPECT_EQ(camera.distance, -80.0f);
    EXPECT_FALSE(camera.orthoRotate);

    // Orbit to 3D Look: straight ahead from (0, 0, 150).
    camera.SetViewMode(VIEW_3D_LOOK);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(camera.yaw, 0.0f);
    ExpectNear(camera.EyePosition(), CVector3(0, 0, 150));
    // 3D Look to 3D Look changes nothing; back to an orbit at 45 degrees.
    camera.MoveForward(5.0f);
    const float distance = camera.distance;
    camera.SetViewMode(VIEW_3D_LOOK);
    EXPECT_EQ(camera.distance, distance);
    camera.SetViewMode(VIEW_ORTHO_ROTATE);
    EXPECT_EQ(camera.GetViewMode(), VIEW_ORTHO_ROTATE);
    EXPECT_EQ(camera.pitch, 45.0f);
    EXPECT_EQ(camera.yaw, 45.0f);
    EXPECT_EQ(camera.distance, -150.0f);

    // Out of range does nothing.
    camera.SetViewMode(9);
    camera.SetViewMode(-1);
    EXPECT_EQ(camera.GetViewMode(), VIEW_ORTHO_ROTATE);
}

TEST(ViewCamera, AxisViewWithUnusualAnglesReadsAsBottom) {
    CViewCamera camera = CameraInMode(VIEW_FRONT);
    camera.yaw = 45.0f;
    EXPECT_EQ(camera.GetViewMode(), VIEW_BOTTOM);
}

TEST(ViewCamera, ViewAxisAndSign) {
    struct SCase { int mode; float pitch, yaw; int axis, sign; };
    const SCase cases[] = {
        {VIEW_FRONT, 0, 0, 2, -1},    {VIEW_BACK, 0, 0, 2, 1},     {VIEW_LEFT, 0, 0, 0, 1},
        {VIEW_RIGHT, 0, 0, 0, -1},    {VIEW_TOP, 0, 0, 1, -1},     {VIEW_BOTTOM, 0, 0, 1, 1},
        {VIEW_3D_ROTATE, 30, 350, 2, 1}, {VIEW_3D_ROTATE, 30, 10, 2, 1}, {VIEW_3D_ROTATE, 0, 180, 2, -1},
        {VIEW_3D_ROTATE, 60, 0, 1, 1}, {VIEW_3D_ROTATE, -60, 0, 1, -1}, {VIEW_3D_ROTATE, 0, 90, 0, -1},
        {VIEW_3D_ROTATE, 0, -90, 0, 1}, {VIEW_3D_ROTATE, 0, -270, 0, -1}, {VIEW_3D_ROTATE, 0, 270, 0, 1},
        {VIEW_ORTHO_ROTATE, 0, 45, 2, 1}, {VIEW_3D_LOOK, 0, 46, 0, -1},
    };
    for (const SCase& c : cases) {
        CViewCamera camera = CameraInMode(c.mode);
        if (c.mode >= VIEW_3D_ROTATE) {
            camera.pitch = c.pitch;
            camera.yaw = c.yaw;
        }
        EXPECT_EQ(camera.GetViewAxis(), c.axis) << c.mode << " " << c.pitch << " " << c.yaw;
        EXPECT_EQ(camera.GetViewAxisSign(), c.sign) << c.mode << " " << c.pitch << " " << c.yaw;
    }
}

TEST(ViewCamera, CursorPointsAtZoom5) {
    // 10 pixels right of and 5 above the centre of a 200 x 100 view, pan (1, -2).
    struct SCase { int mode; CVector3 cursor; };
    const SCase cases[] = {{VIEW_FRONT, {1, 3, 0}},  {VIEW_BACK, {-1, 3, 0}}, {VIEW_LEFT, {0, 3, 1}},
                           {VIEW_RIGHT, {0, 3, -1}}, {VIEW_TOP, {1, 0, -3}},  {VIEW_BOTTOM, {1, 0, 3}}};
    for (const SCase& c : cases) {
        CViewCamera camera = CameraInMode(c.mode);
        camera.panX = 1.0f;
        camera.panY = -2.0f;
        CVector3 cursor(9, 9, 9);
        ASSERT_TRUE(camera.CursorFromMouse(110, 45, 200, 100, cursor));
        ExpectNear(cursor, c.cursor);
    }
    CViewCamera front = CameraInMode(VIEW_FRONT);
    CVector3 cursor;
    front.CursorFromMouse(110, 45, 200, 100, cursor);
    ExpectNear(cursor, CVector3(2, 1, 0));
    // The centre subtraction truncates: 101 pixels wide, x = 0 gives u = -50.
    front.CursorFromMouse(0, 50, 101, 100, cursor);
    EXPECT_FLOAT_EQ(cursor.x, -10.0f);
    // Perspective views keep the cursor.
    CViewCamera rotate;
    CVector3 kept(4, 5, 6);
    EXPECT_FALSE(rotate.CursorFromMouse(10, 10, 100, 100, kept));
    EXPECT_EQ(kept, CVector3(4, 5, 6));
}

TEST(ViewCamera, CursorAgreesWithTheDrawnTransform) {
    // A model point projected with the paint's matrices lands on the pixel
    // whose cursor point is that model point (in the view plane).
    const CVector3 point(7, -3, 4);
    for (int mode = VIEW_FRONT; mode <= VIEW_BOTTOM; ++mode) {
        CViewCamera camera = CameraInMode(mode);
        camera.panX = 2.0f;
        camera.panY = -1.0f;
        float px, py;
        ProjectToPixel(camera, point, 400, 300, px, py);
        CVector3 cursor;
        ASSERT_TRUE(camera.CursorFromMouse(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)), 400,
                                           300, cursor));
        const int axis = camera.GetViewAxis();
        for (int k = 0; k < 3; ++k) {
            if (k == axis) {
                EXPECT_EQ(cursor[k], 0.0f) << mode;
            } else {
                EXPECT_NEAR(cursor[k], point[k], 1e-3f) << mode << " axis " << k;
            }
        }
    }
}

TEST(ViewCamera, PlanePointGrowsRightAndUp) {
    EXPECT_EQ(CameraInMode(VIEW_TOP).ToPlanePoint(CVector3(1, 2, 3)).x, 1.0f);
    EXPECT_EQ(CameraInMode(VIEW_TOP).ToPlanePoint(CVector3(1, 2, 3)).y, -3.0f);
    EXPECT_EQ(CameraInMode(VIEW_BACK).ToPlanePoint(CVector3(1, 2, 3)).x, -1.0f);
    EXPECT_EQ(CameraInMode(VIEW_RIGHT).ToPlanePoint(CVector3(1, 2, 3)).x, -3.0f);
    EXPECT_EQ(CViewCamera().ToPlanePoint(CVector3(1, 2, 3)).x, 0.0f);
}

TEST(ViewCamera, ToViewPlaneMapsLocalAxes) {
    const CVector3 local(1, 2, 3);
    const CVector3 expected[6] = {{1, 2, 3}, {-1, 2, 3}, {3, 2, 1}, {3, 2, -1}, {1, 3, -2}, {1, 3, 2}};
    for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(CameraInMode(mode).ToViewPlane(local), expected[mode]) << mode;
    EXPECT_EQ(CViewCamera().ToViewPlane(local), local);
}

TEST(ViewCamera, FitCentresTheBoxInEveryAxisView) {
    const CVector3 lo(2, -4, 6), hi(12, 0, 10);
    const CVector3 centre = (lo + hi) * 0.5f;
    for (int mode = VIEW_FRONT; mode <= VIEW_BOTTOM; ++mode) {
        CViewCamera camera = CameraInMode(mode);
        ASSERT_TRUE(camera.Fit(lo, hi, 400, 300));
        CVector3 cursor;
        camera.CursorFromMouse(200, 150, 400, 300, cursor);
        const int axis = camera.GetViewAxis();
        for (int k = 0; k < 3; ++k)
            if (k != axis) {
                EXPECT_NEAR(cursor[k], centre[k], 1e-4f) << mode << " axis " << k;
            }
    }
}

TEST(ViewCamera, FitZoomRules) {
    CViewCamera camera = CameraInMode(VIEW_FRONT);
    // A single point pans only.
    camera.zoom = 3.0f;
    camera.Fit(CVector3(5, 6, 7), CVector3(5, 6, 7), 400, 300);
    EXPECT_EQ(camera.zoom, 3.0f);
    EXPECT_EQ(camera.panX, -5.0f);
    EXPECT_EQ(camera.panY, -6.0f);
    // Wide box: width decides; tall box: height decides.
    EXPECT_FLOAT_EQ(CViewCamera::FitZoom(100, 10, 400, 300, 5), 0.9f * 4.0f);
    EXPECT_FLOAT_EQ(CViewCamera::FitZoom(10, 100, 400, 300, 5), 0.9f * 3.0f);
    // A square box fits the shorter side.
    EXPECT_FLOAT_EQ(CViewCamera::FitZoom(100, 100, 400, 300, 5), 0.9f * 3.0f);
    EXPECT_FLOAT_EQ(CViewCamera::FitZoom(100, 100, 300, 400, 5), 0.9f * 3.0f);
    // Far smaller than a pixel: a large zoom; very large: never below 0.5.
    EXPECT_GT(CViewCamera::FitZoom(0.01f, 0.002f, 400, 300, 5), 1000.0f);
    EXPECT_EQ(CViewCamera::FitZoom(1e6f, 1e6f, 400, 300, 5), 0.5f);
    // A nearly square box with one extent of nothing stays finite.
    EXPECT_TRUE(std::isfinite(CViewCamera::FitZoom(0.005f, 0.0f, 300, 400, 5)));
    EXPECT_TRUE(std::isfinite(CViewCamera::FitZoom(0.0f, 0.005f, 400, 300, 5)));
    // Empty windows do nothing; other views keep their camera.
    EXPECT_FALSE(camera.Fit(CVector3(), CVector3(1, 1, 1), 0, 300));
    CViewCamera rotate;
    EXPECT_TRUE(rotate.Fit(CVector3(), CVector3(100, 100, 100), 400, 300));
    EXPECT_EQ(rotate.zoom, 5.0f);
    EXPECT_EQ(rotate.panX, 0.0f);
}

TEST(ViewCamera, ProjectionsPerMode) {
    // Orthographic: the window's half width is W/2/zoom model units.
    CViewCamera front = CameraInMode(VIEW_FRONT);
    float px, py;
    ProjectToPixel(front, CVector3(20, 10, 0), 200, 100, px, py);
    EXPECT_NEAR(px, 200.0f, 1e-3f);
    EXPECT_NEAR(py, 0.0f, 1e-3f);
    // 3D Rotate clips far at 10 x max(|distance|, 10); 3D Look at 3000.
    CViewCamera rotate;
    rotate.distance = -500.0f;
    const GLMatrix p = rotate.ProjectionMatrix(100, 100);
    const CVector3 farPoint = GLTransformPoint(p, CVector3(0, 0, -5000));
    EXPECT_NEAR(farPoint.z, 1.0f, 1e-6f);
    CViewCamera look = CameraInMode(VIEW_3D_LOOK);
    EXPECT_NEAR(GLTransformPoint(look.ProjectionMatrix(100, 100), CVector3(0, 0, -3000)).z, 1.0f, 1e-6f);
    EXPECT_NEAR(GLTransformPoint(look.ProjectionMatrix(100, 100), CVector3(0, 0, -2)).z, -1.0f, 1e-6f);
}

TEST(ViewCamera, LookMovesFollowTheHeading) {
    CViewCamera camera = CameraInMode(VIEW_3D_LOOK);
    const CVector3 start = camera.EyePosition();
    camera.MoveForward(10.0f);
    ExpectNear(camera.EyePosition() - start, CVector3(0, 0, -10));
    camera.yaw = 90.0f;  // looking along +x
    const CVector3 turned = camera.EyePosition();
    camera.MoveForward(10.0f);
    ExpectNear(camera.EyePosition() - turned, CVector3(10, 0, 0));
    const CVector3 before = camera.EyePosition();
    camera.MoveVertical(5.0f);
    ExpectNear(camera.EyePosition() - before, CVector3(0, 5, 0));
}
