// Edit > Intersect on shapes snapped to the grid, as a modeller makes them:
// boxes, cylinders, planes and walls at whole and half units, subdivided,
// with faces coplanar, edges lying on faces and crossings that run along
// grid lines. Each pair is cut into inside and outside sets that close where
// it plainly crosses (a piece of one strictly inside the other), left as it
// was only where nothing lies inside, and never refused; a refusal of a
// group that crosses itself says so; no triangle keeps a vertex twice.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "IntersectGridKit.h"
#include "tools/ToolMirror.h"
#include "tools/ToolPipeline.h"
#include "tools/ToolTube.h"

namespace intersect_grid {
namespace {

class IntersectGridTest : public CIntersectPairTest {};

// The two models a modeller saved: boxes on a unit grid crossed like a plus
// sign (every crossing runs along edges of both), and a Plane-tool wall on a
// diagonal of a box's footprint (passing a hair from two of its edges).
TEST_F(IntersectGridTest, SavedGridModelsAreCutClosed) {
    for (const char* f : {"intersect-grid-cross-bars.zlm", "intersect-grid-diagonal-wall.zlm"}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + f));
        ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
        CGroup* a = doc.workingState->groups[0];
        CGroup* b = doc.workingState->groups[1];
        EXPECT_EQ(Checker().Run(a, b), EOutcome::Cut);
    }
}

// Shapes on the grid whose crossings run along edges of both, or whose faces,
// edges and axes lie on each other's: each is cut, closed where both are closed.
TEST_F(IntersectGridTest, CrossingsAlongGridLinesAreCut) {
    const SPairCase cases[] = {
        {"2x2x2 boxes overlapping by one cell",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {2, 2, 2}), m.Box("B", {1, 1, 1}, {3, 3, 3}, {2, 2, 2})};
         }},
        {"box and its copy mirrored across one of its grid lines",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {3, 1, 1}, {3, 1, 1}), m.Box("B", {1, 0, 0}, {4, 1, 1}, {3, 1, 1})};
         }},
        {"plane through a subdivided box along its grid line",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {2, 2, 2}),
                              m.Sheet("B", {-1, -1, 1}, {4, 0, 0}, {0, 4, 0}, 4, 4)};
         }},
        {"subdivided plane through a subdivided box",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {3, 3, 3}, {3, 3, 3}),
                              m.Sheet("B", {-1, -1, 1}, {5, 0, 0}, {0, 5, 0}, 5, 5)};
         }},
        {"cylinder whose axis lies on a box edge",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {2, 2, 2}),
                              m.Cylinder("B", 2, {2, 2, -1}, 1, 4, 8, 2)};
         }},
        {"straight cylinder whose cap lies flush with a box face",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {2, 2, 2}),
                              m.Cylinder("B", 0, {0.5, 1, 1}, 0.5, 3, 12, 3)};
         }},
    };
    ExpectEachCut(cases);
}

// Faces made of several triangles side by side in one plane (subdivided
// boxes and sheets), crossed where their cells' corners and shared edges lie:
// a box's face through another's cell corners, a sheet along the diagonals
// of a box's cells, a box whose corner pokes through the middle of a face's
// cell. The cut points on an edge the triangles share are the same for both,
// and the pieces close, near the origin, far out at 10,000 units, and with
// every corner split (Unweld Vertices).
TEST_F(IntersectGridTest, FacesOfTrianglesSideBySideAreCutAlongTheirSharedEdges) {
    struct SCase {
        const char* name;
        std::function<std::pair<CGroup*, CGroup*>(CShapes&, const SPoint&)> build;
    };
    const SCase cases[] = {
        {"subdivided boxes overlapping by a cell and a half",
         [](CShapes& m, const SPoint& o) {
             return std::pair{m.Box("A", o, o + SPoint{3, 3, 3}, {3, 3, 3}),
                              m.Box("B", o + SPoint{1.5, 1, 1}, o + SPoint{4.5, 4, 4}, {3, 3, 3})};
         }},
        {"sheet along the diagonals of a subdivided box's cells",
         [](CShapes& m, const SPoint& o) {
             return std::pair{m.Box("A", o, o + SPoint{2, 2, 2}, {2, 2, 2}),
                              m.Sheet("B", o + SPoint{-0.5, -1, 0}, {3, 0, 0}, {0, 4, 4}, 3, 2)};
         }},
        {"box poking through the middle of a subdivided face's cell",
         [](CShapes& m, const SPoint& o) {
             return std::pair{m.Box("A", o, o + SPoint{3, 3, 3}, {3, 3, 3}),
                              m.Box("B", o + SPoint{1.25, 1.25, 2.5}, o + SPoint{1.75, 1.75, 4}, {1, 1, 1})};
         }},
    };
    for (const SCase& c : cases)
        for (const SPoint origin : {SPoint{0, 0, 0}, SPoint{10000, -10000, 10000}})
            for (const bool unwelded : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (origin.x != 0 ? ", far out" : "") + (unwelded ? ", unwelded" : ""));
                ASSERT_TRUE(doc.OnNewDocument());
                CShapes shapes(doc);
                const auto [a, b] = c.build(shapes, origin);
                SelectBoth(doc, a, b);
                if (unwelded) {
                    doc.OnCommand(ID_EDIT_UNWELD);
                    doc.SaveState("Unwelded");
                }
                EXPECT_EQ(Checker().Run(a, b), EOutcome::Cut);
            }
}

