// Delaunay re-triangulation of a flat patch (its own triangles a fan of its
// border) inside that border, made to follow constraint edges and to face
// the patch's way.

#include "intersect/RetriangulatePatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "document/TurnSharedEdge.h"
#include "model/Edge.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "platform/RecordingHostServices.h"

namespace {

using Triple = std::array<int, 3>;

// A patch in the plane z = 0 (or z = 0 seen from below): points, border and
// constraints, with the result read back as sorted index triples.
class PatchFixture : public ::testing::Test {
protected:
    int Point(float x, float y) {
        vertices.push_back(std::make_unique<CVertex>(x, y, 0.0f, false));
        points.Add(vertices.back().get());
        return points.GetCount() - 1;
    }
    void Border(const std::vector<int>& indices) {
        for (int i : indices) border.Add(points.GetAt(i));
    }
    void Constraint(int a, int b) { Constraint(points.GetAt(a), points.GetAt(b)); }
    void Constraint(CVertex* a, CVertex* b) {
        edges.push_back(std::make_unique<CEdge>(a, b));
        constraints.Add(edges.back().get());
    }
    CVertex* Loose(float x, float y) {
        vertices.push_back(std::make_unique<CVertex>(x, y, 0.0f, false));
        return vertices.back().get();
    }

    // Empties the patch for another case in the same test.
    void Clear() {
        group.DeleteAllTriangles();
        constraints.Clear();
        edges.clear();
        vertices.clear();
        points.Clear();
        border.RemoveAll();
    }

    // The patch's own triangles: a fan of the border from its first corner
    // (every test border is seen whole from there), then re-triangulated.
    void Run(const CVector3& normal = CVector3(0, 0, 1)) {
        std::vector<std::unique_ptr<CTriangle>> fan;
        CObjArray<CTriangle> patch;
        for (int i = 1; i + 1 < border.GetSize(); ++i) {
            fan.push_back(std::make_unique<CTriangle>(border[0], border[i], border[i + 1]));
            patch.Add(fan.back().get());
        }
        RetriangulatePatchTriangles(&group, &smoothing, points, constraints, normal, 2, patch);
    }

