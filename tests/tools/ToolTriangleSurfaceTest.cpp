// The polygon tool's On Surface mode: outlines drawn on existing flat
// triangles in a free view that fill or cut them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolTriangle.h"
#include "ToolDriver.h"

namespace {

namespace {
// --- On Surface ----------------------------------------------------------------------------------

struct SurfaceTest : testing::Test {
    // Fixture for On Surface mode in view 3, with the orbit camera's pitch and yaw both set to
    // zero, so each test starts from the same view.
    CToolDriver driver;
    CToolTriangle tool;
    CGroup* surface = nullptr;
    CSmoothingGroup* smoothing = nullptr;

    void SetUp() override {
        driver.Use(tool, TOOL_TRIANGLE);
        tool.Dialog().Click(CToolTriangle::ID_MODE_SURFACE);
        driver.SetActiveView(3);
        FakeView& orbit = driver.views[3];
        orbit.camera.pitch = 0;
        orbit.camera.yaw = 0;
    }
    CState& State() { return *driver.doc.workingState; }
    // A vertex at z = 0, added to the document straight away.
    CVertex* V(float x, float y) {
        auto* v = new CVertex(x, y, 0, false);
        driver.doc.AddVertex(v);
        return v;
    }
    // Quads of the grid of vertices at xs by ys, mapped u = x, v = y, facing +z.
    void Grid(const std::vector<float>& xs, const std::vector<float>& ys, const std::string& name) {
        surface = driver.doc.GetGroup(driver.doc.CreateGroup(name));
        smoothing = driver.doc.GetSmoothingGroup(driver.doc.CreateSmoothingGroup(name + " SG"));
        std::vector<std::vector<CVertex*>> rows;
        for (float y : ys) {
            rows.emplace_back();
            for (float x : xs) rows.back().push_back(V(x, y));
        }
        for (size_t r = 0; r + 1 < rows.size(); ++r)
            for (size_t c = 0; c + 1 < xs.size(); ++c) {
                CVertex* q[4] = {rows[r][c], rows[r][c + 1], rows[r + 1][c + 1], rows[r + 1][c]};
                for (CTriangle* t : {new CTriangle(q[0], q[1], q[2]), new CTriangle(q[0], q[2], q[3])}) {
                    for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(t->vertices[k]->x, t->vertices[k]->y);
                    surface->AddTriangle(t);
                    smoothing->AddTriangle(t);
                }
            }
        driver.doc.CalculateNormals();
        driver.doc.UpdateIsEmpty();
        driver.doc.SaveState("Fixture");
        surface = driver.doc.FindGroupByName(name);
    }
    // Clicks every point, then the first one again to close the outline.
    void Outline(const std::vector<CVector3>& points) {
        for (const CVector3& p : points) driver.Click(p);
        driver.Click(points[0]);
    }
    // A 10 by 10 square off-centre from x = 0, so its area is 100.
    const std::vector<CVector3> square = {{-4, -5, 0}, {6, -5, 0}, {6, 5, 0}, {-4, 5, 0}};
    CGroup* Named(const std::string& name) { return driver.doc.FindGroupByName(name); }
};

// In a 40 by 40 quad, the filled square becomes the 2 triangles of "Triangle Tool 1". The quad is
// rebuilt as 8 triangles around it, the area still totals 1600, and texture coordinates keep u = x
// and v = y at the new corners; 4 grid corners plus 4 outline corners make 8 vertices.
TEST_F(SurfaceTest, AFilledOutlineRebuildsTheQuadAroundANewGroup) {
    Grid({-20, 20}, {-20, 20}, "Quad");
    Outline(square);
    EXPECT_EQ(driver.UndoLabel(), "Create Triangulation");
    CGroup* quad = Named("Quad");
    CGroup* inside = Named("Triangle Tool 1");
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->triangles.GetSize(), 2);
    EXPECT_EQ(quad->triangles.GetSize(), 8);
    float area = 0;
    for (CGroup* group : {quad, inside})
        for (CTriangle* t : group->triangles) {
            area += t->Area();
            EXPECT_GT(t->faceNormal.z, 0.99f);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(t->texCoords[k].u, t->vertices[k]->x, 1e-3);
                EXPECT_NEAR(t->texCoords[k].v, t->vertices[k]->y, 1e-3);
            }
        }
    EXPECT_NEAR(area, 1600.0f, 0.1f);
    for (CTriangle* t : inside->triangles) EXPECT_TRUE(std::fabs(t->GetCentroid().x) < 5 && std::fabs(t->GetCentroid().y) < 5);
    for (CTriangle* t : quad->triangles) EXPECT_EQ(t->smoothingGroup->name, "Quad SG");
    EXPECT_EQ(State().vertices.GetSize(), 8);
}