// Walls on a plane where y - z is constant, the plane of a diagonal of the
// box's faces across x, entering the box along one of its edges or across
// a face along its cells' diagonals: each probe from such a wall along x runs
// in the wall's plane and meets a diagonal edge of the far face, whatever
// point of the wall it starts from. The pieces inside the box are sorted
// inside, also where the wall has triangles wholly inside; and a closed
// shape with a face in such a plane alike.
TEST_F(IntersectGridTest, ShapesOnADiagonalOfABoxFaceAreSortedInside) {
    auto box = [](CShapes& m) { return m.Box("A", {-1.5, -0.5, -0.5}, {2.5, 1.5, 1.5}, {1, 1, 1}); };
    // A wall from y = z = 1 down through the box edge at y = z = -0.5, in n strips.
    auto wall = [](CShapes& m, double length, int n) {
        return m.Sheet("B", {-0.5, 1, 1}, {0, -length, -length}, {2.5, 0, 0}, n, 1);
    };
    const SPairCase cases[] = {
        {"wall through a box edge, its grid line inside",
         [&](CShapes& m) { return std::pair{box(m), wall(m, 2, 2)}; }},
        {"wall through a box edge, its grid line on the edge",
         [&](CShapes& m) { return std::pair{box(m), wall(m, 2, 4)}; }},
        {"wall through a box edge, its grid line outside",
         [&](CShapes& m) { return std::pair{box(m), wall(m, 3, 3)}; }},
        {"subdivided wall across a face along its cells' diagonals",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {4, 3, 2}, {4, 3, 2}),
                              m.Sheet("B", {-0.5, 1, 1}, {0, -0.5, -0.5}, {2.5, 0, 0}, 2, 2)};
         }},
        {"four-sided cylinder with a face on a face's diagonal",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}), m.Cylinder("B", 0, {0.5, 1.5, 0.5}, 1, 1, 4, 2)};
         }},
    };
    ExpectEachCut(cases);
}

// Shapes whose corners sit at thirds of a unit (not floats), so that a
// cut passes a hair (~1e-8) from a corner or another cut point of the other
// shape, where the floats near a zero coordinate are finer still: the pieces
// between them are far below a float step at the model's size and the parts
// far above the thin-part size. Each is cut (found in random tables).
TEST_F(IntersectGridTest, CutsPassingAHairFromACornerAreCut) {
    // A wall from corner along a line of the x-z grid, of the height, in n by m cells.
    auto wall = [](CShapes& m, const std::string& name, const SPoint& from, const SPoint& along, double height, int n,
                   int cells) { return m.Sheet(name, from, along, {0, height, 0}, n, cells); };
    const SPairCase cases[] = {
        {"box and a diagonal wall in thirds",
         [&](CShapes& m) {
             return std::pair{m.Box("A", {-1, -1, -2}, {0, 0.5, 0}, {2, 3, 4}),
                              wall(m, "B", {-1.5, -1, 0.5}, {2, 0, -1}, 3, 3, 2)};
         }},
        {"cylinder and a diagonal wall in thirds",
         [&](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {0.5, 0.5, -1}, 2, 2, 4, 3),
                              wall(m, "B", {0, -2, -2}, {2.5, 0, 1.5}, 2.5, 3, 3)};
         }},
        {"box and a four-sided cylinder stacked in thirds",
         [](CShapes& m) {
             return std::pair{m.Box("A", {-0.5, -0.5, -1}, {3.5, 0.5, 3}, {4, 1, 4}),
                              m.Cylinder("B", 1, {0.5, -1, 0.5}, 2, 2, 4, 3)};
         }},
    };
    ExpectEachCut(cases);
}

