// Edit > Intersect leaves what it does not cut as it was: every triangle
// the cut does not cut keeps its vertex objects, every vertex keeps its
// position, and corners that were apart stay apart (two boxes of one group
// with corners on the same places, corners split by Unweld Vertices), so
// that moving a corner later moves only what used it before. Only the cut's
// own new corners are shared by the two surfaces along the cut; what lies
// inside and what lies outside each close, edges matched by their corners'
// places.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "IntersectTestKit.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"

namespace intersect_keeps {
namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;
using intersect_test::SPoint;

SPoint PlaceOf(const CVertex* v) { return {v->x, v->y, v->z}; }
using CFace = std::array<SPoint, 3>;
CFace FaceOf(const CTriangle* t) { return {PlaceOf(t->vertices[0]), PlaceOf(t->vertices[1]), PlaceOf(t->vertices[2])}; }

// The distance from q to the triangle's plane where q lies over it; the
// largest double elsewhere.
double DistanceOver(const SPoint& q, const CFace& f) {
    const SPoint n = (f[1] - f[0]).Cross(f[2] - f[0]);
    const double length = n.Length();
    if (length == 0) return std::numeric_limits<double>::max();
    const SPoint u = n * (1 / length);
    const SPoint onPlane = q - u * (q - f[0]).Dot(u);
    // Within the triangle, give or take a millionth of its longest edge.
    const double slack = 1e-6 * std::max({(f[1] - f[0]).Length(), (f[2] - f[1]).Length(), (f[0] - f[2]).Length()});
    for (int k = 0; k < 3; ++k) {
        const SPoint edge = f[(k + 1) % 3] - f[k];
        if (edge.Cross(onPlane - f[k]).Dot(u) < -slack * edge.Length()) return std::numeric_limits<double>::max();
    }
    return std::fabs((q - f[0]).Dot(u));
}

// Directed edges of the set, matched by their corners' places, used a
// different number of times each way.
int UnpairedByPlace(const std::vector<const CTriangle*>& set) {
    using CPlace = std::array<float, 3>;
    std::map<std::pair<CPlace, CPlace>, int> directed;
    auto place = [](const CVertex* v) { return CPlace{v->x, v->y, v->z}; };
    for (const CTriangle* t : set)
        for (int k = 0; k < 3; ++k) ++directed[{place(t->vertices[k]), place(t->vertices[(k + 1) % 3])}];
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        if (edge.first == edge.second) continue;
        const auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

// The model as it was before the command: each triangle's corners, each
// vertex's position, and the faces of the shells (triangles joined by
// shared vertex objects) that use each vertex.
class CModelBefore {
public:
    explicit CModelBefore(const CZelkDoc& doc) {
        std::vector<const CTriangle*> all;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                all.push_back(t);
                m_corners[t] = {t->vertices[0], t->vertices[1], t->vertices[2]};
                m_faces[t] = {g->material, FaceOf(t)};
                for (const CVertex* v : t->vertices) m_groupOf[v] = g->material;
            }
        for (const CVertex* v : doc.workingState->vertices) m_positions[v] = PlaceOf(v);
        // Shells: triangles joined through their vertex objects.
        std::map<const CTriangle*, size_t> shellOf;
        std::vector<std::vector<const CTriangle*>> shells;
        for (const CTriangle* start : all) {
            if (shellOf.count(start) != 0) continue;
            shells.emplace_back();
            std::vector<const CTriangle*> stack = {start};
            shellOf[start] = shells.size() - 1;
            while (!stack.empty()) {
                const CTriangle* t = stack.back();
                stack.pop_back();
                shells.back().push_back(t);
                for (const CVertex* v : t->vertices)
                    for (const CTriangle* n : v->triangles)
                        if (shellOf.emplace(n, shells.size() - 1).second) stack.push_back(n);
            }
        }
        for (const auto& [v, position] : m_positions)
            for (const CTriangle* t : v->triangles)
                for (const CTriangle* s : shells[shellOf.at(t)]) m_surfaces[v].push_back(FaceOf(s));
    }

    // Checks the model after the command against the model before: each
    // triangle still there (one the cut did not cut) has its corners, each
    // vertex still there its position, and every triangle using a vertex that
    // was there lies on the shells that used it (moving it moves nothing
    // else). Returns the count of triangles still there.
    size_t ExpectUncutAsTheyWere(const CZelkDoc& doc, double tolerance) const {
        size_t kept = 0;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                const auto was = m_corners.find(t);
                if (was == m_corners.end()) continue;
                ++kept;
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(t->vertices[k], was->second[static_cast<size_t>(k)])
                        << "a triangle the cut did not cut has another corner at " << Describe(t->vertices[k]);
            }
        for (const CVertex* v : doc.workingState->vertices) {
            const auto was = m_positions.find(v);
            if (was == m_positions.end()) continue;
            EXPECT_TRUE(PlaceOf(v).x == was->second.x && PlaceOf(v).y == was->second.y && PlaceOf(v).z == was->second.z)
                << "a vertex moved from " << Describe(v);
            const auto surfaces = m_surfaces.find(v);
            for (const CTriangle* t : v->triangles) {
                const CFace face = FaceOf(t);
                const SPoint centre = (face[0] + face[1] + face[2]) * (1.0 / 3);
                bool onOwn = false;
                if (surfaces != m_surfaces.end())
                    for (const CFace& f : surfaces->second) onOwn = onOwn || DistanceOver(centre, f) <= tolerance;
                EXPECT_TRUE(onOwn) << "the vertex at " << Describe(v)
                                   << " is a corner of a triangle off the shells that used it";
            }
        }
        return kept;
    }

