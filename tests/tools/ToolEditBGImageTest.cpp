// The background image tool: its grips and turn handles, moving, scaling
// and turning the active axis view's image, the pointer shapes, the
// overlay, and that nothing enters the undo history; and the Euler
// rotation helper the tools share.
#include <gtest/gtest.h>

#include <cmath>

#include "document/Settings.h"
#include "model/Matrix4.h"
#include "tools/EulerRotation.h"
#include "tools/ToolEditBGImage.h"
#include "ToolDriver.h"

namespace {

// --- MakeRotationFromEuler ------------------------------------------------------------

struct SEulerCase {
    float x, y, z;
};

class EulerTable : public testing::TestWithParam<SEulerCase> {};

TEST_P(EulerTable, WritesTheNineRotationElementsAndKeepsTheRest) {
    const SEulerCase& c = GetParam();
    CMatrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = 100.0f + static_cast<float>(i);
    MakeRotationFromEuler(m, c.x, c.y, c.z);
    const double k = 3.14159265358979323846 / 180.0;
    const double a = c.x * k, b = c.y * k, cc = -c.z * k;
    const double cx = std::cos(a), sx = std::sin(a), cy = std::cos(b), sy = std::sin(b), cz = std::cos(cc),
                 sz = std::sin(cc);
    const double expected[16] = {cy * cz, cy * sz, -sy, 103,
                                 sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 107,
                                 cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 111,
                                 112, 113, 114, 115};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-5) << "element " << i;
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerTable,
                         testing::Values(SEulerCase{0, 0, 0}, SEulerCase{90, 0, 0}, SEulerCase{0, 90, 0},
                                         SEulerCase{0, 0, 90}, SEulerCase{30, -45, 60}, SEulerCase{-120, 15, 270}));

TEST(Euler, ThirdAngleTurnsClockwiseSeenFromPlusZ) {
    CMatrix4 m;
    MakeRotationFromEuler(m, 0, 0, 90);
    // Matrix times column (1, 0, 0) is the first column.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m.m[1], -1.0f, 1e-6);
    EXPECT_NEAR(m.m[2], 0.0f, 1e-6);
}

// --- the tool ---------------------------------------------------------------------------

using Frame = CToolEditBGImage::SFrame;

TEST(BGImageGrips, NumberedClockwiseFromTheUpperLeftWithOpposites) {
    const Frame f{-10, -5, 10, 5};
    const CVector2 expected[9] = {{}, {-10, 5}, {0, 5}, {10, 5}, {10, 0}, {10, -5}, {0, -5}, {-10, -5}, {-10, 0}};
    const int opposite[9] = {0, 5, 6, 7, 8, 1, 2, 3, 4};
    for (int grip = 1; grip <= 8; ++grip) {
        EXPECT_EQ(CToolEditBGImage::GripPosition(f, grip), expected[grip]) << grip;
        EXPECT_EQ(CToolEditBGImage::OppositeGrip(grip), opposite[grip]) << grip;
    }
    // Turn handles 10 pixels outside the corners: zoom 10 puts them one unit out.
    EXPECT_EQ(CToolEditBGImage::TurnHandlePosition(f, 1, 10), CVector2(-11, -6));
    EXPECT_EQ(CToolEditBGImage::TurnHandlePosition(f, 2, 10), CVector2(-11, 6));
    EXPECT_EQ(CToolEditBGImage::TurnHandlePosition(f, 3, 10), CVector2(11, 6));
    EXPECT_EQ(CToolEditBGImage::TurnHandlePosition(f, 4, 10), CVector2(11, -6));
    // Hit radii: 6 pixels for grips, 5 for handles.
    EXPECT_EQ(CToolEditBGImage::GripAt(f, {10.5f, 5}, 10), 3);
    EXPECT_EQ(CToolEditBGImage::GripAt(f, {10.7f, 5}, 10), 0);
    EXPECT_EQ(CToolEditBGImage::TurnHandleAt(f, {11.5f, 6}, 10), 3);
    EXPECT_EQ(CToolEditBGImage::TurnHandleAt(f, {11.6f, 6}, 10), 0);
}

struct BGImageTest : testing::Test {
    CToolDriver driver;
    CToolEditBGImage tool;

    void SetUp() override {
        driver.Use(tool, TOOL_BACKGROUND_IMAGE);
        driver.views[0].SetImage(-10, -5, 10, 5);  // W 20, H 10, in the Front view at zoom 10
    }
    Frame CurrentFrame() { return CToolEditBGImage::FrameOf(driver.views[0].corners); }
    void ExpectFrame(float x0, float y0, float x1, float y1) {
        const Frame f = CurrentFrame();
        EXPECT_NEAR(f.x0, x0, 1e-4);
        EXPECT_NEAR(f.y0, y0, 1e-4);
        EXPECT_NEAR(f.x1, x1, 1e-4);
        EXPECT_NEAR(f.y1, y1, 1e-4);
    }
};

