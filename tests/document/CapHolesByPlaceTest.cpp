// Cap Holes on models as users have them: vertices split (Unweld Vertices,
// imports split at their seams), a triangle hanging in a hole by one
// corner, round holes, sizes from 0.01 to 1,000 and places up to 10,000
// units out. Edges are compared by where they lie, not by vertex objects.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolBox.h"
#include "../tools/ToolDriver.h"

namespace capbyplace {

using D3 = std::array<double, 3>;
using Place = std::array<float, 3>;

D3 Of(const CVertex* v) { return {v->x, v->y, v->z}; }
D3 Minus(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 Cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const D3& a) { return std::sqrt(Dot(a, a)); }
Place PlaceOf(const CVertex* v) { return {v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; }

// Twice the triangle's area, as a vector along its facing.
D3 AreaVector(const CTriangle* t) {
    const D3 a = Of(t->vertices[0]);
    return Cross(Minus(Of(t->vertices[1]), a), Minus(Of(t->vertices[2]), a));
}

double LongestSide(const CTriangle* t) {
    double longest = 0.0;
    for (int c = 0; c < 3; ++c) longest = std::max(longest, Length(Minus(Of(t->vertices[c]), Of(t->vertices[(c + 1) % 3]))));
    return longest;
}

std::vector<const CTriangle*> AllTriangles(const CZelkDoc& doc) {
    std::vector<const CTriangle*> all;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles) all.push_back(t);
    return all;
}

// Directed edges by place -> how often triangles run them.
std::map<std::pair<Place, Place>, int> RunsByPlace(const CZelkDoc& doc) {
    std::map<std::pair<Place, Place>, int> runs;
    for (const CTriangle* t : AllTriangles(doc))
        for (int c = 0; c < 3; ++c) ++runs[{PlaceOf(t->vertices[c]), PlaceOf(t->vertices[(c + 1) % 3])}];
    return runs;
}

// Every edge, by place, is run once each way ("" when so).
std::string EdgeFaultsByPlace(const CZelkDoc& doc) {
    const auto runs = RunsByPlace(doc);
    int twice = 0, single = 0;
    for (const auto& [edge, count] : runs) {
        if (count > 1) ++twice;
        if (runs.find({edge.second, edge.first}) == runs.end()) ++single;
    }
    std::string faults;
    if (twice > 0) faults += std::to_string(twice) + " edges run twice the same way; ";
    if (single > 0) faults += std::to_string(single) + " edges used by one triangle";
    return faults;
}

// Two triangles on the same three places ("" when none).
std::string DoubledTriangles(const CZelkDoc& doc) {
    std::map<std::array<Place, 3>, int> seen;
    int doubled = 0;
    for (const CTriangle* t : AllTriangles(doc)) {
        std::array<Place, 3> key = {PlaceOf(t->vertices[0]), PlaceOf(t->vertices[1]), PlaceOf(t->vertices[2])};
        std::sort(key.begin(), key.end());
        if (++seen[key] == 2) ++doubled;
    }
    return doubled == 0 ? "" : std::to_string(doubled) + " triangles doubled";
}

// Half the sum, over the model's open edges by place, of the hole's run
// across them: the holes' area vector (the holes of one plane add up).
D3 HoleAreaVector(const CZelkDoc& doc) {
    const auto runs = RunsByPlace(doc);
    D3 origin{0, 0, 0};
    bool first = true;
    D3 sum{0, 0, 0};
    for (const auto& [edge, count] : runs) {
        if (runs.count({edge.second, edge.first}) != 0 || count != 1) continue;
        const D3 a{edge.first[0], edge.first[1], edge.first[2]}, b{edge.second[0], edge.second[1], edge.second[2]};
        if (first) origin = a, first = false;
        // The hole runs the edge opposite to its triangle.
        const D3 c = Cross(Minus(b, origin), Minus(a, origin));
        for (int k = 0; k < 3; ++k) sum[k] += 0.5 * c[k];
    }
    return sum;
}

// The places that four or more open edges touch: where a border passes twice.
int PlacesPassedTwice(const CZelkDoc& doc) {
    const auto runs = RunsByPlace(doc);
    std::map<Place, int> open;
    for (const auto& [edge, count] : runs)
        if (runs.count({edge.second, edge.first}) == 0) ++open[edge.first], ++open[edge.second];
    int twice = 0;
    for (const auto& [place, edges] : open) twice += edges >= 4 ? 1 : 0;
    return twice;
}

CGroup* GroupNamed(const CZelkDoc& doc, const std::string& name) {
    for (CGroup* group : doc.workingState->groups)
        if (group->name == name) return group;
    return nullptr;
}

// What a capped model must show: every edge paired by place, no triangle
// doubled, each cap triangle with area and facing the holes' way, and the
// cap's area that of the holes (with the facing, it covers them once).
void ExpectCapCoversHoles(const CZelkDoc& doc, const D3& holes) {
    const double holeArea = Length(holes);
    ASSERT_GT(holeArea, 0.0);
    const D3 up{holes[0] / holeArea, holes[1] / holeArea, holes[2] / holeArea};
    const CGroup* cap = GroupNamed(doc, "Cap");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(EdgeFaultsByPlace(doc), "");
    EXPECT_EQ(DoubledTriangles(doc), "");
    double area = 0.0;
    int flat = 0, back = 0;
    for (const CTriangle* t : cap->triangles) {
        const D3 facing = AreaVector(t);
        const double longest = LongestSide(t);
        if (0.5 * Length(facing) <= 1e-3 * longest * longest) ++flat;
        if (Dot(facing, up) <= 0.0) ++back;
        area += 0.5 * Length(facing);
    }
    EXPECT_EQ(flat, 0) << "cap triangles without area";
    EXPECT_EQ(back, 0) << "cap triangles facing back";
    EXPECT_NEAR(area, holeArea, 1e-4 * holeArea);
}

std::string Data(const char* name) { return std::string(ZELK_TEST_DATA) + "/" + name; }

// --- the models saved with their selection ------------------------------------------------------

// A Box of 2 x 2 x 2 stacks, its top deleted, every vertex split by Unweld
// Vertices: capped over its top only, where 2 x 2 units are open.
TEST(CapHolesByPlace, UnweldedOpenBoxIsCappedOverItsTopOnly) {
    CToolDriver driver;
    CZelkDoc& doc = driver.doc;
    ASSERT_TRUE(doc.OnOpenDocument(Data("caps-unwelded-open-box.zlm")));
    const D3 holes = HoleAreaVector(doc);
    const int before = static_cast<int>(AllTriangles(doc).size());

    D3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const CVertex* v : doc.workingState->vertices)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], Of(v)[a]);
            high[a] = std::max(high[a], Of(v)[a]);
        }

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

    // The open top is the box's whole side across its up axis.
    int upAxis = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(holes[a]) > std::fabs(holes[upAxis])) upAxis = a;
    const int u = (upAxis + 1) % 3, w = (upAxis + 2) % 3;
    EXPECT_NEAR(Length(holes), (high[u] - low[u]) * (high[w] - low[w]), 1e-6);
    ExpectCapCoversHoles(doc, holes);
    const CGroup* cap = GroupNamed(doc, "Cap");
    ASSERT_NE(cap, nullptr);
    const double top = holes[upAxis] > 0 ? high[upAxis] : low[upAxis];
    for (const CTriangle* t : cap->triangles)
        for (const CVertex* v : t->vertices) EXPECT_EQ(Of(v)[upAxis], top) << "a cap corner off the top";
    // Eight border vertices round the top: six triangles.
    EXPECT_EQ(cap->triangles.GetSize(), 6);
    EXPECT_EQ(static_cast<int>(AllTriangles(doc).size()), before + 6);
    EXPECT_EQ(driver.UndoLabel(), "Cap Holes");
    EXPECT_TRUE(driver.host.messages.empty());
}

