/*
 * Decides the signs of geometric tests: 3D orientation, 2D orientation in an axis projection,
 * coordinate order and segment–triangle crossing. The inputs are double grid points and points
 * where a line meets a triangle's plane. Each test tries a plain double filter first, then bounded
 * arithmetic (an SBounded value with an error bound, where ProvenSign gives 2 when unproven), and
 * falls back to GMP arithmetic only then. An SExactPoint carries an approximate position x with
 * error e and, lazily, a homogeneous exact form X/W. Crossing points keep their segment and
 * triangle, so EnsureExact can rebuild that form on demand.
 */
#include "intersect/ExactPredicates.h"

#include <algorithm>
#include <cmath>

namespace {

// One axis of the approximate position, carrying the point's error bound e as the interval radius.
SBounded Coordinate(const SExactPoint& p, int axis) { return {p.x[axis], p.e}; }

// mpz_class built from a double keeps only its integer part, so the integer paths below are exact
// for integer grid coordinates.
mpz_class Z(double integer) { return mpz_class(integer); }

// Shewchuk's bound on the error of the orientation determinant taken in
// double precision from double coordinates, relative to its permanent.
constexpr double kOrient3DBound = (7.0 + 56.0 * 1.1102230246251565e-16) * 1.1102230246251565e-16;
// Below this permanent the bound is not trusted (products could underflow).
constexpr double kSmallestPermanent = 1e-200;

// The sign of ((b - a) x (c - a)) . (d - a) where the plain determinant
// against a bound fixed by its permanent proves it, else 2: most signs are
// proven there.
int QuickOrient3D(const double a[3], const double b[3], const double c[3], const double d[3]) {
    {
        // Edge vectors from a; the determinant is the triple product of u, v and w.
        const double u0 = b[0] - a[0], u1 = b[1] - a[1], u2 = b[2] - a[2];
        const double v0 = c[0] - a[0], v1 = c[1] - a[1], v2 = c[2] - a[2];
        const double w0 = d[0] - a[0], w1 = d[1] - a[1], w2 = d[2] - a[2];
        const double p12 = u1 * v2, p21 = u2 * v1, p20 = u2 * v0, p02 = u0 * v2, p01 = u0 * v1, p10 = u1 * v0;
        const double det = (p12 - p21) * w0 + (p20 - p02) * w1 + (p01 - p10) * w2;
        // The same sum with every product taken in absolute value bounds the rounding error; det
        // must clear kOrient3DBound times it.
        const double permanent = (std::fabs(p12) + std::fabs(p21)) * std::fabs(w0) +
                                 (std::fabs(p20) + std::fabs(p02)) * std::fabs(w1) +
                                 (std::fabs(p01) + std::fabs(p10)) * std::fabs(w2);
        // When the permanent is tiny or zero, the filter proves nothing and the caller moves to
        // the next stage.
        if (permanent > kSmallestPermanent) {
            const double bound = kOrient3DBound * permanent;
            if (det > bound) return 1;
            if (-det > bound) return -1;
        }
    }
    return 2;
}

// The same sign from bounded arithmetic, else 2.
int BoundedOrient3D(const double a[3], const double b[3], const double c[3], const double d[3]) {
    // Each bounded operation widens the error, so this stage settles signs the quick bound left
    // open at a higher cost.
    SBounded u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = SBounded{b[k]} - SBounded{a[k]};
        v[k] = SBounded{c[k]} - SBounded{a[k]};
        w[k] = SBounded{d[k]} - SBounded{a[k]};
    }
    return ProvenSign((u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
                      (u[0] * v[1] - u[1] * v[0]) * w[2]);
}

// The sign of ((b - a) x (c - a)) . (d - a) where double precision proves it, else 2.
int FilteredOrient3D(const double a[3], const double b[3], const double c[3], const double d[3]) {
    const int sign = QuickOrient3D(a, b, c, d);
    return sign != 2 ? sign : BoundedOrient3D(a, b, c, d);
}

}  // namespace

// A grid point is exact: e is 0, and EnsureExact later gives X = x and W = 1.
SExactPoint SExactPoint::FromGrid(const double p[3]) {
    SExactPoint point;
    for (int k = 0; k < 3; ++k) point.x[k] = p[k];
    point.e = 0;
    return point;
}