    // Checks each triangle the command made (a piece of a cut triangle, in a
    // group of its group's material): at each of its corners that is a
    // vertex of its own group from before, where it lies on a triangle of
    // its group facing its way that had a corner at that place, the vertex
    // is that triangle's (or one of those triangles'): a piece takes no
    // split vertex of its group that belongs to faces it does not lie on.
    // Returns the count of such corners checked.
    size_t ExpectPiecesKeepTheirGroupsCorners(const CZelkDoc& doc, double tolerance) const {
        size_t checked = 0;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                if (m_corners.count(t) != 0) continue;
                const CFace face = FaceOf(t);
                const SPoint centre = (face[0] + face[1] + face[2]) * (1.0 / 3);
                const SPoint normal = (face[1] - face[0]).Cross(face[2] - face[0]);
                for (const CVertex* v : t->vertices) {
                    const auto owner = m_groupOf.find(v);
                    if (owner == m_groupOf.end() || owner->second != g->material) continue;
                    bool under = false, same = false;
                    for (const auto& [before, was] : m_faces) {
                        if (was.first != owner->second) continue;
                        const CFace& f = was.second;
                        if (normal.Dot((f[1] - f[0]).Cross(f[2] - f[0])) <= 0 || DistanceOver(centre, f) > tolerance)
                            continue;
                        for (int k = 0; k < 3; ++k)
                            if (f[static_cast<size_t>(k)].x == v->x && f[static_cast<size_t>(k)].y == v->y &&
                                f[static_cast<size_t>(k)].z == v->z) {
                                under = true;
                                same = same || m_corners.at(before)[static_cast<size_t>(k)] == v;
                            }
                    }
                    checked += under ? 1 : 0;
                    EXPECT_TRUE(!under || same) << "a piece at " << Describe(v)
                                                << " took a vertex of its group that the triangle it lies on has not";
                }
            }
        return checked;
    }

private:
    static std::string Describe(const CVertex* v) {
        return "(" + std::to_string(v->x) + ", " + std::to_string(v->y) + ", " + std::to_string(v->z) + ")";
    }
    std::map<const CTriangle*, std::array<const CVertex*, 3>> m_corners;
    // Each triangle's group (by its material) and face; each corner's group.
    std::map<const CTriangle*, std::pair<const CMaterial*, CFace>> m_faces;
    std::map<const CVertex*, const CMaterial*> m_groupOf;
    std::map<const CVertex*, SPoint> m_positions;
    std::map<const CVertex*, std::vector<CFace>> m_surfaces;
};

