#include "animation/PreviewPosing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationEditor.h"
#include "../document/DocFixtures.h"
#include "model/Bone.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 250;

class PreviewPosingTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        g_settings.SetInt(HIDE_CURSOR, 0);
        doctest::AddSquare(doc, "square");
        AddBone(0, 0, 0, -1);
        AddBone(0, 5, 0, 0);
        editor = std::make_unique<CAnimationEditor>(doc);
        editor->OpenCopy();
        editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("pose"); });
        cameras.CreateViews();
        SwitchTo(0);
        posing = std::make_unique<CPreviewPosing>(*editor, cameras);
        posing->Width = kWidth;
        posing->Height = kHeight;
        posing->SwitchView = [this](int mode) { SwitchTo(mode); };
        posing->Redraw = [this] { posing->View = MainViewTransform(cameras, kWidth, kHeight); };
        posing->Redraw();
    }

    void AddBone(float x, float y, float z, int parent) {
        auto* bone = new CBone;
        bone->x = x;
        bone->y = y;
        bone->z = z;
        bone->parentIndex = parent;
        doc.AddBone(bone);
    }

    // What the view keys do: the mode's camera and angles.
    void SwitchTo(int mode) {
        static const float angles[8][2] = {{0, 0}, {0, 180}, {0, 90}, {0, -90}, {90, 0}, {-90, 0}, {0, 0}, {45, 45}};
        editor->ViewMode = mode;
        if (mode == 6) {
            cameras.CurrentView = cameras.FindOrthoView();
            cameras.SetViewAngles(mode, cameras.SavedPitch, cameras.SavedYaw);
        } else {
            cameras.CurrentView = cameras.Views.GetAt(mode);
            cameras.SetViewAngles(mode, angles[mode][0], angles[mode][1]);
        }
        if (posing) posing->Redraw();
    }

    // The pixel a world point is drawn at.
    std::pair<int, int> Screen(const CVector3& p) {
        CVector2 s;
        EXPECT_TRUE(ProjectPoint(posing->View, p, s));
        return {static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y))};
    }

    // Hover over the bone, press, drag dx pixels right in steps, release.
    void Drag(const CVector3& from, int dx, int steps) {
        auto [x, y] = Screen(from);
        posing->OnMouseMove(0, x, y);
        posing->OnLButtonDown(MK_LEFT, x, y);
        for (int i = 1; i <= steps; ++i) posing->OnMouseMove(MK_LEFT, x + dx * i / steps, y);
        posing->OnLButtonUp(0, x + dx, y);
    }

    CAnimation::Frame& Frame0() { return editor->CurrentAnimation->Frames.GetAt(0); }

    CPreviewCameras cameras;
    std::unique_ptr<CAnimationEditor> editor;
    std::unique_ptr<CPreviewPosing> posing;
};

TEST_F(PreviewPosingTest, DraggingARootMovesTheFrameOffset) {
    const int states = editor->UndoStates.GetSize();
    Drag(CVector3(0, 0, 0), 10, 2);
    EXPECT_EQ(posing->SelectedBone, 0);
    EXPECT_TRUE(doc.workingState->bones.GetAt(0)->selected);
    EXPECT_NEAR(Frame0().Offset.x, 2.0f, 1e-4f);
    EXPECT_NEAR(Frame0().Offset.y, 0.0f, 1e-4f);
    EXPECT_EQ(editor->UndoStates.GetSize(), states + 1);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->ViewMode, 0);  // posing never orbits
}

TEST_F(PreviewPosingTest, DraggingAChildTurnsItAboutTheLineOfSight) {
    const int states = editor->UndoStates.GetSize();
    Drag(CVector3(0, 5, 0), 30, 3);
    EXPECT_EQ(posing->SelectedBone, 1);
    const CQuaternion q = Frame0().Keys.GetAt(1).Rotation;
    const float angle = static_cast<float>(2.0 * std::acos(std::min(1.0f, std::fabs(q.w))) * 180.0 / 3.14159265358979);
    EXPECT_NEAR(angle, 30.0f, 0.01f);
    // About the view axis: z in the Front view.
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    EXPECT_EQ(editor->UndoStates.GetSize(), states + 1);
    ASSERT_TRUE(editor->OnUndo());
    EXPECT_EQ(editor->CurrentAnimation->Frames.GetAt(0).Keys.GetAt(1).Rotation, CQuaternion());
}

TEST_F(PreviewPosingTest, ClickWithoutMovingRecordsNothingAndEmptySpaceDeselects) {
    const int states = editor->UndoStates.GetSize();
    Drag(CVector3(0, 5, 0), 0, 0);
    EXPECT_EQ(posing->SelectedBone, 1);
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
    // A plain click far from every bone drops the selection.
    posing->OnMouseMove(0, 20, 20);
    posing->OnLButtonDown(MK_LEFT, 20, 20);
    posing->OnLButtonUp(0, 20, 20);
    EXPECT_EQ(posing->SelectedBone, -1);
    EXPECT_FALSE(doc.workingState->bones.GetAt(1)->selected);
}