// Const but fills X, W and hasExact, so those members must be mutable. Only the exact temporary's
// X and W are copied, so this point's approximate x and e stay as they were.
void SExactPoint::EnsureExact() const {
    if (hasExact) return;
    if (crossing) {
        mpz_class n[3];
        ExactNormal(plane[0], plane[1], plane[2], n);
        const SExactPoint exact = LinePlanePoint(line[0], line[1], plane[0], n);
        for (int k = 0; k < 3; ++k) X[k] = exact.X[k];
        W = exact.W;
    } else {
        for (int k = 0; k < 3; ++k) X[k] = x[k];
        W = 1;
    }
    hasExact = true;
}

// The point where line pq meets the plane of abc, with n = (b-a)x(c-a), along = n·(q-p) and to =
// n·(a-p), so that t = to/along and x = p + (q-p)t. The inputs are stored so the exact form can be
// built later.
SExactPoint LineTrianglePoint(const double p[3], const double q[3], const double a[3], const double b[3],
                              const double c[3]) {
    SBounded u[3], v[3], d[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = SBounded{b[k]} - SBounded{a[k]};
        v[k] = SBounded{c[k]} - SBounded{a[k]};
        d[k] = SBounded{q[k]} - SBounded{p[k]};
        w[k] = SBounded{a[k]} - SBounded{p[k]};
    }
    const SBounded n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const SBounded along = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    const SBounded to = n[0] * w[0] + n[1] * w[1] + n[2] * w[2];
    SExactPoint point;
    point.crossing = true;
    for (int k = 0; k < 3; ++k) {
        point.line[0][k] = p[k], point.line[1][k] = q[k];
        point.plane[0][k] = a[k], point.plane[1][k] = b[k], point.plane[2][k] = c[k];
    }
    const double size = std::fabs(along.v);
    // The quotient bound needs |along| well clear of its error; for example, size 1 with along.e
    // 0.6 goes exact. The negated test also sends NaN there.
    if (!(size > 2 * along.e)) {
        // Too near parallel for the bound: the exact point, approximated from it.
        point.EnsureExact();
        point.Approximate();
        return point;
    }
    // t = to / along, bounded; then x = p + d t.
    const double t = to.v / along.v;
    // Error of the quotient: |to|·e_along + |along|·e_to over |along|(|along| - e_along), plus
    // division rounding of two units of |t| and a tiny absolute term.
    const double te = (std::fabs(to.v) * along.e + size * to.e) / (size * (size - along.e)) +
                      std::fabs(t) * 2 * exact_detail::kUnit + exact_detail::kTiny;
    double e = 0;
    for (int k = 0; k < 3; ++k) {
        const SBounded coordinate = SBounded{p[k]} + d[k] * SBounded{t, te};
        point.x[k] = coordinate.v;
        e = std::max(e, coordinate.e);
    }
    // Inflated slightly to cover the rounding in the bound sums themselves.
    point.e = e * (1 + 16 * exact_detail::kUnit);
    return point;
}

// Derives x and e from X and W; W must be nonzero. hasExact is set because X and W are already
// valid here.
void SExactPoint::Approximate() {
    hasExact = true;
    // mpz_get_d truncates (relative error below 2^-52), the division rounds:
    // within 3 units of the last place of the quotient, bounded generously.
    const double w = W.get_d();
    double largest = 0;
    for (int k = 0; k < 3; ++k) {
        x[k] = X[k].get_d() / w;
        largest = std::max(largest, std::fabs(x[k]));
    }
    // The error is relative to the largest coordinate, plus a tiny absolute term for values near
    // zero.
    e = largest * 8 * exact_detail::kUnit + exact_detail::kTiny;
}

int Orient2D(const SExactPoint& a, const SExactPoint& b, const SExactPoint& c, int axis) {
    // The two axes kept after dropping axis, in cyclic order: axis 2 gives i = 0 and j = 1, the
    // xy-plane.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const SBounded value = (Coordinate(b, i) - Coordinate(a, i)) * (Coordinate(c, j) - Coordinate(a, j)) -
                           (Coordinate(b, j) - Coordinate(a, j)) * (Coordinate(c, i) - Coordinate(a, i));
    const int sign = ProvenSign(value);
    if (sign != 2) return sign;
    a.EnsureExact(), b.EnsureExact(), c.EnsureExact();
    // Rows (X_i, X_j, W): the determinant is the orientation times Wa Wb Wc > 0.
    const mpz_class det = a.X[i] * (b.X[j] * c.W - c.X[j] * b.W) - a.X[j] * (b.X[i] * c.W - c.X[i] * b.W) +
                          a.W * (b.X[i] * c.X[j] - c.X[i] * b.X[j]);
    return SignOf(det);
}

