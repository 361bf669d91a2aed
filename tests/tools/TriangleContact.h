#pragma once
// Whether a shape's triangles cross or touch one another anywhere but at the
// corners and edges they share: two triangles without a common corner must
// stay apart by more than a small gap.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace contact {

struct SPoint {
    double x = 0, y = 0, z = 0;
};
inline SPoint operator-(SPoint a, SPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SPoint operator+(SPoint a, SPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline SPoint operator*(SPoint a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(SPoint a, SPoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline SPoint Cross(SPoint a, SPoint b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(SPoint a) { return std::sqrt(Dot(a, a)); }

// The point of triangle (a, b, c) nearest p.
inline SPoint NearestOnTriangle(SPoint p, SPoint a, SPoint b, SPoint c) {
    const SPoint ab = b - a, ac = c - a, ap = p - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const SPoint bp = p - b;
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const SPoint cp = p - c;
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denom = 1.0 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Distance between segments p1-q1 and p2-q2.
inline double SegmentDistance(SPoint p1, SPoint q1, SPoint p2, SPoint q2) {
    const SPoint d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    double s = 0, t = 0;
    if (a <= 0 && e <= 0) return Length(p1 - p2);
    if (a <= 0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = Dot(d1, r);
        if (e <= 0) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = Dot(d1, d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0) t = 0, s = std::clamp(-c / a, 0.0, 1.0);
            else if (t > 1) t = 1, s = std::clamp((b - c) / a, 0.0, 1.0);
        }
    }
    return Length((p1 + d1 * s) - (p2 + d2 * t));
}

// Whether segment p-q passes through the inside of triangle (a, b, c) (its ends on either side of the plane).
inline bool Pierces(SPoint p, SPoint q, SPoint a, SPoint b, SPoint c) {
    const SPoint n = Cross(b - a, c - a);
    const double dp = Dot(n, p - a), dq = Dot(n, q - a);
    if ((dp > 0) == (dq > 0) || dp == dq) return false;
    const SPoint x = p + (q - p) * (dp / (dp - dq));
    const double u = Dot(Cross(b - a, x - a), n), v = Dot(Cross(c - b, x - b), n), w = Dot(Cross(a - c, x - c), n);
    return (u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0);
}

using STri = std::array<SPoint, 3>;

// Distance between two triangles (0 when they cross).
inline double TriangleDistance(const STri& s, const STri& t) {
    double best = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const SPoint p = s[k], q = s[(k + 1) % 3], u = t[k], v = t[(k + 1) % 3];
        if (Pierces(p, q, t[0], t[1], t[2]) || Pierces(u, v, s[0], s[1], s[2])) return 0;
        best = std::min(best, Length(p - NearestOnTriangle(p, t[0], t[1], t[2])));
        best = std::min(best, Length(u - NearestOnTriangle(u, s[0], s[1], s[2])));
        for (int m = 0; m < 3; ++m) best = std::min(best, SegmentDistance(p, q, t[m], t[(m + 1) % 3]));
    }
    return best;
}

// The pairs of triangles of the group without a common corner that come
// closer than gap (cross, touch or overlap). With samePlaceShared, corners
// that lie at the same point count as common corners.
inline int ContactPairs(const CGroup& group, double gap, bool samePlaceShared = false) {
    struct SItem {
        STri corners;
        const CVertex* vertices[3];
        SPoint low, high;
    };
    std::vector<SItem> items;
    for (const CTriangle* t : group.triangles) {
        SItem item;
        for (int k = 0; k < 3; ++k) {
            const CVertex* v = t->vertices[k];
            item.vertices[k] = v;
            item.corners[k] = {v->x, v->y, v->z};
        }
        item.low = item.high = item.corners[0];
        for (const SPoint& p : item.corners) {
            item.low = {std::min(item.low.x, p.x), std::min(item.low.y, p.y), std::min(item.low.z, p.z)};
            item.high = {std::max(item.high.x, p.x), std::max(item.high.y, p.y), std::max(item.high.z, p.z)};
        }
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const SItem& a, const SItem& b) { return a.low.x < b.low.x; });
    int pairs = 0;
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size() && items[j].low.x <= items[i].high.x + gap; ++j) {
            const SItem &a = items[i], &b = items[j];
            if (a.low.y > b.high.y + gap || b.low.y > a.high.y + gap || a.low.z > b.high.z + gap ||
                b.low.z > a.high.z + gap)
                continue;
            bool shared = false;
            for (const CVertex* u : a.vertices)
                for (const CVertex* v : b.vertices)
                    shared = shared || u == v || (samePlaceShared && u->x == v->x && u->y == v->y && u->z == v->z);
            if (!shared && TriangleDistance(a.corners, b.corners) <= gap) ++pairs;
        }
    return pairs;
}

}  // namespace contact
