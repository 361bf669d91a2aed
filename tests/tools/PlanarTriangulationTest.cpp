// The planar points, edges, triangles and outlines that the polygon tool and
// the Intersect command triangulate on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/PolyLine2D.h"
#include "tools/Triangle2D.h"

namespace {

// Owns the model vertices and planar points of one test; a polyline of them
// is closed by a separate point at the first one's place, as drawn.
class PlanarFixture : public ::testing::Test {
protected:
    CEdgeVertex2D* Point(float x, float y) {
        vertices.push_back(std::make_unique<CVertex>(x, y, 0.0f, false));
        auto* p = new CEdgeVertex2D(vertices.back().get());
        p->x = x;
        p->y = y;
        points.push_back(p);
        return p;
    }

    // Outline through the corners, closed by a copy of the first point.
    std::vector<CEdgeVertex2D*> Outline(CPolyLine2D& line, const std::vector<std::pair<float, float>>& corners) {
        std::vector<CEdgeVertex2D*> made;
        for (const auto& [x, y] : corners) made.push_back(Point(x, y));
        CEdgeVertex2D* closing = new CEdgeVertex2D(made.front()->vertex);
        closing->x = made.front()->x;
        closing->y = made.front()->y;
        points.push_back(closing);
        made.push_back(closing);
        for (CEdgeVertex2D* p : made) line.points.Add(p);
        return made;
    }

    static float SignedArea(const CTriangle2D* t) {
        const CEdgeVertex2D* const* c = t->corners;
        return 0.5f * ((c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[1]->y - c[0]->y) * (c[2]->x - c[0]->x));
    }

    void TearDown() override {
        for (CEdgeVertex2D* p : points) delete p;
    }

    CScopedRecordingHost host;
    std::vector<std::unique_ptr<CVertex>> vertices;
    std::vector<CEdgeVertex2D*> points;
};

using PolyLineTriangulate = PlanarFixture;

TEST_F(PolyLineTriangulate, SquareCutsLaterTripleFirst) {
    CPolyLine2D line;
    auto p = Outline(line, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});  // A, B, C, D, A'
    line.Triangulate();

    ASSERT_EQ(line.triangles.GetSize(), 2);
    const CTriangle2D* first = line.triangles[0];
    const CTriangle2D* second = line.triangles[1];
    EXPECT_EQ(first->corners[0], p[2]);
    EXPECT_EQ(first->corners[1], p[3]);
    EXPECT_EQ(first->corners[2], p[4]);
    EXPECT_EQ(second->corners[0], p[1]);
    EXPECT_EQ(second->corners[1], p[2]);
    EXPECT_EQ(second->corners[2], p[4]);
    EXPECT_TRUE(host->messages.empty());
    // The outline is given back as it was, and the bounds are set.
    EXPECT_EQ(line.points.Items(), p);
    EXPECT_EQ(line.minX, 0.0f);
    EXPECT_EQ(line.maxX, 1.0f);
    EXPECT_EQ(line.minY, 0.0f);
    EXPECT_EQ(line.maxY, 1.0f);
}

TEST_F(PolyLineTriangulate, ThreeCornersGiveOneTriangleAroundTheSharpestCorner) {
    CPolyLine2D line;
    // The corner at (10, 0) is by far the sharpest.
    auto p = Outline(line, {{0, 1}, {0, 0}, {10, 0}});
    line.Triangulate();
    ASSERT_EQ(line.triangles.GetSize(), 1);
    EXPECT_EQ(line.triangles[0]->corners[1], p[2]);
}

TEST_F(PolyLineTriangulate, TrianglesKeepTheOutlinesOrientation) {
    const std::vector<std::pair<float, float>> lShape = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
        std::vector<std::pair<float, float>> corners = lShape;
        if (reversed) std::reverse(corners.begin(), corners.end());
        CPolyLine2D line;
        Outline(line, corners);
        line.Triangulate();
        ASSERT_EQ(line.triangles.GetSize(), 4);
        float total = 0.0f;
        for (const CTriangle2D* t : line.triangles) {
            EXPECT_EQ(SignedArea(t) < 0.0f, reversed);
            total += t->Area();
        }
        EXPECT_FLOAT_EQ(total, 4.0f);
        EXPECT_TRUE(host->messages.empty());
    }
}

TEST_F(PolyLineTriangulate, DiagonalThroughAReflexCornerIsNoEar) {
    // Drawn clockwise on the grid, the ear at (0, 0) would have its diagonal
    // (2, 0)-(0, 2) run through the reflex corner (1, 1).
    CPolyLine2D line;
    auto p = Outline(line, {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}});
    line.Triangulate();
    ASSERT_EQ(line.triangles.GetSize(), 4);
    float total = 0.0f;
    for (const CTriangle2D* t : line.triangles) {
        total += t->Area();
        // No triangle reaches into the notch of the L.
        EXPECT_FALSE(t->ContainsPoint(1.5f, 1.5f));
        EXPECT_FALSE(t->ContainsPoint(1.2f, 1.2f));
    }
    EXPECT_FLOAT_EQ(total, 3.0f);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(PolyLineTriangulate, OutlineWithoutEarReportsAndKeepsWhatWasCut) {
    CPolyLine2D line;
    // A long bar whose hook runs back across it: the free corners are cut,
    // then the rest folds over itself and no ear passes.
    auto p = Outline(line, {{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 3}, {3, 3}, {3, -1}, {0, -1}});
    line.Triangulate();

    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not triangulate");
    EXPECT_EQ(host->messages[0].caption, "");  // the application's title
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
    EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
    EXPECT_GT(line.triangles.GetSize(), 0);
    EXPECT_LT(line.triangles.GetSize(), 6);  // a full triangulation has corners - 2
    EXPECT_EQ(line.points.Items(), p);
    EXPECT_EQ(line.minY, -1.0f);
    EXPECT_EQ(line.maxX, 6.0f);
}