// A hole outline cuts the quad into 8 triangles around the gap and creates no new group, leaving
// an area of 1600 - 100.
TEST_F(SurfaceTest, AHoleCutsTheQuadAndMakesNoTrianglesInside) {
    Grid({-20, 20}, {-20, 20}, "Quad");
    tool.Dialog().Click(CToolTriangle::ID_HOLE);
    Outline(square);
    EXPECT_EQ(driver.UndoLabel(), "Create Triangulation");
    EXPECT_EQ(Named("Triangle Tool 1"), nullptr);
    CGroup* quad = Named("Quad");
    EXPECT_EQ(quad->triangles.GetSize(), 8);
    float area = 0;
    for (CTriangle* t : quad->triangles) {
        area += t->Area();
        EXPECT_FALSE(std::fabs(t->GetCentroid().x) < 5 && std::fabs(t->GetCentroid().y) < 5);
    }
    // The clicked points are ray hits through whole pixels: within a pixel of the square.
    EXPECT_NEAR(area, 1600.0f - 100.0f, 3.0f);
}

// A 3 by 3 grid has 18 triangles. Filling reports "Already Exists!" with no icon and changes
// nothing, not even the undo steps or the triangle tags. As a hole, the same outline deletes 2
// triangles as "Delete Selection", while all 16 vertices remain.
TEST_F(SurfaceTest, AnOutlineThroughExistingVerticesFillsNothingButCutsAHole) {
    Grid({-15, -5, 5, 15}, {-15, -5, 5, 15}, "Grid");
    const int steps = driver.UndoSteps();
    Outline(square);
    EXPECT_EQ(driver.host.MessageTexts(), std::vector<std::string>{"Already Exists!"});
    EXPECT_EQ(driver.host.messages[0].icon, EMsgIcon::None);
    EXPECT_EQ(Named("Grid")->triangles.GetSize(), 18);
    EXPECT_EQ(State().groups.GetSize(), 1);
    EXPECT_EQ(driver.UndoSteps(), steps);
    for (CTriangle* t : Named("Grid")->triangles) EXPECT_EQ(t->tag, 0);

    tool.Dialog().Click(CToolTriangle::ID_HOLE);
    Outline(square);
    EXPECT_EQ(driver.UndoLabel(), "Delete Selection");
    EXPECT_EQ(Named("Grid")->triangles.GetSize(), 16);
    EXPECT_EQ(State().vertices.GetSize(), 16) << "the corners still serve the rest";
}

// A drag navigates the view instead of adding outline points.
TEST_F(SurfaceTest, ADragAddsNoPoint) {
    Grid({-20, 20}, {-20, 20}, "Quad");
    driver.Drag({-5, -5, 0}, {5, 5, 0}, 4);
    EXPECT_TRUE(tool.Outline.IsEmpty());
    EXPECT_GT(driver.views[3].Count("Navigate"), 0);
}

// Two-sided on a quad with no back faces creates "Quad SG (Back)", which holds 8 triangles facing
// -z. The new group holds 2 front and 2 back triangles, and the quad doubles to 16.
TEST_F(SurfaceTest, TwoSidedOnASurfaceWithoutBackFacesMakesABackSmoothingGroup) {
    Grid({-20, 20}, {-20, 20}, "Quad");
    tool.Dialog().Click(CToolTriangle::ID_TWO_SIDED);
    Outline(square);
    CSmoothingGroup* back = driver.doc.FindSmoothingGroupByName("Quad SG (Back)");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->triangles.GetSize(), 8);
    for (CTriangle* t : back->triangles) EXPECT_LT(t->faceNormal.z, -0.99f);
    CGroup* inside = Named("Triangle Tool 1");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->triangles.GetSize(), 4);
    EXPECT_EQ(Named("Quad")->triangles.GetSize(), 16);
}

// The outline spans the gap between two quads, so its border is not one loop. The tool reports
// "Could not triangulate", leaves undo steps, vertices, groups and triangles unchanged, and still
// empties its outline.
TEST_F(SurfaceTest, ABorderThatIsNotOneLoopIsReportedAndChangesNothing) {
    // Two quads with a gap between them: the outline marks triangles of both.
    Grid({-20, -2}, {-20, 20}, "Left");
    surface = nullptr;
    Grid({2, 20}, {-20, 20}, "Right");
    const int steps = driver.UndoSteps();
    const int vertices = State().vertices.GetSize();
    Outline({{-10, -5, 0}, {10, -5, 0}, {10, 5, 0}, {-10, 5, 0}});
    EXPECT_EQ(driver.host.MessageTexts(), std::vector<std::string>{"Could not triangulate"});
    EXPECT_EQ(driver.UndoSteps(), steps);
    EXPECT_EQ(State().vertices.GetSize(), vertices);
    EXPECT_EQ(State().groups.GetSize(), 2);
    EXPECT_EQ(Named("Left")->triangles.GetSize(), 2);
    EXPECT_EQ(Named("Right")->triangles.GetSize(), 2);
    EXPECT_TRUE(tool.Outline.IsEmpty()) << "the drawing is over";
}

}  // namespace
}  // namespace
