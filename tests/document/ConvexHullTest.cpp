// Create Convex Hull and Extrude Edges.
#include <set>

#include "MeshEditFixtures.h"
#include "resources/CommandIds.h"

using namespace doctest;
using namespace meshtest;

namespace {

class ConvexHullTest : public DocTest {
protected:
    // The eight corners of the cube [0, 2]^3 as loose vertices, with the
    // centre inserted after the fifth corner; all selected.
    std::vector<CVertex*> CubeCornersAndCentre(CVertex*& centre) {
        std::vector<CVertex*> vertices;
        for (int i = 0; i < 8; ++i) {
            vertices.push_back(AddVertexAt(doc, 2.0f * static_cast<float>(i & 1), 2.0f * static_cast<float>((i >> 1) & 1),
                                           2.0f * static_cast<float>((i >> 2) & 1)));
            if (i == 4) vertices.push_back(centre = AddVertexAt(doc, 1, 1, 1));
        }
        SelectOnly(doc, vertices);
        return vertices;
    }
};

// --- Create Convex Hull ---------------------------------------------------------------------

TEST_F(ConvexHullTest, CubeCornersGiveTwelveOutwardTrianglesWithoutTheCentre) {
    CVertex* centre = nullptr;
    std::vector<CVertex*> vertices = CubeCornersAndCentre(centre);

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CONVEX_HULL));

    CGroup* hull = LastGroup(doc);
    EXPECT_EQ(hull->name, "Convex Hull");
    ASSERT_EQ(hull->triangles.GetSize(), 12);
    float area = 0.0f;
    std::set<CVertex*> used;
    for (CTriangle* t : hull->triangles) {
        EXPECT_FALSE(t->HasVertex(centre));
        EXPECT_GT(t->faceNormal.Dot(Centroid(t) - CVector3(1, 1, 1)), 0.0f);
        EXPECT_EQ(t->faceNormal, FacingOf(t));
        EXPECT_TRUE(t->selected);
        EXPECT_EQ(t->smoothingGroup, doc.lastSmoothingGroup);
        area += t->Area();
        used.insert(t->vertices, t->vertices + 3);
    }
    EXPECT_FLOAT_EQ(area, 24.0f);  // no face covered twice
    EXPECT_EQ(used.size(), 8u);
    // No vertex was made or moved.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 9);
    EXPECT_EQ(centre->GetPosition(), CVector3(1, 1, 1));
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Convex Hull");
    EXPECT_EQ(doc.lastSmoothingGroup->triangles.GetSize(), 12);
    for (CVertex* v : doc.workingState->vertices) EXPECT_EQ(v->tag, 0);
    EXPECT_EQ(LastLabel(doc), "Create Convex Hull");
}

TEST_F(ConvexHullTest, VerticesOnOrBarelyInFrontOfAFaceLeaveTheHullAlone) {
    CVertex* centre = nullptr;
    CubeCornersAndCentre(centre);
    // On the middle of the +x face, and a hair outside the -y face.
    CVertex* onFace = AddVertexAt(doc, 2, 1, 1);
    CVertex* hair = AddVertexAt(doc, 1, -1e-7f, 1);
    onFace->selected = true;
    hair->selected = true;
    doc.RebuildSelection();

    doc.OnEditConvexHull();

    CGroup* hull = LastGroup(doc);
    EXPECT_EQ(hull->triangles.GetSize(), 12);
    for (CTriangle* t : hull->triangles) {
        EXPECT_FALSE(t->HasVertex(onFace));
        EXPECT_FALSE(t->HasVertex(hair));
    }
}

TEST_F(ConvexHullTest, RefusedHullsShowTheirMessageAndLeaveTheModelAlone) {
    struct SCase {
        const char* name;
        std::vector<CVector3> points;
        const char* message;
    } cases[] = {
        {"three vertices", {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)}, "Select at least 4 vertices"},
        {"a flat square",
         {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0)},
         "All vertices are on same plane"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        AddSquare(doc, "Other", 5, 5);
        std::vector<CVertex*> vertices;
        for (const CVector3& p : c.points) vertices.push_back(AddVertexAt(doc, p.x, p.y, p.z));
        SelectOnly(doc, vertices);
        const int steps = doc.history.GetSize();
        const int smoothingGroups = doc.workingState->smoothingGroups.GetSize();

        ASSERT_TRUE(doc.OnCommand(ID_EDIT_CONVEX_HULL));

        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, c.message);
        EXPECT_EQ(host->messages[0].caption, "Create Convex Hull");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Information);
        EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
        EXPECT_EQ(doc.history.GetSize(), steps);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
        EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), smoothingGroups);
        for (CVertex* v : vertices) {
            EXPECT_TRUE(v->triangles.IsEmpty());
            EXPECT_EQ(v->tag, 0);
        }
        EXPECT_EQ(SelectedList(doc), vertices);
    }
}

// --- Extrude Edges -----------------------------------------------------------------------------

