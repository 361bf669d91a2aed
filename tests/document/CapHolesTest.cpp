// Cap Holes and the ear cutting of TriangulatePolygon.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MeshEditFixtures.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolBox.h"
#include "tools/ToolPlane.h"
#include "../tools/ToolDriver.h"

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

// A face beside the hole turned over (reversed faces are common in
// imported models): the border still closes, and the cap faces the way
// most of the faces round the hole do.
TEST_F(CapHolesTest, FaceTurnedOverBesideTheHoleLeavesTheCapFacingOut) {
    CGroup* box = AddOpenBox(false);
    for (CTriangle* t : box->triangles) {
        int high = 0;
        for (const CVertex* v : t->vertices) high += v->z == 1.0f ? 1 : 0;
        if (high == 2) {
            t->FlipWinding();
            break;
        }
    }
    SelectOnly(doc, CornersAtHeight(1.0f));

    doc.OnEditCapHoles();

    CGroup* cap = LastGroup(doc);
    ASSERT_EQ(cap->triangles.GetSize(), 2);
    float area = 0.0f;
    for (CTriangle* t : cap->triangles) {
        EXPECT_EQ(t->faceNormal, CVector3(0, 0, 1));
        area += t->Area();
    }
    EXPECT_FLOAT_EQ(area, 1.0f);
    EXPECT_EQ(LastLabel(doc), "Cap Holes");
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


// A reflex corner of the outline lies on the new side of the sharpest
// corner's cut (a notch drawn on the grid): that corner is not cut across
// it, whatever the size, the place or the axis plane, and the outline gets
// n - 2 triangles that have area, turn with it and cover it.
TEST_F(CapHolesTest, ReflexCornerOnTheNewSideOfACutIsNotCutAcross) {
    const std::vector<std::pair<float, float>> notch = {{0, 0}, {20, 0}, {4, 2}, {2, 1}, {2, 6}, {0, 6}};
    for (const float size : {0.01f, 1.0f, 1000.0f})
        for (const float offset : {0.0f, 10000.37f})
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(::testing::Message() << "size " << size << " offset " << offset << " axis " << axis);
                ASSERT_TRUE(doc.OnNewDocument());
                host->messages.clear();
                CGroup* group = doc.GetGroup(doc.CreateGroup("G"));
                CVertexArray outline;
                for (const auto& [x, y] : notch) {
                    const float u = x * size + offset, v = y * size + offset * 0.7f;
                    const CVector3 p = axis == 0 ? CVector3(5, v, u) : axis == 1 ? CVector3(u, 5, v) : CVector3(u, v, 5);
                    outline.Add(AddVertexAt(doc, p.x, p.y, p.z));
                }
                outline.Add(outline.GetAt(0));
                double outlineArea = 0.0;
                for (int i = 0; i + 1 < outline.GetSize(); ++i) {
                    const CVector2 a = outline.GetAt(i)->GetPosition().ProjectToAxisPlane(axis);
                    const CVector2 b = outline.GetAt(i + 1)->GetPosition().ProjectToAxisPlane(axis);
                    outlineArea += 0.5 * ((static_cast<double>(a.x) - offset) * (static_cast<double>(b.y) - offset * 0.7) -
                                          (static_cast<double>(b.x) - offset) * (static_cast<double>(a.y) - offset * 0.7));
                }

                doc.TriangulatePolygon(outline, axis, group, false, 0);

                EXPECT_TRUE(host->messages.empty());
                ASSERT_EQ(group->triangles.GetSize(), 4);
                double area = 0.0;
                for (int i = 0; i < 4; ++i) {
                    const CTriangle* t = group->triangles.GetAt(i);
                    CVector2 q[3];
                    for (int c = 0; c < 3; ++c) q[c] = t->CornerPosition(c).ProjectToAxisPlane(axis);
                    const double signedArea =
                        0.5 * ((static_cast<double>(q[1].x) - q[0].x) * (static_cast<double>(q[2].y) - q[0].y) -
                               (static_cast<double>(q[1].y) - q[0].y) * (static_cast<double>(q[2].x) - q[0].x));
                    double longest = 0.0;
                    for (int c = 0; c < 3; ++c)
                        longest = std::max(longest, static_cast<double>((q[(c + 1) % 3] - q[c]).Length()));
                    EXPECT_GT(signedArea, 1e-3 * longest * longest) << "triangle " << i << " flat or turned over";
                    area += signedArea;
                }
                EXPECT_NEAR(area, outlineArea, 1e-4 * outlineArea);
            }
}

}  // namespace

