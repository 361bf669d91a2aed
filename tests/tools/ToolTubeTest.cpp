// The tube tool through the tool kit: the defaults and their smoothing
// groups, the stages of the five methods, outward faces in every view and
// for either sign of height, the radius editing, the ring caps of one walk
// round both rings, and dropped tubes.
#include <gtest/gtest.h>

#include <cmath>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolTube.h"
#include "ShapeChecks.h"
#include "TriangleContact.h"
#include "ToolDriver.h"

namespace {

// The pixel where pixel-driven tubes are pressed. The checks below treat it as the world origin,
// where the tube's base is at (0,0,0).
constexpr SViewPoint kTubeMiddle{200, 150};

// Shifts a pixel point by whole pixels. At this view's scale, 10 pixels make one unit: a 40-pixel
// drag gives an outer radius of 4.
SViewPoint TubeOffset(SViewPoint p, int dx, int dy) { return SViewPoint{p.x + dx, p.y + dy}; }

struct TubeTest : testing::Test {
    CToolDriver driver;
    CToolTube tool;

    void SetUp() override {
        // Set in the shared settings before the tool is attached.
        g_settings.SetInt(HIDE_CURSOR, 0);
        driver.Use(tool, TOOL_TUBE);
    }
    CGroup* LastGroup() {
        auto& groups = driver.doc.workingState->groups;
        return groups.GetSize() > 0 ? groups.GetAt(groups.GetSize() - 1) : nullptr;
    }
    // The radio array follows the method values Center, Edge, Vertical, Horizontal, Diagonal, so a
    // method value picks its own button.
    void Method(int method) {
        const int radios[5] = {CToolTube::ID_METHOD_CENTER, CToolTube::ID_METHOD_EDGE, CToolTube::ID_METHOD_VERTICAL,
                               CToolTube::ID_METHOD_HORIZONTAL, CToolTube::ID_METHOD_DIAGONAL};
        tool.Dialog().Click(radios[method]);
    }
    // The number is typed into the edit box and then committed through the kill-focus
    // notification, as when the user leaves the field.
    void Count(int id, int value) {
        tool.Dialog().SetEditText(id, std::to_string(value));
        tool.Dialog().Notify(id, CONTROL_KILLFOCUS);
    }
    // Center or Edge: radii by a drag, thickness by a move, a click, height by a move, a click.
    void CenterTube(int dx, int dy, int thickness, int height) {
        driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, dx, dy));
        driver.MoveAt(TubeOffset(kTubeMiddle, dx + thickness, dy));
        driver.ClickAt(TubeOffset(kTubeMiddle, dx + thickness, dy));
        driver.MoveAt(TubeOffset(kTubeMiddle, dx + thickness + height, dy));
        driver.ClickAt(TubeOffset(kTubeMiddle, dx + thickness + height, dy));
    }
    // The point on the tube's axis level with the triangle: inside the wall
    // for a wall triangle, where the cap is for a cap triangle.
    static std::string InwardFacesOfTube(const CGroup& group, const CVector3& base, const CVector3& axis,
                                         float middleRadius) {
        // Gives, for each triangle, a reference point that must lie on the triangle's back side.
        return InwardFaces(group, [&](const CTriangle& t) {
            // The centroid relative to the base, split into its part along the axis and its part
            // across it.
            const CVector3 q = TriangleCentre(t) - base;
            const float along = q.Dot(axis);
            const CVector3 across = q - axis * along;
            // Wall triangles lie at the inner or outer radius; caps between.
            const CVector3 n = TriangleNormal(t).Normalized();
            // A normal within about 26° of the axis marks a cap.
            if (std::fabs(n.Dot(axis)) > 0.9f) {
                // A cap: the inside is on the tube's side of it.
                return base + axis * (along > 0.5f * 1e-3f ? along - 0.5f : along + 0.5f) + across;
            }
            // A wall triangle's reference point lies on the middle radius at the same height,
            // inside the wall. That is 3.5 for radii 4 and 3.
            return base + axis * along + across.Normalized() * middleRadius;
        });
    }
};