class IntersectKeepsUncutVerticesTest : public DocTest {
protected:
    // A box from lo to hi in the group, facing outward, each face cut into
    // cells by cells squares, with vertices of its own (one per place).
    void AddBox(CGroup* group, const SPoint& lo, const SPoint& hi, int cells = 1) {
        std::map<std::array<int, 3>, CVertex*> made;
        auto vertex = [&](const std::array<int, 3>& at) {
            CVertex*& v = made[at];
            if (v == nullptr) {
                float c[3];
                for (int k = 0; k < 3; ++k) c[k] = static_cast<float>(lo[k] + (hi[k] - lo[k]) * at[static_cast<size_t>(k)] / cells);
                v = AddVertexAt(doc, c[0], c[1], c[2]);
            }
            return v;
        };
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                const int u = (axis + 1) % 3, w = (axis + 2) % 3;
                for (int i = 0; i < cells; ++i)
                    for (int j = 0; j < cells; ++j) {
                        auto corner = [&](int di, int dj) {
                            std::array<int, 3> at{};
                            at[static_cast<size_t>(axis)] = side * cells;
                            at[static_cast<size_t>(u)] = i + di;
                            at[static_cast<size_t>(w)] = j + dj;
                            return vertex(at);
                        };
                        // (u, w) turns towards +axis: the far side keeps that order.
                        CVertex* quad[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
                        if (side == 0) std::swap(quad[1], quad[3]);
                        AddTriangle(group, quad[0], quad[1], quad[2]);
                        AddTriangle(group, quad[0], quad[2], quad[3]);
                    }
            }
    }
    // Two boxes of one group overlapping by half their size, their faces
    // cut at quarters so that corners of both lie on the same places, and a
    // bar in a group of its own through the overlap: the model a user
    // saved, at size times its size (1 as saved) and moved by offset.
    std::pair<CGroup*, CGroup*> OverlappingBoxesAndBar(double size, const SPoint& offset) {
        auto at = [&](double x, double y, double z) { return offset + SPoint{x, y, z} * size; };
        CGroup* boxes = NewGroup("Boxes");
        AddBox(boxes, at(0, 0, 0), at(0.5, 0.5, 0.5), 2);
        AddBox(boxes, at(0.25, 0.25, 0.25), at(0.75, 0.75, 0.75), 2);
        CGroup* bar = NewGroup("Bar");
        AddBox(bar, at(0.34375, -0.125, 0.34375), at(0.40625, 0.875, 0.40625));
        return {boxes, bar};
    }
    CGroup* NewGroup(const std::string& name) {
        CGroup* group = doc.GetGroup(doc.CreateGroup(name));
        auto* material = new CMaterial();
        material->SetName(name + " material");
        doc.materials.Add(material);
        group->material = material;
        return group;
    }
    // Selects both groups wholly, as a user does before Edit > Intersect.
    void SelectBoth(CGroup* a, CGroup* b) {
        doc.SelectNone();
        a->SelectAll(true);
        b->SelectAll(true);
        doc.RebuildSelection();
        doc.CalculateNormals();
        doc.SaveState("Model");
    }
    // Runs Edit > Intersect on the selection and checks that it cut the
    // model in one step with no message and left every triangle it did not
    // cut as it was (CModelBefore); with closed, that what lies inside
    // (selected) and what lies outside each close by place. Returns the
    // count of triangles it did not cut.
    size_t ExpectCutKeepingUncut(double tolerance, bool closed = true) {
        const CModelBefore before(doc);
        const intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(doc);
        const int history = doc.history.GetSize();
        host->messages.clear();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        for (const auto& m : host->messages) ADD_FAILURE() << "message: " << m.text;
        EXPECT_EQ(doc.history.GetSize(), history + 1) << "not cut";
        std::vector<const CTriangle*> inside, outside;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) (t->selected ? inside : outside).push_back(t);
        EXPECT_FALSE(inside.empty());
        if (closed) {
            // Closed as sets, or as surfaces of the pieces that bound their
            // group's volume (walls and nested shells inside close nothing).
            const bool setsClose = UnpairedByPlace(inside) == 0 && UnpairedByPlace(outside) == 0;
            EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, inside, outside) == 0) << "inside set open";
            EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, outside, inside) == 0) << "outside set open";
        }
        return before.ExpectUncutAsTheyWere(doc, tolerance);
    }
};

// The model a user saved: one group of two overlapping boxes with corners
// on the same places, and a bar through the overlap. The triangles the cut
// does not cut keep their own box's vertices.
TEST_F(IntersectKeepsUncutVerticesTest, OverlappingBoxesOfOneGroupKeepTheirOwnCorners) {
    ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-groups-overlapping-boxes-bar.zlm"));
    EXPECT_GT(ExpectCutKeepingUncut(1e-5), 0u);
}