// Shapes on the grid that meet a hair (1e-9 to 1e-7, below a float step)
// from an edge or a corner of one of them, as float coordinates of cosines
// and thirds leave them: a crossing a hair inside a cap's rim, faces of two
// cylinders a hair apart along an edge, a box's edge a hair off a wall, and
// crossings of two edges a hair from a corner. The pieces between the cut
// and the edge would turn over once rounded: each pair is cut, every piece
// facing as its input (found in random tables).
TEST_F(IntersectGridTest, CrossingsAHairFromAnEdgeOrACornerAreCut) {
    const SPairCase cases[] = {
        {"cut point a hair inside a cap's rim",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {0.5, 0.5, -0.5}, 1.5, 2, 8, 3),
                              m.Cylinder("B", 2, {0.5, 0, 0}, 2, 1.5, 8, 4)};
         }},
        {"crossed cylinders of twelve sides",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 0, {-0.5, 1, 0}, 2, 1, 12, 4),
                              m.Cylinder("B", 1, {1, 0, 1}, 1, 1, 12, 4)};
         }},
        {"parallel cylinders whose sides meet a hair from an edge",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 0, {-0.5, 0.5, 1}, 1.5, 2.5, 12, 2),
                              m.Cylinder("B", 0, {0, 0.5, 0.5}, 1, 3, 12, 2)};
         }},
        {"parallel cylinders of twelve sides, one of one stack",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 1, {0, -0.5, -1}, 1.5, 3, 12, 2),
                              m.Cylinder("B", 1, {0, 0.5, -0.5}, 1, 2.5, 12, 1)};
         }},
        {"cylinders of twelve and six sides",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 0, {0.5, 0, -1}, 0.5, 2.5, 12, 4),
                              m.Cylinder("B", 0, {0.5, 1, -0.5}, 1, 2, 6, 2)};
         }},
        {"parallel cylinders meeting a hair from an edge, a little over a float step from a corner",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 0, {0.5, 1, -0.5}, 2, 2, 12, 3),
                              m.Cylinder("B", 0, {0, -0.5, -0.5}, 0.5, 3, 12, 2)};
         }},
        {"box in thirds whose edge lies a hair off a wall",
         [](CShapes& m) {
             return std::pair{m.Box("A", {-1.3333333333333333, -0.3333333333333333, 0},
                                    {0.6666666666666667, 1.6666666666666667, 1.3333333333333333}, {3, 3, 2}),
                              m.Sheet("B", {-2, -1.5, 1}, {1, 0, -1.5}, {0, 3.5, 0}, 1, 2)};
         }},
        {"box whose corner lies a hair off a wall's edge",
         [](CShapes& m) {
             return std::pair{m.Box("A", {-0.5, 0, 0}, {1, 1, 2}, {3, 2, 4}),
                              m.Sheet("B", {-1, 0, 1}, {0, 2, 1}, {2, 0, 0}, 3, 2)};
         }},
        {"four-sided cylinder whose edge lies a hair off a wall's edge",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {0.5, -0.5, 0}, 1, 2, 4, 4),
                              m.Sheet("B", {-0.5, -0.5, -1}, {2, 1, 0}, {0, 0, 3.5}, 3, 2)};
         }},
        {"small four-sided cylinder whose edges cross a wall's a hair from a corner",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 1, {-0.01, 0, 0.005}, 0.01, 0.015, 4, 3),
                              m.Sheet("B", {-0.02, -0.015, 0}, {0.005, 0, 0.005}, {0, 0.03, 0}, 2, 3)};
         }},
        // The cylinder's side passes a float step outside the box's edge, and
        // its cap lies on the box's end: the sliver between the cut and the
        // edge lies on the cap's line past the cap's end, outside.
        {"box in thirds whose edge lies a hair outside a four-sided cylinder's side",
         [](CShapes& m) {
             return std::pair{m.Box("A", {-0.3333333333333333, 0, 0},
                                    {0.6666666666666667, 0.3333333333333333, 0.3333333333333333}, {3, 1, 1}),
                              m.Cylinder("B", 1, {0, 0, -0.5}, 1.5, 3, 4, 1)};
         }},
        // Small enough that its coordinates are not floats: the wall's trace
        // runs a hair from the diagonals of the box's cells, and where a
        // crossing taken to a cell's corner would fall a hair outside the
        // wall's triangle, it stays where it is, so the cut keeps its point.
        {"small box whose cells' diagonals lie a hair off a wall",
         [](CShapes& m) {
             return std::pair{m.Box("A", {-0.005, -0.01, -0.005}, {0.025, 0, 0.025}, {3, 1, 3}),
                              m.Sheet("B", {-0.01, -0.02, 0.01}, {0.015, 0, 0.015}, {0, 0.03, 0}, 4, 1)};
         }},
        {"cylinders of eleven sides a hundred units large sharing a cap's plane",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {-50, 0, -100}, 100, 50, 11, 1),
                              m.Cylinder("B", 2, {-100, 0, -100}, 150, 200, 11, 1)};
         }},
        // The cylinder's side passes a float step outside the box's edge along
        // its whole length: the slivers between the cuts and the edge vanish
        // when rounded, and the pieces left beside the edge, outside, have
        // no edge on a cut of their own.
        {"box in thirds whose edge lies a hair outside a four-sided cylinder's side along its length",
         [](CShapes& m) {
             return std::pair{m.Box("A", {-1.3333333333333333, -1.3333333333333333, -1.3333333333333333},
                                    {-0.33333333333333326, 0, -0.33333333333333326}, {3, 4, 3}),
                              m.Cylinder("B", 2, {-1, 0, -1}, 2, 1, 4, 3)};
         }},
        {"small four-sided cylinder whose sides pass a hair from a box's edges",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {-0.005, 0.01, 0.01}, 0.02, 0.03, 4, 1),
                              m.Box("B", {-0.01, -0.005, -0.015}, {0.02, 0.025, 0.025}, {3, 3, 4})};
         }},
        // B lies in A, its corner on A's edge and a cap on A's cap. B's two
        // faces at that corner lie a hair outside A's (its floats' cosines),
        // along A's edge: in front of A's face there, behind the one next
        // to it. Rounded, each is one triangle with A's piece below it.
        {"small cylinders of eight sides touching inside at a corner, sharing a cap's plane",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 0, {0.01, -0.01, 0}, 0.015, 0.03, 8, 2),
                              m.Cylinder("B", 0, {0.01, -0.005, 0}, 0.01, 0.01, 8, 2)};
         }},
        {"cylinders of ten sides touching inside at a corner, sharing a cap's plane",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {-1, -0.5, 0.5}, 2, 3, 10, 1),
                              m.Cylinder("B", 2, {0, -0.5, 0.5}, 1, 2.5, 10, 2)};
         }},
        // The caps share a plane; the first piece of the region of pieces the
        // small cylinder's side leaves inside the large one is a sliver,
        // whose float corners cannot tell which way the region faces.
        {"cylinders of six and three sides ten units large sharing a cap's plane",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {-5, -5, -10}, 15, 15, 6, 2),
                              m.Cylinder("B", 2, {10, -5, -10}, 20, 10, 3, 2)};
         }},
        {"small cylinders of six sides, the outer one round the inner, touching at a corner",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 1, {-0.005, 0.005, 0.01}, 0.005, 0.01, 6, 2),
                              m.Cylinder("B", 1, {-0.005, 0.005, -0.005}, 0.02, 0.01, 6, 3)};
         }},
        // A crossing a hair from the other triangle's edge and from its own
        // edge's end, which lies a hair outside that triangle: taken onto the
        // triangle's edge, since it cannot go to the end.
        {"small four-sided cylinder crossing an eleven-sided one a hair from an edge and an end",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 0, {0.01, 0.005, 0.01}, 0.02, 0.02, 4, 1),
                              m.Cylinder("B", 2, {-0.005, 0.01, -0.005}, 0.02, 0.025, 11, 2)};
         }},
        // The six-sided cylinder's corner is taken onto the three-sided one's
        // edge it lies a hair from; crossings a hair from that corner then
        // fall outside the triangle's pieces until they are taken there too.
        {"cylinders of three and six sides a hundred units large whose corner lies a hair off an edge",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {-50, 50, -50}, 50, 300, 3, 4),
                              m.Cylinder("B", 2, {50, 50, -100}, 150, 150, 6, 4)};
         }},
        {"small four-sided cylinder through a wall on a diagonal",
         [](CShapes& m) {
             return std::pair{m.Cylinder("A", 2, {-0.005, -0.01, -0.005}, 0.02, 0.03, 4, 3),
                              m.Sheet("B", {-0.015, -0.02, 0.01}, {-0.02, 0, 0.01}, {0, 0.035, 0}, 2, 2)};
         }},
    };
    ExpectEachCut(cases);
}