TEST_F(PolyLineTriangulate, SecondRunAppends) {
    CPolyLine2D line;
    Outline(line, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    line.Triangulate();
    const std::vector<CTriangle2D*> firstRun = line.triangles.Items();
    line.Triangulate();
    ASSERT_EQ(line.triangles.GetSize(), 4);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(line.triangles[i], firstRun[static_cast<size_t>(i)]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(line.triangles[i + 2]->corners[k], firstRun[static_cast<size_t>(i)]->corners[k]);
    }
}

TEST_F(PolyLineTriangulate, ShortListsGiveNothingAndNoMessage) {
    CPolyLine2D empty;
    empty.Triangulate();
    EXPECT_EQ(empty.triangles.GetSize(), 0);

    CPolyLine2D segment;
    Outline(segment, {{0, 0}, {1, 0}});
    segment.Triangulate();
    EXPECT_EQ(segment.triangles.GetSize(), 0);
    EXPECT_EQ(segment.maxX, 1.0f);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(PolyLineTriangulate, StraightCornerIsNeverCut) {
    CPolyLine2D line;
    // (1, 0) lies on the straight bottom side.
    auto p = Outline(line, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}});
    line.Triangulate();
    ASSERT_EQ(line.triangles.GetSize(), 3);
    for (const CTriangle2D* t : line.triangles) {
        EXPECT_NE(t->corners[1], p[1]);
        EXPECT_GT(t->Area(), 0.0f);
    }
}