// For three grid points, a plain double filter; when it fails, the full Orient2D runs on exact
// copies.
int Orient2DGrid(const double a[3], const double b[3], const double c[3], int axis) {
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double left = (b[i] - a[i]) * (c[j] - a[j]), right = (b[j] - a[j]) * (c[i] - a[i]);
    const double det = left - right;
    // Shewchuk's bound for the two-dimensional orientation.
    const double bound = (3.0 + 16.0 * exact_detail::kUnit) * exact_detail::kUnit * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return Orient2D(SExactPoint::FromGrid(a), SExactPoint::FromGrid(b), SExactPoint::FromGrid(c), axis);
}

// Mixed form: two grid corners with error 0 against a possibly approximate point c.
int Orient2DGrid(const double a[3], const double b[3], const SExactPoint& c, int axis) {
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const SBounded value = (SBounded{b[i]} - SBounded{a[i]}) * (Coordinate(c, j) - SBounded{a[j]}) -
                           (SBounded{b[j]} - SBounded{a[j]}) * (Coordinate(c, i) - SBounded{a[i]});
    const int sign = ProvenSign(value);
    if (sign != 2) return sign;
    return Orient2D(SExactPoint::FromGrid(a), SExactPoint::FromGrid(b), c, axis);
}

namespace {
bool SameCoordinates(const double p[3], const double q[3]) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; }
}  // namespace

// Quick double filter, a shared-corner check, bounded arithmetic, then exact integers, in that
// order.
int Orient3D(const double a[3], const double b[3], const double c[3], const double d[3]) {
    int sign = QuickOrient3D(a, b, c, d);
    if (sign != 2) return sign;
    // A point of the plane's own (a corner shared with a neighbour) lies in
    // it: asked before the slower filter, which cannot prove a zero.
    if (SameCoordinates(d, a) || SameCoordinates(d, b) || SameCoordinates(d, c)) return 0;
    sign = BoundedOrient3D(a, b, c, d);
    if (sign != 2) return sign;
    // Exact integer normal, dotted with d - a.
    mpz_class n[3];
    ExactNormal(a, b, c, n);
    const mpz_class det = n[0] * (Z(d[0]) - Z(a[0])) + n[1] * (Z(d[1]) - Z(a[1])) + n[2] * (Z(d[2]) - Z(a[2]));
    return SignOf(det);
}

// Caches the plane's cross product and its absolute product sums so that testing many points d
// against one plane redoes only the last dot products.
SPlaneSides PlaneSides(const double a[3], const double b[3], const double c[3]) {
    SPlaneSides plane;
    for (int k = 0; k < 3; ++k) plane.a[k] = a[k], plane.b[k] = b[k], plane.c[k] = c[k];
    // As QuickOrient3D takes them.
    const double u0 = b[0] - a[0], u1 = b[1] - a[1], u2 = b[2] - a[2];
    const double v0 = c[0] - a[0], v1 = c[1] - a[1], v2 = c[2] - a[2];
    const double p12 = u1 * v2, p21 = u2 * v1, p20 = u2 * v0, p02 = u0 * v2, p01 = u0 * v1, p10 = u1 * v0;
    plane.n[0] = p12 - p21, plane.n[1] = p20 - p02, plane.n[2] = p01 - p10;
    plane.m[0] = std::fabs(p12) + std::fabs(p21);
    plane.m[1] = std::fabs(p20) + std::fabs(p02);
    plane.m[2] = std::fabs(p01) + std::fabs(p10);
    return plane;
}

int Orient3D(const SPlaneSides& plane, const double d[3]) {
    // QuickOrient3D's determinant and bound, from the products taken once.
    const double w0 = d[0] - plane.a[0], w1 = d[1] - plane.a[1], w2 = d[2] - plane.a[2];
    const double det = plane.n[0] * w0 + plane.n[1] * w1 + plane.n[2] * w2;
    const double permanent = plane.m[0] * std::fabs(w0) + plane.m[1] * std::fabs(w1) + plane.m[2] * std::fabs(w2);
    if (permanent > kSmallestPermanent) {
        const double bound = kOrient3DBound * permanent;
        if (det > bound) return 1;
        if (-det > bound) return -1;
    }
    // When unproven, all stages rerun from the stored corners.
    return Orient3D(plane.a, plane.b, plane.c, d);
}