    int IndexOf(const CVertex* v) const {
        for (int i = 0; i < points.GetCount(); ++i)
            if (points.GetAt(i) == v) return i;
        return -1;
    }
    Triple Sorted(const CTriangle* t) const {
        Triple r = {IndexOf(t->vertices[0]), IndexOf(t->vertices[1]), IndexOf(t->vertices[2])};
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<Triple> Result() const {
        std::vector<Triple> r;
        for (const CTriangle* t : group.triangles) r.push_back(Sorted(t));
        return r;
    }
    std::set<Triple> ResultSet() const {
        const std::vector<Triple> r = Result();
        return std::set<Triple>(r.begin(), r.end());
    }

    void ExpectFacing(const CVector3& normal) {
        for (CTriangle* t : group.triangles) {
            t->ComputeFaceNormal();
            EXPECT_NEAR(t->faceNormal.Dot(normal), 1.0f, 1e-4f);
            EXPECT_EQ(t->group, &group);
            EXPECT_EQ(t->smoothingGroup, &smoothing);
        }
    }

    // The shoelace area of the border (convex, counter-clockwise).
    double BorderArea() const {
        double area = 0;
        for (int i = 0; i < border.GetSize(); ++i) {
            const CVertex* a = border[i];
            const CVertex* b = border[(i + 1) % border.GetSize()];
            area += 0.5 * (static_cast<double>(a->x) * b->y - static_cast<double>(b->x) * a->y);
        }
        return area;
    }

    double TotalArea() const {
        double sum = 0;
        for (const CTriangle* t : group.triangles) sum += t->Area();
        return sum;
    }

    void TearDown() override {
        group.DeleteAllTriangles();
        EXPECT_TRUE(host->messages.empty()) << "the re-triangulation shows no message";
    }

    CScopedRecordingHost host;
    std::vector<std::unique_ptr<CVertex>> vertices;
    std::vector<std::unique_ptr<CEdge>> edges;
    CGrowArray<CVertex*> points;
    CVertexArray border;
    CEdgeList constraints;
    CSmoothingGroup smoothing;
    CGroup group;
};

// Every triple of the points whose circumcircle holds no other point (no four
// points on a circle), less those whose centroid is outside the border.
std::set<Triple> BruteForceDelaunay(const CGrowArray<CVertex*>& points, const CVertexArray& border) {
    std::set<Triple> result;
    const int n = points.GetCount();
    auto at = [&](int i) { return points.GetAt(i); };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const double ax = at(i)->x, ay = at(i)->y, bx = at(j)->x, by = at(j)->y, cx = at(k)->x, cy = at(k)->y;
                const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
                if (std::fabs(d) < 1e-12) continue;
                const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
                const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
                const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
                bool empty = true;
                for (int m = 0; m < n && empty; ++m) {
                    if (m == i || m == j || m == k) continue;
                    const double dx = at(m)->x - ux, dy = at(m)->y - uy;
                    empty = dx * dx + dy * dy > r2 * (1 + 1e-9);
                }
                if (!empty) continue;
                const float gx = static_cast<float>((ax + bx + cx) / 3), gy = static_cast<float>((ay + by + cy) / 3);
                if (border.PointInPolygon(gx, gy, 2)) result.insert({i, j, k});
            }
    return result;
}

using RetriangulateTest = PatchFixture;

TEST_F(RetriangulateTest, RandomPointsGiveTheDelaunayTrianglesInsideTheBorder) {
    const struct {
        const char* name;
        std::vector<std::pair<float, float>> corners;
    } borders[] = {
        {"convex", {{0, 0}, {10, 0}, {10.5f, 9}, {0, 10}}},
        {"concave", {{0, 0}, {10, 0}, {10, 4}, {4, 4.5f}, {4.5f, 10}, {0, 10}}},
    };
    for (const auto& b : borders) {
        SCOPED_TRACE(b.name);
        group.DeleteAllTriangles();
        vertices.clear();
        points.Clear();
        border.RemoveAll();
        std::vector<int> ring;
        for (const auto& [x, y] : b.corners) ring.push_back(Point(x, y));
        Border(ring);
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> coordinate(0.3f, 3.8f);
        for (int i = 0; i < 25; ++i) Point(coordinate(random), coordinate(random));
        Run();
        EXPECT_EQ(ResultSet(), BruteForceDelaunay(points, border));
        EXPECT_EQ(ResultSet().size(), group.triangles.GetSize() + 0u) << "no triangle made twice";
        ExpectFacing(CVector3(0, 0, 1));
    }
}

TEST_F(RetriangulateTest, TrianglesFaceThePatchNormalEitherWay) {
    for (const float z : {1.0f, -1.0f}) {
        group.DeleteAllTriangles();
        vertices.clear();
        points.Clear();
        border.RemoveAll();
        Border({Point(0, 0), Point(4, 0), Point(4, 3), Point(0, 3.5f)});
        Point(1, 1);
        Point(2.5f, 1.7f);
        Run(CVector3(0, 0, z));
        EXPECT_EQ(group.triangles.GetSize(), 6);
        ExpectFacing(CVector3(0, 0, z));
    }
}

TEST_F(RetriangulateTest, ConstraintThatIsAnEdgeChangesNothing) {
    Border({Point(0, 0), Point(4, 0), Point(4.2f, 3), Point(0, 3.5f)});
    Point(1, 1);
    Point(2.5f, 1.7f);
    Run();
    const std::vector<Triple> free = Result();
    group.DeleteAllTriangles();
    // (1, 1)-(2.5, 1.7) is a Delaunay edge of these points.
    bool isEdge = false;
    for (const Triple& t : free) isEdge |= std::count(t.begin(), t.end(), 4) + std::count(t.begin(), t.end(), 5) == 2;
    ASSERT_TRUE(isEdge);
    Constraint(4, 5);
    Run();
    EXPECT_EQ(Result(), free);
}

TEST_F(RetriangulateTest, ConstraintCrossingOneTriangleLeavesItAsItWas) {
    Border({Point(0, 0), Point(4, 0), Point(4.2f, 3), Point(0, 3.5f)});
    Run();
    const std::set<Triple> free = ResultSet();
    group.DeleteAllTriangles();
    // From below the border into the triangle on the bottom side: only that triangle is crossed.
    Constraint(Loose(2, -1), Loose(2, 0.3f));
    Run();
    EXPECT_EQ(ResultSet(), free);
    ExpectFacing(CVector3(0, 0, 1));
}

TEST_F(RetriangulateTest, ConstraintCrossingOneEdgeIsRecoveredByOneTurn) {
    Border({Point(0, 0), Point(4, 0), Point(4.2f, 3), Point(0, 3.5f)});
    Run();
    ASSERT_EQ(group.triangles.GetSize(), 2);
    // The diagonal the triangulation did not choose.
    const Triple first = Result()[0];
    const bool diagonal02 = std::count(first.begin(), first.end(), 0) && std::count(first.begin(), first.end(), 2);
    group.DeleteAllTriangles();
    const int a = diagonal02 ? 1 : 0, b = diagonal02 ? 3 : 2;
    Constraint(a, b);
    Run();
    ASSERT_EQ(group.triangles.GetSize(), 2);
    for (const Triple& t : Result())
        EXPECT_TRUE(std::count(t.begin(), t.end(), a) && std::count(t.begin(), t.end(), b)) << "the constraint is an edge";
    ExpectFacing(CVector3(0, 0, 1));
    EXPECT_NEAR(TotalArea(), BorderArea(), 1e-4);
}

TEST_F(RetriangulateTest, TwoConstraintsThroughOneTriangleMakeItOnce) {
    Border({Point(0, 0), Point(4, 0), Point(4.2f, 3), Point(0, 3.5f)});
    // Two lines right across the quadrilateral: each crosses both triangles.
    Constraint(Loose(-1, 1), Loose(6, 1));
    Constraint(Loose(-1, 2), Loose(6, 2));
    Run();
    EXPECT_EQ(group.triangles.GetSize(), 2);
    EXPECT_EQ(ResultSet().size(), 2u) << "no two triangles on the same three vertices";
    EXPECT_NEAR(TotalArea(), BorderArea(), 1e-4);
    ExpectFacing(CVector3(0, 0, 1));
}

TEST_F(RetriangulateTest, CrossingConstraintsOverManyPointsStayConsistent) {
    Border({Point(0, 0), Point(10, 0), Point(10.3f, 10), Point(0, 9.6f)});
    std::mt19937 random(77);
    std::uniform_real_distribution<float> coordinate(0.5f, 9.5f);
    for (int i = 0; i < 30; ++i) Point(coordinate(random), coordinate(random));
    Constraint(Loose(-1, 5.1f), Loose(11, 4.9f));
    Constraint(Loose(5.05f, -1), Loose(4.95f, 11));
    Constraint(4, 9);
    Run();
    EXPECT_EQ(ResultSet().size(), group.triangles.GetSize() + 0u);
    // Turning only convex pairs keeps the triangles from folding: they still tile the border.
    EXPECT_NEAR(TotalArea(), BorderArea(), 1e-3);
    ExpectFacing(CVector3(0, 0, 1));
}

TEST_F(RetriangulateTest, PointJustInsideAnEdgeLosesNoArea) {
    for (const float inset : {0.01f, 1e-4f}) {
        SCOPED_TRACE(inset);
        Clear();
        Border({Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)});
        const int near = Point(0.5f, inset);
        const int far = Point(0.5f, 0.6f);
        Constraint(near, far);
        Run();
        EXPECT_NEAR(TotalArea(), 1.0, 1e-6) << "the sliver along the edge is covered";
        bool constraintIsEdge = false;
        for (const Triple& t : Result()) constraintIsEdge |= std::count(t.begin(), t.end(), near) && std::count(t.begin(), t.end(), far);
        EXPECT_TRUE(constraintIsEdge);
        ExpectFacing(CVector3(0, 0, 1));
    }
}

