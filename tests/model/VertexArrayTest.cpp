/*
 * Exercises CVertexArray queries: identity and position searches, tagging, bounding corners, turn
 * angles and winding of outlines seen along an axis, the sharpest corner, point-in-polygon parity,
 * UV bounds of selected vertices, and the best projection axis. Outline allocates loose vertices
 * at z = 0 and deletes them itself in its destructor, while the mesh tests take their vertices
 * from CModelFixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModelFixtures.h"

namespace {

// Owns the vertices of an outline in the z = 0 plane (axis 2).
struct Outline {
    // Raw pointers to vertices that Outline allocates and deletes.
    CVertexArray points;
    explicit Outline(const std::vector<CVector2>& xy) {
        for (const CVector2& p : xy) points.Add(new CVertex(p.x, p.y, 0, false));
    }
    ~Outline() {
        for (CVertex* v : points) delete v;
    }
};

TEST(VertexArrayTest, Searches) {
    CModelFixture model;
    CVertex* a = model.AddVertex(1, 2, 3);
    // b has the same position as a, so the position search must return the first match, a.
    CVertex* b = model.AddVertex(1, 2, 3);
    CVertex stray(0, 0, 0, false);
    CVertexArray list;
    list.Add(a);
    list.Add(b);
    list.Add(a);
    // a appears twice; IndexOf reports its first index.
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_EQ(list.IndexOf(b), 1);
    EXPECT_EQ(list.IndexOf(&stray), -1);
    // Contains returns the found pointer, or nullptr when absent, rather than a bool.
    EXPECT_EQ(list.Contains(b), b);
    EXPECT_EQ(list.Contains(&stray), nullptr);
    EXPECT_EQ(list.FindByPosition(1, 2, 3), a);
    // Positions are compared exactly, so a difference of 0.0001 in z misses.
    EXPECT_EQ(list.FindByPosition(1, 2, 3.0001f), nullptr);
    list.SetTags(1);
    EXPECT_EQ(b->tag, 1);
}

TEST(VertexArrayTest, CornersOfPositions) {
    Outline o({{1, -2}, {-3, 4}, {0, 0}});
    // Raising the third point to z = 5 makes the corners differ in z, 5 against 0.
    o.points[2]->z = 5;
    EXPECT_EQ(o.points.MaxCorner(), CVector3(1, 4, 5));
    EXPECT_EQ(o.points.MinCorner(), CVector3(-3, -2, 0));
    CVertexArray empty;
    // An empty array has no corners and throws instead.
    EXPECT_THROW(empty.MaxCorner(), CInvalidArgException);
    EXPECT_THROW(empty.MinCorner(), CInvalidArgException);
}

TEST(VertexArrayTest, TurnAnglesAndWinding) {
    // Counter-clockwise unit square in x-y, first point repeated at the end.
    Outline square({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    // The last argument picks the projection axis; here the left turn at (1,0) of the
    // counter-clockwise square reads as -90 and the winding as -1.
    EXPECT_FLOAT_EQ(square.points.TurnAngle(0, 1, 2, 2), -90.0f);
    EXPECT_EQ(square.points.PolygonWinding(2), -1);
    EXPECT_EQ(square.points.TriangleWinding(2), -1);

    Outline reversed({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    EXPECT_FLOAT_EQ(reversed.points.TurnAngle(0, 1, 2, 2), 90.0f);
    EXPECT_EQ(reversed.points.PolygonWinding(2), 1);
    EXPECT_EQ(reversed.points.TriangleWinding(2), 1);

    // A turn back on itself stays within [-180, 180].
    Outline back({{0, 0}, {1, 0}, {0, 0}});
    const float turn = back.points.TurnAngle(0, 1, 2, 2);
    // Only the magnitude is checked, because a reversal may come out as +180 or -180.
    EXPECT_FLOAT_EQ(std::abs(turn), 180.0f);
    // Index 3 is past the three points, so the call throws.
    EXPECT_THROW(back.points.TurnAngle(0, 1, 3, 2), CInvalidArgException);
}

TEST(VertexArrayTest, SharpestVertexPrefersTheEarlierOfEqualCorners) {
    // A rhombus with equally sharp corners at 1 and 3.
    Outline rhombus({{2, 1}, {4, 0}, {2, -1}, {0, 0}});
    // The corners at indices 1 and 3 are equally sharp; the tie goes to the lower index.
    EXPECT_EQ(rhombus.points.SharpestVertex(), 1);
    // A sliver: the corner at (4, 4) between the nearly parallel sides.
    Outline sliver({{0, 0}, {4, 0}, {4, 4}, {3.9f, 0.5f}});
    // Index 2 is (4,4), between the side from (4,0) and the nearly parallel side to (3.9, 0.5).
    EXPECT_EQ(sliver.points.SharpestVertex(), 2);
}

TEST(VertexArrayTest, PointInPolygonByRayParity) {
    Outline square({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_TRUE(square.points.PointInPolygon(0.5f, 0.5f, 2));
    EXPECT_FALSE(square.points.PointInPolygon(2.0f, 0.5f, 2));
    EXPECT_FALSE(square.points.PointInPolygon(-0.5f, 0.5f, 2));
    // An L shape: the notch is outside.
    Outline ell({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_TRUE(ell.points.PointInPolygon(0.5f, 1.5f, 2));
    // (1.5, 1.5) lies in the square cut from the 2 by 2 block, so it is outside.
    EXPECT_FALSE(ell.points.PointInPolygon(1.5f, 1.5f, 2));
}

TEST(VertexArrayTest, SelectedUVBounds) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    for (CTriangle* t : square->triangles)
        for (int c = 0; c < 3; ++c) {
            const CVertex* v = t->vertices[c];
            // u = x * 0.5 + 0.1 and v = y * 0.25, so x from 0 to 1 maps to u from 0.1 to 0.6 and y
            // from 0 to 1 to v from 0 to 0.25.
            t->texCoords[c] = CTexCoord(v->x * 0.5f + 0.1f, v->y * 0.25f);
        }
    model.vertices[1]->selected = true;
    model.vertices[3]->selected = true;
    // The loose vertex has no triangle and so no texture coordinate, and leaves the bounds alone.
    CVertex* loose = model.AddVertex(9, 9, 9, true);  // selected but without triangles
    (void)loose;

    // The -1 starting values must be overwritten by the selected corners' values.
    CVector2 high(-1, -1), low(-1, -1);
    model.vertices.GetSelectedUVMax(high);
    model.vertices.GetSelectedUVMin(low);
    EXPECT_EQ(high, CVector2(0.6f, 0.25f));
    EXPECT_EQ(low, CVector2(0.1f, 0.0f));

    for (CVertex* v : model.vertices) v->selected = false;
    CVector2 untouched(7, 7);
    // With no vertex selected the output keeps its previous value.
    model.vertices.GetSelectedUVMax(untouched);
    EXPECT_EQ(untouched, CVector2(7, 7));
}

TEST(VertexArrayTest, BestProjectionAxisOfVertices) {
    CModelFixture model;
    model.AddVertex(0, 0, 0);
    model.AddVertex(0, 5, 0);
    model.AddVertex(0, 0, 3);  // flat in the y-z plane: seen along x
    // The points spread in y and z but not in x, so the view along x (axis 0) is chosen.
    EXPECT_EQ(GetBestProjectionAxis(model.vertices), 0);
    CVertexArray none;
    // An empty array also answers axis 0.
    EXPECT_EQ(GetBestProjectionAxis(none), 0);
}

}  // namespace