TEST_F(TubeTest, DefaultsMakeFortyEightVerticesAndNinetySixTrianglesInTwoSmoothingGroups) {
    // The preview counts before any drag match the model the defaults then build.
    EXPECT_EQ(tool.GetPreviewVertexCount(), 48);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 96);
    CenterTube(40, 0, -10, 30);  // outer 4, inner 3, height 3
    // BusyState 0 after the last click means the tube is finished.
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 48);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 96);
    ASSERT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), 2);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "Tube 1 - Sides");
    // The 96 triangles split evenly: 48 on the walls and 48 in the two caps.
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->triangles.GetSize(), 48);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(1)->name, "Tube 1 - Caps");
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(1)->triangles.GetSize(), 48);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_EQ(LastGroup()->name, "Tube 1");
    EXPECT_EQ(driver.UndoLabel(), "Create Tube");
    // The axis is +z from the origin, and the middle radius is (4 + 3) / 2.
    EXPECT_EQ(InwardFacesOfTube(*LastGroup(), CVector3(0, 0, 0), CVector3(0, 0, 1), 3.5f), "");
    for (const CTriangle* t : LastGroup()->triangles) EXPECT_EQ(t->tag, 0);  // the mapping cleared the cap tags
}

TEST_F(TubeTest, VerticalInFrontTakesTheOuterDiameterAndHeightFromTheDragAndEndsAfterStageTwo) {
    Method(CToolTube::VERTICAL);
    // In the Front view the drag spans 4 units across and 6 down. That gives outer radius 2 and
    // height 6, and leaves the tool at stage 2.
    driver.Drag({0, 0, 0}, {4, -6, 0});
    EXPECT_EQ(tool.BusyState, 2);
    EXPECT_FLOAT_EQ(tool.OuterRadius, 2.0f);
    EXPECT_FLOAT_EQ(tool.Height, 6.0f);
    // Moving 1 unit left from the drag's end gives a wall 1 thick, so the inner radius is 1.
    driver.Move({3, -6, 0});  // left: a thicker wall
    EXPECT_FLOAT_EQ(tool.InnerRadius, 1.0f);
    // For this method one click after the drag finishes the tube.
    driver.Click({3, -6, 0});
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_EQ(driver.UndoLabel(), "Create Tube");
    // The tube fills the box between the press and the release, with x from 0 to 4 and y from 0 to
    // −6.
    for (const CVertex* v : driver.doc.workingState->vertices) {
        EXPECT_LE(v->y, 1e-4f);  // below the press point
        EXPECT_GE(v->y, -6.0f - 1e-4f);
        EXPECT_GE(v->x, -1e-4f);
        EXPECT_LE(v->x, 4.0f + 1e-4f);
    }
    // The axis runs down from (2,0,0), and the middle radius is (2 + 1) / 2.
    EXPECT_EQ(InwardFacesOfTube(*LastGroup(), CVector3(2, 0, 0), CVector3(0, -1, 0), 1.5f), "");
}

TEST_F(TubeTest, MovingTheInnerRadiusPastTheOuterSwapsTheirRolesAndNeverCrossesTheAxis) {
    driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 40, 0));
    // Moving past the outer radius to 6 units makes 6 the outer radius. The old outer radius, 4,
    // becomes the inner one, and DragOuter is set.
    driver.MoveAt(TubeOffset(kTubeMiddle, 60, 0));
    EXPECT_FLOAT_EQ(tool.OuterRadius, 6.0f);
    EXPECT_FLOAT_EQ(tool.InnerRadius, 4.0f);
    EXPECT_TRUE(tool.DragOuter);
    // From then on the move drives the outer radius: 70 pixels gives 7.
    driver.MoveAt(TubeOffset(kTubeMiddle, 70, 0));
    EXPECT_FLOAT_EQ(tool.OuterRadius, 7.0f);
    driver.Key(VK_ESCAPE);
    driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 40, 0));
    // The inner radius would be 4 − 6 = −2, but it stops at 0 while the outer radius stays 4.
    driver.MoveAt(TubeOffset(kTubeMiddle, -20, 0));  // 6 units in: the inner radius stops at the axis
    EXPECT_FLOAT_EQ(tool.InnerRadius, 0.0f);
    EXPECT_FLOAT_EQ(tool.OuterRadius, 4.0f);
    driver.Key(VK_ESCAPE);
}

