/*
 * Builds and reshapes the triangulation of one flat patch. CEdgeTable is a linear-probing hash
 * table from 64-bit edge keys to numbers, and CPlanarTriangulation keeps its triangles in a vector
 * that only grows, looking them up by directed edge through m_edges. The calls run in order:
 * StartFromTriangles, InsertPoint for inner points, InsertConstraint for cut edges, then
 * MakeDelaunay and, where needed, UnfoldAt. Every change goes through AddTriangle and
 * RemoveTriangle, which keeps m_edges in step. m_fixed marks outline and constraint edges that no
 * flip may turn, and SplitEdge carries that mark onto the halves of a split edge.
 */
#include "intersect/PlanarTriangulation.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Nearness in the plane, relative to the largest coordinate: a little above
// the rounding of single-precision positions.
constexpr double kRelativeTolerance = 1e-6;
// Turns allowed per triangle before a search gives up (it never should).
constexpr int kTurnsPerTriangle = 64;

double Distance(const SPlanarPoint& a, const SPlanarPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Probes linearly from the key's home slot, wrapping with the mask, so the slot count must be a
// power of two. Set keeps at most half the slots full, so the loop always meets an empty slot.
size_t CEdgeTable::SlotOf(Key key) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(key);
    while (m_slots[i].key != kEmpty && m_slots[i].key != key) i = (i + 1) & mask;
    return i;
}

// An empty table may have no slots at all, so it answers without probing. An empty slot's value is
// -1, so a missing key also gives -1.
int CEdgeTable::Find(Key key) const {
    if (m_count == 0) return -1;
    return m_slots[SlotOf(key)].value;
}

void CEdgeTable::Set(Key key, int value) {
    // Grows before the table would pass half full: with 32 slots the 16th key still fits (2*16 =
    // 32), and the 17th doubles the table to 64.
    if (2 * (m_count + 1) > m_slots.size()) Grow();
    SSlot& slot = m_slots[SlotOf(key)];
    if (slot.key == kEmpty) ++m_count;
    slot = {key, value};
}

bool CEdgeTable::Erase(Key key) {
    if (m_count == 0) return false;
    const size_t mask = m_slots.size() - 1;
    size_t hole = SlotOf(key);
    if (m_slots[hole].key == kEmpty) return false;
    // Moves back every later key of the run that the hole would cut off from
    // its home slot, so that no search stops short of it.
    for (size_t j = (hole + 1) & mask; m_slots[j].key != kEmpty; j = (j + 1) & mask) {
        const size_t home = Home(m_slots[j].key);
        // The moved key may stay where it is only when its home lies cyclically in (hole, j]. For
        // example, with hole 5 and j 7, home 6 stays but home 4 moves into 5. With 32 slots, hole
        // 30 and j 1, homes 31, 0 and 1 stay.
        const bool homeBetween = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (homeBetween) continue;
        m_slots[hole] = m_slots[j];
        hole = j;
    }
    // The last hole left is the one truly emptied.
    m_slots[hole] = SSlot{};
    --m_count;
    return true;
}

void CEdgeTable::Grow() { Resize(m_slots.empty() ? 32 : m_slots.size() * 2); }

void CEdgeTable::Reserve(size_t keys) {
    if (2 * keys > m_slots.size()) Resize(std::bit_ceil(2 * keys));
}

void CEdgeTable::Resize(size_t slots) {
    std::vector<SSlot> old = std::move(m_slots);
    m_slots.assign(slots, SSlot{});
    // Home keeps the top log2(slots) bits of the multiplied key: 32 slots give shift 59 and so 5
    // bits.
    m_shift = 64 - static_cast<int>(std::countr_zero(slots));
    m_count = 0;
    // m_count was reset to 0, so Set counts each key again. The new size is at least double the
    // old one, so no Set here grows again.
    for (const SSlot& slot : old)
        if (slot.key != kEmpty) Set(slot.key, slot.value);
}

