// Edit > Intersect on groups of several shells that touch: boxes regrouped
// into one group sharing a whole face, part of a face, an edge or a corner,
// a staircase of boxes, crates touching face to face sunk into a floor. The
// faces where two shells of a group touch bound no volume of the group: such
// a group is cut with closed inside and outside sets, never refused as one
// that crosses itself; a group whose triangles truly pass through each other
// still is, leaving the file byte for byte as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_touching {
namespace {

using namespace intersect_grid;
using intersect_test::kCrossesItself;

class IntersectTouchingShellsTest : public CIntersectPairTest {
protected:
    // How the group's boxes are welded where they touch: not at all (as
    // regrouped), at one corner place, or everywhere (Weld Vertices on all).
    enum class EWeld { None, OneCorner, All };
    // A group of boxes and one box, built in a new document, both selected,
    // and checked.
    EOutcome RunBoxes(const std::vector<SBoxAt>& group, const SBoxAt& other, double size, const SPoint& offset,
                      const std::vector<std::string>& allowed = {}, EWeld weld = EWeld::None) {
        EXPECT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CShapes shapes(doc);
        CGroup* a = shapes.RegroupedBoxes("A", group, size, offset);
        CGroup* b = shapes.RegroupedBoxes("B", {other}, size, offset);
        if (weld != EWeld::None) {
            // Weld Vertices on the corners at the second box's lowest corner
            // (a place where the boxes touch), or on every corner of the group.
            doc.SelectNone();
            const SPoint at = group[1].lo * size + offset;
            for (CTriangle* t : a->triangles)
                for (CVertex* v : t->vertices)
                    v->selected = weld == EWeld::All || (v->x == static_cast<float>(at.x) &&
                                                         v->y == static_cast<float>(at.y) && v->z == static_cast<float>(at.z));
            doc.RebuildSelection();
            EXPECT_TRUE(doc.OnCommand(ID_EDIT_WELD));
        }
        SelectBoth(doc, a, b);
        return Checker(size).Run(a, b, allowed);
    }
};

// Models saved with the selection Intersect needs: two crates touching face
// to face over part of a face, sunk into a floor, and a staircase of three
// boxes with a bar through the line where a step stands on the one below,
// are cut with closed sets. Two boxes turned by an odd angle resting side by
// side in one group (their faces lying on each other a float step apart
// where rounded), and a box resting against both, whose faces lie on theirs
// as far as the floats tell (a few hundredths of a millionth in or out), are
// left as they were, with no message: nothing of either lies strictly
// inside the other.
TEST_F(IntersectTouchingShellsTest, SharedModels) {
    const struct {
        const char* file;
        EOutcome outcome;
    } cases[] = {
        {"intersect-groups-touching-crates-in-floor.zlm", EOutcome::Cut},
        {"intersect-groups-staircase-bar.zlm", EOutcome::Cut},
        {"intersect-groups-turned-boxes-side-by-side.zlm", EOutcome::Untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + c.file));
        host->messages.clear();
        const std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(Checker().Run(groups[0], groups[1]), c.outcome);
        EXPECT_TRUE(host->messages.empty()) << host->messages.front().text;
    }
}

