// Subdivide 3, Turn Edge, Break Edge, Reverse Vertex Order and Flatten, with
// the edge split and edge turn shared with other code.
#include <functional>

#include "MeshEditFixtures.h"
#include "document/TurnSharedEdge.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "resources/CommandIds.h"

using namespace doctest;
using namespace meshtest;

namespace {

// Fixture over DocTest that adds texture-coordinate helpers. With them a test can check that each
// corner's coordinate still matches its vertex's position after an edit moves corners between
// triangles.
class EdgeEditsTest : public DocTest {
protected:
    // Each corner's texture coordinate from its vertex's position, so a
    // coordinate that travels with its corner keeps matching the position.
    static CTexCoord UVOf(const CVertex* v) { return CTexCoord(v->x * 0.5f + 0.1f, v->y * 0.25f + 0.2f); }

    // Overwrites every corner's texture coordinate with UVOf of its vertex. For example, a corner
    // at (1, 1, 0) gets (0.6, 0.45), from 1 * 0.5 + 0.1 and 1 * 0.25 + 0.2.
    static void MapFromPositions(CGroup* group) {
        for (CTriangle* t : group->triangles)
            for (int c = 0; c < 3; ++c) t->texCoords[c] = UVOf(t->vertices[c]);
    }
};

// --- Subdivide 3 --------------------------------------------------------------------------

TEST_F(EdgeEditsTest, SubdivideSplitsAtTheCentroidWithTheMeanUV) {
    // One triangle, (0,0,0), (3,0,0), (0,3,0), with hand-set UVs. Its centroid is (1, 1, 0). The
    // mean UV is u = (0 + 0.9 + 0.3) / 3 = 0.4 and v = (0 + 0.3 + 0.6) / 3 = 0.3, which every
    // part's third corner must carry.
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    CVertex* a = AddVertexAt(doc, 0, 0, 0);
    CVertex* b = AddVertexAt(doc, 3, 0, 0);
    CVertex* c = AddVertexAt(doc, 0, 3, 0);
    CTriangle* t = AddTriangle(group, a, b, c);
    t->texCoords[0] = CTexCoord(0.0f, 0.0f);
    t->texCoords[1] = CTexCoord(0.9f, 0.3f);
    t->texCoords[2] = CTexCoord(0.3f, 0.6f);
    CSmoothingGroup* smooth = doc.CreateSmoothingGroupEx("S", true);
    smooth->AddTriangle(t);
    // Normals are computed before the edit, so the parts' faceNormal checks below see values set
    // by Subdivide 3 itself. The winding a -> b -> c runs counter-clockwise in the xy plane, which
    // gives +z.
    doc.CalculateNormals();
    t->SetSelected(true, true);
    doc.RebuildSelection();

    // The command dispatch must report the id as handled before the result is inspected.
    ASSERT_TRUE(doc.OnCommand(ID_EDIT_SUBDIVIDE3));

    ASSERT_EQ(group->triangles.GetSize(), 3);
    // The three corners plus one new centre vertex, appended last at index 3.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 4);
    CVertex* centre = VertexAt(doc, 3);
    EXPECT_EQ(centre->GetPosition(), CVector3(1, 1, 0));
    EXPECT_TRUE(centre->selected);
    const CVertex* corners[3] = {a, b, c};
    const CTexCoord uvs[3] = {CTexCoord(0.0f, 0.0f), CTexCoord(0.9f, 0.3f), CTexCoord(0.3f, 0.6f)};
    // Part i spans the original edge from corners[i] to corners[i + 1] and ends at the centre. So
    // part 0 is (a, b, centre), part 1 is (b, c, centre) and part 2 is (c, a, centre), and each
    // old corner keeps its own UV.
    for (int i = 0; i < 3; ++i) {
        CTriangle* part = group->GetTriangle(i);
        EXPECT_EQ(part->vertices[0], corners[i]);
        EXPECT_EQ(part->vertices[1], corners[(i + 1) % 3]);
        EXPECT_EQ(part->vertices[2], centre);
        EXPECT_EQ(part->texCoords[0], uvs[i]);
        EXPECT_EQ(part->texCoords[1], uvs[(i + 1) % 3]);
        EXPECT_FLOAT_EQ(part->texCoords[2].u, 0.4f);
        EXPECT_FLOAT_EQ(part->texCoords[2].v, 0.3f);
        EXPECT_TRUE(part->selected);
        EXPECT_EQ(part->smoothingGroup, smooth);
        EXPECT_EQ(part->faceNormal, CVector3(0, 0, 1));  // t's winding kept
    }
    EXPECT_EQ(smooth->triangles.GetSize(), 3);
    // The three selected corners plus the new centre: the centre joins the selection.
    EXPECT_EQ(doc.selectedVertices.GetSize(), 4);
    EXPECT_EQ(LastLabel(doc), "Subdivide 3");
}

// Subdividing triangle 0 of the square gives 3 parts, so the square has 4 triangles. Breaking the
// border edge 0-3 then splits only the triangle (0, 2, 3) into two, giving 5. None of them gains a
// smoothing group, because the source triangles had none.
TEST_F(EdgeEditsTest, SubdivideAndBreakEdgeLeaveUnsmoothedTrianglesUnsmoothed) {
    CGroup* square = AddSquare(doc, "S");
    square->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    doc.OnEditSubdivide3();
    SelectOnly(doc, {VertexAt(doc, 0), VertexAt(doc, 3)});  // the border edge of the second triangle
    doc.OnEditBreakEdge();
    ASSERT_EQ(square->triangles.GetSize(), 5);
    for (CTriangle* t : square->triangles) EXPECT_EQ(t->smoothingGroup, nullptr);
}

// --- Turn Edge ----------------------------------------------------------------------------

TEST_F(EdgeEditsTest, TurnEdgeMovesTheDiagonalAndKeepsFacingAndUVs) {
    CGroup* square = AddSquare(doc, "S");  // (0, 1, 2) and (0, 2, 3)
    MapFromPositions(square);
    // Both triangles selected, so Turn Edge gets exactly the two it requires.
    square->SelectAll(true);
    doc.RebuildSelection();
    CVertex* v[4];
    for (int i = 0; i < 4; ++i) v[i] = VertexAt(doc, i);

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_TURN_EDGE));

    CTriangle* a = square->GetTriangle(0);
    CTriangle* b = square->GetTriangle(1);
    // After the turn both triangles hold the other diagonal, 1-3, and neither still spans 0-2.
    EXPECT_TRUE(a->HasVertices(v[1], v[3]));
    EXPECT_TRUE(b->HasVertices(v[1], v[3]));
    EXPECT_FALSE(a->HasVertex(v[0]) && a->HasVertex(v[2]));
    EXPECT_FALSE(b->HasVertex(v[0]) && b->HasVertex(v[2]));
    for (CTriangle* t : {a, b}) {
        EXPECT_EQ(FacingOf(t), CVector3(0, 0, 1));
        EXPECT_EQ(t->faceNormal, CVector3(0, 0, 1));
        // Every corner's UV still equals UVOf of its vertex. The turn must carry each coordinate
        // with its corner rather than keep it at a slot index.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t->texCoords[c], UVOf(t->vertices[c])) << c;
    }
    EXPECT_EQ(LastLabel(doc), "Turn Edge");
}

