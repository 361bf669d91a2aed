// Edit > Intersect on groups of boxes regrouped into one (each box with
// vertices of its own), after Unweld Vertices gave every triangle its own
// corners. A cut that puts a point on an edge (a box's corner or outline on
// the face of another box it rests on, a crossing of the other group) puts
// it on every triangle lying along that edge by place, whatever vertices
// they use: the group's pieces, what lies inside and what lies outside all
// close by place, as they do where the same boxes are welded, and the cut
// is by place the same as that of the welded boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IntersectGridKit.h"
#include "IntersectTestKit.h"

namespace intersect_unwelded_cut_edges {
namespace {

using namespace intersect_grid;
using intersect_test::UnpairedEdgesByPlace;

// The triangles of a set by their corners' places, each turned to start at
// its least corner, sorted: two sets alike so are the same surface by place.
using CPlace = std::array<float, 3>;
std::vector<std::array<CPlace, 3>> ByPlace(const std::vector<const CTriangle*>& set) {
    std::vector<std::array<CPlace, 3>> places;
    for (const CTriangle* t : set) {
        std::array<CPlace, 3> p;
        for (int k = 0; k < 3; ++k) p[static_cast<size_t>(k)] = {t->vertices[k]->x + 0.0f, t->vertices[k]->y + 0.0f, t->vertices[k]->z + 0.0f};
        std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
        places.push_back(p);
    }
    std::sort(places.begin(), places.end());
    return places;
}

class IntersectUnweldedCutEdgesTest : public CIntersectPairTest {
protected:
    // What the cut left: the pieces of group A (by its material) and what
    // lies inside (selected) and outside.
    struct SResult {
        std::vector<const CTriangle*> a, inside, outside;
    };

    // Runs Edit > Intersect on the selection of groups a and b; expects one
    // step and no message.
    SResult Cut(const CGroup* a) {
        const CMaterial* material = a->material;
        const int history = doc.history.GetSize();
        host->messages.clear();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        for (const auto& m : host->messages) ADD_FAILURE() << "message: " << m.text;
        EXPECT_EQ(doc.history.GetSize(), history + 1) << "not cut";
        SResult result;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                if (g->material == material) result.a.push_back(t);
                (t->selected ? result.inside : result.outside).push_back(t);
            }
        return result;
    }

    static void ExpectClosedByPlace(const SResult& r) {
        EXPECT_FALSE(r.inside.empty());
        EXPECT_EQ(UnpairedEdgesByPlace(r.a), 0) << "the group's pieces open";
        EXPECT_EQ(UnpairedEdgesByPlace(r.inside), 0) << "inside set open";
        EXPECT_EQ(UnpairedEdgesByPlace(r.outside), 0) << "outside set open";
    }

};

// The chair a user built: six boxes regrouped into one group, every vertex
// split by Unweld Vertices, and a bar through the seat. The legs' tops rest
// on the seat's bottom, flush with its sides: the cut puts their corners on
// the edges of the seat's bottom, and the seat's sides along those edges,
// which nothing crosses, are split there too.
TEST_F(IntersectUnweldedCutEdgesTest, UnweldedChairCutClosesByPlace) {
    ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-keeps-unwelded-chair-bar.zlm"));
    const std::vector<CGroup*> groups = SelectedGroupsApart();
    ASSERT_EQ(groups.size(), 2u);
    CGroup* chair = groups[0]->triangles.Items().size() > groups[1]->triangles.Items().size() ? groups[0] : groups[1];
    ExpectClosedByPlace(Cut(chair));
}

// Boxes regrouped into one group, stacked (flush at a corner or along a
// side, or a smaller one in the middle of the top), side by side against
// part of a wall, or three in a row; a bar through them along or near the
// faces where they rest on each other, or lying in that plane. At sizes
// 0.01 to 1,000, near the origin and 10,000 units from it; each with its
// vertices split by Unweld Vertices and welded as built: both close by
// place, and the two cuts are by place the same.
TEST_F(IntersectUnweldedCutEdgesTest, RegroupedBoxesUnweldedCloseByPlaceAsWelded) {
    const struct {
        const char* name;
        std::vector<SBoxAt> group;
        SBoxAt bar;
    } shapes[] = {
        {"stacked flush at a corner, bar across the rest",
         {{{0, 0, 0}, {2, 2, 1}}, {{0, 0, 1}, {1, 1, 2}}},
         {{-1, 0.3, 0.8}, {3, 0.6, 1.2}}},
        {"stacked flush along a side, bar across the rest",
         {{{0, 0, 0}, {2, 2, 1}}, {{0, 0.5, 1}, {2, 1.5, 2}}},
         {{0.7, -1, 0.85}, {1.2, 3, 1.15}}},
        {"stacked flush along a side, bar lying in the rest's plane",
         {{{0, 0, 0}, {2, 2, 1}}, {{0, 0.5, 1}, {2, 1.5, 2}}},
         {{0.7, -1, 0.5}, {1.2, 3, 1}}},
        {"a smaller box in the middle of the top, bar through both",
         {{{0, 0, 0}, {2, 2, 1}}, {{0.5, 0.5, 1}, {1.5, 1.5, 2}}},
         {{0.8, -1, 0.6}, {1.1, 3, 1.4}}},
        {"side by side against part of a wall, bar across the wall",
         {{{0, 0, 0}, {1, 2, 2}}, {{1, 0, 0}, {2, 1, 1}}},
         {{-1, 0.2, 0.3}, {3, 0.7, 0.6}}},
        {"three in a row, bar along the row near the top",
         {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}, {{2, 0, 0}, {3, 1, 0.5}}},
         {{-1, 0.3, 0.4}, {4, 0.6, 0.9}}},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {1000, {0, 0, 0}}, {1, {10000, -10000, 10000}},
                  {100, {-10000, 10000, 3000}}};
    for (const auto& shape : shapes)
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(shape.name) + ", size " + std::to_string(place.size) + " at (" +
                         std::to_string(place.offset.x) + ", " + std::to_string(place.offset.y) + ", " +
                         std::to_string(place.offset.z) + ")");
            std::vector<std::array<CPlace, 3>> welded[3];
            for (const bool unweld : {false, true}) {
                SCOPED_TRACE(unweld ? "unwelded" : "welded");
                ASSERT_TRUE(doc.OnNewDocument());
                CShapes build(doc);
                CGroup* group = build.RegroupedBoxes("A", shape.group, place.size, place.offset);
                CGroup* bar = build.RegroupedBoxes("B", {shape.bar}, place.size, place.offset);
                if (unweld) ASSERT_TRUE(intersect_test::UnweldGroup(doc, group));
                SelectBoth(doc, group, bar);
                const SResult r = Cut(group);
                ExpectClosedByPlace(r);
                if (!unweld) {
                    welded[0] = ByPlace(r.a), welded[1] = ByPlace(r.inside), welded[2] = ByPlace(r.outside);
                    continue;
                }
                EXPECT_TRUE(ByPlace(r.a) == welded[0]) << "the group's pieces differ from the welded cut's";
                EXPECT_TRUE(ByPlace(r.inside) == welded[1]) << "the inside differs from the welded cut's";
                EXPECT_TRUE(ByPlace(r.outside) == welded[2]) << "the outside differs from the welded cut's";
            }
        }
}

}  // namespace
}  // namespace intersect_unwelded_cut_edges