// --- shapes as users make them ---------------------------------------------------------------

// Cap Holes on holes cut into shapes as a user makes them: a box with
// stacks drawn with the box tool, faces of its top deleted in the shape of
// an L, U, T, plus and others, the model scaled from 0.01 to 1,000, moved
// 10,000 from the origin and turned; a plane's outline. Each capped model
// is closed, every edge used once each way; no triangle lacks area; the cap
// faces like the surface round it and covers exactly the hole.
namespace capshapes {

struct SDouble3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

SDouble3 Of(const CVector3& p) { return {p.x, p.y, p.z}; }
SDouble3 Minus(const SDouble3& a, const SDouble3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SDouble3 Cross(const SDouble3& a, const SDouble3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const SDouble3& a, const SDouble3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const SDouble3& a) { return std::sqrt(Dot(a, a)); }

// Twice the triangle's area as a vector along its facing.
SDouble3 AreaVector(const CTriangle* t) {
    const SDouble3 a = Of(t->vertices[0]->GetPosition());
    return Cross(Minus(Of(t->vertices[1]->GetPosition()), a), Minus(Of(t->vertices[2]->GetPosition()), a));
}

double LongestSide(const CTriangle* t) {
    double longest = 0.0;
    for (int c = 0; c < 3; ++c)
        longest = std::max(longest, Length(Minus(Of(t->vertices[c]->GetPosition()),
                                                  Of(t->vertices[(c + 1) % 3]->GetPosition()))));
    return longest;
}

// The triangles of the model without area for their size, as text ("" when none).
std::string FlatTriangles(const CZelkDoc& doc) {
    std::string flat;
    for (const CGroup* group : doc.workingState->groups)
        for (int i = 0; i < group->triangles.GetSize(); ++i) {
            const CTriangle* t = group->triangles.GetAt(i);
            const double longest = LongestSide(t);
            if (0.5 * Length(AreaVector(t)) <= 1e-3 * longest * longest)
                flat += " " + group->name + "#" + std::to_string(i);
        }
    return flat;
}

// Every edge of the model is run once each way ("" when so); with open
// set, an edge may also be run once only (the model's own border).
std::string EdgeFaults(const CZelkDoc& doc, bool open = false) {
    std::map<std::pair<const CVertex*, const CVertex*>, int> runs;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (int c = 0; c < 3; ++c) ++runs[{t->vertices[c], t->vertices[(c + 1) % 3]}];
    int twice = 0, single = 0;
    for (const auto& [edge, count] : runs) {
        if (count > 1) ++twice;
        if (runs.find({edge.second, edge.first}) == runs.end()) ++single;
    }
    std::string faults;
    if (twice > 0) faults += std::to_string(twice) + " edges run twice the same way; ";
    if (single > 0 && !open) faults += std::to_string(single) + " edges used by one triangle";
    return faults;
}

CGroup* GroupNamed(const CZelkDoc& doc, const std::string& name) {
    for (CGroup* group : doc.workingState->groups)
        if (group->name == name) return group;
    return nullptr;
}

// A turn of the whole model about an oblique axis, and a scale and a move.
struct SPlacement {
    double size;    // the length of the box's longer side after the scale
    double offset;  // added to every coordinate
    bool turned;
};

struct SRotation {
    double m[3][3];
    SDouble3 Apply(const SDouble3& p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    }
};

SRotation RotationFor(bool turned) {
    if (!turned) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // 37 degrees about (1, 2, 3) normalised.
    const double l = std::sqrt(14.0), x = 1 / l, y = 2 / l, z = 3 / l;
    const double a = 37.0 * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

// --- a box with a hole in its top -----------------------------------------------------------

// The faces of the box's top, w cells along x and l along z, row by row
// from the smaller z: 'x' deleted, '.' kept.
struct SHoleCase {
    const char* name;
    int w, l;
    const char* cells;
};

struct BoxHoleTest : testing::Test {
    CToolDriver driver;
    CToolBox box;

    // Draws a box of w x 1 x l stacks of one unit each in the Front view.
    void DrawBox(int w, int l) {
        for (FakeView& view : driver.views) view.canWarp = false;
        driver.Use(box, TOOL_BOX);
        box.WidthStacks = w;
        box.HeightStacks = 1;
        box.LengthStacks = l;
        box.FilletSegments = 0;
        box.Cube = false;
        const SViewPoint start{200, 150};
        const SViewPoint corner{200 + 10 * w, 150 - 10};
        driver.DragAt(start, corner, 4);
        const SViewPoint length{corner.x + 10 * l, corner.y};
        driver.MoveAt(length);
        driver.ClickAt(length);
        ASSERT_EQ(driver.UndoLabel(), "Create Box");
    }

    // The cell of the top (y = top) a triangle lies in, or -1 off the top.
    int TopCell(const CTriangle* t, const SHoleCase& hole, float lowX, float lowZ, float top) const {
        for (const CVertex* v : t->vertices)
            if (v->y != top) return -1;
        const CVector3 c = t->GetCentroid();
        const int i = static_cast<int>(std::floor(c.x - lowX)), k = static_cast<int>(std::floor(c.z - lowZ));
        return k * hole.w + i;
    }

    // Scales, moves and turns the model, then deletes the top faces marked
    // 'x' as a user does (select them, Delete); returns the area deleted.
    double CutHole(const SHoleCase& hole, const SPlacement& place, SRotation& rotation) {
        CZelkDoc& doc = driver.doc;
        float lowX = 1e9f, lowZ = 1e9f, top = -1e9f;
        for (const CVertex* v : doc.workingState->vertices) {
            lowX = std::min(lowX, v->x);
            lowZ = std::min(lowZ, v->z);
            top = std::max(top, v->y);
        }
        std::vector<CTriangle*> doomed;
        for (CGroup* group : doc.workingState->groups)
            for (CTriangle* t : group->triangles) {
                const int cell = TopCell(t, hole, lowX, lowZ, top);
                if (cell >= 0 && hole.cells[cell] == 'x') doomed.push_back(t);
            }
        int cells = 0;
        for (const char* c = hole.cells; *c != 0; ++c) cells += *c == 'x' ? 1 : 0;
        EXPECT_EQ(static_cast<int>(doomed.size()), 2 * cells);

        const double cell = place.size / std::max(hole.w, hole.l);
        rotation = RotationFor(place.turned);
        for (CVertex* v : doc.workingState->vertices) {
            const SDouble3 p = rotation.Apply({(v->x - lowX) * cell, (v->y - top) * cell, (v->z - lowZ) * cell});
            v->SetPosition(CVector3(static_cast<float>(p.x + place.offset), static_cast<float>(p.y + place.offset),
                                    static_cast<float>(p.z + place.offset)));
        }
        double area = 0.0;
        doc.SelectNone();
        for (CTriangle* t : doomed) {
            area += 0.5 * Length(AreaVector(t));
            t->SetSelected(true, true);
        }
        doc.RebuildSelection();
        doc.OnEditDeleteSelected();
        return area;
    }
};

const SHoleCase kHoles[] = {
    {"WholeTop", 3, 3, "xxx"
                       "xxx"
                       "xxx"},
    {"AllButACorner", 3, 3, "xxx"
                            "xxx"
                            "xx."},
    {"AllButCorner2", 3, 3, ".xx"
                            "xxx"
                            "xxx"},
    {"AllButCorner3", 3, 3, "xx."
                            "xxx"
                            "xxx"},
    {"AllButCorner4", 3, 3, "xxx"
                            "xxx"
                            ".xx"},
    {"L", 3, 3, "x.."
                "x.."
                "xxx"},
    {"U", 3, 3, "x.x"
                "x.x"
                "xxx"},
    {"T", 3, 3, "xxx"
                ".x."
                ".x."},
    {"Plus", 3, 3, ".x."
                   "xxx"
                   ".x."},
    {"Stairs", 3, 3, "x.."
                     "xx."
                     "xxx"},
    {"E", 3, 5, "xxx"
                "x.."
                "xxx"
                "x.."
                "xxx"},
    {"LongStrip", 5, 1, "xxxxx"},
    {"Middle", 3, 3, "..."
                     ".x."
                     "..."},
};

const SPlacement kPlaces[] = {{3, 0, false},      {0.01, 0, false},   {1000, 0, false},   {3, 10000, false},
                              {1000, 10000, false}, {3, 0, true},     {0.01, 0, true},    {1000, 10000, true}};

using BoxHoleParam = std::tuple<SHoleCase, SPlacement>;
class BoxHoleTable : public BoxHoleTest, public testing::WithParamInterface<BoxHoleParam> {};

TEST_P(BoxHoleTable, CapCoversExactlyTheHoleAndClosesTheBox) {
    const auto& [hole, place] = GetParam();
    DrawBox(hole.w, hole.l);
    SRotation rotation;
    const double holeArea = CutHole(hole, place, rotation);
    CZelkDoc& doc = driver.doc;
    const SDouble3 up = rotation.Apply({0, 1, 0});

    doc.SelectAll();
    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

    CGroup* cap = GroupNamed(doc, "Cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(EdgeFaults(doc), "");
    EXPECT_EQ(FlatTriangles(doc), "");
    // Each cap triangle faces up like the top round it; with the model
    // closed, their areas then add up to the hole's only when they cover it
    // exactly once.
    double area = 0.0;
    for (int i = 0; i < cap->triangles.GetSize(); ++i) {
        const SDouble3 facing = AreaVector(cap->triangles.GetAt(i));
        EXPECT_GT(Dot(facing, up), 0.999 * Length(facing)) << "cap triangle " << i << " does not face up";
        area += 0.5 * Length(facing);
    }
    EXPECT_NEAR(area, holeArea, 1e-4 * holeArea);
    EXPECT_EQ(driver.UndoLabel(), "Cap Holes");
}

INSTANTIATE_TEST_SUITE_P(
    HolesSizesAndPlaces, BoxHoleTable, testing::Combine(testing::ValuesIn(kHoles), testing::ValuesIn(kPlaces)),
    [](const testing::TestParamInfo<BoxHoleParam>& info) {
        const SPlacement& p = std::get<1>(info.param);
        std::string size = p.size == 0.01 ? "Hundredth" : p.size == 3 ? "Three" : "Thousand";
        return std::string(std::get<0>(info.param).name) + "_" + size + (p.offset != 0 ? "_Far" : "") +
               (p.turned ? "_Turned" : "");
    });

// --- a plane's outline ----------------------------------------------------------------------

TEST(CapHolesPlane, OutlineOfAPlaneWithSegmentsIsCappedWithoutAFlatTriangle) {
    for (const double size : {0.01, 1.0, 1000.0}) {
        SCOPED_TRACE(size);
        CToolDriver driver;
        CToolPlane plane;
        driver.Use(plane, TOOL_PLANE);
        plane.Rows = 3;
        plane.Columns = 4;
        plane.UpdateDialog();
        driver.Drag(CVector3(0, 0, 0), CVector3(4, 3, 0));
        ASSERT_EQ(driver.UndoLabel(), "Create Plane");
        CZelkDoc& doc = driver.doc;
        for (CVertex* v : doc.workingState->vertices)
            v->SetPosition(CVector3(v->x * static_cast<float>(size / 4), v->y * static_cast<float>(size / 4), v->z));
        const SDouble3 front = AreaVector(doc.workingState->groups.GetAt(0)->triangles.GetAt(0));
        doc.SelectAll();

        doc.OnEditCapHoles();

        CGroup* cap = GroupNamed(doc, "Cap");
        ASSERT_NE(cap, nullptr);
        // The back of the plane: 14 border vertices, 12 triangles facing away.
        EXPECT_EQ(cap->triangles.GetSize(), 12);
        EXPECT_EQ(FlatTriangles(doc), "");
        EXPECT_EQ(EdgeFaults(doc), "");
        double area = 0.0;
        for (const CTriangle* t : cap->triangles) {
            EXPECT_LT(Dot(AreaVector(t), front), 0.0);
            area += 0.5 * Length(AreaVector(t));
        }
        EXPECT_NEAR(area, size * size * 0.75, 1e-5 * size * size);
    }
}

// A plane of n x n cells with the cells on one side of a diagonal deleted:
// its outline steps like stairs. Where the steps' corners run across the
// cells' own diagonals, every cap of the outline's vertices either reuses a
// side the plane already has or holds a triangle without area along the
// steps; the cap keeps the model closed (each edge run once each way) and
// has no more than one triangle without area. Steps the other way get none.
struct SSawTooth {
    const char* name;
    bool (*kept)(int i, int k, int n);  // cell i along x, k along y
    bool flatAllowed;
};

const SSawTooth kSawTeeth[] = {
    {"UpperLeftKept", [](int i, int k, int) { return i <= k; }, true},
    {"LowerRightKept", [](int i, int k, int) { return i >= k; }, true},
    {"UpperRightKept", [](int i, int k, int n) { return i + k >= n - 1; }, false},
    {"LowerLeftKept", [](int i, int k, int n) { return i + k <= n - 1; }, false},
};

TEST(CapHolesPlane, SawToothOutlineIsCappedWithoutDoublingAnEdge) {
    for (const SSawTooth& saw : kSawTeeth)
        for (const int n : {2, 3, 10})
            for (const auto& [size, offset] : std::vector<std::pair<double, double>>{
                     {0.01, 0.0}, {1.0, 0.0}, {1000.0, 0.0}, {1.0, 10000.0}, {1000.0, 10000.0}}) {
                    SCOPED_TRACE(::testing::Message() << saw.name << " n " << n << " size " << size << " offset " << offset);
                    CToolDriver driver;
                    CToolPlane plane;
                    driver.Use(plane, TOOL_PLANE);
                    plane.Rows = n;
                    plane.Columns = n;
                    plane.UpdateDialog();
                    driver.Drag(CVector3(0, 0, 0), CVector3(static_cast<float>(n), static_cast<float>(n), 0));
                    ASSERT_EQ(driver.UndoLabel(), "Create Plane");
                    CZelkDoc& doc = driver.doc;
                    doc.SelectNone();
                    int keptCells = 0;
                    for (CGroup* group : doc.workingState->groups)
                        for (CTriangle* t : group->triangles) {
                            const CVector3 c = t->GetCentroid();
                            const int i = static_cast<int>(std::floor(c.x)), k = static_cast<int>(std::floor(c.y));
                            if (saw.kept(i, k, n)) ++keptCells;
                            else t->SetSelected(true, true);
                        }
                    doc.RebuildSelection();
                    doc.OnEditDeleteSelected();
                    const SDouble3 front = AreaVector(doc.workingState->groups.GetAt(0)->triangles.GetAt(0));
                    for (CVertex* v : doc.workingState->vertices)
                        v->SetPosition(CVector3(static_cast<float>(v->x * size / n + offset),
                                                static_cast<float>(v->y * size / n + offset * 0.7), v->z));
                    double patch = 0.0;
                    for (const CTriangle* t : doc.workingState->groups.GetAt(0)->triangles)
                        patch += 0.5 * Length(AreaVector(t));
                    doc.SelectAll();
                    const int border = doc.selectedVertices.GetSize() - (n - 1) * (n - 2) / 2;

                    doc.OnEditCapHoles();

                    CGroup* cap = GroupNamed(doc, "Cap");
                    ASSERT_NE(cap, nullptr);
                    EXPECT_EQ(EdgeFaults(doc), "");
                    EXPECT_EQ(cap->triangles.GetSize(), border - 2);
                    double area = 0.0;
                    int flat = 0;
                    for (const CTriangle* t : cap->triangles) {
                        const double longest = LongestSide(t);
                        if (0.5 * Length(AreaVector(t)) <= 1e-3 * longest * longest) ++flat;
                        else EXPECT_LT(Dot(AreaVector(t), front), 0.0);
                        // Along the plane's facing: a sliver that rounding turned
                        // over takes back its own area.
                        area -= 0.5 * Dot(AreaVector(t), front) / Length(front);
                    }
                    EXPECT_LE(flat, saw.flatAllowed ? 1 : 0);
                    EXPECT_NEAR(patch, keptCells * size * size / (2.0 * n * n), 1e-2 * patch);
                    EXPECT_NEAR(area, patch, 1e-4 * patch);
                }
}

}  // namespace capshapes

namespace {

// Regular outlines as the shape tools cap them (a lathe's or a tube's ring,
// a Star or Fan cap), from 0.01 to 1,000 across, at the origin and 10,000
// out, in each axis plane: n - 2 triangles that turn with the outline and
// cover it, and no message. (48 or more corners 0.01 across do not fit
// between the float steps 10,000 out, 0.001 apart: those are left out.)
TEST_F(CapHolesTest, RegularOutlinesAreTriangulatedAtEverySizeAndPlace) {
    for (const int sides : {5, 6, 48, 64})
        for (const float size : {0.01f, 1.0f, 1000.0f})
            for (const float offset : {0.0f, 3000.0f, 10000.0f})
                for (int axis = 0; axis < 3; ++axis) {
                    if (sides >= 48 && size < 0.1f && offset > 5000.0f) continue;
                    SCOPED_TRACE(::testing::Message() << sides << " sides, size " << size << " offset " << offset
                                                      << " axis " << axis);
                    ASSERT_TRUE(doc.OnNewDocument());
                    host->messages.clear();
                    CGroup* group = doc.GetGroup(doc.CreateGroup("G"));
                    CVertexArray outline;
                    std::vector<std::pair<double, double>> placed;
                    for (int k = 0; k < sides; ++k) {
                        const double angle = 2.0 * 3.14159265358979 * k / sides;
                        const float u = static_cast<float>(0.5 * size * std::cos(angle) + offset);
                        const float v = static_cast<float>(0.5 * size * std::sin(angle) - offset);
                        const CVector3 p = axis == 0 ? CVector3(offset, v, u) : axis == 1 ? CVector3(u, offset, v)
                                                                                           : CVector3(u, v, offset);
                        outline.Add(AddVertexAt(doc, p.x, p.y, p.z));
                        const CVector2 q = p.ProjectToAxisPlane(axis);
                        placed.push_back({q.x - static_cast<double>(offset), q.y + static_cast<double>(offset)});
                    }
                    outline.Add(outline.GetAt(0));
                    double outlineArea = 0.0;
                    for (int k = 0; k < sides; ++k) {
                        const auto& [ax, ay] = placed[k];
                        const auto& [bx, by] = placed[(k + 1) % sides];
                        outlineArea += 0.5 * (ax * by - bx * ay);
                    }

                    doc.TriangulatePolygon(outline, axis, group, false, 0);

                    EXPECT_TRUE(host->messages.empty());
                    ASSERT_EQ(group->triangles.GetSize(), sides - 2);
                    double area = 0.0;
                    int turned = 0;
                    for (const CTriangle* t : group->triangles) {
                        CVector2 q[3];
                        for (int c = 0; c < 3; ++c) q[c] = t->CornerPosition(c).ProjectToAxisPlane(axis);
                        const double signedArea =
                            0.5 * ((static_cast<double>(q[1].x) - q[0].x) * (static_cast<double>(q[2].y) - q[0].y) -
                                   (static_cast<double>(q[1].y) - q[0].y) * (static_cast<double>(q[2].x) - q[0].x));
                        if (signedArea * outlineArea <= 0.0) ++turned;
                        area += signedArea;
                    }
                    EXPECT_EQ(turned, 0);
                    EXPECT_NEAR(area, outlineArea, 1e-4 * std::fabs(outlineArea));
                }
}

}  // namespace