struct STubeCase {
    // View mode 0 to 5, in the order the test names give: Front, Back, Left, Right, Top, Bottom.
    int mode;
    int method;
    // +1 or −1. Multiplying every offset by it mirrors the whole gesture.
    int sign;
};

class TubeOrientationTable : public TubeTest, public testing::WithParamInterface<STubeCase> {};

TEST_P(TubeOrientationTable, FacesPointOutwardsForEitherSign) {
    const STubeCase& c = GetParam();
    FakeView& view = driver.views[0];
    // The view mode is changed on view 0 itself, so one set of pixel gestures runs through every
    // view.
    view.SetViewMode(c.mode);
    Method(c.method);
    const int s = c.sign;
    switch (c.method) {
        case CToolTube::CENTER:
        case CToolTube::EDGE: CenterTube(40 * s, 0, -10 * s, 30 * s); break;
        case CToolTube::VERTICAL:
        case CToolTube::HORIZONTAL:
            // These methods take one drag, then a move and a click to set the wall.
            driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 40 * s, 60 * s));
            driver.MoveAt(TubeOffset(kTubeMiddle, 40 * s - 10 * s, 60 * s));
            driver.ClickAt(TubeOffset(kTubeMiddle, 40 * s - 10 * s, 60 * s));
            break;
        default:
            // The remaining method takes a drag and then two more stages, each ended by a click.
            driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 30 * s, -40 * s));
            driver.MoveAt(TubeOffset(kTubeMiddle, 30 * s + 30, -40 * s));
            driver.ClickAt(TubeOffset(kTubeMiddle, 30 * s + 30, -40 * s));
            driver.MoveAt(TubeOffset(kTubeMiddle, 30 * s + 20, -40 * s));
            driver.ClickAt(TubeOffset(kTubeMiddle, 30 * s + 20, -40 * s));
            break;
    }
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    // The default counts give 96 triangles in every view and for either sign.
    EXPECT_EQ(group->triangles.GetSize(), 96);
    // The axis from the outer wall: the line through the first and last ring centres.
    CVector3 bottom, top;
    const int n = driver.doc.workingState->vertices.GetSize();
    // The test takes vertices 24–35 and 36–47 as the two outer rings. Their averages give the ring
    // centres at either end of the axis.
    for (int i = 0; i < 12; ++i) {
        bottom += driver.doc.workingState->vertices.GetAt(24 + i)->GetPosition() / 12.0f;
        top += driver.doc.workingState->vertices.GetAt(36 + i)->GetPosition() / 12.0f;
    }
    ASSERT_EQ(n, 48);
    const CVector3 axis = (top - bottom).Normalized();
    // The middle radius is the mean of the distances from the bottom centre to vertex 24 and to
    // vertex 0.
    const float middle = ((driver.doc.workingState->vertices.GetAt(24)->GetPosition() - bottom).Length() +
                          (driver.doc.workingState->vertices.GetAt(0)->GetPosition() - bottom).Length()) / 2;
    EXPECT_EQ(InwardFacesOfTube(*group, bottom, axis, middle), "");
}

// 6 views × 5 methods × 2 signs gives 60 cases.
std::vector<STubeCase> TubeCases() {
    std::vector<STubeCase> cases;
    for (int mode = 0; mode < 6; ++mode)
        for (int method = 0; method < 5; ++method)
            for (int sign : {1, -1}) cases.push_back(STubeCase{mode, method, sign});
    return cases;
}

// For example, mode 0, method 0, sign +1 becomes "FrontCenterPlus".
std::string TubeCaseName(const testing::TestParamInfo<STubeCase>& info) {
    static const char* const modes[] = {"Front", "Back", "Left", "Right", "Top", "Bottom"};
    static const char* const methods[] = {"Center", "Edge", "Vertical", "Horizontal", "Diagonal"};
    return std::string(modes[info.param.mode]) + methods[info.param.method] + (info.param.sign > 0 ? "Plus" : "Minus");
}

INSTANTIATE_TEST_SUITE_P(Views, TubeOrientationTable, testing::ValuesIn(TubeCases()), TubeCaseName);