// A 48-sided cylinder 1 unit across at (10000, -10000, 10000), its top
// deleted: its corners rise less above their neighbours' line than the
// rounding of coordinates that far out, and the top is still capped.
TEST(CapHolesByPlace, FarCylinderTopIsCapped) {
    CToolDriver driver;
    CZelkDoc& doc = driver.doc;
    ASSERT_TRUE(doc.OnOpenDocument(Data("caps-far-cylinder-top.zlm")));
    const D3 holes = HoleAreaVector(doc);

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

    ExpectCapCoversHoles(doc, holes);
    EXPECT_EQ(GroupNamed(doc, "Cap")->triangles.GetSize(), 46);
    EXPECT_EQ(driver.UndoLabel(), "Cap Holes");
    EXPECT_TRUE(driver.host.messages.empty());
}

// --- holes in a box's top drawn with the Box tool ---------------------------------------------

// Which faces of the top to delete: a face of cell (i, k) (cells one unit,
// i along x, k along z) with its centroid at (cx, cz) in cell units.
struct SShape {
    const char* name;
    bool (*deleted)(int i, int k, double cx, double cz);
};

bool Cells(const char* rows, int i, int k) { return rows[k * 3 + i] == 'x'; }

const SShape kShapes[] = {
    {"Square", [](int, int, double, double) { return true; }},
    {"Middle", [](int i, int k, double, double) { return i == 1 && k == 1; }},
    {"L", [](int i, int k, double, double) { return Cells("x..x..xxx", i, k); }},
    {"U", [](int i, int k, double, double) { return Cells("x.xx.xxxx", i, k); }},
    {"UOpenBack", [](int i, int k, double, double) { return Cells("xxxx.xx.x", i, k); }},
    {"UOpenLeft", [](int i, int k, double, double) { return Cells("xxx..xxxx", i, k); }},
    {"UOpenRight", [](int i, int k, double, double) { return Cells("xxxx..xxx", i, k); }},
    {"T", [](int i, int k, double, double) { return Cells("xxx.x..x.", i, k); }},
    // One corner cell kept whole, the halves of its two neighbours that
    // touch it, and the half of the middle cell that touches those only at
    // the middle cell's corner: a triangle hanging in the hole by a corner.
    {"HangingTriangle",
     [](int i, int k, double cx, double cz) {
         if (i == 0 && k == 0) return false;
         if (i == 1 && k == 0) return cx > 1.5;
         if (i == 0 && k == 1) return cz > 1.5;
         if (i == 1 && k == 1) return cx + cz > 3.0;
         return true;
     }},
};