// Closed shapes that only touch, one resting on an edge across the other's
// face: the face is cut along the edge, but nothing of either lies inside the
// other, so both are left as they were. Lowered a little, they cross.
TEST_F(IntersectGridTest, ClosedShapesTouchingAlongAnEdgeAreLeftAsTheyWere) {
    const SPairCase touching[] = {
        {"four-sided cylinder along x resting on its edge on a box's face",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}), m.Cylinder("B", 0, {1, 1, 3}, 1, 0.5, 4, 1)};
         }},
        {"four-sided cylinder along y resting on its edge on a box's face",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}), m.Cylinder("B", 1, {1, 1, 3}, 1, 0.5, 4, 1)};
         }},
        {"four-sided cylinder resting on its edge across a subdivided box's face",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {2, 2, 2}), m.Cylinder("B", 0, {0.5, 0.5, 3}, 1, 1, 4, 2)};
         }},
    };
    ExpectEachCut(touching, EOutcome::Untouched);
    const SPairCase crossing[] = {
        {"four-sided cylinder lowered a thousandth of a unit into a box's face",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}), m.Cylinder("B", 0, {1, 1, 2.999}, 1, 0.5, 4, 1)};
         }},
        {"four-sided cylinder lowered half a unit into a box's face",
         [](CShapes& m) {
             return std::pair{m.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}), m.Cylinder("B", 0, {1, 1, 2.5}, 1, 0.5, 4, 1)};
         }},
    };
    ExpectEachCut(crossing);
}

// A cylinder whose seam is left open: the corners at angle 0 and at a full
// turn are two vertices 2.4e-16 apart (one place on the exact grid). It does
// not cross itself, and boxes through its side are cut, also one across the
// seam (where the seam's two edges cross the box at one place).
TEST_F(IntersectGridTest, AnOpenSeamIsNotTakenForACrossing) {
    const struct {
        SPoint lo, hi;
        EOutcome outcome;
    } boxes[] = {
        {{0.5, -0.5, 0.5}, {1.5, 0.5, 1.5}, EOutcome::Cut},
        {{-0.5, -0.5, 0.5}, {1.5, 0.5, 1.5}, EOutcome::Cut},
        {{0.5, -0.25, -1}, {1.5, 0.25, 3}, EOutcome::Cut},
        {{-2, -0.5, 0.5}, {2, 0.5, 1.5}, EOutcome::Cut},
    };
    for (const auto& c : boxes) {
        ASSERT_TRUE(doc.OnNewDocument());
        CShapes m(doc);
        CGroup* seamed = m.NewGroup("Seam");
        constexpr int kSides = 8;
        const double pi = 3.14159265358979323846;
        // Round the z axis from the origin, of radius 1 and height 2, in two stacks.
        auto point = [&](int i, double z) {
            return SPoint{std::cos(2 * pi * i / kSides), std::sin(2 * pi * i / kSides), z};
        };
        for (int i = 0; i < kSides; ++i) {
            for (double z : {0.0, 1.0}) {
                const SPoint a = point(i, z), b = point(i + 1, z), cc = point(i + 1, z + 1), d = point(i, z + 1);
                m.Quad(seamed, a, b, cc, d, (a + cc) * 0.5 - SPoint{0, 0, z + 0.5});
            }
            m.Triangle(seamed, {0, 0, 0}, point(i, 0), point(i + 1, 0), {0, 0, -1});
            m.Triangle(seamed, {0, 0, 2}, point(i, 2), point(i + 1, 2), {0, 0, 1});
        }
        ASSERT_EQ(doc.workingState->vertices.GetSize(), 3 * kSides + 2 + 3);
        CGroup* box = m.Box("Box", c.lo, c.hi, {1, 1, 1});
        SelectBoth(doc, seamed, box);
        EXPECT_EQ(Checker().Run(seamed, box), c.outcome);
    }
}