TEST_F(PreviewPosingTest, AFrameWithoutTheBonesKeyTurnsNothing) {
    Frame0().Keys.RemoveLast();
    Drag(CVector3(0, 5, 0), 30, 3);
    EXPECT_EQ(Frame0().Keys.GetCount(), 1);
    EXPECT_EQ(Frame0().Keys.GetAt(0).Rotation, CQuaternion());
}

TEST_F(PreviewPosingTest, PressingOnEmptySpaceOrbitsFromTheAxisView) {
    cameras.Views.GetAt(0)->Zoom = 7.0f;
    posing->OnMouseMove(0, 20, 20);
    posing->OnLButtonDown(MK_LEFT, 20, 20);
    posing->OnMouseMove(MK_LEFT, 30, 24);
    EXPECT_EQ(editor->ViewMode, 6);
    EXPECT_EQ(cameras.CurrentView, cameras.Views.GetAt(6));
    EXPECT_EQ(cameras.CurrentView->ViewIndex, 0);
    EXPECT_EQ(cameras.CurrentView->Zoom, 7.0f);
    EXPECT_FLOAT_EQ(cameras.Yaw, 5.0f);
    EXPECT_FLOAT_EQ(cameras.Pitch, 2.0f);
    posing->OnLButtonUp(0, 30, 24);
    EXPECT_EQ(editor->UndoStates.GetSize(), 2);
}

// The release is where the drag ends, also when the moves before it were not
// reported: plainly, and in an endless orbit, where the pointer goes back to
// the press after every move.
TEST_F(PreviewPosingTest, AReleaseAwayFromTheLastMoveEndsTheDragThere) {
    auto [x, y] = Screen(CVector3(0, 0, 0));
    posing->OnMouseMove(0, x, y);
    posing->OnLButtonDown(MK_LEFT, x, y);
    posing->OnMouseMove(MK_LEFT, x + 5, y);
    posing->OnLButtonUp(0, x + 10, y);
    EXPECT_NEAR(Frame0().Offset.x, 2.0f, 1e-4f);

    g_settings.SetInt(HIDE_CURSOR, 1);
    std::vector<std::pair<int, int>> heldBack;
    posing->HoldCursor = [&heldBack](int dx, int dy) { heldBack.emplace_back(dx, dy); };
    posing->OnMouseMove(0, 20, 20);
    posing->OnLButtonDown(MK_LEFT, 20, 20);
    posing->OnMouseMove(MK_LEFT, 30, 24);
    ASSERT_EQ(heldBack.size(), 1u);
    EXPECT_FLOAT_EQ(cameras.Yaw, 5.0f);
    // The pointer went back to (20, 20); a move of 4 pixels was not reported.
    posing->OnLButtonUp(0, 24, 20);
    EXPECT_FLOAT_EQ(cameras.Yaw, 7.0f);
    EXPECT_FLOAT_EQ(cameras.Pitch, 2.0f);
    EXPECT_EQ(heldBack.size(), 2u);
}

// A press takes what lies under its own point, whatever the last move
// handled saw: there was none (the pointer was there when the preview
// opened), it was elsewhere (moves a busy program never got), or the view
// changed under a still pointer.
struct SLatePressCase {
    const char* name;
    int mode;            // the view the press happens in
    int movedTo;         // 0 no move before the press, 1 a move far away, 2 a move onto the child before a zoom
    bool takesChild;     // the press selects the child bone
    bool onGizmo;        // and is on its rotation gizmo
    bool turnsChild;     // the drag after it turns the child
};

class LatePress : public PreviewPosingTest, public testing::WithParamInterface<SLatePressCase> {};

