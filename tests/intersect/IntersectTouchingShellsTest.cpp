// Edit > Intersect on groups of several shells that touch: boxes regrouped
// into one group sharing a whole face, part of a face, an edge or a corner,
// a staircase of boxes, crates touching face to face sunk into a floor. The
// faces where two shells of a group touch bound no volume of the group: such
// a group is cut with closed inside and outside sets, never refused as one
// that crosses itself; a group whose triangles truly pass through each other
// still is, leaving the file byte for byte as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_touching {
namespace {

using namespace intersect_grid;
using intersect_test::kCrossesItself;
using intersect_test::kTooClose;

struct SBoxAt {
    SPoint lo, hi;
    std::array<int, 3> cells;
};

class IntersectTouchingShellsTest : public CIntersectPairTest {
protected:
    // Boxes made one by one (each with vertices of its own) and put in one
    // group, as a modeller regroups them; every place times size, moved by offset.
    static CGroup* Boxes(CShapes& shapes, const std::string& name, const std::vector<SBoxAt>& boxes, double size,
                         const SPoint& offset) {
        CGroup* group = nullptr;
        for (const SBoxAt& b : boxes) {
            CGroup* box = shapes.Box(name, b.lo * size + offset, b.hi * size + offset, b.cells);
            if (group == nullptr) {
                group = box;
                continue;
            }
            while (!box->triangles.IsEmpty()) {
                CTriangle* t = box->triangles[0];
                box->RemoveTriangle(t);
                group->AddTriangle(t);
            }
        }
        shapes.Doc().DeleteEmptyGroups();
        return group;
    }
    // A group of boxes and one box, built in a new document, both selected, and checked.
    // welded: the group's vertices welded where they lie together, as Weld Vertices does.
    EOutcome RunBoxes(const std::vector<SBoxAt>& group, const SBoxAt& other, double size, const SPoint& offset,
                      const std::vector<std::string>& allowed = {}, bool welded = false, bool wallsEitherSide = false) {
        EXPECT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CShapes shapes(doc);
        CGroup* a = Boxes(shapes, "A", group, size, offset);
        if (welded) {
            doc.SelectNone();
            for (CTriangle* t : a->triangles) t->SetSelected(true, true);
            doc.RebuildSelection();
            doc.OnCommand(ID_EDIT_WELD);
            doc.SelectNone();
            host->messages.clear();
        }
        CGroup* b = Boxes(shapes, "B", {other}, size, offset);
        SelectBoth(doc, a, b);
        CIntersectCheck check = Checker(size);
        if (wallsEitherSide) check.WallsEitherSide();
        return check.Run(a, b, allowed);
    }
};

// Models saved with the selection Intersect needs: two crates touching face
// to face over part of a face, sunk into a floor, and a staircase of three
// boxes with a bar through the line where a step stands on the one below,
// are cut with closed sets. Two boxes turned by an odd angle resting side by
// side (their faces lying on each other a float step apart where rounded),
// a box through both, are never refused as a group crossing itself: the
// crossings of those faces with the box lie closer than the floats keep
// apart, and the refusal says so, leaving the file as it was.
TEST_F(IntersectTouchingShellsTest, SharedModels) {
    const struct {
        const char* file;
        bool cut;
    } cases[] = {
        {"intersect-groups-touching-crates-in-floor.zlm", true},
        {"intersect-groups-staircase-bar.zlm", true},
        {"intersect-groups-turned-boxes-side-by-side.zlm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + c.file));
        host->messages.clear();
        const std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        const EOutcome outcome =
            Checker().Run(groups[0], groups[1], c.cut ? std::vector<std::string>{} : std::vector<std::string>{kTooClose});
        if (c.cut) EXPECT_EQ(outcome, EOutcome::Cut);
        for (const auto& m : host->messages) EXPECT_NE(m.text, kCrossesItself);
    }
}

// Shells of one group touching in each way a modeller stacks boxes, and a
// box through or across where they touch, at sizes 0.01 to 100 and far from
// the origin: cut with closed inside and outside sets, the touching faces
// bounding no volume of the group; a bar only resting on them is left as it
// was, byte for byte.
TEST_F(IntersectTouchingShellsTest, TouchingShellLayouts) {
    const struct {
        const char* name;
        std::vector<SBoxAt> group;
        SBoxAt other;
        EOutcome outcome = EOutcome::Cut;
    } layouts[] = {
        {"whole face shared, a bar lying across it",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}, {1, 1, 1}}},
         {{-0.5, 0.25, 0.25}, {2.5, 0.75, 0.75}, {2, 1, 1}}},
        {"whole face shared, a bar lying sunk across its top edge",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}, {1, 1, 1}}},
         {{0.5, 0.75, 0.25}, {1.5, 1.25, 0.75}, {2, 1, 1}}},
        {"whole face shared, a bar lying on it",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}, {1, 1, 1}}},
         {{0.5, 1, 0.25}, {1.5, 1.5, 0.75}, {2, 1, 1}},
         EOutcome::Untouched},
        {"whole face shared, a bar through it",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}, {1, 1, 1}}},
         {{0.5, 0.25, -0.5}, {1.5, 0.75, 1.5}, {1, 1, 2}}},
        {"whole face shared, a bar through it along a line of cells",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}, {2, 1, 1}}},
         {{0.5, 0.25, -0.5}, {1.5, 0.75, 1.5}, {1, 1, 2}}},
        {"part of a face, a bar across it",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0.25}, {2, 0.5, 0.75}, {1, 1, 1}}},
         {{-0.5, 0.125, 0.375}, {2.5, 0.375, 0.625}, {1, 1, 1}}},
        {"crates touching on part of a face, sunk in a floor",
         {{{0.5, 1.75, 1}, {2, 3, 3}, {1, 1, 1}}, {{2, 1.75, 1}, {3.5, 3.5, 3}, {1, 1, 1}}},
         {{0, 0, 0}, {4, 2, 4}, {1, 1, 1}}},
        {"sharing an edge, a bar along it",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 1, 0}, {2, 2, 1}, {1, 1, 1}}},
         {{0.75, 0.75, -0.5}, {1.25, 1.25, 1.5}, {1, 1, 1}}},
        {"sharing a corner, a bar through it",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {2, 2, 2}, {1, 1, 1}}},
         {{0.75, 0.75, 0.5}, {1.25, 1.25, 1.5}, {1, 1, 1}}},
        {"a staircase, a bar through the steps",
         {{{0, 0, 0}, {1, 1, 0.5}, {1, 1, 1}}, {{0.5, 0, 0.5}, {1.5, 1, 1}, {1, 1, 1}}, {{1, 0, 1}, {2, 1, 1.5}, {1, 1, 1}}},
         {{0.625, 0.25, -0.5}, {1.25, 0.75, 2}, {1, 1, 1}}},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {100, {0, 0, 0}}, {1, {3000, -2000, 1000}}, {10, {-9000, 4000, 2000}}};
    for (const auto& layout : layouts)
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(layout.name) + ", size " + std::to_string(place.size) + " at " +
                         std::to_string(place.offset.x));
            EXPECT_EQ(RunBoxes(layout.group, layout.other, place.size, place.offset), layout.outcome);
        }
}