CPlanarTriangulation::CPlanarTriangulation(std::vector<SPlanarPoint> points)
    : m_points(std::move(points)), m_isCorner(m_points.size(), false) {
    // About two triangles a point live at the end, and as many again are
    // made and removed on the way: room for those from the start.
    m_triangles.reserve(4 * m_points.size());
    m_edges.Reserve(6 * m_points.size());
    double reach = 0;
    for (const SPlanarPoint& p : m_points) reach = std::max({reach, std::fabs(p.x), std::fabs(p.y)});
    // The floor keeps the tolerance above zero when every point is at the origin. For example,
    // coordinates up to 250 give a tolerance of 2.5e-4.
    m_tolerance = kRelativeTolerance * std::max(reach, 1e-30);
}

// Twice the signed area of a, b, c, positive when they run counter-clockwise: (0,0), (1,0), (0,1)
// give 1.
double CPlanarTriangulation::Orient(int a, int b, int c) const {
    const SPlanarPoint& p = m_points[static_cast<size_t>(a)];
    const SPlanarPoint& q = m_points[static_cast<size_t>(b)];
    const SPlanarPoint& r = m_points[static_cast<size_t>(c)];
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

// Appends and never reuses removed entries, so triangle numbers stay valid. Each directed edge is
// set to the new triangle, so the triangle that held it must already be removed. Corner marks are
// never cleared.
int CPlanarTriangulation::AddTriangle(int a, int b, int c) {
    const int t = static_cast<int>(m_triangles.size());
    m_triangles.push_back({a, b, c});
    m_edges.Set(EdgeKey(a, b), t);
    m_edges.Set(EdgeKey(b, c), t);
    m_edges.Set(EdgeKey(c, a), t);
    for (int v : {a, b, c}) m_isCorner[static_cast<size_t>(v)] = true;
    return t;
}

void CPlanarTriangulation::RemoveTriangle(int t) {
    std::array<int, 3>& c = m_triangles[static_cast<size_t>(t)];
    for (int k = 0; k < 3; ++k) {
        const Key key = EdgeKey(c[k], c[(k + 1) % 3]);
        // An entry that names another triangle is left alone.
        if (m_edges.Find(key) == t) m_edges.Erase(key);
    }
    c = {-1, -1, -1};
}

int CPlanarTriangulation::TriangleOn(int a, int b) const {
    return m_edges.Find(EdgeKey(a, b));
}

// Every triangle taken is made counter-clockwise, so neighbours run along a shared side in
// opposite directions. A direction already held means two triangles overlap there. Triangles added
// before a false return stay.
bool CPlanarTriangulation::StartFromTriangles(const std::vector<std::array<int, 3>>& triangles) {
    std::vector<Key> sides;  // undirected, one per side of each triangle taken
    for (auto t : triangles) {
        if (Orient(t[0], t[1], t[2]) < 0) std::swap(t[1], t[2]);
        if (!(Orient(t[0], t[1], t[2]) > 0)) continue;  // covers nothing
        if (TriangleOn(t[0], t[1]) >= 0 || TriangleOn(t[1], t[2]) >= 0 || TriangleOn(t[2], t[0]) >= 0) return false;
        AddTriangle(t[0], t[1], t[2]);
        for (int k = 0; k < 3; ++k) sides.push_back(Undirected(t[k], t[(k + 1) % 3]));
    }
    // A side of one triangle only is on the outline.
    std::sort(sides.begin(), sides.end());
    // The keys are sorted, so equal sides sit together. For triangles 0,1,2 and 0,2,3, side 0-2
    // occurs twice and only the four outer sides are fixed.
    for (size_t i = 0; i < sides.size();) {
        size_t end = i + 1;
        while (end < sides.size() && sides[end] == sides[i]) ++end;
        if (end - i == 1) m_fixed.Set(sides[i], 1);
        i = end;
    }
    // True when at least one triangle with area was taken.
    return !sides.empty();
}

bool CPlanarTriangulation::IsCorner(int index) const { return m_isCorner[static_cast<size_t>(index)]; }

// p must lie on a-b. Each triangle with the directed edge u->v and third corner w becomes u,p,w
// and p,v,w, both keeping the winding. An outline edge has one triangle, so one direction finds
// none.
void CPlanarTriangulation::SplitEdge(int a, int b, int p) {
    const bool fixed = m_fixed.Erase(Undirected(a, b));
    if (fixed) {
        m_fixed.Set(Undirected(a, p), 1);
        m_fixed.Set(Undirected(p, b), 1);
    }
    if (m_constrained.erase(Undirected(a, b)) != 0) {
        m_constrained.insert(Undirected(a, p));
        m_constrained.insert(Undirected(p, b));
    }
    for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, a}}) {
        const int t = TriangleOn(u, v);
        if (t < 0) continue;
        const std::array<int, 3> c = m_triangles[static_cast<size_t>(t)];
        int k = 0;
        while (c[k] != u) ++k;
        // c[k] is u and c[k+1] is v, so the corner after them is w.
        const int w = c[(k + 2) % 3];
        RemoveTriangle(t);
        AddTriangle(u, p, w);
        AddTriangle(p, v, w);
    }
}