// A nine-sided cylinder inside a larger one along the same axis, one face of
// it parallel to one of the other's and 7e-4 of a unit inside it (nearer
// than the 1e-3 a part must lie inside to count as strictly inside): wholly
// inside, meeting nothing, so left as it was, at any scale. Moved through
// that side, by 8e-4 or by half a unit, it is cut; the check finds parts
// strictly outside only there.
TEST_F(IntersectGridTest, AShapeWhollyInsideAnotherNearItsSideIsLeftAsItWas) {
    const SShapeCall big = SShapeCall::Cylinder(0, {-1, 0.5, -1}, 2, 3, 9, 3);
    const struct {
        const char* name;
        SShapeCall small;
        double scale;
        EOutcome outcome;
    } cases[] = {
        {"a face 7e-4 inside", SShapeCall::Cylinder(0, {0, -0.5, 0}, 0.5, 1, 9, 3), 1, EOutcome::Untouched},
        {"a face 7e-4 inside, a hundred times larger", SShapeCall::Cylinder(0, {0, -0.5, 0}, 0.5, 1, 9, 3), 100,
         EOutcome::Untouched},
        {"a face 7e-4 inside, a hundred times smaller", SShapeCall::Cylinder(0, {0, -0.5, 0}, 0.5, 1, 9, 3), 0.01,
         EOutcome::Untouched},
        {"moved 8e-4 through the side", SShapeCall::Cylinder(0, {0, -0.502, 0}, 0.5, 1, 9, 3), 1, EOutcome::Cut},
        {"moved half a unit through the side", SShapeCall::Cylinder(0, {0, -1, 0}, 0.5, 1, 9, 3), 1, EOutcome::Cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        CShapes shapes(doc);
        const CSurface small(c.small.Scaled(c.scale).Build(shapes, "A"));
        const CSurface around(big.Scaled(c.scale).Build(shapes, "B"));
        const auto parts = CIntersectCheck::PartsAgainst(small.Faces(), around, 1e-3 * c.scale, 1e-5 * c.scale);
        EXPECT_TRUE(parts.inside);
        EXPECT_EQ(parts.outside, c.outcome == EOutcome::Cut);
        EXPECT_EQ(RunPair(c.small.Scaled(c.scale), big.Scaled(c.scale), c.scale), c.outcome);
    }
}

// The random table: pairs of snapped shapes.
TEST_F(IntersectGridTest, RandomTable) {
    CShapeDraw draw(89);
    int outcomes[3] = {0, 0, 0};
    for (int round = 0; round < 150; ++round) {
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        // At least one closed shape: a box or cylinder first.
        const int kindA = draw.Integer(0, 1), kindB = draw.Integer(0, 3);
        const SShapeCall callA = draw.Table(kindA);
        const SShapeCall callB = draw.Table(kindB);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + callA.Describe() + " and " + callB.Describe());
        const EOutcome outcome = RunPair(callA, callB);
        ++outcomes[static_cast<int>(outcome)];
    }
    // The table holds both kinds of pair.
    EXPECT_GT(outcomes[static_cast<int>(EOutcome::Cut)], 40);
    EXPECT_GT(outcomes[static_cast<int>(EOutcome::Untouched)], 20);
}

