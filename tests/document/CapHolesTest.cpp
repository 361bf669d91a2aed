// Cap Holes and the ear cutting of TriangulatePolygon.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "MeshEditFixtures.h"
#include "resources/CommandIds.h"

using namespace doctest;
using namespace meshtest;

namespace {

class CapHolesTest : public DocTest {
protected:
    // A unit cube without its top (+z) face, or also without its bottom (-z)
    // face: an open box or a square tube.
    CGroup* AddOpenBox(bool openBottom) {
        CGroup* box = AddCube(doc, "Box");
        box->DeleteTriangle(box->GetTriangle(3));  // +z
        box->DeleteTriangle(box->GetTriangle(2));
        if (openBottom) {
            box->DeleteTriangle(box->GetTriangle(1));  // -z
            box->DeleteTriangle(box->GetTriangle(0));
        }
        doc.CalculateNormals();
        return box;
    }

    // The vertices of the cube at height z, in list order.
    std::vector<CVertex*> CornersAtHeight(float z) const {
        std::vector<CVertex*> result;
        for (CVertex* v : doc.workingState->vertices)
            if (v->z == z) result.push_back(v);
        return result;
    }

    // A closed outline in the z = 0 plane: the points, then the first again.
    CVertexArray Outline(const std::vector<std::pair<float, float>>& points) {
        CVertexArray outline;
        for (const auto& [x, y] : points) outline.Add(AddVertexAt(doc, x, y, 0));
        outline.Add(outline.GetAt(0));
        return outline;
    }

    static float SignedAreaZ(const CTriangle* t) {
        const CVector3 p0 = t->CornerPosition(0);
        return (t->CornerPosition(1) - p0).Cross(t->CornerPosition(2) - p0).z * 0.5f;
    }
};

// --- Cap Holes -------------------------------------------------------------------------------

TEST_F(CapHolesTest, SquareHoleGetsTwoOutwardTrianglesInCap) {
    AddOpenBox(false);
    SelectOnly(doc, CornersAtHeight(1.0f));

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

    CGroup* cap = LastGroup(doc);
    EXPECT_EQ(cap->name, "Cap");
    ASSERT_EQ(cap->triangles.GetSize(), 2);
    CSmoothingGroup* smooth = doc.lastSmoothingGroup;
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(smooth->name, "Cap");
    EXPECT_EQ(smooth->triangles.GetSize(), 2);
    for (CTriangle* t : cap->triangles) {
        EXPECT_EQ(t->faceNormal, CVector3(0, 0, 1));
        for (const CVector3& n : t->cornerNormals) EXPECT_EQ(n, CVector3(0, 0, 1));
        EXPECT_EQ(t->smoothingGroup, smooth);
        EXPECT_TRUE(t->selected);
    }
    EXPECT_FLOAT_EQ(cap->GetTriangle(0)->Area() + cap->GetTriangle(1)->Area(), 1.0f);
    // The fill and only the fill is selected; no vertex keeps a mark.
    EXPECT_EQ(SelectedList(doc), CornersAtHeight(1.0f));
    for (CVertex* v : doc.workingState->vertices) EXPECT_EQ(v->tag, 0);
    EXPECT_EQ(LastLabel(doc), "Cap Holes");
}

TEST_F(CapHolesTest, TwoHolesAreFilledInOneCommandFromTheirOwnBorders) {
    AddOpenBox(true);
    doc.SelectAll();

    doc.OnEditCapHoles();

    CGroup* cap = LastGroup(doc);
    ASSERT_EQ(cap->triangles.GetSize(), 4);
    int up = 0;
    int down = 0;
    for (CTriangle* t : cap->triangles) {
        const float z = t->CornerPosition(0).z;
        for (int c = 1; c < 3; ++c) EXPECT_EQ(t->CornerPosition(c).z, z);  // one hole per triangle
        EXPECT_EQ(t->faceNormal, CVector3(0, 0, z == 1.0f ? 1.0f : -1.0f));
        (z == 1.0f ? up : down)++;
    }
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 2);
}

TEST_F(CapHolesTest, HoleThroughAnUnselectedVertexStaysOpen) {
    AddOpenBox(true);
    doc.SelectAll();
    CornersAtHeight(1.0f)[2]->selected = false;
    doc.RebuildSelection();

    doc.OnEditCapHoles();

    CGroup* cap = LastGroup(doc);
    ASSERT_EQ(cap->triangles.GetSize(), 2);
    for (CTriangle* t : cap->triangles) EXPECT_EQ(t->faceNormal, CVector3(0, 0, -1));
}