TEST_F(BGImageTest, ACornerDragScalesFromThePressStateAboutTheOppositeGrip) {
    // Grip 3 (upper right) by (5, 2) in several steps, then back to (2, 0).
    driver.Move({10, 5, 0});
    driver.Press({10, 5, 0});
    driver.Move({12, 6, 0});
    driver.Move({15, 7, 0});
    ExpectFrame(-10, -5, 15, 7);
    driver.Move({12, 5, 0});
    driver.Release({12, 5, 0});
    ExpectFrame(-10, -5, 12, 5);  // computed from the press, not accumulated
}

TEST_F(BGImageTest, GripsOnTheLeftAndBottomScaleTowardsTheirSide) {
    driver.Drag({-10, -5, 0}, {-12, -8, 0});  // grip 7 about grip 3
    ExpectFrame(-12, -8, 10, 5);
    driver.Drag({-1, 5, 0}, {3, 6, 0});  // grip 2 (top middle) moves only y; x is ignored
    // The frame is now x -12..10, so grip 2 sits at x -1.
    ExpectFrame(-12, -8, 10, 6);
}

TEST_F(BGImageTest, WithZAnEdgeGripScalesAboutTheCentre) {
    driver.Move({10, 0, 0});
    driver.HoldZ(true);
    driver.Drag({10, 0, 0}, {12, 0, 0});
    // dx 2 doubled, over max(W, H) = 20, about the centre (0, 0).
    ExpectFrame(-12, -5, 12, 5);
}

TEST_F(BGImageTest, WithZACornerScalesBothWaysByTheLargerMove) {
    driver.HoldZ(true);
    driver.Drag({10, 5, 0}, {14, 6, 0});
    // max(4, 1) = 4 over max(W, H) = 20 about grip 7: x grows by 20 * 0.2, y by 10 * 0.2.
    ExpectFrame(-10, -5, 14, 7);
}

TEST_F(BGImageTest, AnImageOfZeroWidthIsNeverScaledHorizontally) {
    driver.views[0].SetImage(0, -5, 0, 5);
    driver.Drag({0, 5, 0}, {3, 7, 0});  // grip 1: the first grip at (0, 5)
    const Frame f = CurrentFrame();
    EXPECT_EQ(f.x0, 0.0f);
    EXPECT_EQ(f.x1, 0.0f);
    EXPECT_NEAR(f.y1, 7.0f, 1e-5);
    EXPECT_NEAR(f.y0, -5.0f, 1e-5);
}

TEST_F(BGImageTest, APressInsideMovesByTheSnappedDelta) {
    driver.host.snapToGrid = true;
    driver.Drag({2.2f, 1.1f, 0}, {4.6f, 2.4f, 0});  // snapped (2, 1) to (5, 2)
    ExpectFrame(-7, -4, 13, 6);
}

TEST_F(BGImageTest, ATurnAddsTheHorizontalMoveInDegrees) {
    driver.Move({11, 6, 0});  // turn handle 3
    EXPECT_EQ(tool.GetTurnHandle(), 3);
    driver.Press({11, 6, 0});
    driver.Move({14, 6, 0});
    EXPECT_FLOAT_EQ(tool.GetTurnAngle(), 3.0f);
    // (10, 5) turned 3 degrees clockwise about the centre.
    const double t = -3.0 * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(driver.views[0].corners[2].x, 10 * std::cos(t) - 5 * std::sin(t), 1e-4);
    EXPECT_NEAR(driver.views[0].corners[2].y, 10 * std::sin(t) + 5 * std::cos(t), 1e-4);
    driver.Release({14, 6, 0});
    EXPECT_EQ(tool.GetTurnHandle(), 0);
}

TEST_F(BGImageTest, WithZTheTurnGoesIn45DegreeStepsFromThePress) {
    driver.HoldZ(true);
    driver.Move({11, 6, 0});
    driver.Press({11, 6, 0});
    driver.Move({21, 6, 0});  // 10 degrees: no step yet
    EXPECT_NEAR(driver.views[0].corners[2].x, 10.0f, 1e-4);
    driver.Move({41, 6, 0});  // 30 degrees: one step of 45
    const float c = std::sqrt(0.5f);
    EXPECT_NEAR(driver.views[0].corners[0].x, -10 * c - 5 * c, 1e-3);
    EXPECT_NEAR(driver.views[0].corners[0].y, 10 * c - 5 * c, 1e-3);
    driver.Move({11, 6, 0});  // back to 0 degrees
    EXPECT_NEAR(driver.views[0].corners[0].x, -10.0f, 1e-3);
    EXPECT_NEAR(driver.views[0].corners[0].y, -5.0f, 1e-3);
}