// Draws a box of 3 x 1 x 3 stacks of one unit in the Front view.
void DrawBox(CToolDriver& driver, CToolBox& box) {
    for (FakeView& view : driver.views) view.canWarp = false;
    driver.Use(box, TOOL_BOX);
    box.WidthStacks = 3;
    box.HeightStacks = 1;
    box.LengthStacks = 3;
    box.FilletSegments = 0;
    box.Cube = false;
    const SViewPoint start{200, 150};
    const SViewPoint corner{230, 140};
    driver.DragAt(start, corner, 4);
    const SViewPoint length{260, 140};
    driver.MoveAt(length);
    driver.ClickAt(length);
    ASSERT_EQ(driver.UndoLabel(), "Create Box");
}

// Deletes the top's faces of the shape as a user does (select, Delete),
// then scales the model by size (per cell) and moves it to (p, -p, p).
void CutShape(CZelkDoc& doc, const SShape& shape, double size, double place) {
    float lowX = 1e9f, lowZ = 1e9f, top = -1e9f;
    for (const CVertex* v : doc.workingState->vertices) {
        lowX = std::min(lowX, v->x);
        lowZ = std::min(lowZ, v->z);
        top = std::max(top, v->y);
    }
    doc.SelectNone();
    for (const CTriangle* t : AllTriangles(doc)) {
        bool onTop = true;
        for (const CVertex* v : t->vertices) onTop = onTop && v->y == top;
        if (!onTop) continue;
        const CVector3 c = t->GetCentroid();
        const double cx = c.x - lowX, cz = c.z - lowZ;
        if (shape.deleted(static_cast<int>(std::floor(cx)), static_cast<int>(std::floor(cz)), cx, cz))
            const_cast<CTriangle*>(t)->SetSelected(true, true);
    }
    doc.RebuildSelection();
    doc.OnEditDeleteSelected();
    for (CVertex* v : doc.workingState->vertices)
        v->SetPosition(CVector3(static_cast<float>((v->x - lowX) * size + place),
                                static_cast<float>((v->y - top) * size - place),
                                static_cast<float>((v->z - lowZ) * size + place)));
}

