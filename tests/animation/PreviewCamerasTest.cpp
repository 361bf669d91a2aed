/*
 * Tests the preview camera records and the helpers that fit, project and unproject views. Each
 * test builds its cameras through MadeCameras, because the records only exist after CreateViews.
 * SetViewAngles chooses the mode, and FindOrthoView returns the free orthographic record it fills.
 * FitView and FitThumbnails write a record's zoom and pan from bounds and control sizes. The
 * thumbnail tests also pose a real document through CAnimationEditor and check that its time and
 * pose come back afterwards.
 */
#include "animation/PreviewCameras.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationEditor.h"
#include "../document/DocFixtures.h"
#include "model/Bone.h"

namespace {

// Returned by value, so every test starts from fresh records with nothing carried over from
// another test.
CPreviewCameras MadeCameras() {
    CPreviewCameras cameras;
    cameras.CreateViews();
    return cameras;
}

TEST(PreviewCamerasTest, RecordsStartAtTheirInitialValues) {
    CPreviewCameras cameras = MadeCameras();
    // Eight records: indexes 0 to 5 are the axis views, 6 is the orthographic rotate view and 7 is
    // the perspective one.
    ASSERT_EQ(cameras.Views.GetSize(), 8);
    for (int k = 0; k < 8; ++k) {
        const CViewInfo& v = *cameras.Views.GetAt(k);
        EXPECT_EQ(v.ViewIndex, k);
        EXPECT_EQ(v.Zoom, 5.0f);
        EXPECT_EQ(v.Distance, -100.0f);
        EXPECT_EQ(v.ThumbPanZ, -25.0f);
    }
}

TEST(PreviewCamerasTest, OrthoRotateTakesOverTheLastAxisView) {
    CPreviewCameras cameras = MadeCameras();
    cameras.Views.GetAt(2)->Zoom = 12.0f;
    cameras.Views.GetAt(2)->PanX = 3.0f;
    // Mode 2 with yaw 90 goes to record 6, which takes on record 2's zoom, pan and ViewIndex, so
    // the rotate view starts where the axis view was.
    cameras.SetViewAngles(2, 0, 90);
    EXPECT_FALSE(cameras.FreeRotation);
    CViewInfo* ortho = cameras.FindOrthoView();
    EXPECT_EQ(ortho, cameras.Views.GetAt(6));
    EXPECT_EQ(ortho->ViewIndex, 2);
    EXPECT_EQ(ortho->Zoom, 12.0f);
    EXPECT_EQ(ortho->PanX, 3.0f);

    // Persp Rotate keeps the saved angles; other angles copy nothing.
    cameras.SetViewAngles(7, 45, 45);
    // In perspective mode SavedYaw keeps the 90 from the orthographic call instead of taking 45.
    EXPECT_TRUE(cameras.Perspective);
    EXPECT_TRUE(cameras.FreeRotation);
    EXPECT_EQ(cameras.SavedYaw, 90.0f);
    // After this, record 6 is still what FindOrthoView returns, so later edits to it stay visible
    // there.
    cameras.SetViewAngles(6, 30, 10);
    cameras.Views.GetAt(6)->Zoom = 7.0f;
    EXPECT_EQ(cameras.FindOrthoView()->Zoom, 7.0f);
}

TEST(PreviewCamerasTest, ViewAxisOfEveryRecord) {
    CPreviewCameras cameras = MadeCameras();
    // By record: front and back look along z (2), left and right along x (0), top and bottom along
    // y (1).
    const int axisOfAxisView[6] = {2, 2, 0, 0, 1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(cameras.GetViewAxis(*cameras.Views.GetAt(k)), axisOfAxisView[k]) << k;
    struct Case {
        float pitch, yaw;
        int axis;
    };
    // Steep pitches (50 and -60) give y whatever the yaw. Yaws of 720 and -100 check that angles
    // outside 0 to 360 still pick an axis.
    const Case cases[] = {{10, 350, 0}, {10, 0, 2}, {10, 45, 2}, {10, 90, 0}, {10, 180, 2},
                          {10, 225, 0}, {10, -100, 0}, {50, 0, 1}, {-60, 90, 1}, {10, 720, 2}};
    for (const Case& c : cases) {
        cameras.Pitch = c.pitch;
        cameras.Yaw = c.yaw;
        EXPECT_EQ(cameras.GetViewAxis(*cameras.Views.GetAt(6)), c.axis) << c.pitch << " " << c.yaw;
    }
}

TEST(PreviewCamerasTest, FitViewScalesByTheLimitingSide) {
    struct Case {
        const char* name;
        CVector3 min, max;
        float zoom;
    };
    // A 400 x 250 control: the main view is 400 x 200.
    const Case cases[] = {
        {"three times as wide", CVector3(-3, -1, 0), CVector3(3, 1, 0), 0.9f * 400.0f / 6.0f},
        {"square", CVector3(-1, -1, 0), CVector3(1, 1, 0), 0.9f * 200.0f / 2.0f},
        {"high", CVector3(0, 0, 0), CVector3(1, 4, 0), 0.9f * 200.0f / 4.0f},
        {"huge keeps at least 0.5", CVector3(-1e5f, 0, 0), CVector3(1e5f, 1, 0), 0.5f},
        {"one point", CVector3(2, 2, 2), CVector3(2, 2, 2), 1.0f},
        {"tiny across, flat", CVector3(0, 0, 0), CVector3(0.005f, 0, 0), 1.0f},
        {"tiny high, flat", CVector3(0, 0, 0), CVector3(0, 0.005f, 0), 0.9f * 200.0f / 0.005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewCameras cameras = MadeCameras();
        CViewInfo& front = *cameras.Views.GetAt(0);
        // Zoom is 0.9 times the smaller of 400 / width and 200 / height. For the wide case that is
        // min(66.7, 100) × 0.9 = 60, and it is floored at 0.5.
        cameras.FitView(front, true, c.min, c.max, 400, 250);
        EXPECT_TRUE(std::isfinite(front.Zoom));
        EXPECT_NEAR(front.Zoom, c.zoom, c.zoom * 1e-5f);
        // The pan puts the box's centre at the origin, so PanX is minus the centre's x.
        EXPECT_FLOAT_EQ(front.PanX, -(c.min.x + c.max.x) / 2);
        EXPECT_FLOAT_EQ(front.PanY, -(c.min.y + c.max.y) / 2);
    }
}

TEST(PreviewCamerasTest, FitViewPansMirroredViewsAndSkipsPerspective) {
    CPreviewCameras cameras = MadeCameras();
    const CVector3 min(1, 2, 3), max(3, 4, 5);
    // The centre is (2, 3, 4). The back view flips x, so PanX is +2 while PanY is -3.
    cameras.FitView(*cameras.Views.GetAt(1), true, min, max, 400, 250);  // Back: x mirrored
    EXPECT_FLOAT_EQ(cameras.Views.GetAt(1)->PanX, 2.0f);
    EXPECT_FLOAT_EQ(cameras.Views.GetAt(1)->PanY, -3.0f);
    // Top pans by (x, z), so PanX is -2 and the mirrored z gives +4.
    cameras.FitView(*cameras.Views.GetAt(4), true, min, max, 400, 250);  // Top: (x, z), second mirrored
    EXPECT_FLOAT_EQ(cameras.Views.GetAt(4)->PanX, -2.0f);
    EXPECT_FLOAT_EQ(cameras.Views.GetAt(4)->PanY, 4.0f);

    CViewInfo& left = *cameras.Views.GetAt(2);
    // The next three calls must change nothing: one passes false, one gives a zero width and one
    // runs while the perspective mode is on.
    cameras.FitView(left, false, min, max, 400, 250);
    cameras.FitView(left, true, min, max, 0, 250);
    cameras.SetViewAngles(7, 45, 45);
    cameras.FitView(left, true, min, max, 400, 250);
    EXPECT_EQ(left.Zoom, 5.0f);
    EXPECT_EQ(left.PanX, 0.0f);
}

TEST(PreviewCamerasTest, ProjectThenUnprojectReturnsThePoint) {
    SViewTransform view = IdentityViewTransform();
    // The main view of a 400 x 250 control at zoom 5, turned a little.
    view.viewport[0] = 0;
    view.viewport[1] = 50;
    view.viewport[2] = 400;
    view.viewport[3] = 200;
    // The half extents are the 400 × 200 viewport divided by zoom 5, so one unit covers five
    // pixels.
    OrthoMatrix(-200 / 5.0, 200 / 5.0, -100 / 5.0, 100 / 5.0, -8000, 8000, view.projection);
    PanPitchYawMatrix(CVector3(1, -2, -100), 20, -35, view.modelview);
    for (const CVector3& p : {CVector3(0, 0, 0), CVector3(3, 4, -5), CVector3(-10, 7, 2)}) {
        CVector2 screen;
        ASSERT_TRUE(ProjectPoint(view, p, screen));
        CVector3 nearPoint, farPoint;
        // Back to the GL window row the screen row counts down from.
        const double windowY = view.viewport[1] + view.viewport[3] - screen.y;
        ASSERT_TRUE(UnprojectWindowPoint(view, screen.x, windowY, nearPoint, farPoint));
        CVector2 again;
        ASSERT_TRUE(ProjectPoint(view, nearPoint, again));
        EXPECT_NEAR(again.x, screen.x, 0.5f);
        EXPECT_NEAR(again.y, screen.y, 0.5f);
        // The point lies on the ray (orthographic: along the view direction).
        const CVector3 ray = (farPoint - nearPoint).Normalized();
        const CVector3 toPoint = p - nearPoint;
        const float along = toPoint.x * ray.x + toPoint.y * ray.y + toPoint.z * ray.z;
        // In an orthographic view a depth error moves the point along the ray, so only the
        // distance off the ray is checked.
        EXPECT_NEAR((toPoint - ray * along).Length(), 0.0f, 0.2f);
    }
    // The view's centre lands in the middle of the viewport, counted from the top of the control.
    CVector2 centre;
    PanPitchYawMatrix(CVector3(0, 0, -100), 0, 0, view.modelview);
    ASSERT_TRUE(ProjectPoint(view, CVector3(), centre));
    // The viewport spans window rows 50 to 250, so its middle is row 150, or 250 − 150 = 100
    // counted down from the top.
    EXPECT_NEAR(centre.x, 200.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 100.0f, 1e-3f);
}

class PreviewThumbnailTest : public DocTest {};

TEST_F(PreviewThumbnailTest, FitThumbnailsCoversEveryFrameAndRestoresThePose) {
    doctest::AddSquare(doc, "square");
    auto* bone = new CBone;
    bone->parentIndex = -1;
    doc.AddBone(bone);
    for (CVertex* v : doc.workingState->vertices) v->boneIndex = 0;
    CAnimationEditor editor(doc);
    editor.OpenCopy();
    CAnimation* walk = editor.GetAnimation(editor.NewAnimation("walk"));
    editor.CurrentAnimation = walk;
    // Frame 4 moves the whole square 10 units right.
    walk->Frames.GetAt(4).Offset = CVector3(10, 0, 0);
    editor.CurrentFrame = 1;
    editor.UpdatePreview();
    const float time = editor.CurrentTime;

    CPreviewCameras cameras = MadeCameras();
    CViewInfo& front = *cameras.Views.GetAt(0);
    // Frame 4 is one of the sampled frames, so its offset widens the bounds to x 0 to 11.
    cameras.FitThumbnails(front, editor, 250, 50, 50);
    // 11 units wide (0 .. 11) and 1 high in a 50-pixel square.
    EXPECT_NEAR(front.ThumbZoom, 0.8f * 50.0f / 11.0f, 1e-4f);
    EXPECT_FLOAT_EQ(front.ThumbPanX, -5.5f);
    EXPECT_FLOAT_EQ(front.ThumbPanY, -0.5f);
    // Fitting samples the frames but must put the editor's time and the bone's translation back
    // afterwards.
    EXPECT_EQ(editor.CurrentTime, time);
    EXPECT_FLOAT_EQ(walk->BoneMatrices.GetAt(0)[12], 0.0f);

    // Rotated views measure on screen; a still point model keeps zoom 1.
    cameras.SetViewAngles(6, 30, 30);
    cameras.FitThumbnails(*cameras.Views.GetAt(6), editor, 250, 50, 50);
    EXPECT_TRUE(std::isfinite(cameras.Views.GetAt(6)->ThumbZoom));
    EXPECT_GT(cameras.Views.GetAt(6)->ThumbZoom, 0.5f);
    // With every vertex at one point and no offset the bounds have no size, so the zoom falls back
    // to 1 instead of dividing by zero.
    for (CVertex* v : editor.WorkingState->Vertices) v->SetPosition(CVector3(1, 1, 1));
    walk->Frames.GetAt(4).Offset = CVector3();
    cameras.FitThumbnails(*cameras.Views.GetAt(6), editor, 250, 50, 50);
    EXPECT_EQ(cameras.Views.GetAt(6)->ThumbZoom, 1.0f);
}

TEST_F(PreviewThumbnailTest, PosedBoundsIgnoreBonesPastThePose) {
    doctest::AddSquare(doc, "square");
    auto* bone = new CBone;
    bone->parentIndex = -1;
    doc.AddBone(bone);
    CAnimationEditor editor(doc);
    editor.OpenCopy();
    editor.CurrentAnimation = editor.GetAnimation(editor.NewAnimation("walk"));
    editor.UpdatePreview();
    // The document has one bone, so index 7 is out of range.
    editor.WorkingState->Vertices.GetAt(2)->boneIndex = 7;  // no such bone
    CPreviewCameras cameras = MadeCameras();
    CVector3 min(0, 0, 0), max(0, 0, 0);
    CVector2 smin, smax;
    cameras.GetPosedBounds(editor, nullptr, min, max, smin, smax);
    // The vertex on the missing bone must not push the bounds past the square's corner at (1, 1,
    // 0).
    EXPECT_EQ(max, CVector3(1, 1, 0));
}

}  // namespace