// The pairs a sweep draws, by name: the snapped shapes' variants here, and
// the families of the widened table (touching, tools, placed, recut, nested,
// zero-extrude).
const std::map<std::string, CPairDraw>& SweepVariants() {
    static const std::map<std::string, CPairDraw> variants = [] {
        std::map<std::string, CPairDraw> all = {
        // The random table's pairs: a box or cylinder, then any shape.
        {"table",
         [](CShapeDraw& d) {
             const int kindA = d.Integer(0, 1), kindB = d.Integer(0, 3);
             const SShapeCall a = d.Table(kindA);
             return SDrawnPair{a, d.Table(kindB)};
         }},
        // The same shapes, the second drawn first and each one's numbers in another order.
        {"reordered",
         [](CShapeDraw& d) {
             const int kindB = d.Integer(0, 3), kindA = d.Integer(0, 1);
             const SShapeCall b = d.Reordered(kindB);
             return SDrawnPair{d.Reordered(kindA), b};
         }},
        // A cylinder of 3 to 16 sides and any shape (its cylinders also of 3 to 16 sides).
        {"sides",
         [](CShapeDraw& d) {
             const SShapeCall a = d.AnyCylinder(3, 16);
             const int kindB = d.Integer(0, 3);
             return SDrawnPair{a, kindB == 1 ? d.AnyCylinder(3, 16) : d.Table(kindB)};
         }},
        // A box at thirds of a unit and any shape (its boxes also at thirds).
        {"thirds",
         [](CShapeDraw& d) {
             const SShapeCall a = d.ThirdsBox();
             const int kindB = d.Integer(0, 3);
             return SDrawnPair{a, kindB == 0 ? d.ThirdsBox() : d.Table(kindB)};
         }},
        // A box or cylinder and a wall on a diagonal, standing up any axis.
        {"diagonal",
         [](CShapeDraw& d) {
             const int kindA = d.Integer(0, 1);
             const SShapeCall a = d.Table(kindA);
             return SDrawnPair{a, d.DiagonalWall()};
         }},
        // Two cylinders of 3 to 16 sides.
        {"cylinders",
         [](CShapeDraw& d) {
             const SShapeCall a = d.AnyCylinder(3, 16);
             return SDrawnPair{a, d.AnyCylinder(3, 16)};
         }},
    };
        for (const auto& [name, draw] : FamilyDraws()) all[name] = draw;
        return all;
    }();
    return variants;
}

// The faults a check recorded, a few words each: refused and the message,
// pieces backwards or misplaced and how many, a set left open, a triangle
// with a vertex twice, a crossing pair left as it was.
std::string FaultsOf(const testing::TestPartResultArray& results) {
    std::vector<std::string> faults;
    int repeated = 0;
    for (int i = 0; i < results.size(); ++i) {
        const std::string message = results.GetTestPartResult(i).message();
        auto count = [&] {
            const size_t at = message.find("Which is: ");
            return at == std::string::npos ? std::string("?") : message.substr(at + 10, message.find('\n', at) - at - 10);
        };
        auto after = [&](const std::string& what) {
            const size_t at = message.find(what) + what.size();
            return message.substr(at, message.find('\n', at) - at);
        };
        if (message.find("a triangle with a vertex twice") != std::string::npos) ++repeated;
        else if (message.find("refused: ") != std::string::npos) faults.push_back("refused \"" + after("refused: ") + "\"");
        else if (message.find("facing away from their input") != std::string::npos) faults.push_back("turned " + count());
        else if (message.find("on the wrong side") != std::string::npos) faults.push_back("misplaced " + count());
        else if (message.find("inside set open") != std::string::npos) faults.push_back("inside set open " + count());
        else if (message.find("outside set open") != std::string::npos) faults.push_back("outside set open " + count());
        else if (message.find("only touch") != std::string::npos) faults.push_back("cut though only touching");
        else if (message.find("the file changed") != std::string::npos) faults.push_back("file changed");
        else if (message.find("first cut of a recut") != std::string::npos) faults.push_back("first cut not made");
        else if (message.find("was left as it was") != std::string::npos)
            faults.push_back("untouched but " + message.substr(message.rfind('\n') + 1));
        else faults.push_back("other: " + message.substr(0, message.find('\n')) + " / " + message.substr(message.rfind('\n') + 1));
    }
    if (repeated > 0) faults.push_back("repeated vertex " + std::to_string(repeated));
    std::string text;
    for (const std::string& f : faults) text += (text.empty() ? "" : " | ") + f;
    return text;
}