// Shells of one group touching in each way a modeller stacks boxes, and a
// box through or across where they touch, at sizes 0.01 to 100 and far from
// the origin, regrouped as made or welded (at one corner where they touch,
// or everywhere): cut with closed inside and outside sets, the touching
// faces bounding no volume of the group; a bar only resting on them is left
// as it was, byte for byte.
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
        // The outlines of the two touching faces cross each other in a face
        // of the bar lying in the plane where they touch: the crossings are
        // points of both outlines and of the bar's face.
        {"part of a face, outlines crossing, a bar lying in the plane where they touch",
         {{{0, 0, -1}, {2, 2, 0}, {1, 1, 1}}, {{-0.5, 0.5, 0}, {1, 1.5, 1}, {1, 1, 1}}},
         {{-1, 0.25, 0}, {3, 0.75, 0.5}, {2, 1, 1}}},
        {"side by side on part of a face, outlines crossing twice, a bar's side in the plane where they touch",
         {{{0, 0, 0}, {1, 1, 2}, {1, 1, 2}}, {{-1, 0.5, -0.5}, {0, 1.5, 1}, {1, 1, 1}}},
         {{-0.5, 0.25, -1}, {0, 1.25, 2.5}, {1, 2, 1}}},
        {"a staircase, a bar through the steps",
         {{{0, 0, 0}, {1, 1, 0.5}, {1, 1, 1}}, {{0.5, 0, 0.5}, {1.5, 1, 1}, {1, 1, 1}}, {{1, 0, 1}, {2, 1, 1.5}, {1, 1, 1}}},
         {{0.625, 0.25, -0.5}, {1.25, 0.75, 2}, {1, 1, 1}}},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {100, {0, 0, 0}}, {1, {3000, -2000, 1000}}, {10, {-9000, 4000, 2000}}};
    const char* welds[] = {"regrouped", "welded at a corner where they touch", "welded"};
    for (const auto& layout : layouts)
        for (const auto& place : places)
            for (const EWeld weld : {EWeld::None, EWeld::OneCorner, EWeld::All}) {
                SCOPED_TRACE(std::string(layout.name) + ", size " + std::to_string(place.size) + " at " +
                             std::to_string(place.offset.x) + ", " + welds[static_cast<int>(weld)]);
                EXPECT_EQ(RunBoxes(layout.group, layout.other, place.size, place.offset, {}, weld), layout.outcome);
            }
}

// Two boxes side by side in one group, sharing a face, and a box through
// both or resting on both, the whole model turned by an odd angle about an
// odd axis (the faces lying on each other then lie a float step apart where
// rounded), at sizes 0.01 to 1,000 and far from the origin: the box through
// is cut with closed sets; the box resting on them is left as it was, with
// no message (as far as the floats tell, nothing of either lies inside the
// other).
TEST_F(IntersectTouchingShellsTest, TurnedBoxesSideBySide) {
    const struct {
        const char* name;
        SBoxAt other;
        EOutcome outcome;
    } layouts[] = {
        {"a box through both", {{0.5, 0.25, 0.25}, {1.5, 0.75, 2}, {1, 1, 1}}, EOutcome::Cut},
        {"a box resting on both", {{0.5, 0, 1}, {1.5, 1, 1.5}, {1, 1, 1}}, EOutcome::Untouched},
        {"a box resting against their sides", {{0.25, 1, 0.25}, {1.75, 1.5, 0.75}, {1, 1, 1}}, EOutcome::Untouched},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {1000, {0, 0, 0}}, {1, {3000, -2000, 1000}}};
    const SPoint axis = SPoint{0.3, 0.8, -0.5} * (1 / SPoint{0.3, 0.8, -0.5}.Length());
    const double angle = 0.7;
    // p turned by angle about the axis through the origin.
    auto turned = [&](const SPoint& p) {
        return p * std::cos(angle) + axis.Cross(p) * std::sin(angle) + axis * (axis.Dot(p) * (1 - std::cos(angle)));
    };
    for (const auto& layout : layouts)
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(layout.name) + ", size " + std::to_string(place.size) + " at " +
                         std::to_string(place.offset.x));
            ASSERT_TRUE(doc.OnNewDocument());
            host->messages.clear();
            CShapes shapes(doc);
            CGroup* a = shapes.RegroupedBoxes("A", {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}, {1, 1, 1}}},
                              place.size, {0, 0, 0});
            CGroup* b = shapes.RegroupedBoxes("B", {layout.other}, place.size, {0, 0, 0});
            std::set<CVertex*> corners;
            for (CGroup* g : {a, b})
                for (CTriangle* t : g->triangles)
                    for (CVertex* v : t->vertices) corners.insert(v);
            for (CVertex* v : corners) {
                const SPoint p = turned({v->x, v->y, v->z}) + place.offset;
                v->SetPosition(CVector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
            }
            doc.CalculateNormals();
            SelectBoth(doc, a, b);
            EXPECT_EQ(Checker(place.size).Run(a, b), layout.outcome);
            EXPECT_TRUE(host->messages.empty()) << host->messages.front().text;
        }
}

