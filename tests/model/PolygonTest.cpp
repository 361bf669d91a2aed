/*
 * Tests CPolygon patches and the triangle floods that build them, on fixture meshes: a square, a
 * cube and strips of unit squares. A patch's border edges are built from its triangles, chained
 * into a loop and pushed outward, and floods collect coplanar, UV-connected or selected
 * neighbours, checked against plain recursive versions for visit order. Selection, UV scaling and
 * seam splitting are checked for their effect on shared vertices, and CEdge's border and
 * plane-crossing queries come last. Triangle and vertex tags serve as visit marks, so tests clear
 * them first or check that they come back cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ModelFixtures.h"
#include "model/Edge.h"
#include "model/Polygon.h"

namespace {

// A flat strip of columns unit squares in z = 0 facing +z, two triangles per
// square (lower-right and upper-left halves), every corner mapped to its
// (x, y). Triangles are added in the order given by order (indices into the
// natural list), so floods can be checked against a scrambled list.
CGroup* BuildStrip(CModelFixture& model, int columns, const std::vector<int>& order = {}) {
    // Vertex indices start at base, so a strip can follow other geometry; column i has its bottom
    // vertex at base + 2i and its top at base + 2i + 1.
    const int base = model.vertices.GetSize();
    for (int i = 0; i <= columns; ++i) {
        model.AddVertex(static_cast<float>(i), 0, 0);
        model.AddVertex(static_cast<float>(i), 1, 0);
    }
    std::vector<std::array<int, 3>> natural;
    for (int i = 0; i < columns; ++i) {
        // b0 and t0 are the left column of square i, b1 and t1 its right; with base 0 and two
        // columns, square 0 uses vertices 0 to 3 and square 1 uses 2 to 5.
        const int b0 = base + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // Both triangles run counter-clockwise seen from +z, so every face normal points along +z.
        natural.push_back({b0, b1, t1});
        natural.push_back({b0, t1, t0});
    }
    CGroup* g = model.AddGroup("Strip");
    const int count = static_cast<int>(natural.size());
    for (int n = 0; n < count; ++n) {
        // When order is given it must hold count entries, each an index into natural; entry n
        // picks the triangle that goes into the group nth.
        const auto& c = natural[order.empty() ? n : order[n]];
        CTriangle* t = model.AddTriangle(g, c[0], c[1], c[2]);
        // Texture coordinates equal x and y, so neighbours agree along every inner edge and the
        // whole strip is one UV element until a test shifts some.
        for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(t->vertices[k]->x, t->vertices[k]->y);
    }
    return g;
}

// The floods as plain depth-first recursions, to compare visit orders with.
void ReferenceCoplanar(CTriangle* t, std::vector<CTriangle*>& out) {
    // Tag 1 marks a visit; a neighbour whose normal differs from the current triangle's is tagged
    // too, so it is skipped for good rather than looked at again.
    out.push_back(t);
    t->tag = 1;
    // Candidates come in group order, which fixes the depth-first order the real flood must
    // reproduce.
    for (CTriangle* other : t->group->triangles) {
        if (other->tag != 0) continue;
        if (!other->faceNormal.IsNear(t->faceNormal, 0.001f))
            other->tag = 1;
        else if (t->SharesEdgeWith(other))
            ReferenceCoplanar(other, out);
    }
}

// Candidates come from the triangles at each corner vertex and must share both an edge and the
// texture coordinates along it.
void ReferenceUVElement(CTriangle* t, std::vector<CTriangle*>& out) {
    out.push_back(t);
    t->tag = 1;
    for (CVertex* corner : t->vertices)
        for (int i = 0; i < corner->triangles.GetSize(); ++i) {
            CTriangle* other = corner->triangles[i];
            if (other->tag == 0 && t->SharesEdgeWith(other) && t->SharesTexCoordEdgeWith(other))
                ReferenceUVElement(other, out);
        }
}

// Both the reference and the real floods use the tag, so it is cleared before each run.
void ClearTags(CGroup* g) {
    for (CTriangle* t : g->triangles) t->tag = 0;
}

// Compares ends regardless of the edge's direction.
bool SameEnds(const CEdge* e, const CVertex* a, const CVertex* b) {
    return (e->vertexA == a && e->vertexB == b) || (e->vertexA == b && e->vertexB == a);
}

// The whole square as one patch with its border built.
struct SquarePatch {
    CModelFixture model;
    CGroup* g;
    CPolygon patch;
    // fast picks one of BuildBorderEdges' two ways of working; the tests run both and expect the
    // same border.
    explicit SquarePatch(bool fast = false) {
        g = BuildSquare(model);
        for (CTriangle* t : g->triangles) patch.triangles.Add(t);
        patch.BuildBorderEdges(fast);
    }
};

// Checks only that each edge starts where the one before it ends, not that the last closes onto
// the first.
void ExpectChained(const CPolygon& patch) {
    for (int i = 1; i < patch.edges.GetSize(); ++i)
        EXPECT_EQ(patch.edges[i]->vertexA, patch.edges[i - 1]->vertexB) << "edge " << i;
}

TEST(PolygonTest, SquareBorderHasFourEdgesWithoutTheDiagonal) {
    for (bool fast : {false, true}) {
        SquarePatch s(fast);
        const CVertexArray& v = s.model.vertices;
        ASSERT_EQ(s.patch.edges.GetSize(), 4) << "fast " << fast;
        for (const CEdge* e : s.patch.edges) {
            // v[0] to v[2] is the diagonal both triangles share, so it has a triangle on each
            // side.
            EXPECT_FALSE(SameEnds(e, v[0], v[2])) << "the shared diagonal is no border";
            EXPECT_EQ(e->posA, e->vertexA->GetPosition());
            EXPECT_EQ(e->posB, e->vertexB->GetPosition());
            // Counter-clockwise patch: the border runs with the winding, the
            // patch on its left.
            const CVector3 along = e->posB - e->posA;
            // The cross product of the edge direction with the vector to the centre (0.5, 0.5) has
            // positive z when the centre lies on the left: for (0,0) to (1,0) it is 1 * 0.5 - 0 *
            // 0.5 = 0.5.
            const CVector3 inward = CVector3(0.5f, 0.5f, 0) - e->posA;
            EXPECT_GT(along.Cross(inward).z, 0.0f);
        }
        EXPECT_TRUE(s.patch.HasBorderVertex(v[1]));
        // Rebuilding replaces the old edges instead of adding to them.
        s.patch.BuildBorderEdges(!fast);
        EXPECT_EQ(s.patch.edges.GetSize(), 4);
    }
}

// The checked getters throw CInvalidArgException at -1 and at the size, including on an empty
// patch.
TEST(PolygonTest, BorderEdgesAndVertexTrianglesAreReadByCheckedIndex) {
    SquarePatch s;
    EXPECT_EQ(s.patch.GetBorderEdge(0), s.patch.edges[0]);
    EXPECT_EQ(s.patch.GetBorderEdge(3), s.patch.edges[3]);
    CVertex* corner = s.model.vertices[0];  // on both triangles of the square
    ASSERT_EQ(corner->triangles.GetSize(), 2);
    EXPECT_EQ(corner->GetTriangle(1), corner->triangles[1]);
    for (int index : {-1, 4}) EXPECT_THROW(s.patch.GetBorderEdge(index), CInvalidArgException) << index;
    for (int index : {-1, 2}) EXPECT_THROW(corner->GetTriangle(index), CInvalidArgException) << index;
    CPolygon empty;
    EXPECT_THROW(empty.GetBorderEdge(0), CInvalidArgException);
}

TEST(PolygonTest, OrderBorderLoopChainsAndTurnsEdgesRound) {
    SquarePatch s;
    // Scramble: reverse the second edge and move the first to the end.
    std::swap(s.patch.edges[1]->vertexA, s.patch.edges[1]->vertexB);
    std::vector<CEdge*>& items = s.patch.edges.Items();
    std::rotate(items.begin(), items.begin() + 1, items.end());
    ASSERT_TRUE(s.patch.OrderBorderLoop());
    ASSERT_EQ(s.patch.edges.GetSize(), 4);
    ExpectChained(s.patch);
    EXPECT_EQ(s.patch.edges[3]->vertexB, s.patch.edges[0]->vertexA) << "the chain closes";
}

// Each square's first triangle gives three edges, six in all, forming two loops that share no
// vertex; no single chain exists, and the list must come back untouched.
TEST(PolygonTest, OrderBorderLoopRefusesTwoSeparateLoops) {
    CModelFixture model;
    CGroup* a = BuildSquare(model, "A");
    CGroup* b = BuildSquare(model, "B");
    CPolygon patch;
    patch.triangles.Add(a->triangles[0]);
    patch.triangles.Add(b->triangles[0]);
    patch.BuildBorderEdges(false);
    ASSERT_EQ(patch.edges.GetSize(), 6);
    const std::vector<CEdge*> before = patch.edges.Items();
    EXPECT_FALSE(patch.OrderBorderLoop());
    EXPECT_EQ(patch.edges.Items(), before) << "the list stays as it was";

    CPolygon empty;
    EXPECT_FALSE(empty.OrderBorderLoop());
}

TEST(PolygonTest, OrderBorderLoopFreesASingleLeftoverEdge) {
    CModelFixture model;
    for (int i = 0; i < 5; ++i) model.AddVertex(static_cast<float>(i), 0, 0);
    CVertexArray& v = model.vertices;
    CPolygon patch;
    patch.edges.Add(new CEdge(v[0], v[1]));
    patch.edges.Add(new CEdge(v[3], v[4]));  // apart from the others
    // Starting from 0 to 1, the edge 2 to 1 is turned to 1 to 2 and joined, while 3 to 4 touches
    // neither end and is dropped.
    patch.edges.Add(new CEdge(v[2], v[1]));  // continues the first, turned round
    // Only the last pass finds nothing: still a chain, and the leftover edge
    // is deleted (the sanitizer build reports it otherwise).
    ASSERT_TRUE(patch.OrderBorderLoop());
    ASSERT_EQ(patch.edges.GetSize(), 2);
    EXPECT_TRUE(SameEnds(patch.edges[0], v[0], v[1]));
    EXPECT_EQ(patch.edges[1]->vertexA, v[1]);
    EXPECT_EQ(patch.edges[1]->vertexB, v[2]);
}

TEST(PolygonTest, PushBorderOutwardMovesSquareCornersAlongTheDiagonals) {
    // The same corners come out whether the edges are in built order or chained, so the push does
    // not depend on edge order.
    for (bool ordered : {false, true}) {
        SquarePatch s;
        if (ordered) {
            ASSERT_TRUE(s.patch.OrderBorderLoop());
        }
        s.patch.PushBorderOutward(1.0f);
        // Each corner moves a distance of 1 out from both of its sides, so (0, 0) goes to (-1,
        // -1), a step of about 1.414 along the diagonal.
        const CVector3 expected[4] = {{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(s.model.vertices[i]->GetPosition().IsNear(expected[i], 1e-5f))
                << "corner " << i << (ordered ? " ordered" : " as built");
    }
}

TEST(PolygonTest, PushBorderOutwardMovesStraightRunsSideways) {
    // Two squares side by side: (1, 0) and (1, 1) lie where the border runs
    // straight on and move straight out by the distance; corners go inward
    // for a negative distance.
    CModelFixture model;
    CGroup* g = BuildStrip(model, 2);
    CPolygon patch;
    for (CTriangle* t : g->triangles) patch.triangles.Add(t);
    patch.BuildBorderEdges(true);
    // Two squares side by side have a border of six unit edges around the 2 x 1 rectangle.
    ASSERT_EQ(patch.edges.GetSize(), 6);
    // A negative distance moves inward: (1, 0) rises to y = 0.25 and (1, 1) drops to 0.75, while
    // corners such as (0, 0) and (2, 1) move 0.25 in along both axes.
    patch.PushBorderOutward(-0.25f);
    const CVertexArray& v = model.vertices;
    EXPECT_TRUE(v[2]->GetPosition().IsNear(CVector3(1, 0.25f, 0), 1e-5f));
    EXPECT_TRUE(v[3]->GetPosition().IsNear(CVector3(1, 0.75f, 0), 1e-5f));
    EXPECT_TRUE(v[0]->GetPosition().IsNear(CVector3(0.25f, 0.25f, 0), 1e-5f));
    EXPECT_TRUE(v[5]->GetPosition().IsNear(CVector3(1.75f, 0.75f, 0), 1e-5f));
}

TEST(PolygonTest, PushBorderOutwardSkipsACornerWithoutAnotherBorderEdge) {
    SquarePatch s;
    ASSERT_TRUE(s.patch.OrderBorderLoop());
    // Open the loop: the first edge's end now has no other border edge.
    const CVertex* open = s.patch.edges[0]->vertexB;
    // Removing the second edge of the ordered loop leaves the first edge's end with only one
    // border edge.
    s.patch.edges.DeleteAt(1);
    const CVector3 before = open->GetPosition();
    s.patch.PushBorderOutward(1.0f);
    EXPECT_EQ(open->GetPosition(), before);
    // No coordinate may become NaN or infinite from the open end.
    for (const CVertex* v : s.model.vertices) {
        EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
    }
}

// Starts a patch from one cube triangle and checks the queries and the tag setter against the
// cube's other triangles.
TEST(PolygonTest, PatchQueries) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    CPolygon patch;
    patch.triangles.Add(cube->triangles[0]);
    EXPECT_TRUE(patch.ContainsTriangle(cube->triangles[0]));
    EXPECT_EQ(patch.IndexOfTriangle(cube->triangles[1]), -1);
    EXPECT_TRUE(patch.SharesEdgeWithAny(cube->triangles[1]));
    int neighbours = 0;
    for (CTriangle* t : cube->triangles) {
        if (t == cube->triangles[0]) continue;
        std::unique_ptr<CEdge> shared = patch.FindEdgeSharedWith(t);
        // FindEdgeSharedWith gives an owned edge exactly when SharesEdgeWithAny is true, and the
        // edge's ends lie on both triangles.
        EXPECT_EQ(shared != nullptr, patch.SharesEdgeWithAny(t));
        if (shared == nullptr) continue;
        ++neighbours;
        EXPECT_TRUE(cube->triangles[0]->HasVertices(shared->vertexA, shared->vertexB));
        EXPECT_TRUE(t->HasVertices(shared->vertexA, shared->vertexB));
    }
    EXPECT_EQ(neighbours, 3) << "one neighbour across each edge of a closed cube";
    // Only the patch's triangles take the tag; the others keep 0.
    patch.SetTagOfTriangles(1);
    EXPECT_EQ(cube->triangles[0]->tag, 1);
    EXPECT_EQ(cube->triangles[1]->tag, 0);
}

TEST(PolygonTest, GetEdgeTakesCornerPairs) {
    CModelFixture model;
    CGroup* g = BuildSquare(model);
    const CTriangle* t = g->triangles[0];
    // Indices 0, 1 and 2 give the corner pairs (0, 1), (1, 2) and (2, 0); index 7 is expected to
    // give (2, 0) as well.
    const int pairs[4][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 0}};
    for (int index = 0; index < 4; ++index) {
        std::unique_ptr<CEdge> e = t->GetEdge(index == 3 ? 7 : index);
        EXPECT_EQ(e->vertexA, t->vertices[pairs[index][0]]);
        EXPECT_EQ(e->vertexB, t->vertices[pairs[index][1]]);
        // Edges made this way carry zero positions and are not chained.
        EXPECT_TRUE(e->posA.IsZero() && e->posB.IsZero() && !e->chained);
    }
}

TEST(PolygonTest, CoplanarFloodOnACube) {
    struct Case {
        float tolerance;
        int expected;
    };
    // Tolerance 0: one face. Below a right angle: still one face. Above it:
    // everything but the opposite face, measured against the start's normal.
    const Case cases[] = {{0.0f, 2}, {0.5f, 2}, {2.0f, 10}};
    for (const Case& c : cases) {
        CModelFixture model;
        CGroup* cube = BuildCube(model);
        CTriangle* start = cube->triangles[2];
        std::unique_ptr<CPolygon> patch = start->NewCoplanarPolygon(true, c.tolerance);
        ASSERT_EQ(patch->triangles.GetSize(), c.expected) << c.tolerance;
        EXPECT_EQ(patch->triangles[0], start);
        for (const CTriangle* t : patch->triangles)
            EXPECT_GT(t->faceNormal.Dot(start->faceNormal), c.tolerance == 2.0f ? -0.5f : 0.999f);
        // With reset set to true, every tag is back to 0 once the flood returns.
        for (const CTriangle* t : cube->triangles) EXPECT_EQ(t->tag, 0) << "tags reset";
    }
}

TEST(PolygonTest, CoplanarFloodWithoutResetLeavesTagsAndAngleFloodKeepsEqualNormals) {
    CModelFixture model;
    CGroup* strip = BuildStrip(model, 3);
    // Identical normals must pass an angle test, however the dot product rounds.
    std::unique_ptr<CPolygon> patch = strip->triangles[0]->NewCoplanarPolygon(false, 1e-6f);
    EXPECT_EQ(patch->triangles.GetSize(), 6);
    for (const CTriangle* t : strip->triangles) EXPECT_EQ(t->tag, 1);
}

TEST(PolygonTest, FloodsKeepTheDepthFirstVisitOrder) {
    // The starts 0, 4 and 11 are positions in this scrambled group list, so visit order depends on
    // how the floods scan neighbours.
    const std::vector<int> order = {5, 0, 9, 3, 7, 1, 11, 2, 8, 4, 10, 6};
    CModelFixture model;
    CGroup* g = BuildStrip(model, 6, order);
    for (int start : {0, 4, 11}) {
        std::vector<CTriangle*> expected;
        ClearTags(g);
        ReferenceCoplanar(g->triangles[start], expected);
        ClearTags(g);
        CPolygon patch;
        g->triangles[start]->CollectCoplanarPatch(patch, 0.0f, g->triangles[start]->faceNormal);
        EXPECT_EQ(patch.triangles.Items(), expected) << "coplanar from " << start;

        expected.clear();
        ClearTags(g);
        ReferenceUVElement(g->triangles[start], expected);
        ClearTags(g);
        CPolygon element;
        g->triangles[start]->CollectUVElement(element);
        EXPECT_EQ(element.triangles.Items(), expected) << "UV element from " << start;
        // The strip's UVs run on without a break, so each UV flood takes all 12 triangles.
        EXPECT_EQ(element.triangles.GetSize(), 12);
    }
}

TEST(PolygonTest, UVElementFloodStopsAtSeamsAndSurvivesLongStrips) {
    CModelFixture model;
    CGroup* g = BuildStrip(model, 4);
    // Move the UVs of the third square: its two triangles form their own element.
    for (int i = 4; i < 6; ++i)
        for (CTexCoord& c : g->triangles[i]->texCoords) c.u += 10;
    CPolygon first;
    g->triangles[0]->CollectUVElement(first);
    // The first element stops at the seam: the two squares before it, four triangles.
    EXPECT_EQ(first.triangles.GetSize(), 4);
    CPolygon middle;
    g->triangles[5]->CollectUVElement(middle);
    EXPECT_EQ(middle.triangles.GetSize(), 2);

    // Far deeper than a recursion per triangle could go on the call stack.
    CModelFixture big;
    // 100000 columns give 200000 triangles in one UV element.
    CGroup* strip = BuildStrip(big, 100000);
    CPolygon all;
    strip->triangles[0]->CollectUVElement(all);
    EXPECT_EQ(all.triangles.GetSize(), 200000);
}

TEST(PolygonTest, SelectedPatchFlood) {
    CModelFixture model;
    CGroup* g = BuildStrip(model, 4);
    // Triangle 3 joins the first square across x = 1; triangle 2 only
    // touches it at a corner.
    for (int i : {0, 1, 3, 6, 7}) g->triangles[i]->selected = true;
    CPolygon patch;
    g->triangles[1]->CollectSelectedPatch(patch);
    // The flood from triangle 1 takes 1, 0 and 3; 6 and 7 are not edge-connected to them.
    ASSERT_EQ(patch.triangles.GetSize(), 3);
    EXPECT_EQ(patch.triangles[0], g->triangles[1]);
    // Unselected triangles are marked on the way; the separate selected run is not.
    EXPECT_EQ(g->triangles[2]->tag, 1);
    EXPECT_EQ(g->triangles[4]->tag, 1);
    EXPECT_EQ(g->triangles[6]->tag, 0);
    EXPECT_EQ(g->triangles[7]->tag, 0);
}

TEST(PolygonTest, SelectAndDeselectKeepVerticesOfSelectedOutsideTriangles) {
    CModelFixture model;
    CGroup* g = BuildStrip(model, 2);
    CPolygon left;
    left.triangles.Add(g->triangles[0]);
    left.triangles.Add(g->triangles[1]);
    left.Select(true);
    // Selecting the left square selects its four corner vertices, 0 to 3.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(model.vertices[i]->selected);
    g->triangles[2]->SetSelected(true, true);  // uses vertices 2, 4, 5
    left.Select(false);
    EXPECT_FALSE(g->triangles[0]->selected);
    EXPECT_FALSE(model.vertices[0]->selected);
    EXPECT_FALSE(model.vertices[1]->selected);
    // Vertex 2 stays selected, while vertex 3, which triangle 2 does not use, is cleared.
    EXPECT_TRUE(model.vertices[2]->selected) << "still used by a selected triangle outside";
    EXPECT_FALSE(model.vertices[3]->selected);
}

TEST(PolygonTest, SelectCoplanarPatchesOfACubeCorner) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    // Vertex 0 lies on three faces of the cube, and each of its triangles floods to its whole
    // face: 3 faces x 2 triangles gives 6.
    model.vertices[0]->SelectCoplanarPatches(true);
    int selected = 0;
    for (const CTriangle* t : cube->triangles) {
        selected += t->selected ? 1 : 0;
        EXPECT_EQ(t->tag, 0);
    }
    EXPECT_EQ(selected, 6) << "the three faces meeting at the corner";
    EXPECT_FALSE(model.vertices[7]->selected) << "the opposite corner";

    CModelFixture hidden;
    CGroup* other = BuildCube(hidden);
    other->triangles[0]->visible = false;
    // Starting from a hidden triangle selects nothing anywhere on the cube.
    other->triangles[0]->SelectCoplanarPatch(true);
    for (const CTriangle* t : other->triangles) EXPECT_FALSE(t->selected);
}

TEST(PolygonTest, ScaleUVsAboutTheCentreOfTheirBounds) {
    CModelFixture model;
    CGroup* g = BuildStrip(model, 1);
    CPolygon patch;
    for (CTriangle* t : g->triangles) patch.triangles.Add(t);
    // The UVs span 0 to 1 with centre 0.5, so u becomes 0.5 + 2 * (u - 0.5) = 2u - 0.5; for
    // example 1 becomes 1.5.
    patch.ScaleUVs(2.0f);
    for (const CTriangle* t : g->triangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(t->texCoords[k].u, t->vertices[k]->x * 2 - 0.5f);
            EXPECT_FLOAT_EQ(t->texCoords[k].v, t->vertices[k]->y * 2 - 0.5f);
        }
}

TEST(PolygonTest, SplitSeamVerticesGivesTheNeighboursOfACubeFaceNewVertices) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    CPolygon face;
    face.triangles.Add(cube->triangles[0]);
    face.triangles.Add(cube->triangles[1]);
    std::vector<CVertex*> faceVertices;
    for (const CTriangle* t : face.triangles)
        for (CVertex* v : t->vertices)
            if (std::find(faceVertices.begin(), faceVertices.end(), v) == faceVertices.end()) faceVertices.push_back(v);
    ASSERT_EQ(faceVertices.size(), 4u);

    // Each of the face's four corners is shared with other faces, so each gets a copy: 8 + 4 = 12
    // vertices.
    face.SplitSeamVertices(model.vertices);
    EXPECT_EQ(model.vertices.GetSize(), 12);
    ExpectLinksConsistent(model);
    for (const CTriangle* t : face.triangles)
        for (const CVertex* v : t->vertices)
            EXPECT_NE(std::find(faceVertices.begin(), faceVertices.end(), v), faceVertices.end()) << "the face keeps its vertices";
    for (const CVertex* v : faceVertices)
        for (const CTriangle* t : v->triangles) EXPECT_TRUE(face.ContainsTriangle(t)) << "no longer shared";
    // The copies are appended at 8 to 11, unselected, used only by triangles outside the face and
    // placed where an original already is.
    for (int i = 8; i < 12; ++i) {
        const CVertex* copy = model.vertices[i];
        EXPECT_FALSE(copy->selected);
        EXPECT_FALSE(copy->triangles.IsEmpty()) << "the other faces at that corner";
        for (const CTriangle* t : copy->triangles) EXPECT_FALSE(face.ContainsTriangle(t));
        EXPECT_NE(model.vertices.FindByPosition(copy->x, copy->y, copy->z), copy) << "at an original's position";
    }
    // Tags used during the split are reset afterwards.
    for (const CVertex* v : model.vertices) EXPECT_EQ(v->tag, 0);
}

TEST(PolygonTest, SplitSeamVerticesSplitsDifferingTexCoords) {
    CModelFixture model;
    CGroup* g = BuildStrip(model, 2);
    // The right square maps the shared column (x = 1) elsewhere: a seam.
    for (int i = 2; i < 4; ++i)
        for (CTexCoord& c : g->triangles[i]->texCoords) c.v += 5;
    CPolygon patch;
    for (CTriangle* t : g->triangles) patch.triangles.Add(t);
    // The strip has 6 vertices; only the two at x = 1 carry different UVs on each side, so 6 + 2 =
    // 8.
    patch.SplitSeamVertices(model.vertices);
    EXPECT_EQ(model.vertices.GetSize(), 8) << "both seam vertices split";
    for (const CVertex* v : model.vertices) {
        // Afterwards each vertex has one texture coordinate across all its triangles; this reads
        // triangles[0], so every vertex here must still have a triangle.
        const CTexCoord* first = v->triangles[0]->GetTexCoord(v);
        for (const CTriangle* t : v->triangles) EXPECT_EQ(*t->GetTexCoord(v), *first);
    }
    ExpectLinksConsistent(model);
}

TEST(EdgeTest, IsBorderOf) {
    SquarePatch s;
    const CVertexArray& v = s.model.vertices;
    // The diagonal lies on both triangles, so it is no border; 2 to 1 lies on one triangle, and 1
    // to 3 on none, which still counts as a border.
    EXPECT_FALSE(CEdge(v[0], v[2]).IsBorderOf(s.patch));
    EXPECT_TRUE(CEdge(v[2], v[1]).IsBorderOf(s.patch));
    EXPECT_TRUE(CEdge(v[1], v[3]).IsBorderOf(s.patch)) << "no triangle uses it at all";
}

TEST(EdgeTest, CrossingWithPlane) {
    struct Case {
        const char* what;
        CVector3 a, b;
        bool crosses;
        CVector3 point;
    };
    // The plane z = 1 through P, Q, R.
    const CVector3 p(0, 0, 1), q(1, 0, 1), r(0, 1, 1);
    // Going by these cases, a crossing needs one end on the upper side, a point in the plane
    // counting as upper, and the other end below; the point is then where the segment meets the
    // plane.
    const Case cases[] = {
        {"through", {0, 0, 0}, {0, 0, 4}, true, {0, 0, 1}},
        {"downwards", {2, 2, 3}, {2, 2, 0}, true, {2, 2, 1}},
        {"both below", {0, 0, 0}, {5, 5, 0.5f}, false, {}},
        {"end in the plane counts as above", {0, 0, 2}, {0, 0, 1}, false, {}},
        {"from the plane downwards", {1, 0, 1}, {1, 0, 0}, true, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        CModelFixture model;
        CVertex* a = model.AddVertex(c.a.x, c.a.y, c.a.z);
        CVertex* b = model.AddVertex(c.b.x, c.b.y, c.b.z);
        // The point is preset to (9, 9, 9) and is checked only when a crossing is reported.
        CVector3 point(9, 9, 9);
        ASSERT_EQ(CEdge(a, b).CrossingWithPlane(p, q, r, point), c.crosses) << c.what;
        if (c.crosses) {
            EXPECT_TRUE(point.IsNear(c.point, 1e-6f)) << c.what;
        }
    }
}

}  // namespace