TEST_P(LatePress, APressDecidesFromItsOwnPoint) {
    const SLatePressCase& c = GetParam();
    SwitchTo(c.mode);
    if (c.mode == 7) cameras.CurrentView->Distance = -60.0f;
    posing->Redraw();
    auto [x, y] = Screen(CVector3(0, 5, 0));
    if (c.movedTo == 1) posing->OnMouseMove(0, 5, 5);
    if (c.movedTo == 2) {
        // Hovered, then zoomed in under the still pointer: the child is no longer there.
        posing->OnMouseMove(0, x, y);
        ASSERT_EQ(posing->HoveredBoneIndex, 1);
        posing->SetWheelZoom(0, 1200, x, y);
    }
    const int states = editor->UndoStates.GetSize();
    posing->OnLButtonDown(MK_LEFT, x, y);
    EXPECT_EQ(posing->SelectedBone, c.takesChild ? 1 : -1);
    EXPECT_EQ(posing->Rotating, c.onGizmo);
    for (int i = 1; i <= 3; ++i) posing->OnMouseMove(MK_LEFT, x + 10 * i, y);
    posing->OnLButtonUp(0, x + 30, y);
    const bool turned = !(Frame0().Keys.GetAt(1).Rotation == CQuaternion());
    EXPECT_EQ(turned, c.turnsChild);
    EXPECT_EQ(editor->UndoStates.GetSize(), states + (c.turnsChild ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LatePress,
    testing::Values(SLatePressCase{"FrontNoMoveBefore", 0, 0, true, true, true},
                    SLatePressCase{"FrontLastMoveElsewhere", 0, 1, true, true, true},
                    SLatePressCase{"LeftLastMoveElsewhere", 2, 1, true, true, true},
                    SLatePressCase{"OrthoRotateNoMoveBefore", 6, 0, true, true, true},
                    SLatePressCase{"OrthoRotateLastMoveElsewhere", 6, 1, true, true, true},
                    // Persp Rotate selects; its moves never pose.
                    SLatePressCase{"PerspRotateLastMoveElsewhere", 7, 1, true, true, false},
                    SLatePressCase{"FrontZoomedUnderStillPointer", 0, 2, false, false, false}),
    [](const testing::TestParamInfo<SLatePressCase>& info) { return std::string(info.param.name); });

// Every drag starts at its press, also a pan or an orbit whose press the
// posing does not take for a bone (middle button, playing).
TEST_F(PreviewPosingTest, APanStartsAtItsPressNotAtTheLastMove) {
    const float panX = cameras.CurrentView->PanX;
    posing->OnMouseMove(0, 10, 10);
    posing->OnLButtonDown(MK_MIDDLE, 100, 100);
    posing->OnMouseMove(MK_MIDDLE, 110, 100);
    EXPECT_FLOAT_EQ(cameras.CurrentView->PanX, panX + 10.0f / cameras.CurrentView->Zoom);
    posing->OnLButtonUp(MK_MIDDLE, 110, 100);
}

TEST_F(PreviewPosingTest, CursorToPlaneInEveryAxisView) {
    const CVector3 expected[6] = {{2, 4, 0}, {-2, 4, 0}, {0, 4, 2}, {0, 4, -2}, {2, 0, -4}, {2, 0, 4}};
    for (int mode = 0; mode < 6; ++mode) {
        SwitchTo(mode);
        const CVector3 p = posing->CursorToPlane(kWidth / 2 + 10, static_cast<int>(0.4 * kHeight) - 20);
        EXPECT_EQ(p, expected[mode]) << mode;
    }
}

TEST_F(PreviewPosingTest, GizmoRadiusAndWheel) {
    SwitchTo(6);
    EXPECT_FLOAT_EQ(posing->GizmoRadius() * cameras.CurrentView->Zoom, 25.0f);
    SwitchTo(7);
    EXPECT_FLOAT_EQ(posing->GizmoRadius(), 25.0f);
    // One notch in Persp Rotate: 18 % closer.
    cameras.CurrentView->Distance = -100.0f;
    posing->SetWheelZoom(0, 120, 0, 0);
    EXPECT_NEAR(cameras.CurrentView->Distance, -82.0f, 1e-4f);
    // Orthographic: never below 0.5.
    SwitchTo(0);
    cameras.CurrentView->Zoom = 0.6f;
    for (int i = 0; i < 5; ++i) posing->SetWheelZoom(0, -120, 0, 0);
    EXPECT_EQ(cameras.CurrentView->Zoom, 0.5f);
    posing->SetWheelZoom(0, 120, 0, 0);
    EXPECT_NEAR(cameras.CurrentView->Zoom, 0.56f, 1e-5f);
}

TEST(RayHitsBoxTest, Cases) {
    const CVector3 lo(-1, -1, -1), hi(1, 1, 1);
    struct Case {
        CVector3 origin, direction;
        bool hit;
    };
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true},    // straight at it
        {{0, 0, 5}, {0, 0, 1}, false},    // pointing away
        {{0, 0, 0}, {1, 0, 0}, true},     // origin inside
        {{3, 0, -5}, {0, 0, 1}, false},   // beside it
        {{-5, -5, -5}, {1, 1, 1}, true},  // along the diagonal
        {{-5, 2, 0}, {1, 0, 0}, false},   // parallel, outside
        {{-5, 1, 0}, {1, 0, 0}, true},    // grazing a face
    };
    for (const Case& c : cases) EXPECT_EQ(RayHitsBox(lo, hi, c.origin, c.direction), c.hit) << c.origin.x << " " << c.origin.y;
}

}  // namespace