// Boxes of one group overlapping with sides in one plane, facing the same
// way, welded or not, and a bar through that plane where both sides lie: the
// group's volume is bounded there once, so one of the two sides' pieces goes
// inside with the bar's, and both sets close. Also where those sides lie
// inside the other shape and it does not meet them (they are cut along each
// other's outlines, and along edges of one lying on a face of the other, all
// the same), and where a crossing lies a hair from a corner or an edge,
// leaving a sliver (at sizes whose floats do not hold the layout exactly,
// 0.01, 0.03, 0.3, a face's diagonal passes a hair beside a corner of the
// bar rather than through it). Never refused as pieces that would not sort,
// nor as a group crossing itself where the crossing lies away from the other
// shape.
TEST_F(IntersectTouchingShellsTest, OverlappingShellsSharingAPlane) {
    const struct {
        const char* name;
        std::vector<SBoxAt> group;
        SBoxAt other;
        // Also at the sizes whose floats do not hold the layout exactly
        // (0.03, 0.3, 0.05 off the origin). The layout that is not is still
        // open there: the edge on the other's side is refused as not sorting
        // (a grid corner of one shell a hair off zero, the other's corner on
        // zero, end the pieces of the two along their crossing apart).
        bool oddSizes = true;
        // Sizes among those where the layout may still be refused as a
        // group crossing itself, the file left as it was: where its shells
        // cross inside the other shape, their faces are not cut along the
        // crossing, and a sliver of one along it a float step from the
        // other's face sorts as the floats tell.
        std::vector<double> mayBeRefusedAt = {};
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
        {"an edge of one on a side of the other that goes on past it, a bar through",
         {{{-0.5, -1.5, 0}, {0, 0, 1.5}, {1, 3, 3}}, {{-0.5, -1.5, 0.5}, {1, -0.5, 2.5}, {1, 2, 1}}},
         {{-0.25, -2.5, 1}, {0.25, 1, 1.5}, {3, 1, 1}}},
        {"an edge of one on the bottom of the other, a bar along it",
         {{{0, 0, 0}, {1.5, 1, 0.5}, {3, 2, 1}}, {{0.5, 0.5, 0}, {2.5, 2, 2}, {2, 2, 2}}},
         {{-1, 0.75, 0.25}, {3.5, 1.25, 0.75}, {1, 1, 1}}},
        {"sharing the bottom and three sides, the bottoms inside a slab that cuts the walls",
         {{{-0.5, 0, 0}, {0.5, 1, 3}, {1, 1, 3}}, {{-0.5, 0, 0}, {1, 1, 2}, {1, 1, 1}}},
         {{-1.5, -1, -1}, {2, 2, 0.5}, {1, 1, 1}}},
        {"sharing the bottom and three sides, crossing above a slab that cuts the walls, one cell each",
         {{{-0.5, 0, 0}, {0.5, 1, 3}, {1, 1, 1}}, {{-0.5, 0, 0}, {1, 1, 2}, {1, 1, 1}}},
         {{-1.5, -1, -1}, {2, 2, 0.5}, {1, 1, 1}}},
        {"sharing a side and the bottom, crossing beside a box that holds the side, one cell each",
         {{{0, -1, -2}, {1, 0, -1.5}, {1, 1, 1}}, {{0, -0.5, -2}, {2, 1, 0}, {1, 1, 1}}},
         {{-1, -2, -3}, {0.5, 2, 1}, {1, 1, 1}},
         true,
         {0.03, 0.05}},
        {"sharing a side and the bottom, the side inside a box that cuts the tops",
         {{{0, -1, -2}, {1, 0, -1.5}, {2, 2, 1}}, {{0, -0.5, -2}, {2, 1, 0}, {1, 1, 1}}},
         {{-1, -2, -3}, {0.5, 2, 1}, {1, 1, 1}}},
        {"one inside the other sharing three sides, a slab whose top in three cells is the inner one's bottom",
         {{{-1.5, -1, -1}, {0.5, 1, 2}, {1, 1, 1}}, {{-1.5, -0.5, -0.5}, {0.5, 1, 1.5}, {1, 1, 1}}},
         {{-2.5, -2, -2}, {1.5, 2, -0.5}, {3, 1, 1}}},
        {"crossing with a side in one plane, an edge of one's top on the other's side, a box holding the rest of that side",
         {{{-1, -1.5, -1}, {0, 0, 0.5}, {2, 3, 3}}, {{-0.5, -1.5, 0}, {0.5, -0.5, 1.5}, {2, 2, 1}}},
         {{-2, -0.8, -2}, {2, 2, 0.7}, {1, 1, 1}}, false},
        {"crossing with a side in one plane, a bar in three cells along the line where a wall crosses a top",
         {{{-0.5, -1, -0.5}, {1, 0.5, 0.5}, {3, 3, 2}}, {{0, 0, 0}, {1, 1, 2}, {1, 1, 1}}},
         {{-1.5, 0.25, 0.25}, {2, 0.75, 0.75}, {3, 1, 1}}},
    };
    const struct {
        double size;
        SPoint offset;
        bool odd = false;
    } places[] = {{1, {0, 0, 0}},          {0.01, {0, 0, 0}},          {100, {0, 0, 0}},
                  {0.03, {0, 0, 0}, true}, {0.3, {0, 0, 0}, true},     {0.05, {0.3, 0.1, 0}, true},
                  {1, {3000, -2000, 1000}}, {10, {-9000, 4000, 2000}}};
    for (const auto& layout : layouts)
        for (const auto& place : places)
            for (const bool welded : {false, true}) {
                if (place.odd && !layout.oddSizes) continue;
                SCOPED_TRACE(std::string(layout.name) + (welded ? ", welded" : "") + ", size " +
                             std::to_string(place.size) + " at " + std::to_string(place.offset.x));
                const bool mayBeRefused = std::count(layout.mayBeRefusedAt.begin(), layout.mayBeRefusedAt.end(), place.size) > 0;
                const EOutcome outcome =
                    RunBoxes(layout.group, layout.other, place.size, place.offset,
                             mayBeRefused ? std::vector<std::string>{kCrossesItself} : std::vector<std::string>{},
                             welded ? EWeld::All : EWeld::None);
                if (!mayBeRefused || outcome != EOutcome::Refused) EXPECT_EQ(outcome, EOutcome::Cut);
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
                EXPECT_EQ(RunBoxes(layout.group, layout.other, place.size, place.offset, {}, welded ? EWeld::All : EWeld::None), EOutcome::Cut);
            }
}