// Three passes: reuse a corner within the tolerance; else split the nearest edge whose inside lies
// within it; else split the triangle that holds the point into three.
int CPlanarTriangulation::InsertPoint(int index) {
    if (m_isCorner[static_cast<size_t>(index)]) return index;
    const SPlanarPoint& p = m_points[static_cast<size_t>(index)];
    // Above the tolerance by more than the distance's rounding.
    const double farAlongAxis = m_tolerance * (1 + 1e-9);
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        const std::array<int, 3> c = m_triangles[t];
        if (c[0] < 0) continue;
        for (int v : c) {
            const SPlanarPoint& q = m_points[static_cast<size_t>(v)];
            // Farther than that along an axis is farther in all (cheaper than the distance).
            if (std::fabs(q.x - p.x) > farAlongAxis || std::fabs(q.y - p.y) > farAlongAxis) continue;
            if (Distance(q, p) <= m_tolerance) return v;
        }
    }
    // A point on an edge splits the edge it lies nearest: points of a cut
    // running almost straight lie within the nearness of several edges (and
    // of thin triangles between them), and the first one found could join
    // the point to far ones past its neighbours along the cut.
    int nearestA = -1, nearestB = -1;
    double nearest = m_tolerance;
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        const std::array<int, 3> c = m_triangles[t];
        if (c[0] < 0) continue;
        for (int k = 0; k < 3; ++k) {
            const int a = c[k], b = c[(k + 1) % 3];
            const SPlanarPoint& pa = m_points[static_cast<size_t>(a)];
            const SPlanarPoint& pb = m_points[static_cast<size_t>(b)];
            const double length = Distance(pa, pb);
            if (!(length > 0)) continue;
            // along is the projection onto a->b measured from a, and height is the distance from
            // the line. Only points strictly between the ends count.
            const double along = ((p.x - pa.x) * (pb.x - pa.x) + (p.y - pa.y) * (pb.y - pa.y)) / length;
            const double height = std::fabs(Orient(a, b, index)) / length;
            // Since <= is used, an equally near edge found later wins. An inner edge is seen from
            // both of its triangles with the same height.
            if (along > 0 && along < length && height <= nearest) nearest = height, nearestA = a, nearestB = b;
        }
    }
    if (nearestA >= 0) {
        SplitEdge(nearestA, nearestB, index);
        return index;
    }
    // height is the signed distance from each side, positive inside a counter-clockwise triangle.
    // A triangle is skipped once any side puts the point farther than the tolerance outside.
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        const std::array<int, 3> c = m_triangles[t];
        if (c[0] < 0) continue;
        double height[3];
        bool outside = false;
        for (int k = 0; k < 3 && !outside; ++k) {
            const int a = c[k], b = c[(k + 1) % 3];
            const double length = Distance(m_points[static_cast<size_t>(a)], m_points[static_cast<size_t>(b)]);
            height[k] = Orient(a, b, index) / length;
            outside = height[k] < -m_tolerance;
        }
        if (outside) continue;
        for (int k = 0; k < 3; ++k)
            if (height[k] <= m_tolerance) {
                SplitEdge(c[k], c[(k + 1) % 3], index);
                return index;
            }
        // Strictly inside: three counter-clockwise triangles fan around the point.
        RemoveTriangle(static_cast<int>(t));
        AddTriangle(c[0], c[1], index);
        AddTriangle(c[1], c[2], index);
        AddTriangle(c[2], c[0], index);
        return index;
    }
    // Outside every triangle.
    return -1;
}

