#pragma once
// Exact geometric predicates of the Intersect command. Corners are held on
// an integer grid (integers stored in doubles, well below 2^53); a point of
// the cut is held exactly in homogeneous integer coordinates (X, Y, Z) / W,
// W > 0, with a double approximation and a bound on its error. Every sign is
// first taken in double precision with a running error bound, and only when
// the bound does not prove it, computed exactly with GMP integers.

#include <gmpxx.h>

#include <cmath>
#include <cstdint>

// A double value with a bound on its distance from the exact value it stands for.
struct SBounded {
    double v = 0;
    double e = 0;
};

namespace exact_detail {
// Half an ulp relative, and a little over for the rounding of the bounds themselves.
constexpr double kUnit = 1.1102230246251565e-16 * 1.0000001;
constexpr double kTiny = 1e-290;
}  // namespace exact_detail

inline SBounded operator+(const SBounded& a, const SBounded& b) {
    const double v = a.v + b.v;
    return {v, (a.e + b.e + std::fabs(v) * exact_detail::kUnit) * (1 + 4 * exact_detail::kUnit)};
}
inline SBounded operator-(const SBounded& a, const SBounded& b) {
    const double v = a.v - b.v;
    return {v, (a.e + b.e + std::fabs(v) * exact_detail::kUnit) * (1 + 4 * exact_detail::kUnit)};
}
inline SBounded operator*(const SBounded& a, const SBounded& b) {
    const double v = a.v * b.v;
    return {v, (std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + std::fabs(v) * exact_detail::kUnit +
                exact_detail::kTiny) *
                   (1 + 8 * exact_detail::kUnit)};
}

// The sign the bound proves: -1, 0 (exactly zero), +1; 2 when it proves none.
inline int ProvenSign(const SBounded& x) {
    if (x.v > x.e) return 1;
    if (-x.v > x.e) return -1;
    if (x.v == 0 && x.e == 0) return 0;
    return 2;
}

inline int SignOf(const mpz_class& x) { return sgn(x); }

// A point of the cut in homogeneous integer coordinates, with its approximation.
// A grid point is held in its doubles alone until an exact test needs it.
struct SExactPoint {
    mutable mpz_class X[3];
    mutable mpz_class W;      // > 0
    double x[3] = {0, 0, 0};  // approximation of X / W (exact for a grid point)
    double e = 0;             // bound on |x[i] - X[i] / W| for every i
    mutable bool hasExact = false;
    // A crossing of a line with a plane, held by its grid points (line p-q,
    // plane a-b-c) until its exact coordinates are needed.
    bool crossing = false;
    double line[2][3] = {};
    double plane[3][3] = {};
    // A grid point (integers in doubles).
    static SExactPoint FromGrid(const double p[3]);
    // Fills x and e from X and W.
    void Approximate();
    // Makes X and W where they are not made yet.
    void EnsureExact() const;
};

// Sign of the orientation of (a, b, c) projected on the coordinate plane
// (i, j) = ((axis + 1) % 3, (axis + 2) % 3): positive when counter-clockwise.
int Orient2D(const SExactPoint& a, const SExactPoint& b, const SExactPoint& c, int axis);

// Orient2D of three grid points, without making their exact coordinates
// unless double precision leaves the sign open.
int Orient2DGrid(const double a[3], const double b[3], const double c[3], int axis);

// Orient2D of two grid points and a point: the same sign, without making
// the grid points' exact coordinates unless the filter leaves it open.
int Orient2DGrid(const double a[3], const double b[3], const SExactPoint& c, int axis);

// Sign of the orientation of d against the plane through grid points a, b, c:
// ((b - a) x (c - a)) . (d - a).
int Orient3D(const double a[3], const double b[3], const double c[3], const double d[3]);

// The plane through grid points a, b, c, readied for the sides of many points:
// the quick filter's cross products taken once.
struct SPlaneSides {
    double a[3], b[3], c[3];
    double n[3];  // (b - a) x (c - a), each component rounded once
    double m[3];  // the sums of the two products' magnitudes behind each
};
SPlaneSides PlaneSides(const double a[3], const double b[3], const double c[3]);
// Orient3D(a, b, c, d) of the plane's a, b, c: the same sign.
int Orient3D(const SPlaneSides& plane, const double d[3]);

// Sign of a[axis] - b[axis].
int CompareAlong(const SExactPoint& a, const SExactPoint& b, int axis);

// Exact equality of two points.
bool SamePoint(const SExactPoint& a, const SExactPoint& b);

// The crossing of the line through grid points p, q with the plane through
// grid point o of normal n (exact integers); n . (q - p) must not be zero.
SExactPoint LinePlanePoint(const double p[3], const double q[3], const double o[3], const mpz_class n[3]);

// The crossing of the line through grid points p, q with the plane through
// grid points a, b, c (the line crosses it), approximated with its error
// bound; its exact coordinates are made when a test needs them.
SExactPoint LineTrianglePoint(const double p[3], const double q[3], const double a[3], const double b[3],
                              const double c[3]);

// The normal (b - a) x (c - a) of three grid points, exactly.
void ExactNormal(const double a[3], const double b[3], const double c[3], mpz_class n[3]);

// Sign of ((b - a) x (c - a)) . (d - a) for any finite doubles.
int Orient3DAny(const double a[3], const double b[3], const double c[3], const double d[3]);

// Whether the segment q-e crosses the triangle (a, b, c): 1 through its
// inside, 0 not at all, -1 when it grazes it (touches an edge or a corner,
// or an end lies in its plane), where the parity of crossings has no answer.
// When it crosses and side is given, *side is +1 where q lies in front of the
// triangle (on its normal's side, (b - a) x (c - a)), -1 behind.
int SegmentCrossesTriangle(const double q[3], const double e[3], const double a[3], const double b[3],
                           const double c[3], int* side = nullptr);