// A cut point found a hair off an edge of the patch, on either side, is a
// corner on that edge: the patch across the edge splits it there too, so a
// point left out or a sliver beside the edge would open the surface.
TEST_F(RetriangulateTest, PointAHairOffAnEdgeSplitsIt) {
    for (const float offset : {-3e-6f, 3e-6f}) {
        SCOPED_TRACE(offset);
        Clear();
        const int left = Point(0, 0), right = Point(1, 0);
        Border({left, right, Point(1, 1), Point(0, 1)});
        const int near = Point(0.3f, offset);
        const int far = Point(0.5f, 0.6f);
        Constraint(near, far);
        Run();
        EXPECT_NEAR(TotalArea(), 1.0, 1e-5);
        bool constraintIsEdge = false, leftHalf = false, rightHalf = false, sliver = false;
        for (const Triple& t : Result()) {
            auto has = [&](int i) { return std::count(t.begin(), t.end(), i) != 0; };
            constraintIsEdge |= has(near) && has(far);
            leftHalf |= has(left) && has(near);
            rightHalf |= has(near) && has(right);
            sliver |= has(left) && has(near) && has(right);
        }
        EXPECT_TRUE(constraintIsEdge);
        EXPECT_TRUE(leftHalf && rightHalf) << "the edge is split at the point";
        EXPECT_FALSE(sliver) << "no sliver beside the edge";
        ExpectFacing(CVector3(0, 0, 1));
    }
}