// Calls TurnSharedEdge directly on triangles from two squares 5 units apart. They share no edge,
// so exactly one message is shown and a's corners stay as they were.
TEST_F(EdgeEditsTest, TurnSharedEdgeRefusesTrianglesWithoutOneSharedEdge) {
    CGroup* left = AddSquare(doc, "L");
    CGroup* right = AddSquare(doc, "R", 5, 0);
    CTriangle* a = left->GetTriangle(0);
    CTriangle* b = right->GetTriangle(0);
    CVertex* before[3] = {a->vertices[0], a->vertices[1], a->vertices[2]};

    TurnSharedEdge(a, b);

    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Selected triangles must have one shared edge");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a->vertices[c], before[c]);

    // On a shared edge it turns without touching the texture coordinates.
    TurnSharedEdge(left->GetTriangle(0), left->GetTriangle(1));
    EXPECT_TRUE(left->GetTriangle(0)->HasVertices(VertexAt(doc, 1), VertexAt(doc, 3)));
    // The successful turn on the left square adds no second message.
    EXPECT_EQ(host->messages.size(), 1u);
}

// --- the messages of Turn Edge and Break Edge -----------------------------------------------

TEST_F(EdgeEditsTest, RefusedEditsShowTheirMessageAndChangeNothing) {
    // Each row builds two squares, A and B, selects as given and runs the command. It then expects
    // one Ok message with an empty caption, no new history step, still 8 vertices and an unturned
    // first triangle.
    struct SCase {
        const char* name;
        int command;
        std::function<void(CZelkDoc&)> select;
        const char* message;
    } cases[] = {
        {"one triangle", ID_EDIT_TURN_EDGE,
         [](CZelkDoc& d) { d.GetGroup(0)->GetTriangle(0)->SetSelected(true, true); },
         "Select exactly 2 triangles."},
        {"three triangles", ID_EDIT_TURN_EDGE,
         [](CZelkDoc& d) {
             d.GetGroup(0)->SelectAll(true);
             d.GetGroup(1)->GetTriangle(0)->SetSelected(true, true);
         },
         "Too much triangles selected. Select exactly 2 triangles."},
        {"two triangles apart", ID_EDIT_TURN_EDGE,
         [](CZelkDoc& d) {
             d.GetGroup(0)->GetTriangle(0)->SetSelected(true, true);
             d.GetGroup(1)->GetTriangle(0)->SetSelected(true, true);
         },
         "Selected triangles must have one shared edge"},
        {"one vertex", ID_EDIT_BREAK_EDGE, [](CZelkDoc& d) { VertexAt(d, 0)->selected = true; },
         "Select exactly 2 vertices."},
        {"three vertices", ID_EDIT_BREAK_EDGE,
         [](CZelkDoc& d) { d.GetGroup(0)->GetTriangle(0)->SetSelected(true, true); },
         "Select exactly 2 vertices."},
        {"opposite corners of the quad", ID_EDIT_BREAK_EDGE,
         [](CZelkDoc& d) {
             // Vertices 1 and 3 lie across the square, but the square is split along 0-2, so no
             // triangle has 1-3 as an edge.
             VertexAt(d, 1)->selected = true;
             VertexAt(d, 3)->selected = true;
         },
         "This is not an edge."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document and a cleared message list, so each row's count of one message starts
        // from zero.
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        AddSquare(doc, "A");
        AddSquare(doc, "B", 5, 0);
        c.select(doc);
        doc.RebuildSelection();
        // Recorded so a refused command can be shown to add no undo step.
        const int steps = doc.history.GetSize();

        ASSERT_TRUE(doc.OnCommand(c.command));

        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, c.message);
        EXPECT_EQ(host->messages[0].caption, "");
        EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
        EXPECT_EQ(doc.history.GetSize(), steps);
        // Two squares of 4 vertices each: no middle vertex was added.
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
        EXPECT_TRUE(doc.GetGroup(0)->GetTriangle(0)->HasVertices(VertexAt(doc, 0), VertexAt(doc, 2)));
    }
}