// The cylinder saved far out, moved to (p, -p, p) and scaled by size.
void PlaceCylinder(CZelkDoc& doc, double size, double place) {
    D3 low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const CVertex* v : doc.workingState->vertices)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], Of(v)[a]);
            high[a] = std::max(high[a], Of(v)[a]);
        }
    const D3 target{place, -place, place};
    for (CVertex* v : doc.workingState->vertices) {
        const D3 p = Of(v);
        CVector3 moved;
        for (int a = 0; a < 3; ++a) moved[a] = static_cast<float>((p[a] - 0.5 * (low[a] + high[a])) * size + target[a]);
        v->SetPosition(moved);
    }
}

// A 64-sided cup size across and as deep, its rim at (p, -p, p) and open
// upward: a wall of quads and a bottom fanned from its centre.
void BuildCup(CZelkDoc& doc, double size, double place) {
    CGroup* cup = doc.GetGroup(doc.CreateGroup("Cup"));
    const int sides = 64;
    auto at = [&](double x, double y, double z) {
        auto* v = new CVertex(static_cast<float>(x + place), static_cast<float>(y - place), static_cast<float>(z + place),
                              false);
        doc.AddVertex(v);
        return v;
    };
    std::vector<CVertex*> rim, foot;
    for (int k = 0; k < sides; ++k) {
        const double angle = 2.0 * 3.14159265358979 * k / sides;
        const double x = 0.5 * size * std::cos(angle), z = -0.5 * size * std::sin(angle);
        rim.push_back(at(x, 0.0, z));
        foot.push_back(at(x, -size, z));
    }
    CVertex* centre = at(0.0, -size, 0.0);
    for (int k = 0; k < sides; ++k) {
        const int n = (k + 1) % sides;
        cup->AddTriangle(new CTriangle(rim[k], foot[k], foot[n]));
        cup->AddTriangle(new CTriangle(rim[k], foot[n], rim[n]));
        cup->AddTriangle(new CTriangle(centre, foot[n], foot[k]));
    }
    doc.CalculateNormals();
}

// shape (kShapes; -1 the cylinder, -2 the cup), size, place, unwelded
using SweepParam = std::tuple<int, double, double, bool>;

class CapHolesSweep : public testing::TestWithParam<SweepParam> {};

TEST_P(CapHolesSweep, CapCoversEachHoleOnceWithEveryEdgePairedByPlace) {
    const auto& [shape, size, place, unwelded] = GetParam();
    CToolDriver driver;
    CToolBox box;
    CZelkDoc& doc = driver.doc;
    if (shape < 0 && size < 0.1 && place > 5000.0)
        GTEST_SKIP() << "48 or 64 corners round 0.01 fall on fewer places 10,000 out, where floats are 0.001 apart";
    if (shape == -2) {
        BuildCup(doc, size, place);
    } else if (shape == -1) {
        ASSERT_TRUE(doc.OnOpenDocument(Data("caps-far-cylinder-top.zlm")));
        PlaceCylinder(doc, size, place);
    } else {
        DrawBox(driver, box);
        CutShape(doc, kShapes[shape], size / 3.0, place);
    }
    doc.SelectAll();
    if (unwelded) {
        doc.OnEditUnweld();
        doc.SelectAll();
    }
    const D3 holes = HoleAreaVector(doc);
    if (shape >= 0 && std::string(kShapes[shape].name) == "HangingTriangle") ASSERT_EQ(PlacesPassedTwice(doc), 1);

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

    ExpectCapCoversHoles(doc, holes);
    EXPECT_EQ(driver.UndoLabel(), "Cap Holes");
    EXPECT_TRUE(driver.host.messages.empty());
}

