// The polygon tool's Complex Polygon and On Surface modes: outlines with
// holes, fills and open lines triangulated together, and outlines drawn on
// existing flat triangles that fill or cut them (the latter not yet).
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

// Fixture switching the triangle tool into Complex Polygon mode before each test.
struct ComplexPolygonTest : testing::Test {
    CToolDriver driver;
    CToolTriangle tool;

    void SetUp() override {
        driver.Use(tool, TOOL_TRIANGLE);
        tool.Dialog().Click(CToolTriangle::ID_MODE_COMPLEX);
    }
    CState& State() { return *driver.doc.workingState; }
    // Tests here create at most one group at a time, so the first group is the result.
    CGroup* Group() { return State().groups.GetSize() > 0 ? State().groups.GetAt(0) : nullptr; }
    // Five clicks, the last repeating the first, close the outline; half is the half side, so
    // Square(10) covers 20 by 20, an area of 400.
    void Square(float half) {
        for (const CVector3& p : {CVector3(-half, -half, 0), CVector3(half, -half, 0), CVector3(half, half, 0),
                                  CVector3(-half, half, 0), CVector3(-half, -half, 0)})
            driver.Click(p);
    }
    void Triangulate() { tool.Dialog().Click(CToolTriangle::ID_TRIANGULATE); }
    void Hole() { tool.Dialog().Click(CToolTriangle::ID_HOLE); }
    // Strict comparisons, so points on the square's boundary count as outside.
    static bool Inside(const CVector3& p, float half) {
        return p.x > -half && p.x < half && p.y > -half && p.y < half;
    }
    // Some triangle has both points as corners.
    bool HasEdge(const CVector3& a, const CVector3& b) {
        for (CTriangle* t : Group()->triangles) {
            bool hasA = false, hasB = false;
            for (int k = 0; k < 3; ++k) {
                hasA = hasA || t->CornerPosition(k) == a;
                hasB = hasB || t->CornerPosition(k) == b;
            }
            if (hasA && hasB) return true;
        }
        return false;
    }
    // When TwoSided is on, only front-smoothing-group triangles count, so twins do not double the
    // area.
    float Area() {
        float area = 0;
        for (CTriangle* t : Group()->triangles)
            if (t->smoothingGroup == tool.FrontSmoothingGroup || !tool.TwoSided) area += t->Area();
        return area;
    }
};

// The L is a 4 by 4 square less a 2 by 2 corner, so 12 in area, and its six corners triangulate
// into 6 - 2 = 4 triangles with no extra vertices. The single progress range is the six open
// edges.
TEST_F(ComplexPolygonTest, AnOuterOutlineAloneIsCutWithoutGreedyRounds) {
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolTriangle::ID_FILL)) << "the outer outline is always a fill";
    EXPECT_TRUE(tool.Dialog().IsShown(CToolTriangle::ID_TRIANGULATE));
    // An L shape: not convex.
    for (const CVector3& p : {CVector3(0, 0, 0), CVector3(4, 0, 0), CVector3(4, 2, 0), CVector3(2, 2, 0),
                              CVector3(2, 4, 0), CVector3(0, 4, 0), CVector3(0, 0, 0)})
        driver.Click(p);
    EXPECT_TRUE(tool.Dialog().IsEnabled(CToolTriangle::ID_TRIANGULATE));
    EXPECT_TRUE(tool.Dialog().IsEnabled(CToolTriangle::ID_HOLE));
    Triangulate();
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(Group()->triangles.GetSize(), 4);
    EXPECT_FLOAT_EQ(Area(), 12.0f);
    EXPECT_EQ(driver.host.progressRanges, std::vector<int>{6}) << "one range: the open edges";
    EXPECT_EQ(driver.host.statusHistory.back(), "Ready");
    EXPECT_EQ(driver.UndoLabel(), "Create Triangulation");
    EXPECT_EQ(State().vertices.GetSize(), 6);
    for (CTriangle* t : Group()->triangles) {
        EXPECT_TRUE(t->selected);
        EXPECT_GT(t->faceNormal.z, 0.99f);
    }
}