// A point near a corner of the patch can lie within the cut's reach of an
// inner edge and of an outline edge at once. The patch across the outline
// edge splits that one at the point, so this patch must split it too rather
// than the inner edge, or the surface opens there.
TEST_F(RetriangulateTest, PointNearACornerOnAnInnerAndAnOutlineEdgeSplitsTheOutlineEdge) {
    // A tall quad fanned from its corner (0, 0): the inner edge runs to (0.5, 1).
    const int corner = Point(0, 0), top = Point(0, 1);
    Border({corner, Point(0.5f, 0), Point(0.5f, 1), top});
    // On the inner edge, 1.2e-5 beside the outline edge x = 0, and farther
    // from the corner than the cut tells points apart.
    const int near = Point(1.2e-5f, 2.4e-5f);
    Run();
    // Less the sliver the patch across covers up to the point.
    EXPECT_NEAR(TotalArea(), 0.5, 1e-5);
    bool wholeEdge = false, lowerPart = false, upperPart = false;
    for (const Triple& t : Result()) {
        auto has = [&](int i) { return std::count(t.begin(), t.end(), i) != 0; };
        wholeEdge |= has(corner) && has(top);
        lowerPart |= has(corner) && has(near);
        upperPart |= has(near) && has(top);
    }
    EXPECT_FALSE(wholeEdge) << "the outline edge is split at the point";
    EXPECT_TRUE(lowerPart && upperPart);
    ExpectFacing(CVector3(0, 0, 1));
}

TEST_F(RetriangulateTest, ConcaveBorderKeepsItsNotchOpen) {
    // An L whose Delaunay triangles would reach across the notch.
    Border({Point(0, 0), Point(4, 0), Point(4, 1), Point(1, 1), Point(1, 4), Point(0, 4)});
    Run();
    EXPECT_NEAR(TotalArea(), 7.0, 1e-5);
    ExpectFacing(CVector3(0, 0, 1));
}