TEST_F(ConvexHullTest, ExtrudingOneBorderEdgeAddsAZeroWidthQuad) {
    CGroup* square = AddSquare(doc, "S");  // (0, 1, 2) and (0, 2, 3)
    CVertex* a = VertexAt(doc, 0);
    CVertex* b = VertexAt(doc, 1);
    SelectOnly(doc, {a, b});

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_EXTRUDE_EDGES));

    CGroup* strip = LastGroup(doc);
    ASSERT_NE(strip, square);
    EXPECT_EQ(strip->name, "Extrude Edges");
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 6);
    CVertex* a2 = VertexAt(doc, 4);
    CVertex* b2 = VertexAt(doc, 5);
    EXPECT_EQ(a2->GetPosition(), a->GetPosition());
    EXPECT_EQ(b2->GetPosition(), b->GetPosition());
    ASSERT_EQ(strip->triangles.GetSize(), 2);
    const CVertex* expected[2][3] = {{a2, b2, a}, {b2, b, a}};
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(strip->GetTriangle(i)->vertices[c], expected[i][c]);
        EXPECT_FLOAT_EQ(strip->GetTriangle(i)->Area(), 0.0f);
        EXPECT_EQ(strip->GetTriangle(i)->smoothingGroup, doc.lastSmoothingGroup);
    }
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Extrude Edges");
    EXPECT_EQ(SelectedList(doc), (std::vector<CVertex*>{a2, b2}));
    EXPECT_FALSE(a->selected);

    // Pulling the copies out opens a quad facing the square's way round the edge.
    for (CVertex* v : {a2, b2}) v->y -= 1.0f;
    for (CTriangle* t : strip->triangles) EXPECT_EQ(FacingOf(t), CVector3(0, 0, 1));
    EXPECT_EQ(LastLabel(doc), "Extrude Edges");
}

TEST_F(ConvexHullTest, ExtrudingATrianglesEdgesMakesOneConnectedStrip) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    CVertex* corner[3] = {AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 1, 0, 0), AddVertexAt(doc, 0, 1, 0)};
    CTriangle* face = AddTriangle(group, corner[0], corner[1], corner[2]);
    SelectOnly(doc, {corner[0], corner[1], corner[2]});

    doc.OnEditExtrudeEdges();

    CGroup* strip = LastGroup(doc);
    ASSERT_EQ(strip->triangles.GetSize(), 6);
    // The copies of a corner made for its two edges were welded: three new vertices.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 6);
    std::vector<CVertex*> copies = SelectedList(doc);
    ASSERT_EQ(copies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copies[static_cast<size_t>(i)]->GetPosition(), corner[i]->GetPosition());
        EXPECT_EQ(copies[static_cast<size_t>(i)]->triangles.GetSize(), 3);  // two strips meet at each
    }
    for (int i = 0; i < 3; ++i) {
        CVertex* p = corner[i];
        CVertex* q = corner[(i + 1) % 3];
        // The old edge is now inside: the face and one strip triangle, run opposite ways.
        int users = 0;
        for (CTriangle* t : p->triangles) {
            if (!t->HasVertex(q)) continue;
            ++users;
            const int cp = t->CornerOf(p);
            const bool pThenQ = t->CornerOf(q) == (cp + 1) % 3;
            EXPECT_EQ(pThenQ, t == face);
        }
        EXPECT_EQ(users, 2);
        // The new border runs between the copies, used by one strip triangle.
        CVertex* p2 = copies[static_cast<size_t>(i)];
        CVertex* q2 = copies[static_cast<size_t>((i + 1) % 3)];
        int borderUsers = 0;
        for (CTriangle* t : p2->triangles) borderUsers += t->HasVertex(q2) ? 1 : 0;
        EXPECT_EQ(borderUsers, 1);
    }
}

TEST_F(ConvexHullTest, AnEdgeOfNoLengthGetsNoWall) {
    // One triangle (a, b, c) whose a and b were snapped onto one position.
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    CVertex* a = AddVertexAt(doc, 0, 0, 0);
    CVertex* b = AddVertexAt(doc, 0, 0, 0);
    CVertex* c = AddVertexAt(doc, 0, 1, 0);
    AddTriangle(group, a, b, c);
    doc.SelectAll();

    doc.OnEditExtrudeEdges();

    EXPECT_EQ(TriangleOnOneVertexTwice(doc), "");
    // Walls along b-c and c-a only; the copies of a and b coincide and weld.
    CGroup* strip = LastGroup(doc);
    ASSERT_EQ(strip->name, "Extrude Edges");
    EXPECT_EQ(strip->triangles.GetSize(), 4);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 5);
    EXPECT_EQ(doc.selectedVertices.GetSize(), 2);
    for (CTriangle* t : strip->triangles) EXPECT_FALSE(t->HasVertices(a, b)) << "a wall along the edge a-b";
    EXPECT_EQ(LastLabel(doc), "Extrude Edges");
}

TEST_F(ConvexHullTest, ExtrudingWithoutAnEdgeStillRecordsTheEmptyStrip) {
    AddSquare(doc, "S");
    SelectOnly(doc, {VertexAt(doc, 1), VertexAt(doc, 3)});  // opposite corners: no common triangle

    doc.OnEditExtrudeEdges();

    EXPECT_EQ(LastGroup(doc)->name, "Extrude Edges");
    EXPECT_TRUE(LastGroup(doc)->triangles.IsEmpty());
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Extrude Edges");
    EXPECT_TRUE(doc.selectedVertices.IsEmpty());
    EXPECT_FALSE(VertexAt(doc, 1)->selected);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
    EXPECT_EQ(LastLabel(doc), "Extrude Edges");
}

}  // namespace
