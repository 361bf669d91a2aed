/*
 * Tests CMatrix4 as a column-major 4 x 4 float matrix: elements 12 to 14 hold the translation, and
 * a product applies its right operand first. Invert must turn regular matrices into their
 * inverses, and on singular ones return false and leave the matrix unchanged. Translation builds
 * test matrices and ExpectMatrixNear compares them element by element within a float tolerance.
 */
#include "model/Matrix4.h"

#include <gtest/gtest.h>

namespace
{
CMatrix4 Translation(float x, float y, float z)
{
    CMatrix4 m;
    // Elements 12, 13 and 14 form the fourth column, where a column-major matrix keeps its
    // translation.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

void ExpectMatrixNear(const CMatrix4& actual, const CMatrix4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}
} // namespace

TEST(Matrix4Test, DefaultIsIdentityAndColumnConstructorFillsInOrder)
{
    const CMatrix4 identity;
    // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    // The sixteen constructor arguments fill the elements in storage order.
    const CMatrix4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], static_cast<float>(i));
}

TEST(Matrix4Test, ProductIsColumnMajorAndAppliesRightOperandFirst)
{
    const CMatrix4 m(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
    EXPECT_EQ(m * CMatrix4(), m);
    EXPECT_EQ(CMatrix4() * m, m);
    EXPECT_EQ(Translation(1, 2, 3) * Translation(10, 20, 30), Translation(11, 22, 33));

    // Scale by 2 applied after a translation by (1, 0, 0): the translation is scaled too.
    CMatrix4 scale;
    scale[0] = scale[5] = scale[10] = 2.0f;
    // scale * T translates first and then scales, so the offset 1 becomes 2; T * scale leaves it
    // at 1.
    const CMatrix4 product = scale * Translation(1, 0, 0);
    EXPECT_EQ(product[12], 2.0f);
    EXPECT_EQ(product[0], 2.0f);
    const CMatrix4 reversed = Translation(1, 0, 0) * scale;
    EXPECT_EQ(reversed[12], 1.0f);
}

TEST(Matrix4Test, InvertSucceedsOnRegularMatrices)
{
    CMatrix4 identity;
    ASSERT_TRUE(identity.Invert());
    EXPECT_EQ(identity, CMatrix4());

    CMatrix4 translation = Translation(3, -4, 5);
    ASSERT_TRUE(translation.Invert());
    ExpectMatrixNear(translation, Translation(-3, 4, -5));

    // A general matrix whose first pivot needs a row swap: the product with the original is identity.
    const CMatrix4 original(0, 2, 1, 0, 1, 0, 3, 0, 4, 1, 0, 0, 2, -1, 5, 1);
    CMatrix4 inverse = original;
    ASSERT_TRUE(inverse.Invert());
    // Compared within the tolerance because the inverse carries float rounding.
    ExpectMatrixNear(original * inverse, CMatrix4());
    ExpectMatrixNear(inverse * original, CMatrix4());
}

TEST(Matrix4Test, InvertFailsOnSingularMatricesAndLeavesThemUntouched)
{
    const CMatrix4 cases[] = {
        CMatrix4(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),          // zero first column
        CMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0),          // zero last column
        CMatrix4(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 1, 0, 1),          // two equal columns
        CMatrix4(1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 7, 8, 9, 1),          // zero third column
        CMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1),          // third column twice the first
        CMatrix4(1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 3, 1),          // zero second row
    };
    for (const CMatrix4& singular : cases)
    {
        CMatrix4 copy = singular;
        EXPECT_FALSE(copy.Invert());
        // A failed inversion must leave the matrix exactly as it was.
        EXPECT_EQ(copy, singular);
    }
}