TEST_F(CapHolesTest, NothingSelectedStillMakesTheEmptyCapAndRecordsIt) {
    AddOpenBox(false);
    const int groups = doc.workingState->groups.GetSize();
    doc.OnEditCapHoles();
    ASSERT_EQ(doc.workingState->groups.GetSize(), groups + 1);
    EXPECT_EQ(LastGroup(doc)->name, "Cap");
    EXPECT_TRUE(LastGroup(doc)->triangles.IsEmpty());
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Cap");
    EXPECT_EQ(LastLabel(doc), "Cap Holes");
}

// Each model below, capped with the listed vertices selected, is closed:
// every edge is used by exactly two triangles, which run it opposite ways
// (so the cap faces like the surface round it), and an outline of n
// corners gets n - 2 triangles.
struct SCapCase {
    const char* name;
    // Builds the model and returns the vertices to select.
    std::vector<CVertex*> (*build)(CZelkDoc& doc);
    int capTriangles;
};

// An open square of two triangles, split along the diagonal 0-2 or 1-3.
std::vector<CVertex*> OpenSquare(CZelkDoc& doc, bool otherDiagonal) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Square"));
    std::vector<CVertex*> v;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        v.push_back(AddVertexAt(doc, x, y, 0));
    if (otherDiagonal) {
        AddTriangle(group, v[0], v[1], v[3]);
        AddTriangle(group, v[1], v[2], v[3]);
    } else {
        AddTriangle(group, v[0], v[1], v[2]);
        AddTriangle(group, v[0], v[2], v[3]);
    }
    return v;
}

// A cube with its +z face, or also its -z face, taken away.
std::vector<CVertex*> OpenCube(CZelkDoc& doc, bool openBottom) {
    CGroup* box = AddCube(doc, "Box");
    box->DeleteTriangle(box->GetTriangle(3));
    box->DeleteTriangle(box->GetTriangle(2));
    if (openBottom) {
        box->DeleteTriangle(box->GetTriangle(1));
        box->DeleteTriangle(box->GetTriangle(0));
    }
    std::vector<CVertex*> selected;
    for (CVertex* v : doc.workingState->vertices)
        if (openBottom || v->z == 1.0f) selected.push_back(v);
    return selected;
}

// A fan of six triangles round an unselected centre; its rim is selected.
std::vector<CVertex*> HexagonFan(CZelkDoc& doc) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Fan"));
    CVertex* centre = AddVertexAt(doc, 0, 0, 0);
    std::vector<CVertex*> rim;
    for (int k = 0; k < 6; ++k) {
        const float angle = static_cast<float>(k) * 3.14159265f / 3.0f;
        rim.push_back(AddVertexAt(doc, std::cos(angle), std::sin(angle), 0));
    }
    for (int k = 0; k < 6; ++k) AddTriangle(group, centre, rim[k], rim[(k + 1) % 6]);
    return rim;
}

std::vector<CVertex*> SingleTriangle(CZelkDoc& doc) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    std::vector<CVertex*> v = {AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 2, 0, 0), AddVertexAt(doc, 0, 1, 0)};
    AddTriangle(group, v[0], v[1], v[2]);
    return v;
}

class CapClosesTest : public CapHolesTest, public ::testing::WithParamInterface<SCapCase> {};

TEST_P(CapClosesTest, EveryEdgeIsUsedTwiceAndRunOppositeWays) {
    SelectOnly(doc, GetParam().build(doc));
    doc.CalculateNormals();

    doc.OnEditCapHoles();

    CGroup* cap = LastGroup(doc);
    ASSERT_EQ(cap->name, "Cap");
    EXPECT_EQ(cap->triangles.GetSize(), GetParam().capTriangles);
    // Directed edge -> how often a triangle runs it.
    std::map<std::pair<const CVertex*, const CVertex*>, int> runs;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (int c = 0; c < 3; ++c) ++runs[{t->vertices[c], t->vertices[(c + 1) % 3]}];
    for (const auto& [edge, count] : runs) {
        EXPECT_EQ(count, 1) << "an edge run twice the same way";
        const auto back = runs.find({edge.second, edge.first});
        EXPECT_TRUE(back != runs.end() && back->second == 1) << "an edge not used by exactly two triangles";
    }
    EXPECT_EQ(TriangleOnOneVertexTwice(doc), "");
    EXPECT_EQ(LastLabel(doc), "Cap Holes");
}