TEST_F(RetriangulateTest, RunsOnCopiesGiveTheSameTrianglesInTheSameOrder) {
    std::vector<std::vector<std::array<float, 9>>> runs;
    for (int copy = 0; copy < 2; ++copy) {
        Clear();
        // Allocate something in between so the copies live at other addresses.
        std::vector<std::unique_ptr<CVertex>> padding;
        for (int i = 0; i < copy * 7; ++i) padding.push_back(std::make_unique<CVertex>(0, 0, 0, false));
        Border({Point(0, 0), Point(10, 0), Point(10.3f, 10), Point(0, 9.6f)});
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(0.5f, 9.5f);
        for (int i = 0; i < 20; ++i) Point(coordinate(random), coordinate(random));
        Constraint(Loose(-1, 5.1f), Loose(11, 4.9f));
        Constraint(Loose(5.05f, -1), Loose(4.95f, 11));
        Run();
        std::vector<std::array<float, 9>> made;
        for (const CTriangle* t : group.triangles) {
            std::array<float, 9> corners{};
            for (int k = 0; k < 3; ++k) {
                corners[3 * k] = t->vertices[k]->x;
                corners[3 * k + 1] = t->vertices[k]->y;
                corners[3 * k + 2] = t->vertices[k]->z;
            }
            made.push_back(corners);
        }
        runs.push_back(made);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_FALSE(runs[0].empty());
}

TEST(IsBetweenTest, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float v[6];
        int expected;
    } cases[] = {
        {{1, 5, 0, 0, 2, 0}, 1},
        {{3, 5, 0, 0, 2, 0}, 0},
        {{0, 1, 0, 0, 0, 2}, 1},   // vertical: tested on y
        {{0, 3, 0, 0, 0, 2}, 0},
        {{2, 0, 0, 0, 2, 0}, 1},   // an end counts
        {{1, 0, 2, 0, 0, 0}, 1},   // either order
        {{nan, 0, 0, 0, 2, 0}, 0},
        {{1, 0, nan, 0, 2, 0}, 0},
        {{0, nan, 0, 0, 0, 2}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBetween(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]), c.expected)
            << c.v[0] << " " << c.v[1] << " " << c.v[2] << " " << c.v[3] << " " << c.v[4] << " " << c.v[5];
    // A single point against a segment goes through the same rule.
    EXPECT_EQ(ClassifySegments2D(1, 0, 1, 0, 0, 0, 2, 0), 1);
    EXPECT_EQ(ClassifySegments2D(3, 0, 3, 0, 0, 0, 2, 0), 0);
    EXPECT_EQ(ClassifySegments2D(0, 0, 0, 2, 0, 1, 0, 1), 1);
}

TEST(TryTurnSharedEdgeTest, TurnsSilentlyAndOnlyConvexPairs) {
    CScopedRecordingHost host;
    CVertex p0(0, 0, 0, false), p1(2, 0, 0, false), p2(2, 2, 0, false), p3(0, 2, 0, false), far(5, 5, 0, false);
    {
        CTriangle a(&p0, &p1, &p2), b(&p0, &p2, &p3);
        EXPECT_TRUE(TryTurnSharedEdge(&a, &b, 2));
        EXPECT_TRUE(a.HasVertex(&p1) && a.HasVertex(&p3));
        EXPECT_TRUE(b.HasVertex(&p1) && b.HasVertex(&p3));
    }
    {
        // A dart: (0, 0), (2, 0), (0.5, 0.5), (0, 2): turning would fold the pair.
        CVertex reflex(0.5f, 0.5f, 0, false);
        CTriangle a(&p0, &p1, &reflex), b(&p0, &reflex, &p3);
        EXPECT_FALSE(TryTurnSharedEdge(&a, &b, 2));
        EXPECT_TRUE(a.HasVertex(&reflex) && b.HasVertex(&reflex) && a.HasVertex(&p0) && b.HasVertex(&p0));
        EXPECT_TRUE(TryTurnSharedEdge(&a, &b)) << "without an axis the shape is not checked";
    }
    {
        CTriangle a(&p0, &p1, &p2), b(&p3, &far, &p2);
        EXPECT_FALSE(TryTurnSharedEdge(&a, &b, 2));
    }
    EXPECT_TRUE(host->messages.empty());
}

}  // namespace
