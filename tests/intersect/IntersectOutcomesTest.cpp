// Edit > Intersect's outcomes beyond the snapped shapes at the origin: shapes
// resting on each other are left exactly as they were (no step, no message,
// the saved file byte for byte the same); sound shapes are cut closed at any
// size and place, made with any shape tool, cut again, nested in one group
// facing either way, or holding walls of no area; a refusal only with its
// true cause, leaving the file byte for byte the same.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_grid {
namespace {

class IntersectOutcomesTest : public CIntersectPairTest {};

// Models saved with the selection Intersect needs, as a modeller made them:
// a box resting on a bigger box, and a four-sided cylinder resting on its
// edge across a box's face that was extruded by zero length (walls of no
// area between corners on one place), are left byte for byte as they were,
// with no step and no message. A torus and a box from its bounding box's
// corner to its centre; two tool shapes 2 to 4 units across 10,000 units
// from the origin; the result of a cut 0.01 units across cut again by a
// third shape; one group of three nested boxes, the innermost facing
// inward, with a bar through all three: each is cut, closed.
TEST_F(IntersectOutcomesTest, SharedModels) {
    const struct {
        const char* file;
        EOutcome outcome;
        double size;
    } cases[] = {
        {"intersect-outcomes-stacked-boxes.zlm", EOutcome::Untouched, 1},
        {"intersect-outcomes-zero-extrude-touch.zlm", EOutcome::Untouched, 1},
        {"intersect-outcomes-torus-quarter-box.zlm", EOutcome::Cut, 1},
        {"intersect-outcomes-far-from-origin.zlm", EOutcome::Cut, 3},
        {"intersect-outcomes-recut-small.zlm", EOutcome::Cut, 0.01},
        {"intersect-outcomes-nested-reversed.zlm", EOutcome::Cut, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + c.file));
        host->messages.clear();
        const std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(Checker(c.size).Run(groups[0], groups[1]), c.outcome);
    }
}

// The widened random table, a family at a time (each its own test, so that
// one that stops the program leaves the others' findings): pairs drawn with
// a fixed seed. Each pair is cut with closed sets where a piece of one lies
// strictly inside the other, left byte for byte as it was where nothing
// does, and never refused: no shape of these crosses itself or is thinner
// than a float step at its size and place. Returns the count of each
// outcome. The same pairs come out of DISABLED_Sweep with
// ZELK_SWEEP_ORDER=family, ZELK_SWEEP_SEED_FIRST=seed, ZELK_SWEEP_ROUNDS=rounds.
class IntersectWidenedTable : public IntersectOutcomesTest {
protected:
    std::array<int, 3> RunFamily(const char* family, unsigned seed, int rounds) {
        std::array<int, 3> outcomes{};
        CShapeDraw draw(seed);
        const CPairDraw& drawPair = FamilyDraws().at(family);
        for (int round = 0; round < rounds; ++round) {
            const SDrawnPair pair = drawPair(draw);
            SCOPED_TRACE(std::string(family) + " round " + std::to_string(round) + " (seed " + std::to_string(seed) +
                         "), size " + std::to_string(pair.size) + ": " + pair.a.Describe() + " and " +
                         pair.b.Describe());
            ++outcomes[static_cast<size_t>(RunPair(pair.a, pair.b, pair.size))];
        }
        return outcomes;
    }
    static int Count(const std::array<int, 3>& outcomes, EOutcome outcome) {
        return outcomes[static_cast<size_t>(outcome)];
    }
};

// Boxes and cylinders resting on a box's face, sharing all of it, part of
// it, overhanging it, round it, along an edge or a corner only; one in four
// sunk through it.
TEST_F(IntersectWidenedTable, Touching) {
    const auto outcomes = RunFamily("touching", 97, 80);
    EXPECT_GT(Count(outcomes, EOutcome::Untouched), 30);
    EXPECT_GT(Count(outcomes, EOutcome::Cut), 5);
}

// The same on a face extruded by zero length: its walls have no area.
TEST_F(IntersectWidenedTable, ZeroLengthExtrude) {
    const auto outcomes = RunFamily("zero-extrude", 98, 40);
    EXPECT_GT(Count(outcomes, EOutcome::Untouched), 10);
    EXPECT_GE(Count(outcomes, EOutcome::Cut), 4);
}

// Torus, sphere, geosphere, tube, lathe, loft, cylinder and box tool shapes
// against snapped shapes and each other.
TEST_F(IntersectWidenedTable, ShapeTools) {
    const auto outcomes = RunFamily("tools", 99, 80);
    EXPECT_GT(Count(outcomes, EOutcome::Cut), 25);
}

// Snapped and tool pairs 0.01 to 1,000 units large, up to 10,000 from the origin.
TEST_F(IntersectWidenedTable, SizesAndPlaces) {
    const auto outcomes = RunFamily("placed", 100, 80);
    EXPECT_GT(Count(outcomes, EOutcome::Cut), 25);
}

// The outside of one cut, in one group, cut again with a third shape.
TEST_F(IntersectWidenedTable, ResultCutAgain) {
    const auto outcomes = RunFamily("recut", 101, 40);
    EXPECT_GT(Count(outcomes, EOutcome::Cut), 12);
}

// Boxes nested in one group, the inner ones facing either way, and a bar
// or a snapped shape through them.
TEST_F(IntersectWidenedTable, NestedShells) {
    const auto outcomes = RunFamily("nested", 102, 50);
    EXPECT_GT(Count(outcomes, EOutcome::Cut), 25);
}

}  // namespace
}  // namespace intersect_grid