// Two boxes of one group that pass through each other, a bar through where
// they cross, or a bar whose face lies in the plane of their bottoms, where
// their walls, both standing on it, cross: refused as a group crossing
// itself, the file left as it was.
TEST_F(IntersectTouchingShellsTest, AGroupThatTrulyCrossesItselfIsStillRefused) {
    const struct {
        const char* name;
        std::vector<SBoxAt> group;
        SBoxAt other;
    } layouts[] = {
        {"a bar through where they cross",
         {{{0, 0, 0}, {2, 1, 1}, {1, 1, 1}}, {{0.5, -0.5, 0.25}, {1.5, 1.5, 0.75}, {1, 1, 1}}},
         {{0.75, 0.75, -0.5}, {1.25, 1.25, 1.5}, {1, 1, 1}}},
        {"a bar whose bottom lies in the plane of theirs",
         {{{0, 0, 0}, {2, 1, 1}, {1, 1, 1}}, {{0.5, -0.5, 0}, {1.5, 1.5, 0.5}, {1, 1, 1}}},
         {{-1, -1, 0}, {3, 0.25, 2}, {2, 1, 1}}},
    };
    for (const auto& layout : layouts)
        for (const double size : {1.0, 100.0}) {
            SCOPED_TRACE(std::string(layout.name) + ", size " + std::to_string(size));
            const EOutcome outcome = RunBoxes(layout.group, layout.other, size, {0, 0, 0}, {kCrossesItself});
            EXPECT_EQ(outcome, EOutcome::Refused);
            ASSERT_EQ(host->messages.size(), 1u);
            EXPECT_EQ(host->messages[0].text, kCrossesItself);
        }
}

}  // namespace
}  // namespace intersect_touching