std::string SweepName(const testing::TestParamInfo<SweepParam>& info) {
    const auto& [shape, size, place, unwelded] = info.param;
    std::string name = shape == -2 ? "Cup64" : shape == -1 ? "CylinderTop" : kShapes[shape].name;
    name += size == 0.01 ? "_Hundredth" : size == 1.0 ? "_One" : "_Thousand";
    name += place == 0.0 ? "" : place == 3000.0 ? "_At3000" : "_At10000";
    return name + (unwelded ? "_Unwelded" : "");
}

INSTANTIATE_TEST_SUITE_P(ShapesSizesPlaces, CapHolesSweep,
                         testing::Combine(testing::Range(-2, static_cast<int>(std::size(kShapes))),
                                          testing::Values(0.01, 1.0, 1000.0), testing::Values(0.0, 3000.0, 10000.0),
                                          testing::Bool()),
                         SweepName);

// A closed model has no hole: with its vertices split or not, Cap Holes
// adds nothing and still records its empty cap.
TEST(CapHolesByPlace, ClosedBoxWithSplitVerticesGetsAnEmptyCap) {
    for (const bool unwelded : {false, true}) {
        SCOPED_TRACE(unwelded);
        CToolDriver driver;
        CToolBox box;
        DrawBox(driver, box);
        CZelkDoc& doc = driver.doc;
        doc.SelectAll();
        if (unwelded) {
            doc.OnEditUnweld();
            doc.SelectAll();
        }
        const size_t before = AllTriangles(doc).size();

        ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

        const CGroup* cap = GroupNamed(doc, "Cap");
        ASSERT_NE(cap, nullptr);
        EXPECT_TRUE(cap->triangles.IsEmpty());
        EXPECT_EQ(AllTriangles(doc).size(), before);
        EXPECT_EQ(EdgeFaultsByPlace(doc), "");
        EXPECT_EQ(driver.UndoLabel(), "Cap Holes");
    }
}

}  // namespace capbyplace

namespace capbyplace {

// The U-shaped holes with the model's vertex list in other orders (the
// border walks start elsewhere and run the other way round the list):
// each still capped exactly, no triangle folded.
TEST(CapHolesByPlace, UShapedHolesAreCappedWhateverTheVertexOrder) {
    for (const char* name : {"U", "UOpenBack", "UOpenLeft", "UOpenRight"})
        for (const double size : {0.01, 1000.0})
            for (const double place : {0.0, 10000.0})
                for (int order = 0; order < 6; ++order) {
                    SCOPED_TRACE(::testing::Message() << name << " size " << size << " place " << place << " order " << order);
                    const SShape* shape = nullptr;
                    for (const SShape& s : kShapes)
                        if (std::string(s.name) == name) shape = &s;
                    ASSERT_NE(shape, nullptr);
                    CToolDriver driver;
                    CToolBox box;
                    DrawBox(driver, box);
                    CZelkDoc& doc = driver.doc;
                    CutShape(doc, *shape, size / 3.0, place);
                    std::vector<CVertex*>& items = doc.workingState->vertices.Items();
                    if (order % 2 == 1) std::reverse(items.begin(), items.end());
                    std::rotate(items.begin(), items.begin() + (order / 2) * static_cast<long>(items.size()) / 3, items.end());
                    doc.SelectAll();
                    const D3 holes = HoleAreaVector(doc);

                    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CAP_HOLES));

                    ExpectCapCoversHoles(doc, holes);
                }
}

}  // namespace capbyplace
