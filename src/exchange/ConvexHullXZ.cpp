#include "exchange/ConvexHullXZ.h"

#include <algorithm>
#include <vector>

namespace {

// c(a, b) about the pivot: > 0 when b lies clockwise of a.
double Cross(const CVector3& pivot, const CVector3& a, const CVector3& b) {
    const double ax = static_cast<double>(a.x) - pivot.x, az = static_cast<double>(a.z) - pivot.z;
    const double bx = static_cast<double>(b.x) - pivot.x, bz = static_cast<double>(b.z) - pivot.z;
    return az * bx - ax * bz;
}

double DistanceSquared(const CVector3& pivot, const CVector3& a) {
    const double dx = static_cast<double>(a.x) - pivot.x, dz = static_cast<double>(a.z) - pivot.z;
    return dx * dx + dz * dz;
}

// The turn n -> t -> q: > 0 when q turns clockwise.
double Turn(const CVector3& n, const CVector3& t, const CVector3& q) {
    return (static_cast<double>(t.z) - n.z) * (static_cast<double>(q.x) - t.x) -
           (static_cast<double>(q.z) - t.z) * (static_cast<double>(t.x) - n.x);
}

}  // namespace

bool ComparePolarAngle::operator()(const CVector3& a, const CVector3& b) const {
    const double c = Cross(pivot, a, b);
    if (c != 0.0) return c > 0.0;
    return DistanceSquared(pivot, a) < DistanceSquared(pivot, b);
}

void ComputeConvexHullXZ(CGrowArray<CVector3>& points) {
    const int count = points.GetCount();
    if (count == 0) return;
    std::vector<CVector3> sorted(points.GetData(), points.GetData() + count);
    size_t pivotIndex = 0;
    for (size_t i = 1; i < sorted.size(); ++i) {
        const CVector3& p = sorted[i];
        const CVector3& best = sorted[pivotIndex];
        if (p.z < best.z || (p.z == best.z && p.x < best.x)) pivotIndex = i;
    }
    std::swap(sorted[0], sorted[pivotIndex]);
    const CVector3 pivot = sorted[0];
    std::sort(sorted.begin() + 1, sorted.end(), ComparePolarAngle{pivot});
    // Of each run on one ray from the pivot only the farthest stays. A point
    // at the pivot's own x and z lies on every ray and never stays.
    std::vector<CVector3> kept = {pivot};
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].x == pivot.x && sorted[i].z == pivot.z) continue;
        if (i + 1 < sorted.size() && Cross(pivot, sorted[i], sorted[i + 1]) == 0.0) continue;
        kept.push_back(sorted[i]);
    }
    std::vector<CVector3> hull;
    if (kept.size() < 3) {
        hull = kept;
    } else {
        hull = {kept[0], kept[1], kept[2]};
        for (size_t i = 3; i < kept.size(); ++i) {
            while (hull.size() >= 2 && Turn(hull[hull.size() - 2], hull.back(), kept[i]) <= 0.0) hull.pop_back();
            hull.push_back(kept[i]);
        }
    }
    points.Clear();
    for (const CVector3& p : hull) points.Add(p);
}