// Finds a in t1 and b in t2. The corner after the edge in each is the third one: c left of a->b, d
// right of it.
bool CPlanarTriangulation::Opposite(int a, int b, int& c, int& d) const {
    const int t1 = TriangleOn(a, b), t2 = TriangleOn(b, a);
    if (t1 < 0 || t2 < 0) return false;
    const auto& c1 = m_triangles[static_cast<size_t>(t1)];
    const auto& c2 = m_triangles[static_cast<size_t>(t2)];
    int k1 = 0, k2 = 0;
    while (c1[k1] != a) ++k1;
    while (c2[k2] != b) ++k2;
    c = c1[(k1 + 2) % 3];
    d = c2[(k2 + 2) % 3];
    return true;
}

bool CPlanarTriangulation::IsFlippable(int a, int b) const {
    int c = 0, d = 0;
    if (m_fixed.Find(Undirected(a, b)) >= 0 || !Opposite(a, b, c, d)) return false;
    // The new diagonal c-d must leave both new triangles counter-clockwise.
    return Orient(c, d, b) > 0 && Orient(d, c, a) > 0;
}

bool CPlanarTriangulation::Flip(int a, int b) {
    int c = 0, d = 0;
    // Opposite is called again because IsFlippable's corners are its own locals. Outline edges
    // fail both, having one triangle.
    if (!IsFlippable(a, b) || !Opposite(a, b, c, d)) return false;
    RemoveTriangle(TriangleOn(a, b));
    RemoveTriangle(TriangleOn(b, a));
    // The diagonal a-b is replaced by c-d.
    AddTriangle(c, d, b);
    AddTriangle(d, c, a);
    return true;
}

// The in-circle determinant is taken with d moved to the origin. It is positive when d lies
// strictly inside the circle through the counter-clockwise a, b, c.
bool CPlanarTriangulation::FailsEmptyCircle(int a, int b) const {
    int c = 0, d = 0;
    if (!Opposite(a, b, c, d)) return false;
    // d inside the circle through a, b, c (counter-clockwise), relative to d.
    const SPlanarPoint& pd = m_points[static_cast<size_t>(d)];
    const double ax = m_points[a].x - pd.x, ay = m_points[a].y - pd.y;
    const double bx = m_points[b].x - pd.x, by = m_points[b].y - pd.y;
    const double cx = m_points[c].x - pd.x, cy = m_points[c].y - pd.y;
    const double det = (ax * ax + ay * ay) * (bx * cy - by * cx) - (bx * bx + by * by) * (ax * cy - ay * cx) +
                       (cx * cx + cy * cy) * (ax * by - ay * bx);
    const double scale = std::max({ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy});
    // The threshold grows with scale squared, so four points almost on one circle (the corners of
    // a square give 0) do not flip back and forth.
    return det > 1e-12 * scale * scale;
}

// Sweeps until a sweep flips nothing or the limit is reached. Triangles appended by a flip are
// reached in the same sweep, because the size is read anew.
void CPlanarTriangulation::MakeDelaunay() {
    const int limit = kTurnsPerTriangle * static_cast<int>(m_triangles.size() + 1);
    for (int turns = 0; turns < limit;) {
        bool turned = false;
        for (size_t t = 0; t < m_triangles.size() && turns < limit; ++t) {
            for (int k = 0; k < 3; ++k) {
                const auto c = m_triangles[t];
                // Removed entries, including t after its own flip, end the edge loop.
                if (c[0] < 0) break;
                const int a = c[k], b = c[(k + 1) % 3];
                // Each shared edge is tested once, from its a < b side.
                if (a < b && m_fixed.Find(Undirected(a, b)) < 0 && FailsEmptyCircle(a, b) && Flip(a, b)) {
                    turned = true;
                    ++turns;
                    break;
                }
            }
        }
        if (!turned) return;
    }
}