// Boxes of one group overlapping with sides in one plane, facing the same
// way, welded or not, and a bar through that plane where both sides lie: the
// group's volume is bounded there once, so one of the two sides' pieces goes
// inside with the bar's, and both sets close. Never refused as pieces that
// would not sort.
TEST_F(IntersectTouchingShellsTest, OverlappingShellsSharingAPlane) {
    const struct {
        const char* name;
        std::vector<SBoxAt> group;
        SBoxAt other;
    } layouts[] = {
        {"sharing top and bottom, a bar through both",
         {{{-1, -1.5, 0}, {1, -0.5, 2}, {2, 1, 2}}, {{0, -1.5, 0}, {1, 0.5, 2}, {2, 1, 2}}},
         {{0.25, -1.25, -1}, {0.75, -0.75, 3}, {2, 1, 1}}},
        {"sharing a side, a bar across it along a face of one",
         {{{-0.5, 0, -1}, {0.5, 2, 1}, {1, 2, 2}}, {{-0.5, 1, 0}, {1, 2.5, 1.5}, {2, 1, 1}}},
         {{-1.5, 1, 0}, {2, 1.5, 0.5}, {3, 1, 1}}},
        {"one box twice, its cells apart, a bar through",
         {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
         {{0.25, 0.375, -0.5}, {0.625, 0.75, 1.5}, {1, 1, 1}}},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {100, {0, 0, 0}}, {1, {3000, -2000, 1000}}, {10, {-9000, 4000, 2000}}};
    for (const auto& layout : layouts)
        for (const auto& place : places)
            for (const bool welded : {false, true}) {
                SCOPED_TRACE(std::string(layout.name) + (welded ? ", welded" : "") + ", size " +
                             std::to_string(place.size) + " at " + std::to_string(place.offset.x));
                EXPECT_EQ(RunBoxes(layout.group, layout.other, place.size, place.offset, {}, welded), EOutcome::Cut);
            }
}

// Shells of one group resting on each other where a face of one lies partly
// on the other's and partly not, that face (one quad, uncut) inside the
// other group: it bounds the group's volume only in part, so the walls where
// the shells touch go inside with it, and both sets close. Never refused as
// pieces that would not sort.
TEST_F(IntersectTouchingShellsTest, FacePartlyOnAnotherShellInsideTheOther) {
    const struct {
        const char* name;
        std::vector<SBoxAt> group;
        SBoxAt other;
    } layouts[] = {
        {"a box resting on part of a longer one's top, both in a slab",
         {{{0, 0, 0}, {2, 1, 1}, {1, 1, 1}}, {{0.5, 0, 1}, {1.5, 1, 2}, {1, 1, 1}}},
         {{-1, -1, 0.5}, {3, 2, 1.5}, {1, 1, 1}}},
        {"a staircase, its middle step inside a box sharing its bottom",
         {{{-1.5, -2, -0.5}, {-0.5, 0, 0.5}, {1, 2, 1}},
          {{-1.5, -1.5, -2}, {-0.5, -0.5, -0.5}, {2, 2, 2}},
          {{-1.5, -2, -3.5}, {-0.5, 0, -2}, {1, 1, 1}}},
         {{-2, -1.5, -2}, {2, 2.5, 0}, {4, 4, 2}}},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {100, {0, 0, 0}}, {1, {3000, -2000, 1000}}, {10, {-9000, 4000, 2000}}};
    for (const auto& layout : layouts)
        for (const auto& place : places)
            for (const bool welded : {false, true}) {
                SCOPED_TRACE(std::string(layout.name) + (welded ? ", welded" : "") + ", size " +
                             std::to_string(place.size) + " at " + std::to_string(place.offset.x));
                EXPECT_EQ(RunBoxes(layout.group, layout.other, place.size, place.offset, {}, welded, true), EOutcome::Cut);
            }
}

// Two boxes of one group that pass through each other, a bar through where
// they cross: refused as a group crossing itself, the file left as it was.
TEST_F(IntersectTouchingShellsTest, AGroupThatTrulyCrossesItselfIsStillRefused) {
    for (const double size : {1.0, 100.0}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const EOutcome outcome =
            RunBoxes({{{0, 0, 0}, {2, 1, 1}, {1, 1, 1}}, {{0.5, -0.5, 0.25}, {1.5, 1.5, 0.75}, {1, 1, 1}}},
                     {{0.75, 0.75, -0.5}, {1.25, 1.25, 1.5}, {1, 1, 1}}, size, {0, 0, 0}, {kCrossesItself});
        EXPECT_EQ(outcome, EOutcome::Refused);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, kCrossesItself);
    }
}

}  // namespace
}  // namespace intersect_touching