// A polygon with n vertices and h holes gives n + 2h - 2 triangles: 8 + 2 - 2 = 8, covering 400 -
// 64.
TEST_F(ComplexPolygonTest, ASquareHoleGivesARingOfEightTriangles) {
    Square(10);
    Hole();
    Square(4);
    Triangulate();
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(Group()->triangles.GetSize(), 8);
    EXPECT_FLOAT_EQ(Area(), 400.0f - 64.0f);
    for (CTriangle* t : Group()->triangles) {
        EXPECT_FALSE(Inside(t->GetCentroid(), 4)) << "nothing covers the hole";
        // No triangle side crosses a side of the hole.
        const CVector3 hole[4] = {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}};
        for (int k = 0; k < 3; ++k) {
            const CVector3 a = t->CornerPosition(k), b = t->CornerPosition((k + 1) % 3);
            for (int h = 0; h < 4; ++h) {
                const CVector3 c = hole[h], d = hole[(h + 1) % 4];
                EXPECT_FALSE(IntersectSegments2D(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y));
            }
        }
    }
    // The progress range counts the eight drawn sides: four outer and four hole.
    EXPECT_EQ(driver.host.progressRanges, std::vector<int>{8}) << "the eight sides drawn";
    EXPECT_EQ(driver.UndoLabel(), "Create Triangulation");
}

// Without Hole, the inner square is a second fill: the 8 ring triangles plus its own 2, covering
// the full 400, with its sides kept as triangle edges.
TEST_F(ComplexPolygonTest, AnInnerFillKeepsItsTrianglesAndItsSidesBecomeEdges) {
    Square(10);
    Square(4);
    Triangulate();
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(Group()->triangles.GetSize(), 10);
    EXPECT_FLOAT_EQ(Area(), 400.0f);
    int inside = 0;
    for (CTriangle* t : Group()->triangles) inside += Inside(t->GetCentroid(), 4) ? 1 : 0;
    EXPECT_EQ(inside, 2) << "the inner square's own two triangles";
    const CVector3 inner[4] = {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}};
    for (int h = 0; h < 4; ++h) EXPECT_TRUE(HasEdge(inner[h], inner[(h + 1) % 4])) << h;
    EXPECT_EQ(State().vertices.GetSize(), 8);
}

// End Line is enabled only once the open line has two points; ending it adds its two points to the
// model's vertices right away, making six.
TEST_F(ComplexPolygonTest, AnEndedLineBecomesTriangleEdges) {
    Square(10);
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolTriangle::ID_END_LINE));
    driver.Click({-6, 1, 0});
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolTriangle::ID_END_LINE)) << "one point is no line";
    driver.Click({6, 1, 0});
    EXPECT_TRUE(tool.Dialog().IsEnabled(CToolTriangle::ID_END_LINE));
    tool.Dialog().Click(CToolTriangle::ID_END_LINE);
    EXPECT_EQ(State().vertices.GetSize(), 6) << "the line's points join the model at once";
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolTriangle::ID_END_LINE));
    // A point on the line is refused.
    driver.Move({0, 1, 0});
    EXPECT_TRUE(tool.PointInvalid);
    Triangulate();
    EXPECT_TRUE(HasEdge({-6, 1, 0}, {6, 1, 0}));
    EXPECT_FLOAT_EQ(Area(), 400.0f);
}

// Triangulate turns the two pending points into an open line rather than discarding them, so their
// segment still appears as an edge.
TEST_F(ComplexPolygonTest, TriangulateEndsAPendingOutlineAsAnOpenLine) {
    Square(10);
    driver.Click({-6, -2, 0});
    driver.Click({6, -2, 0});
    Triangulate();
    ASSERT_NE(Group(), nullptr);
    EXPECT_TRUE(HasEdge({-6, -2, 0}, {6, -2, 0}));
    EXPECT_FLOAT_EQ(Area(), 400.0f);
    EXPECT_EQ(State().vertices.GetSize(), 6);
}

// Points are refused outside the outer outline and inside a hole; a point in the ring between them
// is accepted.
TEST_F(ComplexPolygonTest, PointsOutsideTheOuterOutlineOrInAHoleAreRefused) {
    Square(10);
    driver.Move({12, 0, 0});
    EXPECT_TRUE(tool.PointInvalid);
    Hole();
    Square(4);
    driver.Move({1, 1, 0});
    EXPECT_TRUE(tool.PointInvalid);
    driver.Move({6, 6, 0});
    EXPECT_FALSE(tool.PointInvalid);
}