// --- Break Edge and SplitEdge -----------------------------------------------------------------

TEST_F(EdgeEditsTest, BreakEdgeSplitsOneTriangleOnABorderAndTwoInside) {
    // The square's corners are 0 (0,0), 1 (1,0), 2 (1,1) and 3 (0,1). Edges 0-1 and 3-0 border one
    // triangle, so 2 triangles become 3. The diagonal 0-2 is inside, so both triangles split and
    // there are 4.
    struct SCase {
        const char* name;
        int first, second;   // the edge's vertices
        int triangles;       // triangles afterwards
        CVector3 middle;
    } cases[] = {
        {"border edge", 0, 1, 3, CVector3(0.5f, 0, 0)},
        {"border edge taken backwards", 3, 0, 3, CVector3(0, 0.5f, 0)},
        {"inner edge", 0, 2, 4, CVector3(0.5f, 0.5f, 0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* square = AddSquare(doc, "S");
        MapFromPositions(square);
        square->SelectAll(true);  // the whole square selected, then only the edge's ends
        doc.RebuildSelection();
        // Reduces the selection to just the two ends of the edge under test.
        SelectOnly(doc, {VertexAt(doc, c.first), VertexAt(doc, c.second)});

        ASSERT_TRUE(doc.OnCommand(ID_EDIT_BREAK_EDGE));

        ASSERT_EQ(square->triangles.GetSize(), c.triangles);
        // The new middle vertex is appended after the square's four.
        CVertex* middle = VertexAt(doc, 4);
        EXPECT_EQ(middle->GetPosition(), c.middle);
        // Afterwards only the middle vertex is selected and, as the loop checks, no triangle is.
        EXPECT_EQ(SelectedList(doc), std::vector<CVertex*>{middle});
        for (CTriangle* t : square->triangles) {
            EXPECT_FALSE(t->selected);
            EXPECT_EQ(FacingOf(t), CVector3(0, 0, 1));
            // Positions map linearly to UVs, so every corner's midpoint UV matches its position.
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(t->texCoords[k].u, UVOf(t->vertices[k]).u);
                EXPECT_FLOAT_EQ(t->texCoords[k].v, UVOf(t->vertices[k]).v);
            }
        }
        // On a border edge the one split triangle becomes 2 users of the middle. On the inner edge
        // both triangles split, giving 4.
        EXPECT_EQ(middle->triangles.GetSize(), c.triangles == 3 ? 2 : 4);
        EXPECT_EQ(LastLabel(doc), "Break Edge");
    }
}

// Calls SplitEdge directly at a given point, (0.25, 0.25), rather than the edge's midpoint, across
// a diagonal whose two sides map to different UVs.
TEST_F(EdgeEditsTest, SplitEdgeAcrossAUVSeamGivesEachSideItsOwnMiddle) {
    CGroup* square = AddSquare(doc, "S");
    // The diagonal 0-2 is a seam: the second triangle maps elsewhere.
    MapFromPositions(square);
    CTriangle* second = square->GetTriangle(1);
    // Shifting every u of the second triangle by 5 makes vertices 0 and 2 carry different UVs on
    // each side of the diagonal.
    for (CTexCoord& uv : second->texCoords) uv.u += 5.0f;
    const CVector3 point(0.25f, 0.25f, 0.0f);

    CVertex* middle = doc.SplitEdge(VertexAt(doc, 0), VertexAt(doc, 2), &point);

    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->GetPosition(), point);
    // Unlike Break Edge, the direct call leaves the new vertex unselected.
    EXPECT_FALSE(middle->selected);
    ASSERT_EQ(square->triangles.GetSize(), 4);
    // The first two halves come from triangle 0, the last two from triangle 1;
    // the middle's UV is the middle of the edge's UVs on each side.
    for (int i = 0; i < 4; ++i) {
        const CTriangle* t = square->GetTriangle(i);
        const float shift = i < 2 ? 0.0f : 5.0f;
        // Edge UVs are (0.1, 0.2) at vertex 0 and (0.6, 0.45) at vertex 2, whose mean is (0.35,
        // 0.325). This is not UVOf of the split point, and the second side adds its shift of 5 to
        // u.
        EXPECT_FLOAT_EQ(t->GetTexCoord(middle)->u, 0.35f + shift);
        EXPECT_FLOAT_EQ(t->GetTexCoord(middle)->v, 0.325f);
    }
    // Vertices that share no triangle: nothing to split.
    CVertex* loose = AddVertexAt(doc, 7, 7, 7);
    const int vertices = doc.workingState->vertices.GetSize();
    // Vertex 0 and the loose vertex share no triangle, so the call returns null and appends no
    // vertex.
    EXPECT_EQ(doc.SplitEdge(VertexAt(doc, 0), loose, nullptr), nullptr);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), vertices);
}

