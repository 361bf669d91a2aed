// The exact predicates of the Intersect command against GMP arithmetic on
// points of the integer grid set up so that double precision cannot settle
// most of the signs: nearly coplanar and nearly collinear points at every
// scale of nearness, on the grid's whole range.

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <cmath>
#include <random>

#include "intersect/ExactPredicates.h"

namespace {

mpz_class Z(double integer) { return mpz_class(integer); }

int ExactOrient3D(const double a[3], const double b[3], const double c[3], const double d[3]) {
    mpz_class u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = Z(b[k]) - Z(a[k]);
        v[k] = Z(c[k]) - Z(a[k]);
        w[k] = Z(d[k]) - Z(a[k]);
    }
    const mpz_class det = (u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
                          (u[0] * v[1] - u[1] * v[0]) * w[2];
    return sgn(det);
}

int ExactOrient2D(const double a[3], const double b[3], const double c[3], int axis) {
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const mpz_class det = (Z(b[i]) - Z(a[i])) * (Z(c[j]) - Z(a[j])) - (Z(b[j]) - Z(a[j])) * (Z(c[i]) - Z(a[i]));
    return sgn(det);
}

// Random grid points of up to 2^42 in size, and a fourth near the plane (or
// the line) of the first ones, off it by about 2^offBits.
class NearlyDegenerate {
public:
    explicit NearlyDegenerate(unsigned seed) : m_random(seed) {}

    void Make(double a[3], double b[3], double c[3], double d[3], int offBits) {
        std::uniform_real_distribution<double> coordinate(-std::ldexp(1.0, 42), std::ldexp(1.0, 42));
        std::uniform_real_distribution<double> weight(-1.0, 2.0);
        std::uniform_real_distribution<double> off(-std::ldexp(1.0, offBits), std::ldexp(1.0, offBits));
        // Mostly short edges far from the origin, as the cut meets them.
        const double reach = std::ldexp(1.0, 20 + static_cast<int>(m_random() % 22));
        std::uniform_real_distribution<double> near(-reach, reach);
        for (int k = 0; k < 3; ++k) {
            a[k] = std::nearbyint(coordinate(m_random));
            b[k] = std::nearbyint(a[k] + near(m_random));
            c[k] = std::nearbyint(a[k] + near(m_random));
        }
        // Whole weights put d on the plane exactly, before its offset.
        const bool whole = m_random() % 2 == 0;
        const double s = whole ? static_cast<double>(m_random() % 4) - 1 : weight(m_random);
        const double t = whole ? static_cast<double>(m_random() % 4) - 1 : weight(m_random);
        for (int k = 0; k < 3; ++k)
            d[k] = std::nearbyint(a[k] + s * (b[k] - a[k]) + t * (c[k] - a[k]) + (m_random() % 2 ? off(m_random) : 0));
    }

private:
    std::mt19937_64 m_random;
};

TEST(ExactPredicatesTest, OrientationsAgreeWithExactArithmeticOnNearlyDegenerateGridPoints) {
    NearlyDegenerate make(74);
    int zeros = 0, signs = 0;
    for (int round = 0; round < 20000; ++round) {
        double a[3], b[3], c[3], d[3];
        make.Make(a, b, c, d, static_cast<int>(round % 44));
        const int expected = ExactOrient3D(a, b, c, d);
        ASSERT_EQ(Orient3D(a, b, c, d), expected) << "round " << round;
        ASSERT_EQ(Orient3DAny(a, b, c, d), expected) << "round " << round;
        const SPlaneSides plane = PlaneSides(a, b, c);
        ASSERT_EQ(Orient3D(plane, d), expected) << "round " << round;
        // A corner of the plane's own lies in it, whichever it is.
        for (const double* corner : {a, b, c}) {
            ASSERT_EQ(Orient3D(a, b, c, corner), 0) << "round " << round;
            ASSERT_EQ(Orient3D(plane, corner), 0) << "round " << round;
        }
        (expected == 0 ? zeros : signs)++;
        for (int axis = 0; axis < 3; ++axis) {
            // d lies near the line a-c seen along the axis when it lies near the plane a-b-c and b on a-c.
            const int expected2D = ExactOrient2D(a, c, d, axis);
            ASSERT_EQ(Orient2DGrid(a, c, d, axis), expected2D) << "round " << round;
            ASSERT_EQ(Orient2DGrid(a, c, SExactPoint::FromGrid(d), axis), expected2D) << "round " << round;
            ASSERT_EQ(Orient2D(SExactPoint::FromGrid(a), SExactPoint::FromGrid(c), SExactPoint::FromGrid(d), axis),
                      expected2D);
        }
    }
    // Both kinds of answer were asked for.
    EXPECT_GT(zeros, 100);
    EXPECT_GT(signs, 100);
}

TEST(ExactPredicatesTest, InPlaneOrientationOfNearlyCollinearGridPoints) {
    std::mt19937_64 random(7);
    int zeros = 0;
    for (int round = 0; round < 20000; ++round) {
        const int bits = static_cast<int>(round % 43);
        std::uniform_real_distribution<double> coordinate(-std::ldexp(1.0, 42), std::ldexp(1.0, 42));
        std::uniform_real_distribution<double> weight(-1.0, 2.0);
        double a[3], b[3], c[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = std::nearbyint(coordinate(random));
            b[k] = std::nearbyint(coordinate(random));
        }
        // A whole weight puts c on the line exactly, before its offset.
        const double t = random() % 2 == 0 ? static_cast<double>(random() % 4) - 1 : weight(random);
        for (int k = 0; k < 3; ++k)
            c[k] = std::nearbyint(a[k] + t * (b[k] - a[k]) + (random() % 2 ? std::ldexp(1.0, bits) * weight(random) : 0));
        for (int axis = 0; axis < 3; ++axis) {
            const int expected = ExactOrient2D(a, b, c, axis);
            zeros += expected == 0;
            ASSERT_EQ(Orient2DGrid(a, b, c, axis), expected) << "round " << round;
        }
    }
    EXPECT_GT(zeros, 100);
}

}  // namespace
