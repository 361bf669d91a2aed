// The shape tools' base: group names, triangle and quad builders, the quad
// grid with its diagonal patterns, texture coordinates and closing strip,
// its wireframe, and the size check every shape runs first.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolBaseShape.h"
#include "ToolDriver.h"

namespace {

// A minimal concrete shape, so the base's helpers can be called directly; it adds nothing of its
// own.
class CTestShape : public CToolBaseShape {
public:
    // "Box" is the name prefix that Activate checks and CreateShapeGroup uses, as the counter test
    // shows with "Box 1" and "Box 5".
    CTestShape() : CToolBaseShape(159, "Box") {}
};

// Pairs a driver's document with one shape; every vertex made through NewVertex belongs to
// driver.doc.
struct ShapeBaseTest : testing::Test {
    CToolDriver driver;
    CTestShape shape;

    CVertex* NewVertex(float x, float y, float z) {
        auto* vertex = new CVertex(x, y, z, false);
        // The vertex is added to the document before the shape builds triangles on it.
        driver.doc.AddVertex(vertex);
        return vertex;
    }
    // A grid of R rows of C vertices, row r at y = ys[r], column k at x = k.
    std::vector<std::vector<CVertex*>> Grid(const std::vector<float>& ys, int columns) {
        std::vector<std::vector<CVertex*>> rows;
        for (float y : ys) {
            rows.emplace_back();
            // Columns run from x = 0 to columns - 1 with z = 0, so grid position alone tells the
            // vertices apart.
            for (int k = 0; k < columns; ++k) rows.back().push_back(NewVertex(static_cast<float>(k), y, 0));
        }
        return rows;
    }
    // CurrentGroup is dereferenced unchecked, so each test that uses this calls CreateShapeGroup
    // first.
    CGroup& Group() { return *shape.CurrentGroup; }
    CTriangle* Triangle(int i) { return Group().triangles.GetAt(i); }
    // Where corner c of triangle i lies in the grid: the column (k) and row (r).
    static CTexCoord TexOf(CTriangle* t, const CVertex* v) { return *t->GetTexCoord(v); }
};

// --- quad corner orders -----------------------------------------------------------------

struct SQuadCase {
    const char* name;
    bool diagonal;
    bool winding;
    // Each letter a to d indexes the test's corners array, so "adc" means corners[0], corners[3]
    // and corners[2].
    const char* first;   // corners of the first triangle, by letter
    const char* second;
};

class QuadTable : public ShapeBaseTest, public testing::WithParamInterface<SQuadCase> {};

TEST_P(QuadTable, TrianglesFollowTheQuadConventionWithTheirTextureCoordinates) {
    const SQuadCase& c = GetParam();
    shape.CreateShapeGroup();
    CVertex* corners[4] = {NewVertex(0, 0, 0), NewVertex(1, 0, 0), NewVertex(0, 1, 0), NewVertex(1, 1, 0)};
    const CTexCoord tex[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    // The call returns the second triangle built, as the next checks confirm.
    CTriangle* returned = shape.AddQuadUV(corners[0], corners[1], corners[2], corners[3], tex[0], tex[1], tex[2],
                                          tex[3], c.diagonal, c.winding, true);
    ASSERT_EQ(Group().triangles.GetSize(), 2);
    EXPECT_EQ(returned, Triangle(1));
    const char* expected[2] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
        CTriangle* t = Triangle(i);
        EXPECT_EQ(t->tag, 1);
        for (int corner = 0; corner < 3; ++corner) {
            // For example, letter 'c' gives 'c' - 'a' = 2, so that corner must be corners[2], at
            // (0, 1, 0), with tex[2] = (0.5, 0.6).
            const int letter = expected[i][corner] - 'a';
            EXPECT_EQ(t->vertices[corner], corners[letter]) << c.name << " triangle " << i << " corner " << corner;
            EXPECT_EQ(t->texCoords[corner], tex[letter]);
        }
    }
}

// Naming each case by its name field makes failures read as, for example,
// Cases/QuadTable.Diagonal1Winding.
INSTANTIATE_TEST_SUITE_P(Cases, QuadTable,
                         testing::Values(SQuadCase{"Diagonal0", false, false, "adc", "abd"},
                                         SQuadCase{"Diagonal0Winding", false, true, "acd", "adb"},
                                         SQuadCase{"Diagonal1", true, false, "abc", "bdc"},
                                         SQuadCase{"Diagonal1Winding", true, true, "acb", "bcd"}),
                         [](const testing::TestParamInfo<SQuadCase>& info) { return std::string(info.param.name); });

// --- grids ---------------------------------------------------------------------------------

TEST_F(ShapeBaseTest, ATwoByTwoGridIsOneQuadFromHalfToOneAcross) {
    shape.CreateShapeGroup();
    auto rows = Grid({0, 1}, 2);
    // An open grid of two columns: column 0 gets u = 0.5 and column 1 gets u = 1.0, row 0 gets v =
    // 1 and row 1 gets v = 0.
    shape.AddQuadGridUV(rows, false, 0, false, false, false);
    ASSERT_EQ(Group().triangles.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                if (Triangle(i)->HasVertex(rows[r][k])) {
                    EXPECT_EQ(TexOf(Triangle(i), rows[r][k]), CTexCoord(k == 0 ? 0.5f : 1.0f, r == 0 ? 1.0f : 0.0f));
                }
}

TEST_F(ShapeBaseTest, AClosedRingWrapsTheTextureOnceWithTheSeamInTheClosingStrip) {
    shape.CreateShapeGroup();
    auto rows = Grid({0, 1}, 4);
    // Closed with 4 columns, the grid gives 4 quads: three between neighbouring columns, plus one
    // joining column 3 back to column 0.
    shape.AddQuadGridUV(rows, true, 0, false, false, false);
    ASSERT_EQ(Group().triangles.GetSize(), 8);  // 4 quads
    for (int i = 0; i < 8; ++i) {
        CTriangle* t = Triangle(i);
        // The closing quad is built last, so its two triangles are indices 6 and 7.
        const bool closing = i >= 6;
        for (int corner = 0; corner < 3; ++corner) {
            const float u = t->texCoords[corner].u;
            if (closing) {
                // Column 3 at u = 0, column 0 at u = 1/4.
                const bool lastColumn = t->vertices[corner] == rows[0][3] || t->vertices[corner] == rows[1][3];
                // At the seam, column 3 takes u = 0 and column 0 takes u = 1/4 (one column of
                // four), while every other quad stays within [0.25, 1].
                EXPECT_EQ(u, lastColumn ? 0.0f : 0.25f) << i;
            } else {
                EXPECT_GE(u, 0.25f) << i;
                EXPECT_LE(u, 1.0f) << i;
            }
        }
    }
}

TEST_F(ShapeBaseTest, VByDistanceFollowsTheFirstColumn) {
    shape.CreateShapeGroup();
    // The rows span 4 units in all, and v falls with distance along column 0. For example, row 1
    // lies 1 unit down, so v = 1 - 1/4 = 0.75.
    auto rows = Grid({0, 1, 2, 4}, 2);  // spacings 1, 1 and 2
    shape.AddQuadGridUV(rows, false, 0, false, false, true);
    const float expected[4] = {1.0f, 0.75f, 0.5f, 0.0f};
    for (int r = 0; r < 4; ++r) {
        CVertex* v = rows[r][0];
        // Guards GetAt(0) against a vertex that no triangle uses.
        ASSERT_GT(v->triangles.GetSize(), 0);
        EXPECT_EQ(v->triangles.GetAt(0)->GetTexCoord(v)->v, expected[r]) << r;
    }
}

TEST_F(ShapeBaseTest, VByDistanceOfCoincidentRowsFallsBackToEvenRows) {
    shape.CreateShapeGroup();
    // All three rows sit at y = 3, so the total length is 0; the middle row then takes v = 0.5, as
    // even spacing would give.
    auto rows = Grid({3, 3, 3}, 2);  // no length to share out
    shape.AddQuadGridUV(rows, false, 0, false, false, true);
    CVertex* middle = rows[1][0];
    EXPECT_EQ(middle->triangles.GetAt(0)->GetTexCoord(middle)->v, 0.5f);
}

TEST_F(ShapeBaseTest, ActivateMovesTheCounterPastUsedNamesOnly) {
    shape.ShapeCounter = 3;
    // With the counter at 3, "Box 1" and "Box 4" do not hold it back, because only the name for
    // the current counter value is checked.
    driver.doc.CreateGroup("Box 1");
    driver.doc.CreateGroup("Box 4");
    shape.Activate();
    EXPECT_EQ(shape.ShapeCounter, 3);
    driver.doc.CreateGroup("Box 3");
    // Once "Box 3" exists, the counter moves to 5, skipping the existing "Box 4" as well.
    shape.Activate();
    EXPECT_EQ(shape.ShapeCounter, 5);
    shape.CreateShapeGroup();
    EXPECT_EQ(Group().name, "Box 5");
    EXPECT_TRUE(Group().underConstruction);
}

TEST_F(ShapeBaseTest, NewTrianglesJoinTheCurrentSmoothingGroup) {
    shape.CreateShapeGroup();
    // Created after the shape group, this smoothing group is the one the next triangle must join.
    CSmoothingGroup* smooth = driver.doc.CreateSmoothingGroupEx("Smoothing group 1", true);
    CTriangle* t = shape.AddTriangleWinding(NewVertex(0, 0, 0), NewVertex(1, 0, 0), NewVertex(0, 1, 0), true);
    EXPECT_EQ(t->smoothingGroup, smooth);
    EXPECT_EQ(t->group, shape.CurrentGroup);
}

// --- diagonal patterns ------------------------------------------------------------------

struct SPatternCase {
    const char* name;
    int pattern;
    bool invert;
    // Diagonal flags of a 3 x 3 closed grid, quads in build order: row 0
    // columns 0, 1, closing; row 1 the same.
    std::vector<bool> flags;
};

class PatternTable : public ShapeBaseTest, public testing::WithParamInterface<SPatternCase> {};

TEST_P(PatternTable, GridAndWireframeUseTheSameDiagonals) {
    const SPatternCase& c = GetParam();
    shape.CreateShapeGroup();
    auto rows = Grid({0, 1, 2}, 3);
    // A closed 3 by 3 grid gives 2 rows of 3 quads; each quad yields 2 triangles and one wireframe
    // strip.
    shape.AddQuadGridUV(rows, true, c.pattern, c.invert, false, false);
    ASSERT_EQ(Group().triangles.GetSize(), 12);
    std::vector<std::vector<CVector3>> points;
    for (const auto& row : rows) {
        points.emplace_back();
        for (CVertex* v : row) points.back().push_back(v->GetPosition());
    }
    CRecordingPainter painter;
    // The wireframe is drawn from positions alone, so matching diagonals show that both paths
    // apply pattern and invert the same way.
    CToolBaseShape::DrawQuadGrid(painter, points, true, c.pattern, c.invert);
    const auto strips = painter.Batches(EPrimitive::LineStrip);
    ASSERT_EQ(strips.size(), 6u);
    for (int q = 0; q < 6; ++q) {
        // Quad q has corners a = row r column k, b = row r + 1 column k (k is
        // the last column for the closing quad, which is q % 3 == 2 here).
        CVertex* b = rows[q / 3 + 1][q % 3];
        // Diagonal 0 makes (a, d, c) first, diagonal 1 (a, b, c).
        EXPECT_EQ(Triangle(2 * q)->vertices[1] == b, c.flags[q]) << c.name << " quad " << q;
        // The strip starts a, c, d, ... for diagonal 0 and b, a, c, ... for 1.
        ASSERT_EQ(strips[q]->points.size(), 6u);
        // A strip whose first point is b's position belongs to a diagonal-1 quad.
        EXPECT_EQ(strips[q]->points[0] == b->GetPosition(), c.flags[q]) << c.name << " strip " << q;
        // GridDiagonal takes the row q / 3, the column q % 3, the column count 3 and whether the
        // quad is the closing one. For example, Checkerboard at q = 1 (row 0, column 1) gives 1.
        EXPECT_EQ(CToolBaseShape::GridDiagonal(c.pattern, c.invert, q / 3, q % 3, 3, q % 3 == 2), c.flags[q]);
    }
    // Both painter counters are summed, so a single check fails if either is nonzero.
    EXPECT_EQ(painter.strayVertices + painter.nestingErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternTable,
    testing::Values(SPatternCase{"None", 0, false, {0, 0, 0, 0, 0, 0}},
                    SPatternCase{"ByColumn", 1, false, {0, 1, 1, 0, 1, 1}},
                    SPatternCase{"ByRow", 2, false, {0, 0, 0, 1, 1, 1}},
                    SPatternCase{"Checkerboard", 3, false, {0, 1, 0, 1, 0, 1}},
                    SPatternCase{"ByColumnInverted", 1, true, {1, 0, 0, 1, 0, 0}},
                    SPatternCase{"OtherInverted", 7, true, {1, 1, 1, 1, 1, 1}}),
    [](const testing::TestParamInfo<SPatternCase>& info) { return std::string(info.param.name); });

TEST(ShapeWireframe, DrawQuadTracesBothTriangles) {
    CRecordingPainter painter;
    const CVector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    // With diagonal false, the strip runs a, c, d, a, b, d, tracing triangles acd and abd around
    // their shared edge ad. With true, it runs b, a, c, b, d, c, around the shared edge bc.
    CToolBaseShape::DrawQuad(painter, a, b, c, d, false);
    CToolBaseShape::DrawQuad(painter, a, b, c, d, true);
    const auto strips = painter.Batches(EPrimitive::LineStrip);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0]->points, (std::vector<CVector3>{a, c, d, a, b, d}));
    EXPECT_EQ(strips[1]->points, (std::vector<CVector3>{b, a, c, b, d, c}));
}

// --- sizes ---------------------------------------------------------------------------

TEST_F(ShapeBaseTest, CountersClampInsteadOfWrapping) {
    // 32767 × 32767 × 4 is about 4.29e9, beyond INT_MAX (2147483647), so the result clamps instead
    // of wrapping; negative counts clamp to 0.
    EXPECT_EQ(CToolBaseShape::ClampCount(int64_t(32767) * 32767 * 4), INT_MAX);
    EXPECT_EQ(CToolBaseShape::ClampCount(-5), 0);
    EXPECT_EQ(CToolBaseShape::ClampCount(1234), 1234);
}

TEST_F(ShapeBaseTest, ShapesOverFourMillionElementsAreRefusedWithTheMessage) {
    // The limit is inclusive: exactly 4000000 of each passes and posts no message.
    EXPECT_TRUE(CToolBaseShape::CheckShapeSize(4000000, 4000000));
    EXPECT_TRUE(driver.host.messages.empty());
    // A count of 4000001, or one of 32767 × 32767 = 1073676289, fails; each failure posts one
    // message, hence two texts below.
    EXPECT_FALSE(CToolBaseShape::CheckShapeSize(10, 4000001));
    EXPECT_FALSE(CToolBaseShape::CheckShapeSize(int64_t(32767) * 32767, 8));
    EXPECT_EQ(driver.host.MessageTexts(),
              (std::vector<std::string>(2, "The shape is too large (more than 4000000 vertices or triangles).")));
}

}  // namespace
