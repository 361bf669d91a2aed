// The rule every path decides corner normals by: the average of a smoothing
// group where it has a direction, else the face normal, else +z.
#include <gtest/gtest.h>

#include "model/ShownNormal.h"

namespace {

// One row of the table: the summed face normals around a vertex and the triangle's face normal go
// in, and the corner normal expected to be shown comes out.
struct SShownCase {
    const char* name;
    CVector3 sum;   // the distinct face normals around the vertex, summed
    CVector3 face;  // the triangle's face normal
    CVector3 shown;
};

TEST(ShownNormalTest, AverageWhereItHasADirectionElseFaceNormalElseUp) {
    // The rows run through each fallback: a zero sum shows the face normal (0,0,-1); a residue
    // like (2e-5,-1e-5,0) counts as no direction and also shows the face normal; a small sum like
    // (0,0.002,0) still normalizes to (0,1,0).
    const SShownCase cases[] = {
        {"an average", CVector3(0, 2, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)},
        {"opposite faces cancel exactly", CVector3(0, 0, 0), CVector3(0, 0, -1), CVector3(0, 0, -1)},
        {"a rounding residue is no direction", CVector3(2e-5f, -1e-5f, 0), CVector3(0, 0, 1), CVector3(0, 0, 1)},
        {"a narrow fold still has one", CVector3(0, 0.002f, 0), CVector3(0, 0, 1), CVector3(0, 1, 0)},
        {"a face without area, alone", CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(0, 0, 1)},
        {"a face without area in a smoothed patch", CVector3(0, 0, 3), CVector3(0, 0, 0), CVector3(0, 0, 1)},
    };
    for (const SShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Composes the two steps in the same order as the code under test: first the average, then
        // the fallback choice.
        const CVector3 shown = CornerNormalOf(AverageDirection(c.sum), c.face);
        EXPECT_NEAR(shown.x, c.shown.x, 1e-6f);
        EXPECT_NEAR(shown.y, c.shown.y, 1e-6f);
        EXPECT_NEAR(shown.z, c.shown.z, 1e-6f);
    }
}

TEST(ShownNormalTest, AverageDirectionIsNormalizedBitForBit) {
    // Exact equality: where the average has a direction, it must be the plain normalized sum, with
    // no rounding difference.
    for (const CVector3& sum : {CVector3(0.3f, -1.7f, 0.9f), CVector3(1, 1, 1), CVector3(0, 0, 0.0011f)})
        EXPECT_EQ(AverageDirection(sum), sum.Normalized());
}

TEST(ShownNormalTest, AFlatTriangleWithoutAreaShowsUp) {
    CTriangle triangle(nullptr, nullptr, nullptr);
    triangle.faceNormal = CVector3();
    // A zero face normal puts +z on all three corners.
    SetFlatNormals(triangle);
    for (const CVector3& normal : triangle.cornerNormals) EXPECT_EQ(normal, CVector3(0, 0, 1));
    triangle.faceNormal = CVector3(1, 0, 0);
    SetFlatNormals(triangle);
    for (const CVector3& normal : triangle.cornerNormals) EXPECT_EQ(normal, CVector3(1, 0, 0));
    EXPECT_EQ(ShownFaceNormal(triangle), CVector3(1, 0, 0));
}

}  // namespace