TEST_F(TubeTest, DiagonalWithZSnapsTheAxisTo45Degrees) {
    Method(CToolTube::DIAGONAL);
    driver.HoldZ(true);
    // A drag of 30 pixels right and 20 up is about 33.7° off the horizontal; holding Z turns it
    // into 45°.
    driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 30, -20));  // 33.7 degrees: 45 with Z
    driver.HoldZ(false);
    driver.MoveAt(TubeOffset(kTubeMiddle, 50, -20));
    driver.ClickAt(TubeOffset(kTubeMiddle, 50, -20));
    driver.MoveAt(TubeOffset(kTubeMiddle, 40, -20));
    driver.ClickAt(TubeOffset(kTubeMiddle, 40, -20));
    ASSERT_EQ(driver.UndoLabel(), "Create Tube");
    // The axis is taken from the first vertex of one outer ring to the first of the other. At 45°
    // in the view plane, |x| = |y| and z = 0.
    const CVector3 axis = driver.doc.workingState->vertices.GetAt(36)->GetPosition() -
                          driver.doc.workingState->vertices.GetAt(24)->GetPosition();
    EXPECT_NEAR(std::fabs(axis.x), std::fabs(axis.y), 1e-4f);
    EXPECT_NEAR(axis.z, 0.0f, 1e-4f);
}

TEST_F(TubeTest, FiveHundredSidesPerWallGiveCapsOfAThousandTrianglesWithoutOverlap) {
    // 500 sides on each wall.
    Count(CToolTube::ID_IN_SIDES, 500);
    Count(CToolTube::ID_OUT_SIDES, 500);
    CenterTube(40, 0, -10, 30);
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), 2);
    const CSmoothingGroup* caps = driver.doc.workingState->smoothingGroups.GetAt(1);
    // Each cap takes 500 + 500 triangles, so 2000 for both.
    EXPECT_EQ(caps->triangles.GetSize(), 2000);
    // Without overlap: the caps' areas add up to the two rings' areas.
    float area = 0.0f;
    // Half the length of the unnormalised normal is the triangle's area.
    for (const CTriangle* t : caps->triangles) area += TriangleNormal(*t).Length() / 2;
    // The ring between radii 4 and 3 has area π(16 − 9) ≈ 21.99. A 500-gon falls short of its
    // circle by about 0.003%, well within the 0.1% allowed.
    const float ring = 3.14159265f * (16.0f - 9.0f);
    EXPECT_NEAR(area, 2 * ring, 2 * ring * 1e-3f);
    EXPECT_EQ(InwardFacesOfTube(*group, CVector3(0, 0, 0), CVector3(0, 0, 1), 3.5f), "");
}

// Ring caps that stay between the walls: sides of either wall from 3 to a
// thousand, inner radii from near the axis to the outer radius (an outer
// radius of 30 pixels, the inner one that many pixels thinner).
struct SRingCase {
    int outSides;
    int inSides;
    int thickness;  // pixels, 1 to 29
    // The same stack count is used for both walls.
    int stacks;
};

std::vector<SRingCase> RingCases() {
    // 18 chosen cases: extreme side counts on either wall, walls of 1 to 29 pixels, and up to 3
    // stacks.
    std::vector<SRingCase> cases = {
        {5, 18, 10, 1}, {7, 11, 3, 1},  {4, 23, 20, 1},  {5, 18, 1, 1},   {3, 200, 1, 1}, {200, 3, 1, 1},
        {3, 3, 15, 1},  {12, 12, 1, 1}, {23, 4, 1, 1},   {3, 64, 29, 2},  {6, 3, 1, 1},   {3, 6, 1, 1},
        {64, 61, 2, 1}, {4, 8, 1, 3},   {3, 1000, 1, 1}, {1000, 3, 2, 1}, {3, 4, 1, 1},   {13, 12, 1, 1},
    };
    // And a spread of others, the same every run.
    unsigned seed = 82;
    // A linear congruential step. The bits from 8 upward are reduced into the inclusive range
    // [low, high].
    auto next = [&seed](int low, int high) {
        seed = seed * 1103515245u + 12345u;
        return low + static_cast<int>((seed >> 8) % static_cast<unsigned>(high - low + 1));
    };
    // 60 more cases: 3 to 40 sides per wall, 1 to 29 pixels thinner, 1 or 2 stacks. That makes 78
    // cases in all.
    for (int i = 0; i < 60; ++i) cases.push_back({next(3, 40), next(3, 40), next(1, 29), next(1, 2)});
    return cases;
}