// The sign of a's coordinate minus b's along axis. The exact cross-multiplication keeps the order
// only because both W are positive.
int CompareAlong(const SExactPoint& a, const SExactPoint& b, int axis) {
    const int sign = ProvenSign(Coordinate(a, axis) - Coordinate(b, axis));
    if (sign != 2) return sign;
    a.EnsureExact(), b.EnsureExact();
    return SignOf(mpz_class(a.X[axis] * b.W - b.X[axis] * a.W));
}

// Equal only when all three axes compare 0; a single difference stops the loop early.
bool SamePoint(const SExactPoint& a, const SExactPoint& b) {
    for (int k = 0; k < 3; ++k)
        if (CompareAlong(a, b, k) != 0) return false;
    return true;
}

void ExactNormal(const double a[3], const double b[3], const double c[3], mpz_class n[3]) {
    mpz_class u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = Z(b[k]) - Z(a[k]);
        v[k] = Z(c[k]) - Z(a[k]);
    }
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}

// The line pq meets the plane through o with normal n at t = u/w, where u = n·(o-p) and w =
// n·(q-p). Stored homogeneously as X = p·w + d·u and W = w.
SExactPoint LinePlanePoint(const double p[3], const double q[3], const double o[3], const mpz_class n[3]) {
    mpz_class d[3], w = 0, u = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = Z(q[k]) - Z(p[k]);
        w += n[k] * d[k];
        u += n[k] * (Z(o[k]) - Z(p[k]));
    }
    // Negating both keeps X/W unchanged and W positive, which the exact comparisons depend on.
    if (sgn(w) < 0) {
        w = -w;
        u = -u;
    }
    SExactPoint point;
    for (int k = 0; k < 3; ++k) point.X[k] = Z(p[k]) * w + d[k] * u;
    point.W = w;
    point.Approximate();
    return point;
}

// Like Orient3D, but its exact stage uses rationals, which hold any double exactly, so non-integer
// coordinates are also settled.
int Orient3DAny(const double a[3], const double b[3], const double c[3], const double d[3]) {
    const int sign = FilteredOrient3D(a, b, c, d);
    if (sign != 2) return sign;
    if (SameCoordinates(d, a) || SameCoordinates(d, b) || SameCoordinates(d, c)) return 0;
    mpq_class U[3], V[3], D[3];
    for (int k = 0; k < 3; ++k) {
        U[k] = mpq_class(b[k]) - mpq_class(a[k]);
        V[k] = mpq_class(c[k]) - mpq_class(a[k]);
        D[k] = mpq_class(d[k]) - mpq_class(a[k]);
    }
    const mpq_class det = (U[1] * V[2] - U[2] * V[1]) * D[0] + (U[2] * V[0] - U[0] * V[2]) * D[1] +
                          (U[0] * V[1] - U[1] * V[0]) * D[2];
    return sgn(det);
}

// Returns 1 when segment qe crosses the triangle's interior and sets *side to q's side of the
// plane. Returns 0 when there is no crossing, and -1 for touching or coplanar cases.
int SegmentCrossesTriangle(const double q[3], const double e[3], const double a[3], const double b[3],
                           const double c[3], int* side) {
    const int sq = Orient3DAny(a, b, c, q), se = Orient3DAny(a, b, c, e);
    // Both ends strictly on one side means no crossing.
    if (sq * se > 0) return 0;
    if (sq == 0 && se == 0) {
        // In the triangle's plane, or a triangle without area, which no path crosses.
        mpq_class U[3], V[3];
        for (int k = 0; k < 3; ++k) {
            U[k] = mpq_class(b[k]) - mpq_class(a[k]);
            V[k] = mpq_class(c[k]) - mpq_class(a[k]);
        }
        for (int k = 0; k < 3; ++k)
            if (sgn(mpq_class(U[(k + 1) % 3] * V[(k + 2) % 3] - U[(k + 2) % 3] * V[(k + 1) % 3])) != 0) return -1;
        return 0;
    }
    // Around the segment the three edges turn one way when it passes inside.
    const int s0 = Orient3DAny(q, e, a, b), s1 = Orient3DAny(q, e, b, c), s2 = Orient3DAny(q, e, c, a);
    if ((s0 > 0 || s1 > 0 || s2 > 0) && (s0 < 0 || s1 < 0 || s2 < 0)) return 0;
    // A zero means the segment touches an edge, a vertex or the plane only at an endpoint.
    if (sq == 0 || se == 0 || s0 == 0 || s1 == 0 || s2 == 0) return -1;
    if (side != nullptr) *side = sq;
    return 1;
}
