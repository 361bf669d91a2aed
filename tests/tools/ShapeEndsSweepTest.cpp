// The shape tools at the ends of their ranges, at sizes 0.01 to 1,000 and up
// to 10,000 units out: a cylinder's fillet of radius 0 and at either clamp
// with stacks and cap segments, planes of many cells, and lathed profiles
// from the axis back to it. Whatever collapses
// goes at the finish; what is left has no triangle of no area and, for the
// solids, no open edge.
#include <gtest/gtest.h>

#include <string>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolLathe.h"
#include "tools/ToolPlane.h"
#include "ShapeChecks.h"
#include "ToolDriver.h"

namespace {

struct SShapePlace {
    float size;   // model units per 10 pixels: the views' zoom is 10 / size
    CVector3 at;  // the model point at the views' middle pixel
};
const SShapePlace kShapePlaces[] = {{0.01f, {}},  {1.0f, {}},  {1000.0f, {}},  {1.0f, {10000, -10000, 0}},
                                    {0.1f, {-100, 100, 0}}, {100.0f, {10000, 10000, 0}}};
constexpr SViewPoint kSweepMiddle{200, 150};

void SweepPlaceViews(CToolDriver& driver, const SShapePlace& place) {
    for (FakeView& view : driver.views) {
        view.canWarp = false;
        view.camera.zoom = 10.0f / place.size;
        view.camera.panX = -place.at.x;
        view.camera.panY = -place.at.y;
    }
}

std::string SweepPlaceName(const SShapePlace& place) {
    return "size " + std::to_string(place.size) + " at " + std::to_string(place.at.x);
}

CGroup* SweepOnlyGroup(CToolDriver& driver) {
    auto& groups = driver.doc.workingState->groups;
    return groups.GetSize() == 1 ? groups.GetAt(0) : nullptr;
}

// --- the cylinder's fillet --------------------------------------------------------------------

struct SCylinderCase {
    int stacks, fillet, caps, capType;
    int radius, height, filletPixels;  // the drag, in pixels
    const char* what;
};
const SCylinderCase kSweepCylinders[] = {
    // Heights whose stacks add up to a float step off the whole height.
    {3, 1, 1, CToolCylinder::CAP_STAR, 30, 71, 0, "radius 0, 3 stacks"},
    {3, 2, 2, CToolCylinder::CAP_STRIP, 30, 71, 0, "radius 0, 3 stacks, 2 cap segments"},
    {7, 3, 3, CToolCylinder::CAP_FAN, 30, 38, 0, "radius 0, 7 stacks, 3 cap segments"},
    {3, 2, 2, CToolCylinder::CAP_STAR, 10, 60, 500, "clamped at the radius"},
    {3, 3, 2, CToolCylinder::CAP_FAN, 40, 20, 500, "clamped at half the height"},
    {2, 2, 1, CToolCylinder::CAP_NONE, 30, 40, 7, "radius 0.7 without caps"},
};

class CylinderFilletEnds : public testing::TestWithParam<std::tuple<SShapePlace, SCylinderCase>> {};

TEST_P(CylinderFilletEnds, LeaveNoFlatTriangleAndNoOpenEdge) {
    const auto& [place, shape] = GetParam();
    SCOPED_TRACE(SweepPlaceName(place) + ", " + shape.what);
    CToolDriver driver;
    g_settings.SetInt(HIDE_CURSOR, 0);
    SweepPlaceViews(driver, place);
    CToolCylinder tool;
    driver.Use(tool, TOOL_CYLINDER);
    tool.Stacks = shape.stacks;
    tool.FilletSegments = shape.fillet;
    tool.CapSegments = shape.caps;
    tool.CapType = shape.capType;
    // The radius by a drag from the middle, the height by a move, the fillet by one more.
    const SViewPoint rim{kSweepMiddle.x + shape.radius, kSweepMiddle.y};
    driver.DragAt(kSweepMiddle, rim);
    const SViewPoint top{rim.x + shape.height, rim.y};
    driver.MoveAt(top);
    driver.ClickAt(top);
    ASSERT_EQ(tool.BusyState, 3);
    const SViewPoint fillet{top.x + shape.filletPixels, top.y};
    driver.MoveAt(fillet);
    driver.ClickAt(fillet);
    ASSERT_EQ(driver.UndoLabel(), "Create Cylinder");
    const CGroup* group = SweepOnlyGroup(driver);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ShapeFlatTriangles(*group), "");
    if (shape.capType != CToolCylinder::CAP_NONE) EXPECT_EQ(ShapeOpenEdgesByPlace(*group), "");
}

INSTANTIATE_TEST_SUITE_P(SizesAndPlaces, CylinderFilletEnds,
                         testing::Combine(testing::ValuesIn(kShapePlaces), testing::ValuesIn(kSweepCylinders)));

// --- planes ----------------------------------------------------------------------------------

class PlaneAtEveryPlace : public testing::TestWithParam<std::tuple<SShapePlace, int>> {};

TEST_P(PlaneAtEveryPlace, HasNoFlatTriangle) {
    const auto& [place, cells] = GetParam();
    SCOPED_TRACE(SweepPlaceName(place) + ", cells " + std::to_string(cells));
    CToolDriver driver;
    SweepPlaceViews(driver, place);
    CToolPlane tool;
    driver.Use(tool, TOOL_PLANE);
    tool.Rows = cells;
    tool.Columns = cells;
    driver.DragAt(kSweepMiddle, SViewPoint{kSweepMiddle.x + 40, kSweepMiddle.y - 30});
    ASSERT_EQ(driver.UndoLabel(), "Create Plane");
    const CGroup* group = SweepOnlyGroup(driver);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->triangles.GetSize(), 2 * cells * cells);
    EXPECT_EQ(ShapeFlatTriangles(*group), "");
}

INSTANTIATE_TEST_SUITE_P(SizesAndPlaces, PlaneAtEveryPlace,
                         testing::Combine(testing::ValuesIn(kShapePlaces), testing::Values(1, 3, 7)));

// --- lathed profiles from the axis back to it -----------------------------------------------

class LatheAtEveryPlace : public testing::TestWithParam<std::tuple<SShapePlace, int>> {};

// The profile's ends on the axis turn into single vertices (their rings
// weld), and the discs there keep no flat triangle at any size and place.
TEST_P(LatheAtEveryPlace, ProfileFromTheAxisBackToItIsClosedWithoutFlatTriangles) {
    const auto& [place, sides] = GetParam();
    SCOPED_TRACE(SweepPlaceName(place) + ", sides " + std::to_string(sides));
    CToolDriver driver;
    driver.host.snapToGrid = true;
    driver.host.snapStep = place.size;
    SweepPlaceViews(driver, place);
    CToolLathe tool;
    driver.Use(tool, TOOL_LATHE);
    tool.Sides = sides;
    const CVector3 steps[] = {{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}};
    for (const CVector3& p : steps) driver.Click(place.at + p * place.size);
    const CVector3 end = place.at + CVector3(0, 4, 0) * place.size;
    driver.Move(end);
    driver.Click(end);
    ASSERT_EQ(driver.UndoLabel(), "Create Lathe");
    const CGroup* group = SweepOnlyGroup(driver);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->triangles.GetSize(), 6 * sides);  // two walls and two discs
    EXPECT_EQ(ShapeFlatTriangles(*group), "");
    EXPECT_EQ(ShapeOpenEdgesByPlace(*group), "");
}

INSTANTIATE_TEST_SUITE_P(SizesAndPlaces, LatheAtEveryPlace,
                         testing::Combine(testing::ValuesIn(kShapePlaces), testing::Values(3, 12, 48)));

}  // namespace