TEST_F(BGImageTest, ThePointerShowsWhatAPressWouldDo) {
    struct SCase {
        CVector3 at;
        ECursorKind kind;
    };
    const SCase cases[] = {
        {{-10, 5, 0}, ECursorKind::SizeNWSE}, {{0, 5, 0}, ECursorKind::SizeNS},   {{10, 5, 0}, ECursorKind::SizeNESW},
        {{10, 0, 0}, ECursorKind::SizeWE},    {{10, -5, 0}, ECursorKind::SizeNWSE}, {{0, -5, 0}, ECursorKind::SizeNS},
        {{-10, -5, 0}, ECursorKind::SizeNESW}, {{-10, 0, 0}, ECursorKind::SizeWE}, {{3, 2, 0}, ECursorKind::SizeAll},
        {{15, 9, 0}, ECursorKind::Arrow},
    };
    for (const SCase& c : cases) {
        driver.Move(c.at);
        EXPECT_TRUE(driver.SetCursor());
        EXPECT_EQ(driver.Active().cursorKind, c.kind) << c.at.x << ", " << c.at.y;
    }
    driver.SetActiveView(3);  // no axis view: the view's own pointer
    EXPECT_FALSE(driver.SetCursor());
}

TEST_F(BGImageTest, ShiftCtrlAndFreeViewsAreLeftToTheView) {
    driver.Press({3, 2, 0}, MK_SHIFT);
    driver.Move({6, 2, 0}, MK_SHIFT);
    driver.Release({6, 2, 0}, MK_SHIFT);
    ExpectFrame(-10, -5, 10, 5);
    EXPECT_FALSE(tool.OnViewMouseMove(MK_CONTROL, {0, 0}));
    driver.SetActiveView(3);
    EXPECT_FALSE(tool.OnViewLButtonDown(0, {0, 0}));
}

TEST_F(BGImageTest, NothingEntersTheUndoHistory) {
    driver.Drag({3, 2, 0}, {6, 2, 0});
    driver.Drag({10, 5, 0}, {12, 6, 0});
    driver.Drag({11, 6, 0}, {20, 6, 0});
    EXPECT_EQ(driver.UndoSteps(), 0);
    EXPECT_FALSE(driver.doc.IsModified());
}

TEST_F(BGImageTest, TheOverlayShowsFrameGripsAndHandlesInPlaneCoordinates) {
    driver.views[1].SetImage(0, 0, 4, 2);  // the Left view has an image of its own
    driver.Move({11, 6, 0});               // over turn handle 3 of the Front view
    CRecordingPainter& front = driver.Paint(0);
    const auto frames = front.Batches(EPrimitive::LineLoop);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->points, (std::vector<CVector3>{{-10, -5, 0}, {-10, 5, 0}, {10, 5, 0}, {10, -5, 0}}));
    EXPECT_EQ(frames[0]->colour, static_cast<uint32_t>(g_settings.GetInt(COLOR_SIZEFRAME)));
    const auto grips = front.Batches(EPrimitive::Points);
    ASSERT_EQ(grips.size(), 1u);
    EXPECT_EQ(grips[0]->points.size(), 8u);
    EXPECT_EQ(grips[0]->pointSize, 6.0f);
    const auto discs = front.Named("Disc");
    ASSERT_EQ(discs.size(), 4u);
    for (int handle = 0; handle < 4; ++handle) {
        EXPECT_EQ(discs[handle]->args[0], 0.5f);  // 5 pixels at zoom 10
        const ESettingKey colour = handle == 2 ? COLOR_ACTIVE : COLOR_SIZEFRAME;
        EXPECT_EQ(discs[handle]->colour, static_cast<uint32_t>(g_settings.GetInt(colour))) << handle;
    }
    EXPECT_EQ(front.MatrixDepth(), 0);
    EXPECT_EQ(front.strayVertices + front.nestingErrors, 0);

    // Each view shows the frame of its own image, turned back by its angles.
    CRecordingPainter& left = driver.Paint(1);
    ASSERT_EQ(left.Batches(EPrimitive::LineLoop).size(), 1u);
    EXPECT_EQ(left.Batches(EPrimitive::LineLoop)[0]->points[2], CVector3(4, 2, 0));
    const auto turns = left.Named("Rotate");
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[1]->args, (std::vector<float>{-driver.views[1].camera.yaw, 0, 1, 0}));
    EXPECT_TRUE(driver.Paint(2).Batches(EPrimitive::LineLoop).empty());  // no image in the Top view
}

}  // namespace