class TubeRingTable : public TubeTest, public testing::WithParamInterface<SRingCase> {};

TEST_P(TubeRingTable, CapsOfOutPlusInSidesTrianglesTouchNoOtherTriangle) {
    const SRingCase c = GetParam();
    Count(CToolTube::ID_OUT_SIDES, c.outSides);
    Count(CToolTube::ID_IN_SIDES, c.inSides);
    Count(CToolTube::ID_OUT_STACKS, c.stacks);
    Count(CToolTube::ID_IN_STACKS, c.stacks);
    // Outer radius 30 pixels (3 units), inner radius 30 − thickness pixels, height 20 pixels (2
    // units).
    CenterTube(30, 0, -c.thickness, 20);
    ASSERT_EQ(driver.UndoLabel(), "Create Tube");
    const CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    const CSmoothingGroup* caps = driver.doc.workingState->smoothingGroups.GetAt(1);
    // Each cap has one triangle per outer side and one per inner side. For {5, 18, 10, 1} that is
    // 46 cap triangles and 92 in the group.
    EXPECT_EQ(caps->triangles.GetSize(), 2 * (c.outSides + c.inSides));
    EXPECT_EQ(group->triangles.GetSize(), 2 * (c.outSides + c.inSides) * (c.stacks + 1));
    // ContactPairs finds no pair, at a tolerance of 1e-5.
    EXPECT_EQ(contact::ContactPairs(*group, 1e-5), 0);
}

std::string RingCaseName(const testing::TestParamInfo<SRingCase>& info) {
    const SRingCase& c = info.param;
    // The case index is appended because the generated cases can repeat a parameter set, and test
    // names must be unique.
    return "Out" + std::to_string(c.outSides) + "In" + std::to_string(c.inSides) + "Thinner" +
           std::to_string(c.thickness) + "Stacks" + std::to_string(c.stacks) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rings, TubeRingTable, testing::ValuesIn(RingCases()), RingCaseName);

// The walk round both rings for every pair of side counts up to 80: each
// triangle turns the way of the ring and keeps the inner ring on its outside,
// for the largest inner radius the tool places and for smaller ones.
TEST(TubeCapWalk, EveryTriangleStaysBetweenTheRingsForEverySmallerInnerRadius) {
    // Twice the signed area of a, b, c: positive when they turn counter-clockwise.
    auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    int bad = 0;
    for (int out = 3; out <= 80; ++out)
        for (int in = 3; in <= 80; ++in) {
            // One step per outer and per inner side. A true step cuts outer corners i and i+1 with
            // inner corner j. A false step cuts outer corner i with inner corners j+1 and j.
            const std::vector<bool> steps = CToolTube::CapSteps(out, in);
            ASSERT_EQ(steps.size(), static_cast<size_t>(out + in));
            const double limit = CToolTube::InnerRatioLimit(out, in);
            // The ratios tried are the tool's largest inner-to-outer ratio (or just under 1 if the
            // limit reaches 1), then 70% and 20% of it, and 0.001.
            for (double ratio : {limit < 1 ? limit : 0.999999, 0.7 * limit, 0.2 * limit, 0.001}) {
                // Outer corner k lies on the unit circle. k mod out wraps the last step's i+1 back
                // to corner 0.
                auto o = [&](int k, double& x, double& y) {
                    const double a = 2 * 3.14159265358979 * (k % out) / out;
                    x = std::cos(a), y = std::sin(a);
                };
                auto q = [&](int k, double& x, double& y) {
                    const double a = 2 * 3.14159265358979 * (k % in) / in;
                    x = ratio * std::cos(a), y = ratio * std::sin(a);
                };
                // Every inner corner inside the outer ring.
                for (int j = 0; j < in; ++j) {
                    double qx, qy, ax, ay, bx, by;
                    q(j, qx, qy);
                    for (int i = 0; i < out; ++i) {
                        o(i, ax, ay), o(i + 1, bx, by);
                        if (orient(ax, ay, bx, by, qx, qy) <= 0) ++bad;
                    }
                }
                int i = 0, j = 0;
                double area = 0;
                for (bool outerStep : steps) {
                    double ax, ay, bx, by, cx, cy;
                    if (outerStep) {
                        o(i, ax, ay), o(i + 1, bx, by), q(j, cx, cy);
                        ++i;
                    } else {
                        o(i, ax, ay), q(j + 1, bx, by), q(j, cx, cy);
                        double dx, dy;
                        // The inner side lies between the outer corner and the axis.
                        o(i, dx, dy);
                        // The outer corner must lie strictly right of the inner side from j to
                        // j+1, so the side runs between that corner and the axis.
                        if (orient(cx, cy, bx, by, dx, dy) >= 0) ++bad;
                        ++j;
                    }
                    // Every triangle must turn counter-clockwise with nonzero area, the way of the
                    // rings.
                    const double turn = orient(ax, ay, bx, by, cx, cy);
                    if (turn <= 0) ++bad;
                    area += turn / 2;
                }
                // Together they cover the ring once.
                const double ring = out * std::sin(2 * 3.14159265358979 / out) / 2 -
                                    ratio * ratio * in * std::sin(2 * 3.14159265358979 / in) / 2;
                if (std::fabs(area - ring) > 1e-9) ++bad;
                // The walk ends having used every outer and every inner side exactly once.
                EXPECT_EQ(i, out);
                EXPECT_EQ(j, in);
            }
            // Failures add up over the four ratios and are reported for each pair of side counts.
            ASSERT_EQ(bad, 0) << out << " outer and " << in << " inner sides";
        }
}