// The pair a sweep is on, printed if the process dies in it.
char g_sweepPair[1024];
extern "C" void SweepDied(int signal) {
    const char prefix[] = "SWEEP-CRASH ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_sweepPair, strnlen(g_sweepPair, sizeof g_sweepPair));
    (void)!write(2, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The pair a sweep is on, printed if the program exits in it (as where the
// model cannot be copied into an undo step).
bool g_sweeping = false;
extern "C" void SweepExited() {
    if (!g_sweeping) return;
    const char prefix[] = "SWEEP-EXIT ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_sweepPair, strnlen(g_sweepPair, sizeof g_sweepPair));
    (void)!write(2, "\n", 1);
}

// A sweep over many random pairs, run by hand: each failing pair is printed
// on one line (SWEEP-FAIL) with its seed, round, variant, the shapes' calls
// and its faults, and the totals at the end (SWEEP-DONE). Set by
//   ZELK_SWEEP_SEED_FIRST, ZELK_SWEEP_SEED_LAST  the seeds (default 1, 1)
//   ZELK_SWEEP_ROUNDS  pairs per seed (default 100)
//   ZELK_SWEEP_ORDER   the variant: table, reordered, sides, thirds, diagonal
//                      or cylinders, or a family of the widened table:
//                      touching, tools, placed, recut, nested, zero-extrude;
//                      optionally scaled: table-x10, sides-x0.01
//   ZELK_SWEEP_ROUND   only this round of each seed (to run one pair again)
//   ZELK_SWEEP_SHRINK  1: also print each failing pair with fewer cells,
//                      stacks and strips that fails the same way (SWEEP-SHRUNK)
// e.g. ZELK_SWEEP_ORDER=sides-x100 ZELK_SWEEP_SEED_LAST=20 build/zelk_core_tests
//        --gtest_also_run_disabled_tests --gtest_filter=IntersectGridTest.DISABLED_Sweep
TEST_F(IntersectGridTest, DISABLED_Sweep) {
    auto setting = [](const char* name, const std::string& otherwise) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr && *value != 0 ? value : otherwise);
    };
    const int first = std::stoi(setting("ZELK_SWEEP_SEED_FIRST", "1"));
    const int last = std::stoi(setting("ZELK_SWEEP_SEED_LAST", std::to_string(first)));
    const int rounds = std::stoi(setting("ZELK_SWEEP_ROUNDS", "100"));
    const int only = std::stoi(setting("ZELK_SWEEP_ROUND", "-1"));
    const std::string order = setting("ZELK_SWEEP_ORDER", "table");
    const size_t scaled = order.find("-x");
    const std::string name = order.substr(0, scaled);
    const double scale = scaled == std::string::npos ? 1 : std::stod(order.substr(scaled + 2));
    const auto variant = SweepVariants().find(name);
    ASSERT_NE(variant, SweepVariants().end()) << "no variant " << name;
    const bool shrink = setting("ZELK_SWEEP_SHRINK", "0") != "0";
    // What the check of a pair found, recorded rather than failing the test.
    auto Faults = [&](const SShapeCall& callA, const SShapeCall& callB, double size) {
        testing::TestPartResultArray results;
        EOutcome outcome = EOutcome::Refused;
        {
            testing::ScopedFakeTestPartResultReporter record(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            outcome = RunPair(callA, callB, size);
        }
        return std::pair{outcome, FaultsOf(results)};
    };
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) std::signal(signal, SweepDied);
    g_sweeping = true;
    std::atexit(SweepExited);
    int pairs = 0, failing = 0, outcomes[3] = {0, 0, 0};
    for (int seed = first; seed <= last; ++seed) {
        CShapeDraw draw(static_cast<unsigned>(seed));
        for (int round = 0; round < rounds; ++round) {
            auto [callA, callB, size] = variant->second(draw);
            if (only >= 0 && round != only) continue;
            callA = callA.Scaled(scale), callB = callB.Scaled(scale), size *= scale;
            const std::string pair = "seed=" + std::to_string(seed) + " round=" + std::to_string(round) +
                                     " variant=" + order + " size=" + std::to_string(size) + " tris=" + std::to_string(callA.Triangles()) + "+" +
                                     std::to_string(callB.Triangles()) + " A=" + callA.Describe() +
                                     " B=" + callB.Describe();
            snprintf(g_sweepPair, sizeof g_sweepPair, "%s", pair.c_str());
            const auto [outcome, faults] = Faults(callA, callB, size);
            ++pairs, ++outcomes[static_cast<int>(outcome)];
            if (faults.empty()) continue;
            ++failing;
            printf("SWEEP-FAIL %s :: %s\n", pair.c_str(), faults.c_str());
            if (shrink) {
                // Fewer cells, stacks and strips while the same kind of fault stays.
                const std::string kind = faults.substr(0, faults.find(' '));
                SShapeCall small[2] = {callA, callB};
                for (bool smaller = true; smaller;) {
                    smaller = false;
                    for (int g = 0; g < 2 && !smaller; ++g)
                        for (const SShapeCall& c : small[g].Simpler()) {
                            SShapeCall tried[2] = {small[0], small[1]};
                            tried[g] = c;
                            const std::string found = Faults(tried[0], tried[1], size).second;
                            if (found.substr(0, found.find(' ')) != kind) continue;
                            small[0] = tried[0], small[1] = tried[1], smaller = true;
                            break;
                        }
                }
                printf("SWEEP-SHRUNK seed=%d round=%d variant=%s tris=%d+%d A=%s B=%s :: %s\n", seed, round,
                       order.c_str(), small[0].Triangles(), small[1].Triangles(), small[0].Describe().c_str(),
                       small[1].Describe().c_str(), Faults(small[0], small[1], size).second.c_str());
            }
            fflush(stdout);
        }
    }
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) std::signal(signal, SIG_DFL);
    g_sweeping = false;
    printf("SWEEP-DONE variant=%s seeds=%d..%d rounds=%d pairs=%d failing=%d cut=%d untouched=%d refused=%d\n",
           order.c_str(), first, last, rounds, pairs, failing, outcomes[static_cast<int>(EOutcome::Cut)],
           outcomes[static_cast<int>(EOutcome::Untouched)], outcomes[static_cast<int>(EOutcome::Refused)]);
    EXPECT_EQ(failing, 0);
}