// Each triangle gets a twin facing the other way, so 16 triangles. Twins join the "<group> (Back)"
// smoothing group and face away from the viewer, which is +z in the front view and -z in the back
// view. Undo and a fresh mode click reset the state between the two views.
TEST_F(ComplexPolygonTest, TwoSidedTwinsGoToTheBackSmoothingGroupInTheFrontAndBackViews) {
    tool.Dialog().Click(CToolTriangle::ID_TWO_SIDED);
    for (int mode : {VIEW_FRONT, VIEW_BACK}) {
        driver.views[0].SetViewMode(mode);
        Square(10);
        Hole();
        Square(4);
        Triangulate();
        CGroup* group = State().groups.GetAt(State().groups.GetSize() - 1);
        ASSERT_EQ(group->triangles.GetSize(), 16) << mode;
        const float viewer = mode == VIEW_FRONT ? 1.0f : -1.0f;
        for (CTriangle* t : group->triangles) {
            ASSERT_NE(t->smoothingGroup, nullptr);
            const bool back = t->smoothingGroup->name == group->name + " (Back)";
            EXPECT_NEAR(t->faceNormal.z, back ? -viewer : viewer, 1e-4) << mode;
            EXPECT_FALSE(t->selected) << "a hole was chosen last";
        }
        driver.Undo();
        tool.Dialog().Click(CToolTriangle::ID_MODE_COMPLEX);
    }
}

// With Hole still chosen after triangulating, the result is left unselected but still gets face
// and corner normals, and the kind returns to fill for the next outline.
TEST_F(ComplexPolygonTest, WithHoleChosenTheResultIsNotSelectedButHasNormals) {
    Square(10);
    Hole();
    Triangulate();
    ASSERT_NE(Group(), nullptr);
    ASSERT_EQ(Group()->triangles.GetSize(), 2);
    for (CTriangle* t : Group()->triangles) {
        EXPECT_FALSE(t->selected);
        EXPECT_NEAR(t->faceNormal.z, 1.0f, 1e-5);
        for (const CVector3& n : t->cornerNormals) EXPECT_NEAR(n.z, 1.0f, 1e-5);
    }
    EXPECT_EQ(tool.PolylineKind, CToolTriangle::KIND_FILL) << "the next outer outline is a fill again";
}

// Escape removes the outline's and the line's vertices already in the model, leaving only the
// vertex added beforehand, no group and no undo step.
TEST_F(ComplexPolygonTest, EscapeAfterEndLineLeavesTheVertexCountAsBefore) {
    auto* existing = new CVertex(30, 30, 0, false);
    driver.doc.AddVertex(existing);
    Square(10);
    driver.Click({-6, 1, 0});
    driver.Click({6, 1, 0});
    tool.Dialog().Click(CToolTriangle::ID_END_LINE);
    ASSERT_EQ(State().vertices.GetSize(), 7);
    driver.Key(VK_ESCAPE);
    ASSERT_EQ(State().vertices.GetSize(), 1);
    EXPECT_EQ(State().vertices.GetAt(0), existing);
    EXPECT_EQ(State().groups.GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
}

// AddEdge returns null for a pair it already has, in either order: a fill side raises useCount to
// 2, a hole side lowers it back to 1, and a degenerate a-a edge is refused. RetireUsedEdges moves
// edges whose count reached 0 from OpenEdges to FinishedEdges, and FindFinishedEdge finds one with
// its ends in either order.
TEST_F(ComplexPolygonTest, AnEdgeIsNeverAddedTwice) {
    CVertex v(0, 0, 0, false), w(1, 0, 0, false);
    auto* a = new CEdgeVertex2D(&v);
    auto* b = new CEdgeVertex2D(&w);
    tool.EdgeVertices.Add(a);
    tool.EdgeVertices.Add(b);
    CEdge2D* edge = tool.AddEdge(a, b, true);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(tool.AddEdge(b, a, true), nullptr);
    EXPECT_EQ(edge->useCount, 2);
    EXPECT_EQ(tool.AddEdge(b, a, false), nullptr);
    EXPECT_EQ(edge->useCount, 1) << "a hole side on the edge takes one side";
    EXPECT_EQ(tool.AddEdge(a, a, true), nullptr);
    EXPECT_EQ(tool.OpenEdges.GetSize(), 1);
    EXPECT_EQ(a->edges.GetSize(), 1);
    edge->useCount = 0;
    tool.RetireUsedEdges();
    EXPECT_TRUE(tool.OpenEdges.IsEmpty());
    ASSERT_EQ(tool.FinishedEdges.GetSize(), 1);
    EXPECT_EQ(tool.FindFinishedEdge(b, a), tool.FinishedEdges[0]);
    EXPECT_EQ(a->edges.GetSize(), 1);
    driver.Key(VK_ESCAPE);
    EXPECT_TRUE(tool.EdgeVertices.IsEmpty());
}

}  // namespace