INSTANTIATE_TEST_SUITE_P(
    Models, CapClosesTest,
    ::testing::Values(SCapCase{"OpenSquare", [](CZelkDoc& doc) { return OpenSquare(doc, false); }, 2},
                      SCapCase{"OpenSquareOtherDiagonal", [](CZelkDoc& doc) { return OpenSquare(doc, true); }, 2},
                      SCapCase{"BoxWithoutTop", [](CZelkDoc& doc) { return OpenCube(doc, false); }, 2},
                      SCapCase{"SquareTube", [](CZelkDoc& doc) { return OpenCube(doc, true); }, 4},
                      SCapCase{"HexagonFan", HexagonFan, 4},
                      SCapCase{"SingleTriangle", SingleTriangle, 1}),
    [](const ::testing::TestParamInfo<SCapCase>& info) { return std::string(info.param.name); });

// --- TriangulatePolygon ------------------------------------------------------------------------

TEST_F(CapHolesTest, SquareOutlineGivesTwoTrianglesReversedWhenAsked) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* group = doc.GetGroup(doc.CreateGroup("G"));
        CVertexArray square = Outline({{0, 0}, {2, 0}, {2, 1}, {0, 1}});

        doc.TriangulatePolygon(square, 2, group, reversed, 5);

        ASSERT_EQ(group->triangles.GetSize(), 2);
        EXPECT_EQ(square.GetSize(), 3);
        float area = 0.0f;
        for (CTriangle* t : group->triangles) {
            const float signedArea = SignedAreaZ(t);
            EXPECT_EQ(signedArea > 0.0f, !reversed);
            area += std::fabs(signedArea);
            EXPECT_EQ(t->tag, 5);
            // Planar coordinates fitted to the outline's bounds.
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(t->texCoords[c].u, t->vertices[c]->x / 2.0f);
                EXPECT_FLOAT_EQ(t->texCoords[c].v, t->vertices[c]->y);
            }
        }
        EXPECT_FLOAT_EQ(area, 2.0f);
        EXPECT_TRUE(host->messages.empty());
    }
}

TEST_F(CapHolesTest, LShapeIsCutOnlyThroughInsideDiagonals) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("G"));
    // Counter-clockwise L: the notch is the square (1, 1)-(2, 2).
    CVertexArray outline = Outline({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});

    doc.TriangulatePolygon(outline, 2, group, false, 0);

    ASSERT_EQ(group->triangles.GetSize(), 4);
    float area = 0.0f;
    for (CTriangle* t : group->triangles) {
        const CVector3 c = Centroid(t);
        EXPECT_FALSE(c.x > 1.0f && c.y > 1.0f) << "triangle in the notch";
        EXPECT_GT(SignedAreaZ(t), 0.0f);
        area += SignedAreaZ(t);
    }
    EXPECT_FLOAT_EQ(area, 3.0f);
}

TEST_F(CapHolesTest, OutlineSeenEdgeOnGetsFiniteTextureCoordinates) {
    // An outline in the plane x = 0 triangulated in the z-y plane of axis 0 is
    // an ordinary square; seen along z (axis 2) it has no width.
    CGroup* group = doc.GetGroup(doc.CreateGroup("G"));
    CVertexArray outline;
    for (const auto& [y, z] : std::vector<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}})
        outline.Add(AddVertexAt(doc, 0, y, z));
    outline.Add(outline.GetAt(0));
    CVertexArray edgeOn = outline;

    doc.TriangulatePolygon(outline, 0, group, false, 0);
    ASSERT_EQ(group->triangles.GetSize(), 2);

    // Seen edge-on the outline folds back on itself: whatever is cut must
    // still get finite coordinates.
    doc.TriangulatePolygon(edgeOn, 1, group, false, 0);
    ASSERT_GT(group->triangles.GetSize(), 2);
    for (CTriangle* t : group->triangles)
        for (const CTexCoord& uv : t->texCoords) {
            EXPECT_TRUE(std::isfinite(uv.u));
            EXPECT_TRUE(std::isfinite(uv.v));
        }
}

TEST_F(CapHolesTest, SelfCrossingOutlineReportsAndKeepsWhatWasCut) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("G"));
    // A bow tie: one ear comes off, then no corner of the rest can be cut.
    CVertexArray bowTie = Outline({{0, 0}, {2, 2}, {2, 0}, {0, 2}});

    doc.TriangulatePolygon(bowTie, 2, group, false, 0);

    EXPECT_EQ(group->triangles.GetSize(), 1);
    EXPECT_EQ(bowTie.GetSize(), 4);  // what was left when it stopped
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not triangulate");
    EXPECT_EQ(host->messages[0].caption, "");
}

}  // namespace