// A loft whose path crosses its own first segment (it turns round two right
// angles and comes back down through it), cut by a box round the crossing,
// with 12, 8 and 4 sides: refused with the message that says so. A group
// holding one closed box nested in another (which does not cross itself), cut
// by a box through both: cut.
TEST(IntersectGridTools, ASelfCrossingLoftIsNamedSoANestedGroupIsCut) {
    const struct {
        int sides;
        SPoint lo, hi;
    } lofts[] = {
        {12, {3, -0.5, -2}, {5, 0.5, 2}},
        {8, {3, -1, -0.5}, {5, 1, 0.5}},
        {4, {3, -1, -0.5}, {5, 1, 0.5}},
    };
    for (const auto& c : lofts) {
        SCOPED_TRACE("self-crossing loft of " + std::to_string(c.sides) + " sides");
        CToolDriver d;
        g_settings.SetInt(HIDE_CURSOR, 0);
        g_settings.SetInt(AUTO_RESTORE, 0);
        for (FakeView& view : d.views) view.canWarp = false;
        CToolPipeline loft;
        loft.CircleSides = c.sides;
        d.Use(loft, TOOL_LOFT);
        loft.Dialog().WriteControls();
        loft.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
        for (const CVector3& p :
             {CVector3(0, 0, 0), CVector3(6, 0, 0), CVector3(6, 4, 0), CVector3(4, 4, 0), CVector3(4, -3, 0)})
            d.Click(p);
        loft.Dialog().Click(CToolPipeline::ID_CREATE);
        d.toolSwitch.ClearCurrentTool();
        ASSERT_EQ(d.doc.workingState->groups.GetSize(), 1);
        CGroup* tube = d.doc.workingState->groups[0];
        ASSERT_EQ(tube->triangles.GetSize(), 28 * c.sides - 4);
        CShapes shapes(d.doc);
        CGroup* box = shapes.Box("Box", c.lo, c.hi, {2, 1, 2});
        SelectBoth(d.doc, tube, box);
        EXPECT_EQ(RunChecked(d, tube, box, {kCrossesItself}), EOutcome::Refused);
    }
    {
        SCOPED_TRACE("nested boxes in one group");
        CToolDriver d;
        CShapes shapes(d.doc);
        CGroup* outer = shapes.Box("Nest", {0, 0, 0}, {4, 4, 4}, {2, 2, 2});
        CGroup* inner = shapes.Box("Inner", {1, 1, 1}, {3, 3, 3}, {2, 2, 2});
        while (!inner->triangles.IsEmpty()) {
            CTriangle* t = inner->triangles[0];
            inner->RemoveTriangle(t);
            outer->AddTriangle(t);
        }
        d.doc.DeleteEmptyGroups();
        CGroup* bar = shapes.Box("Bar", {-1, 1.5, 1.5}, {5, 2.5, 2.5}, {3, 1, 1});
        SelectBoth(d.doc, outer, bar);
        EXPECT_EQ(RunChecked(d, outer, bar), EOutcome::Cut);
    }
}

// A tube made with the Tube tool, its edges extruded into walls of no width
// (each copy of a corner on the corner's place) and the whole regrouped,
// then cloned mirrored about a line through it: Intersect joins the corners
// on one place, and no triangle of the result keeps a vertex twice.
TEST(IntersectGridTools, ZeroWidthWallsLeaveNoTriangleWithAVertexTwice) {
    CToolDriver d;
    g_settings.SetInt(HIDE_CURSOR, 0);
    g_settings.SetInt(AUTO_RESTORE, 0);
    constexpr SViewPoint kMiddle{200, 150};
    CToolTube tube;
    tube.OutSides = 8, tube.InSides = 8;
    tube.Dialog().WriteControls();
    d.Use(tube, TOOL_TUBE);
    d.DragAt(kMiddle, {kMiddle.x + 30, kMiddle.y});
    d.MoveAt({kMiddle.x + 20, kMiddle.y});
    d.ClickAt({kMiddle.x + 20, kMiddle.y});
    d.MoveAt({kMiddle.x + 40, kMiddle.y});
    d.ClickAt({kMiddle.x + 40, kMiddle.y});
    d.toolSwitch.ClearCurrentTool();
    ASSERT_EQ(d.doc.workingState->groups.GetSize(), 1);
    d.doc.OnEditSelectAll();
    d.doc.OnEditExtrudeEdges();
    ASSERT_EQ(d.doc.workingState->groups.GetSize(), 2);
    d.doc.OnEditSelectAll();
    d.doc.OnEditRegroup();
    ASSERT_EQ(d.doc.workingState->groups.GetSize(), 1);
    CGroup* original = d.doc.workingState->groups[0];
    d.doc.OnEditSelectAll();
    CToolMirror mirror;
    d.getMirrorMode = [](const CTool& t) { return static_cast<const CToolMirror&>(t).GetMode(); };
    d.setMirrorMode = [](CTool& t, int command) { static_cast<CToolMirror&>(t).SetMode(command); };
    d.toolSwitch.SetTool(TOOL_MIRROR, &mirror);
    d.Switch(ID_MIRROR_CLONE_HORIZONTAL);
    d.MoveAt({kMiddle.x + 10, kMiddle.y});
    d.ClickAt({kMiddle.x + 10, kMiddle.y});
    ASSERT_EQ(d.doc.workingState->groups.GetSize(), 2);
    CGroup* clone = d.doc.workingState->groups[1];
    // The check tells the groups' pieces apart by their materials.
    auto* material = new CMaterial();
    material->SetName("Clone material");
    d.doc.materials.Add(material);
    clone->material = material;
    SelectBoth(d.doc, original, clone);
    EXPECT_EQ(RunChecked(d, original, clone), EOutcome::Cut);
}

}  // namespace
}  // namespace intersect_grid