TEST_F(PlanarFixture, ContainsPointAtCornersInsideButNotOnTheBoundsBorder) {
    CPolyLine2D line;
    // An L: its notch (1.5, 1.5) lies inside the bounds but in no triangle.
    Outline(line, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    line.Triangulate();
    const struct {
        float x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},     {2, 1, true},     {1, 1, true},      // corners
        {0.5f, 0, false}, {0, 0.5f, false}, {2, 0.5f, false},  // the bounds' border
        {0.5f, 0.5f, true}, {0.5f, 1.5f, true},                // inside a triangle
        {1.5f, 1.5f, false}, {3, 3, false},                    // notch, outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(line.ContainsPoint(c.x, c.y), c.inside) << c.x << ", " << c.y;
    EXPECT_TRUE(line.HasVertexAt(1, 2));
    EXPECT_FALSE(line.HasVertexAt(1.5f, 2));
}

TEST_F(PlanarFixture, SameEdgeComparesIdentityAndHasVertexCoordinates) {
    CEdgeVertex2D* p = Point(0, 0);
    CEdgeVertex2D* q = Point(1, 0);
    CEdgeVertex2D* twinOfP = Point(0, 0);
    CEdgeVertex2D* r = Point(0, 1);
    {
        CEdge2D pq(p, q), qp(q, p), twinQ(twinOfP, q);
        EXPECT_TRUE(pq.IsSameEdge(&qp));
        EXPECT_TRUE(pq.IsSameEdge(&pq));
        EXPECT_FALSE(pq.IsSameEdge(&twinQ));
        EXPECT_EQ(pq.OtherVertex(p), q);
        EXPECT_EQ(pq.OtherVertex(q), p);
        EXPECT_EQ(pq.OtherVertex(twinOfP), nullptr);
    }
    CTriangle2D t(p, q, r);
    EXPECT_TRUE(t.HasVertex(twinOfP));
    EXPECT_FALSE(t.HasVertex(Point(0.5f, 0.5f)));
    EXPECT_FLOAT_EQ(t.Area(), 0.5f);
}

TEST_F(PlanarFixture, EdgesAreRegisteredAtBothEndsWhileTheyExist) {
    CEdgeVertex2D* a = Point(0, 0);
    CEdgeVertex2D* b = Point(1, 0);
    CEdgeVertex2D* c = Point(0, 1);
    CTriangle2D t(a, b, c);
    {
        const std::unique_ptr<CEdge2D> edges[3] = {t.GetEdge(0), t.GetEdge(1), t.GetEdge(7)};
        const CEdgeVertex2D* ends[3][2] = {{a, b}, {b, c}, {c, a}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(edges[k]->first, ends[k][0]);
            EXPECT_EQ(edges[k]->second, ends[k][1]);
            EXPECT_EQ(edges[k]->useCount, 2);
            EXPECT_EQ(edges[k]->marked, 0);
        }
        EXPECT_EQ(a->edges.GetSize(), 2);
        EXPECT_TRUE(a->HasOpenEdgeTo(b));
        EXPECT_TRUE(a->HasOpenEdgeTo(c));
        edges[0]->marked = 1;
        EXPECT_FALSE(a->HasOpenEdgeTo(b));
        a->RemoveEdge(edges[1].get());  // not at a: nothing happens
        EXPECT_EQ(a->edges.GetSize(), 2);
    }
    EXPECT_EQ(a->edges.GetSize(), 0);
    EXPECT_EQ(b->edges.GetSize(), 0);
    EXPECT_EQ(c->edges.GetSize(), 0);
}

TEST_F(PlanarFixture, CircumcircleSignTable) {
    // Clockwise corners (x right, y up); the circumcircle is centred at (0.5, 0.5).
    CTriangle2D clockwise(Point(0, 0), Point(0, 1), Point(1, 0));
    CTriangle2D counterClockwise(clockwise.corners[0], clockwise.corners[2], clockwise.corners[1]);
    const struct {
        float x, y;
        bool clockwiseAnswer;
    } cases[] = {
        {0.5f, 0.5f, true},   // centre
        {0.9f, 0.9f, true},   // inside the circle, outside the triangle
        {1, 1, true},         // on the circle
        {0, 0, true},         // at a corner
        {2, 2, false},        // outside
        {-0.5f, 0.5f, false}, // outside, on the other side
    };
    for (const auto& c : cases) {
        CEdgeVertex2D* p = Point(c.x, c.y);
        EXPECT_EQ(clockwise.IsInCircumcircle(p), c.clockwiseAnswer) << c.x << ", " << c.y;
        // The determinant changes sign with the winding; 0 counts as inside for both.
        const bool onCircle = (c.x == 1 && c.y == 1) || (c.x == 0 && c.y == 0);
        EXPECT_EQ(counterClockwise.IsInCircumcircle(p), onCircle || !c.clockwiseAnswer) << c.x << ", " << c.y;
    }
}

TEST_F(PlanarFixture, ContainsPointOfATriangle) {
    CTriangle2D t(Point(0, 0), Point(2, 0), Point(0, 2));
    EXPECT_TRUE(t.ContainsPoint(0.5f, 0.5f));
    EXPECT_FALSE(t.ContainsPoint(2, 2));
    EXPECT_FALSE(t.ContainsPoint(-0.1f, 0.5f));
}

TEST_F(PlanarFixture, CloseLoopRepointsTheLastPointsEdges) {
    CPolyLine2D line;
    auto p = Outline(line, {{0, 0}, {1, 0}, {1, 1}});
    CEdgeVertex2D* last = p[3];
    points.pop_back();  // CloseLoop deletes the closing point
    CEdge2D side0(p[0], p[1]), side1(p[1], p[2]), side2(p[2], last);
    line.CloseLoop(true);
    EXPECT_EQ(line.points.Items(), std::vector<CEdgeVertex2D*>(p.begin(), p.begin() + 3));
    EXPECT_EQ(side2.second, p[0]);
    EXPECT_EQ(side2.useCount, 1);
    EXPECT_EQ(side0.useCount, 2);
    EXPECT_EQ(side1.useCount, 2);
    EXPECT_TRUE(p[0]->edges.Contains(&side2));
    EXPECT_TRUE(p[0]->HasOpenEdgeTo(p[2]));
    EXPECT_TRUE(p[2]->HasOpenEdgeTo(p[0]));
}

TEST_F(PlanarFixture, CloseLoopWithoutLoweringKeepsCounts) {
    CPolyLine2D line;
    auto p = Outline(line, {{0, 0}, {1, 0}, {1, 1}});
    points.pop_back();
    CEdge2D closing(p[3], p[2]);
    line.CloseLoop(false);
    EXPECT_EQ(closing.first, p[0]);
    EXPECT_EQ(closing.useCount, 2);
    EXPECT_EQ(p[0]->edges.GetSize(), 1);
}

TEST_F(PlanarFixture, CreateTrianglesOrientsByAxisAndSign) {
    CGroup group;
    CSmoothingGroup smoothing;
    CPolyLine2D line;
    Outline(line, {{0, 0}, {1, 0}, {1, 1}});
    line.Triangulate();
    // Along z the two signs give opposite faces, as the two sides of a
    // two-sided polygon need.
    const struct {
        int sign;
        float normalZ;
    } cases[] = {{+1, -1.0f}, {-1, 1.0f}};
    for (const auto& c : cases) {
        line.CreateTriangles(&group, &smoothing, 2, c.sign);
        CTriangle* made = group.triangles[group.triangles.GetSize() - 1];
        made->ComputeFaceNormal();
        EXPECT_FLOAT_EQ(made->faceNormal.z, c.normalZ) << c.sign;
        EXPECT_EQ(made->group, &group);
        EXPECT_EQ(made->smoothingGroup, &smoothing);
        EXPECT_EQ(made->vertices[0]->x + made->vertices[1]->x + made->vertices[2]->x, 2.0f);
    }
    group.DeleteAllTriangles();
}

}  // namespace