// --- Reverse Vertex Order and Flatten -----------------------------------------------------------

TEST_F(EdgeEditsTest, ReverseTwiceRestoresTheModel) {
    // Reversing every triangle twice must give back the exact corner order, UVs and corner
    // normals.
    CGroup* cube = AddCube(doc, "C");
    MapFromPositions(cube);
    doc.CalculateNormals();
    struct SSnapshot {
        CVertex* corners[3];
        CTexCoord uvs[3];
        CVector3 normals[3];
        CVector3 face;
    };
    auto snapshot = [&] {
        std::vector<SSnapshot> all;
        for (CTriangle* t : cube->triangles) {
            SSnapshot s{};
            for (int c = 0; c < 3; ++c) {
                s.corners[c] = t->vertices[c];
                s.uvs[c] = t->texCoords[c];
                s.normals[c] = t->cornerNormals[c];
            }
            s.face = t->faceNormal;
            all.push_back(s);
        }
        return all;
    };
    const std::vector<SSnapshot> before = snapshot();
    cube->SelectAll(true);
    doc.RebuildSelection();

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER));
    EXPECT_EQ(LastLabel(doc), "Reverse Vertex Order");
    // One reversal negates each triangle's face normal.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(cube->GetTriangle(static_cast<int>(i))->faceNormal, -before[i].face);

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER));
    const std::vector<SSnapshot> after = snapshot();
    for (size_t i = 0; i < before.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(after[i].corners[c], before[i].corners[c]);
            EXPECT_EQ(after[i].uvs[c], before[i].uvs[c]);
            EXPECT_EQ(after[i].normals[c], before[i].normals[c]);
        }
}

