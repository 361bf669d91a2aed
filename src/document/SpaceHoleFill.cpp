// Hole filling in space by dynamic programming: see SpaceHoleFill.h.
#include "document/SpaceHoleFill.h"

#include "document/DoubleVector.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>

namespace spacefill {

using namespace dvec;

Vec Unit(const Vec& a) {
    const double length = std::sqrt(Dot(a, a));
    return length > 0.0 ? Vec{a[0] / length, a[1] / length, a[2] / length} : Vec{0, 0, 0};
}

// The best cover of a stretch: the cosine of its sharpest bend (larger is
// better), its area, the point its last triangle takes, and that
// triangle's unit facing.
struct SCell {
    double bend = -DBL_MAX;
    double area = DBL_MAX;
    int middle = -1;
    Vec facing{0, 0, 0};
};

// The cosine of the bend between two facings; a facing of no length bends nothing.
double Bend(const Vec& a, const Vec& b) {
    if (Dot(a, a) == 0.0 || Dot(b, b) == 0.0) return 1.0;
    return Dot(a, b);
}

}  // namespace spacefill

using namespace spacefill;

// The points and facings are kept by reference, so both vectors must outlive this object.
CSpaceHoleFill::CSpaceHoleFill(const std::vector<SVec>& points, const std::vector<SVec>& outside,
                               std::function<bool(int, int)> joined)
    : m_points(points), m_outside(outside), m_joined(std::move(joined)) {}

bool CSpaceHoleFill::Fill() {
    m_triangles.clear();
    const int n = static_cast<int>(m_points.size());
    // With fewer than three points the triangle list stays empty.
    if (n < 3) return false;
    std::vector<Vec> outside(n);
    // Unit facings make Dot a cosine. A zero facing stays zero, and Bend treats it as no bend.
    for (int i = 0; i < n; ++i) outside[i] = Unit(m_outside[i]);
    // The size below which a triangle's area vector counts as none.
    double longest = 0.0;
    // Includes the closing side n-1 to 0. The threshold at 234 scales with it: for a longest side
    // of 10, twice the area must exceed 1e-7.
    for (int i = 0; i < n; ++i) {
        const Vec d = Sub(m_points[(i + 1) % n], m_points[i]);
        longest = std::max(longest, std::sqrt(Dot(d, d)));
    }
    std::vector<SCell> table(static_cast<size_t>(n) * n);
    auto cell = [&](int i, int k) -> SCell& { return table[static_cast<size_t>(i) * n + k]; };
    // Each ring side i to i+1 is a stretch that needs no triangle: no bend, no area, and the
    // facing of the model's triangle beyond it, which the triangle built on that side is compared
    // with.
    for (int i = 0; i + 1 < n; ++i) {
        SCell& side = cell(i, i + 1);
        side.bend = 1.0;
        side.area = 0.0;
        side.facing = outside[i];
    }
    // Stretches are filled in order of growing length, so both halves of every split are already
    // final when they are used.
    for (int length = 2; length < n; ++length)
        for (int i = 0; i + length < n; ++i) {
            const int k = i + length;
            const bool closing = i == 0 && k == n - 1;
            if (!closing && m_joined(i, k)) continue;  // the model has this side already
            SCell& best = cell(i, k);
            for (int m = i + 1; m < k; ++m) {
                const SCell& left = cell(i, m);
                const SCell& right = cell(m, k);
                // A longer stretch that found no middle has no fill and cannot be used as a half.
                if (left.middle < 0 && m != i + 1) continue;
                if (right.middle < 0 && k != m + 1) continue;
                const Vec area = Cross(Sub(m_points[m], m_points[i]), Sub(m_points[k], m_points[i]));
                const double twice = std::sqrt(Dot(area, area));
                if (twice <= 1e-9 * longest * longest) continue;  // no area
                const Vec facing{area[0] / twice, area[1] / twice, area[2] / twice};
                // The worst of the halves' sharpest bends, and of the new triangle against the
                // triangles (or outside facings) across its sides i-m and m-k.
                double bend = std::min({left.bend, right.bend, Bend(facing, left.facing), Bend(facing, right.facing)});
                // Only for the whole ring does the third side, from n-1 to 0, border the model.
                if (closing) bend = std::min(bend, Bend(facing, outside[n - 1]));
                const double total = left.area + right.area + 0.5 * twice;
                // A larger cosine wins, and equal cosines go to the smaller area: cosines 0.9 and
                // 0.7 keep 0.9.
                if (bend > best.bend || (bend == best.bend && total < best.area)) {
                    best.bend = bend;
                    best.area = total;
                    best.middle = m;
                    best.facing = facing;
                }
            }
        }
    if (cell(0, n - 1).middle < 0) return false;
    // Rebuilds the fill from the chosen middles with an explicit stack. Each stretch of two or
    // more sides yields its triangle (i, m, k) in ring order.
    std::vector<std::array<int, 2>> stack = {{0, n - 1}};
    while (!stack.empty()) {
        const auto [i, k] = stack.back();
        stack.pop_back();
        if (k - i < 2) continue;
        const int m = cell(i, k).middle;
        m_triangles.push_back({i, m, k});
        stack.push_back({i, m});
        stack.push_back({m, k});
    }
    return true;
}