// Both ends must already be corners. Each round either finds the edge and marks it fixed, splits
// it at a corner lying on it, or flips one edge that crosses it and tries again.
bool CPlanarTriangulation::InsertConstraint(int a, int b) {
    if (a == b || a < 0 || b < 0 || !IsCorner(a) || !IsCorner(b)) return false;
    const SPlanarPoint& pa = m_points[static_cast<size_t>(a)];
    const SPlanarPoint& pb = m_points[static_cast<size_t>(b)];
    const double length = Distance(pa, pb);
    const int limit = kTurnsPerTriangle * static_cast<int>(m_triangles.size() + 1);
    for (int turns = 0; turns < limit; ++turns) {
        if (TriangleOn(a, b) >= 0 || TriangleOn(b, a) >= 0) {
            m_fixed.Set(Undirected(a, b), 1);
            m_constrained.insert(Undirected(a, b));
            return true;
        }
        // A corner on the way splits the constraint in two.
        for (size_t v = 0; v < m_points.size(); ++v) {
            const int c = static_cast<int>(v);
            if (c == a || c == b || !m_isCorner[v]) continue;
            const SPlanarPoint& pc = m_points[v];
            const double along = ((pc.x - pa.x) * (pb.x - pa.x) + (pc.y - pa.y) * (pb.y - pa.y)) / length;
            // Corners within the tolerance of either end do not split it.
            if (along <= m_tolerance || along >= length - m_tolerance) continue;
            if (std::fabs(Orient(a, b, c)) / length <= m_tolerance) {
                const bool first = InsertConstraint(a, c);
                // first is computed beforehand, so the second half is inserted even when the first
                // fails.
                return InsertConstraint(c, b) && first;
            }
        }
        // Turn the first edge that crosses the constraint and can be turned.
        bool turned = false;
        for (size_t t = 0; t < m_triangles.size() && !turned; ++t) {
            for (int k = 0; k < 3 && !turned; ++k) {
                const auto c = m_triangles[t];
                if (c[0] < 0) break;
                const int u = c[k], v = c[(k + 1) % 3];
                if (u == a || u == b || v == a || v == b) continue;
                const double ou = Orient(a, b, u), ov = Orient(a, b, v);
                const double oa = Orient(u, v, a), ob = Orient(u, v, b);
                // Only a strict crossing counts: each edge's ends lie on opposite sides of the
                // other's line. Touching is not crossing.
                const bool crosses = ((ou > 0 && ov < 0) || (ou < 0 && ov > 0)) && ((oa > 0 && ob < 0) || (oa < 0 && ob > 0));
                if (!crosses) continue;
                turned = Flip(u, v);  // a fixed edge is never turned
            }
        }
        // No crossing edge could be flipped.
        if (!turned) return false;
    }
    return false;
}

// A single pass over the triangles. Each triangle that is not strictly counter-clockwise at the
// actual positions flips at most one free edge, the first whose two new triangles run
// counter-clockwise there. Triangles appended on the way are visited later in the same pass.
void CPlanarTriangulation::UnfoldAt(const std::vector<SPlanarPoint>& actual) {
    auto orient = [&](int a, int b, int c) {
        const SPlanarPoint& p = actual[static_cast<size_t>(a)];
        const SPlanarPoint& q = actual[static_cast<size_t>(b)];
        const SPlanarPoint& r = actual[static_cast<size_t>(c)];
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const auto c = m_triangles[t];
            if (c[0] < 0 || orient(c[0], c[1], c[2]) > 0) break;
            const int a = c[k], b = c[(k + 1) % 3];
            int left = 0, right = 0;
            if (m_fixed.Find(Undirected(a, b)) >= 0 || !Opposite(a, b, left, right)) continue;
            // The same convexity test as IsFlippable, at the actual positions.
            if (!(orient(left, right, b) > 0 && orient(right, left, a) > 0)) continue;
            RemoveTriangle(TriangleOn(a, b));
            RemoveTriangle(TriangleOn(b, a));
            AddTriangle(left, right, b);
            AddTriangle(right, left, a);
            break;
        }
    }
}

// Keys were made by Undirected, so the first index is the smaller. The order follows the unordered
// set.
std::vector<std::array<int, 2>> CPlanarTriangulation::ConstraintEdges() const {
    std::vector<std::array<int, 2>> result;
    for (const Key key : m_constrained)
        result.push_back({static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu)});
    return result;
}

// Removed entries are skipped; the rest come in order of creation.
std::vector<std::array<int, 3>> CPlanarTriangulation::Triangles() const {
    std::vector<std::array<int, 3>> result;
    for (const auto& t : m_triangles)
        if (t[0] >= 0) result.push_back(t);
    return result;
}