// Flatten moves each selected vertex's coordinate on one axis to the selection's mean there and
// leaves the other two coordinates alone.
TEST_F(EdgeEditsTest, FlattenPutsTheSelectionOnTheMeanPlane) {
    struct SCase {
        int command;
        int axis;
        float level;  // the mean of the selection's coordinate on the axis
        const char* label;
    } cases[] = {
        {ID_EDIT_FLATTEN_X, 0, 0.5f, "Flattern X"},
        {ID_EDIT_FLATTEN_Y, 1, 0.5f, "Flattern Y"},
        {ID_EDIT_FLATTEN_Z, 2, 0.25f, "Flattern Z"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(doc.OnNewDocument());
        AddCube(doc, "C");
        // Corners (0, 0, 0), (1, 0, 0), (0, 1, 0) and (1, 1, 1).
        const std::vector<CVertex*> chosen = {VertexAt(doc, 0), VertexAt(doc, 1), VertexAt(doc, 2), VertexAt(doc, 7)};
        std::vector<CVector3> before;
        for (CVertex* v : chosen) before.push_back(v->GetPosition());
        SelectOnly(doc, chosen);
        // Vertex 6 is not selected and must not move.
        const CVector3 untouched = VertexAt(doc, 6)->GetPosition();

        ASSERT_TRUE(doc.OnCommand(c.command));

        for (size_t i = 0; i < chosen.size(); ++i) {
            CVector3 expected = before[i];
            expected[c.axis] = c.level;
            EXPECT_EQ(chosen[i]->GetPosition(), expected);
        }
        EXPECT_EQ(VertexAt(doc, 6)->GetPosition(), untouched);
        EXPECT_EQ(LastLabel(doc), c.label);
    }
}

// With nothing selected, none of these commands adds a history step.
TEST_F(EdgeEditsTest, SelectionlessEditsRecordNothingButFlattenOfOneVertexDoes) {
    AddSquare(doc, "S");
    const int steps = doc.history.GetSize();
    for (int command : {ID_EDIT_SUBDIVIDE3, ID_EDIT_REVERSE_VERTEX_ORDER, ID_EDIT_FLATTEN_X, ID_EDIT_FLATTEN_Y,
                        ID_EDIT_FLATTEN_Z})
        ASSERT_TRUE(doc.OnCommand(command));
    EXPECT_EQ(doc.history.GetSize(), steps);

    // Flattening a single vertex still records a step, though the mean of one x is that vertex's
    // own x, so (1, 1, 0) is unchanged.
    SelectOnly(doc, {VertexAt(doc, 2)});
    ASSERT_TRUE(doc.OnCommand(ID_EDIT_FLATTEN_X));
    EXPECT_EQ(VertexAt(doc, 2)->GetPosition(), CVector3(1, 1, 0));
    EXPECT_EQ(LastLabel(doc), "Flattern X");
}

// Runs without the document fixture. A scoped recording host catches any message, and the test
// expects none.
TEST(TryTurnSharedEdgeTest, TurnsSilentlyAndOnlyConvexPairs) {
    CScopedRecordingHost host;
    CVertex p0(0, 0, 0, false), p1(2, 0, 0, false), p2(2, 2, 0, false), p3(0, 2, 0, false), far(5, 5, 0, false);
    {
        // A 2 by 2 square split on p0-p2. With axis 2 given the quad is checked, it is convex, and
        // it turns to p1-p3.
        CTriangle a(&p0, &p1, &p2), b(&p0, &p2, &p3);
        EXPECT_TRUE(TryTurnSharedEdge(&a, &b, 2));
        EXPECT_TRUE(a.HasVertex(&p1) && a.HasVertex(&p3));
        EXPECT_TRUE(b.HasVertex(&p1) && b.HasVertex(&p3));
    }
    {
        // A dart: (0, 0), (2, 0), (0.5, 0.5), (0, 2): turning would fold the pair.
        CVertex reflex(0.5f, 0.5f, 0, false);
        // The pair shares p0-reflex. Turning to p1-p3 would fold, so the call returns false and
        // both triangles keep reflex and p0.
        CTriangle a(&p0, &p1, &reflex), b(&p0, &reflex, &p3);
        EXPECT_FALSE(TryTurnSharedEdge(&a, &b, 2));
        EXPECT_TRUE(a.HasVertex(&reflex) && b.HasVertex(&reflex) && a.HasVertex(&p0) && b.HasVertex(&p0));
        EXPECT_TRUE(TryTurnSharedEdge(&a, &b)) << "without an axis the shape is not checked";
    }
    {
        // These triangles share only p2, not an edge, so there is nothing to turn.
        CTriangle a(&p0, &p1, &p2), b(&p3, &far, &p2);
        EXPECT_FALSE(TryTurnSharedEdge(&a, &b, 2));
    }
    EXPECT_TRUE(host->messages.empty());
}

}  // namespace