// Enumerates every split recursively without a table, so the number of fills grows with the
// Catalan numbers: a ring of 6 points has up to 14.
std::vector<std::vector<CSpaceHoleFill::STriple>> CSpaceHoleFill::AllFills() const {
    const int n = static_cast<int>(m_points.size());
    std::vector<std::vector<STriple>> fills;
    if (n < 3) return fills;
    double longest = 0.0;
    for (int i = 0; i < n; ++i) {
        const Vec d = Sub(m_points[(i + 1) % n], m_points[i]);
        longest = std::max(longest, std::sqrt(Dot(d, d)));
    }
    // The ways to fill the stretch i..k below its side i-k.
    std::function<std::vector<std::vector<STriple>>(int, int)> ways = [&](int i, int k) {
        std::vector<std::vector<STriple>> result;
        // A single side has exactly one fill, the empty one, so the product at 282 keeps the other
        // half's fills.
        if (k - i < 2) {
            result.emplace_back();
            return result;
        }
        if (!(i == 0 && k == n - 1) && m_joined(i, k)) return result;
        for (int m = i + 1; m < k; ++m) {
            const Vec area = Cross(Sub(m_points[m], m_points[i]), Sub(m_points[k], m_points[i]));
            if (std::sqrt(Dot(area, area)) <= 1e-9 * longest * longest) continue;
            const auto left = ways(i, m), right = ways(m, k);
            for (const auto& l : left)
                for (const auto& r : right) {
                    std::vector<STriple> fill = l;
                    fill.insert(fill.end(), r.begin(), r.end());
                    fill.push_back({i, m, k});
                    result.push_back(std::move(fill));
                }
        }
        return result;
    };
    fills = ways(0, n - 1);
    // Each fill's sharpest bend (as the cosine: larger is better) and area.
    auto weigh = [&](const std::vector<STriple>& fill) {
        std::vector<Vec> facing;
        double area = 0.0;
        for (const STriple& t : fill) {
            const Vec a = Cross(Sub(m_points[t[1]], m_points[t[0]]), Sub(m_points[t[2]], m_points[t[0]]));
            area += 0.5 * std::sqrt(Dot(a, a));
            facing.push_back(Unit(a));
        }
        double bend = 1.0;
        for (size_t x = 0; x < fill.size(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int p = fill[x][c], q = fill[x][(c + 1) % 3];
                // A side from p to (p + 1) mod n is a ring side and is compared with the model's
                // facing beyond it. With n = 5 this includes the side from 4 to 0. Any other side
                // is matched with the triangle that runs it the opposite way.
                if ((p + 1) % n == q) {
                    bend = std::min(bend, Bend(facing[x], Unit(m_outside[p])));
                    continue;
                }
                for (size_t y = 0; y < fill.size(); ++y)
                    if (y != x)
                        for (int d = 0; d < 3; ++d)
                            if (fill[y][d] == q && fill[y][(d + 1) % 3] == p) bend = std::min(bend, Bend(facing[x], facing[y]));
            }
        // Negating the cosine makes the ascending sort put the least bent fill first, then the
        // smallest. The index in each pair breaks exact ties by enumeration order.
        return std::make_pair(-bend, area);
    };
    std::vector<std::pair<std::pair<double, double>, size_t>> order;
    for (size_t k = 0; k < fills.size(); ++k) order.push_back({weigh(fills[k]), k});
    std::sort(order.begin(), order.end());
    std::vector<std::vector<STriple>> sorted;
    for (const auto& [weight, k] : order) sorted.push_back(std::move(fills[k]));
    return sorted;
}