TEST_F(TubeTest, PressReleaseEscapeAndAZeroSizeFirstStageLeaveNoTrace) {
    const SModelCounts before = CountModel(driver.doc);
    // Press and release without a move makes nothing and releases the mouse capture.
    driver.ClickAt(kTubeMiddle);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_FALSE(driver.views[0].capture);
    // With snap on, an Edge drag that snaps back to the press point.
    Method(CToolTube::EDGE);
    driver.host.snapToGrid = true;
    // With grid snap on, a 3 by 2 pixel Edge drag snaps back to the press point. The zero-size
    // stage ends with nothing made.
    driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 3, 2));
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
    driver.host.snapToGrid = false;
    Method(CToolTube::CENTER);
    for (int stage = 1; stage <= 3; ++stage) {
        driver.MoveAt(kTubeMiddle);
        driver.PressAt(kTubeMiddle);
        // A move with the button held: stage 1 is the drag itself.
        driver.MoveAt(TubeOffset(kTubeMiddle, 40, 0), MK_LBUTTON);
        if (stage >= 2) {
            driver.ReleaseAt(TubeOffset(kTubeMiddle, 40, 0));
            driver.MoveAt(TubeOffset(kTubeMiddle, 30, 0));
        }
        if (stage == 3) {
            driver.ClickAt(TubeOffset(kTubeMiddle, 30, 0));
            driver.MoveAt(TubeOffset(kTubeMiddle, 50, 0));
        }
        // Escape is pressed in stage 1, 2 or 3 after the check that the tool is in that stage.
        ASSERT_EQ(tool.BusyState, stage);
        driver.Key(VK_ESCAPE);
        EXPECT_EQ(CountModel(driver.doc), before) << "stage " << stage;
        EXPECT_FALSE(driver.views[0].capture);
        // In stage 1 the button is still down after Escape, so it is released before the next
        // round.
        if (stage == 1) driver.ReleaseAt(TubeOffset(kTubeMiddle, 40, 0));
    }
    // None of the abandoned attempts moves ShapeCounter past 1.
    EXPECT_EQ(tool.ShapeCounter, 1);
}

TEST_F(TubeTest, AnOversizedTubeShowsTheMessageAndChangesNothing) {
    // 32767 stacks and 32767 sides on the outer wall.
    Count(CToolTube::ID_OUT_STACKS, 32767);
    Count(CToolTube::ID_OUT_SIDES, 32767);
    const SModelCounts before = CountModel(driver.doc);
    driver.DragAt(kTubeMiddle, TubeOffset(kTubeMiddle, 40, 0));
    // The first drag stage already shows one message and leaves the model unchanged and the tool
    // idle.
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(CountModel(driver.doc), before);
    EXPECT_EQ(tool.BusyState, 0);
}

}  // namespace
