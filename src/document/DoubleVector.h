#pragma once
// Positions and directions in doubles, for the hole passes that measure
// float corners without rounding again (sides, facings, areas).

#include <array>
#include <cmath>

namespace dvec {

using Vec = std::array<double, 3>;

inline Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }
// Twice the triangle's area as a vector along its facing.
inline Vec AreaVector(const Vec& a, const Vec& b, const Vec& c) { return Cross(Sub(b, a), Sub(c, a)); }

}  // namespace dvec