// The same model built at sizes 0.01 to 1,000 and 10,000 units from the
// origin, each cut closed by place; then with Unweld Vertices on one box,
// on both, and on the bar: every corner the cut does not cut, split or
// not, stays as it was (no split corner is welded back).
TEST_F(IntersectKeepsUncutVerticesTest, SizesPlacesAndUnweldedCornersStayAsTheyWere) {
    const struct {
        double size;
        SPoint offset;
        int unweld;  // 0 none, 1 the first box, 2 both boxes, 3 the bar
    } cases[] = {
        {1, {0, 0, 0}, 0},          {0.01, {0, 0, 0}, 0},       {1000, {0, 0, 0}, 0},
        {1, {10000, -10000, 10000}, 0}, {1000, {-10000, 10000, 3000}, 0},
        {1, {0, 0, 0}, 1},          {1, {0, 0, 0}, 2},          {1, {0, 0, 0}, 3},
        {0.01, {0, 0, 0}, 2},       {100, {-10000, 0, 10000}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " at (" + std::to_string(c.offset.x) + ", " +
                     std::to_string(c.offset.y) + ", " + std::to_string(c.offset.z) + "), unwelded " +
                     std::to_string(c.unweld));
        ASSERT_TRUE(doc.OnNewDocument());
        const auto [boxes, bar] = OverlappingBoxesAndBar(c.size, c.offset);
        if (c.unweld == 1 || c.unweld == 2) {
            // The first box's triangles are the first half of the group's.
            doc.SelectNone();
            const std::vector<CTriangle*>& list = boxes->triangles.Items();
            for (size_t i = 0; i < (c.unweld == 1 ? list.size() / 2 : list.size()); ++i)
                for (CVertex* v : list[i]->vertices) v->selected = true;
            doc.RebuildSelection();
            ASSERT_TRUE(doc.OnCommand(ID_EDIT_UNWELD));
        }
        if (c.unweld == 3) ASSERT_TRUE(intersect_test::UnweldGroup(doc, bar));
        SelectBoth(boxes, bar);
        const double farthest = std::max({std::fabs(c.offset.x), std::fabs(c.offset.y), std::fabs(c.offset.z)}) + c.size;
        const double step = std::nextafter(static_cast<float>(farthest), 1e30f) - static_cast<float>(farthest);
        // Whether the sets close where the boxes' corners are split (sorted
        // triangle by triangle) is asked elsewhere.
        EXPECT_GT(ExpectCutKeepingUncut(std::max(1e-5 * c.size, 4 * step), c.unweld == 0 || c.unweld == 3), 0u);
    }
}

// A group of two boxes, the smaller inside the larger and sharing two of
// its faces, the smaller one's corners split by Unweld Vertices (all of
// them, or those of every other of its triangles), and a box of its own
// lying on one of those faces too, crossing both: the larger box's face is
// cut at the smaller one's corners, where its pieces lying on the smaller
// box's face take none of the smaller box's split vertices but the one of
// the triangle they lie on (or one of their own): moving a split corner
// later moves only what used it. At sizes 0.01 to 1,000, near the origin
// and thousands of units from it, welded too.
TEST_F(IntersectKeepsUncutVerticesTest, PiecesOnAFaceOfTheirGroupTakeNoOtherSplitCorner) {
    const struct {
        double size;
        SPoint offset;
        int unweld;  // of the smaller box: 0 none, 1 every corner, 2 those of every other triangle
        int cells;   // of the larger box's faces
    } cases[] = {
        {1, {2863, -448, -103}, 2, 1}, {1, {2863, -448, -103}, 1, 2}, {1, {0, 0, 0}, 1, 1},
        {1, {0, 0, 0}, 2, 2},          {0.01, {0, 0, 0}, 1, 2},       {1000, {-10000, 10000, 3000}, 2, 1},
        {10, {100, 0, -100}, 1, 1},    {1, {0, 0, 0}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " at (" + std::to_string(c.offset.x) + ", " +
                     std::to_string(c.offset.y) + ", " + std::to_string(c.offset.z) + "), unwelded " +
                     std::to_string(c.unweld) + ", cells " + std::to_string(c.cells));
        ASSERT_TRUE(doc.OnNewDocument());
        auto at = [&](double x, double y, double z) { return c.offset + SPoint{x, y, z} * c.size; };
        CGroup* boxes = NewGroup("Boxes");
        AddBox(boxes, at(0, -0.5, -1), at(2, 2.5, 2), c.cells);
        const size_t larger = boxes->triangles.Items().size();
        AddBox(boxes, at(0, 0, 0), at(1, 1, 2));
        if (c.unweld != 0) {
            doc.SelectNone();
            const std::vector<CTriangle*>& list = boxes->triangles.Items();
            for (size_t i = larger; i < list.size(); ++i)
                if (c.unweld == 1 || i % 2 == 0)
                    for (CVertex* v : list[i]->vertices) v->selected = true;
            doc.RebuildSelection();
            ASSERT_TRUE(doc.OnCommand(ID_EDIT_UNWELD));
        }
        CGroup* box = NewGroup("Box");
        AddBox(box, at(0, -2, -1.5), at(2, 2, 0.5));
        SelectBoth(boxes, box);
        const double farthest = std::max({std::fabs(c.offset.x), std::fabs(c.offset.y), std::fabs(c.offset.z)}) + 3 * c.size;
        const double step = std::nextafter(static_cast<float>(farthest), 1e30f) - static_cast<float>(farthest);
        const CModelBefore before(doc);
        const intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(doc);
        const int history = doc.history.GetSize();
        host->messages.clear();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        for (const auto& m : host->messages) ADD_FAILURE() << "message: " << m.text;
        ASSERT_EQ(doc.history.GetSize(), history + 1) << "not cut";
        EXPECT_GT(before.ExpectPiecesKeepTheirGroupsCorners(doc, std::max(1e-5 * c.size, 4 * step)), 0u);
    }
}

}  // namespace
}  // namespace intersect_keeps
