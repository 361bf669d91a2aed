/*
 * Implements the constrained triangulation over a vector of triangle slots, where removed
 * triangles stay as {-1, -1, -1} so that indices remain stable. A directed-edge table maps each
 * edge u->v to the one live triangle that has it in counter-clockwise order, so TriangleOn(v, u)
 * finds its neighbour. Start seeds one triangle, InsertPoint and SplitEdge add corners,
 * InsertConstraint turns edges until a constraint is an edge, and MakeDelaunay and Unfold then
 * turn free edges. Every validity test is an exact Orient sign, and each search loop is capped by
 * kTurnsPerTriangle times the number of slots plus one.
 */
#include "intersect/ExactTriangulation.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns allowed per triangle before a search gives up (it never should).
constexpr int kTurnsPerTriangle = 64;

}  // namespace

CExactTriangulation::CExactTriangulation(std::vector<const SExactPoint*> points, int axis, int sign)
    : m_points(std::move(points)), m_axis(axis), m_sign(sign), m_isCorner(m_points.size(), false) {
    // The vectors grow with every split and turn, because removed triangles keep their slots.
    m_triangles.reserve(4 * m_points.size());
    m_edges.Reserve(6 * m_points.size());
}

// Multiplying by m_sign makes positive mean counter-clockwise for the orientation Start's triangle
// has, which is what every test below assumes.
int CExactTriangulation::Orient(int a, int b, int c) const {
    return m_sign * Orient2D(*m_points[static_cast<size_t>(a)], *m_points[static_cast<size_t>(b)],
                             *m_points[static_cast<size_t>(c)], m_axis);
}

// Set overwrites any earlier entry for an edge, so the new triangle owns its three directed edges.
int CExactTriangulation::AddTriangle(int a, int b, int c) {
    const int t = static_cast<int>(m_triangles.size());
    m_triangles.push_back({a, b, c});
    m_edges.Set(EdgeKey(a, b), t);
    m_edges.Set(EdgeKey(b, c), t);
    m_edges.Set(EdgeKey(c, a), t);
    for (int v : {a, b, c}) m_isCorner[static_cast<size_t>(v)] = true;
    return t;
}

void CExactTriangulation::RemoveTriangle(int t) {
    std::array<int, 3>& c = m_triangles[static_cast<size_t>(t)];
    for (int k = 0; k < 3; ++k) {
        const Key key = EdgeKey(c[k], c[(k + 1) % 3]);
        // The entry is erased only while it still names t, so an entry that another triangle has
        // claimed is left intact.
        if (m_edges.Find(key) == t) m_edges.Erase(key);
    }
    c = {-1, -1, -1};
}

void CExactTriangulation::Start(int a, int b, int c) { AddTriangle(a, b, c); }

void CExactTriangulation::Constrain(int a, int b) {
    const Key key = Undirected(a, b);
    if (m_constrained.Find(key) < 0) m_constrainedKeys.push_back(key);
    m_constrained.Set(key, 1);
}

// A split constraint keeps its key listed but with value 0, so ConstraintEdges skips it and
// reports the two halves instead.
void CExactTriangulation::SplitEdge(int a, int b, int p) {
    if (IsConstrained(a, b)) {
        m_constrained.Set(Undirected(a, b), 0);
        Constrain(a, p);
        Constrain(p, b);
    }
    for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, a}}) {
        const int t = TriangleOn(u, v);
        if (t < 0) continue;
        const std::array<int, 3> c = m_triangles[static_cast<size_t>(t)];
        // The triangle reads (u, v, w) from position k, so w is the corner opposite the edge u->v.
        int k = 0;
        while (c[k] != u) ++k;
        const int w = c[(k + 2) % 3];
        RemoveTriangle(t);
        // Because p lies on u-v, both halves keep the winding. For example, (0, 1, 2) split on 0-1
        // at 3 gives (0, 3, 2) and (3, 1, 2).
        AddTriangle(u, p, w);
        AddTriangle(p, v, w);
    }
    m_isCorner[static_cast<size_t>(p)] = true;
}

int CExactTriangulation::InsertPoint(int p) {
    // A point that is already a corner (including the seed corners) stands for itself.
    if (m_isCorner[static_cast<size_t>(p)]) return p;
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        const std::array<int, 3> c = m_triangles[t];
        if (c[0] < 0) continue;
        int o[3];
        bool outside = false;
        for (int k = 0; k < 3 && !outside; ++k) {
            // o[k] is the side of p against edge k. A negative value means p is outside this
            // triangle, and the remaining o values are then never read.
            o[k] = Orient(c[k], c[(k + 1) % 3], p);
            outside = o[k] < 0;
        }
        if (outside) continue;
        const int zeros = (o[0] == 0) + (o[1] == 0) + (o[2] == 0);
        if (zeros >= 2) {
            // On a corner: the point is that corner.
            for (int k = 0; k < 3; ++k)
                if (o[k] == 0 && o[(k + 2) % 3] == 0) return c[k];
        }
        if (zeros == 1) {
            for (int k = 0; k < 3; ++k)
                if (o[k] == 0) SplitEdge(c[k], c[(k + 1) % 3], p);
            return p;
        }
        RemoveTriangle(static_cast<int>(t));
        AddTriangle(c[0], c[1], p);
        AddTriangle(c[1], c[2], p);
        AddTriangle(c[2], c[0], p);
        return p;
    }
    // No live triangle holds the point.
    return -1;
}

bool CExactTriangulation::Opposite(int a, int b, int& c, int& d) const {
    const int t1 = TriangleOn(a, b), t2 = TriangleOn(b, a);
    if (t1 < 0 || t2 < 0) return false;
    const auto& c1 = m_triangles[static_cast<size_t>(t1)];
    const auto& c2 = m_triangles[static_cast<size_t>(t2)];
    int k1 = 0, k2 = 0;
    while (c1[k1] != a) ++k1;
    while (c2[k2] != b) ++k2;
    // The slots are t1 = (a, b, c) and t2 = (b, a, d), so c and d are the corners facing each
    // other across a-b.
    c = c1[(k1 + 2) % 3];
    d = c2[(k2 + 2) % 3];
    return true;
}

bool CExactTriangulation::IsFlippable(int a, int b) const {
    int c = 0, d = 0;
    if (IsConstrained(a, b) || !Opposite(a, b, c, d)) return false;
    // Both replacement triangles must be strictly counter-clockwise. This holds only when the
    // quadrilateral a, d, b, c is strictly convex at a and at b.
    return Orient(c, d, b) > 0 && Orient(d, c, a) > 0;
}

void CExactTriangulation::Flip(int a, int b) {
    int c = 0, d = 0;
    Opposite(a, b, c, d);
    RemoveTriangle(TriangleOn(a, b));
    RemoveTriangle(TriangleOn(b, a));
    AddTriangle(c, d, b);
    AddTriangle(d, c, a);
}

bool CExactTriangulation::Between(int a, int c, int b) const {
    const SExactPoint& pa = *m_points[static_cast<size_t>(a)];
    const SExactPoint& pb = *m_points[static_cast<size_t>(b)];
    const SExactPoint& pc = *m_points[static_cast<size_t>(c)];
    // Along the projected coordinate in which a and b lie farthest apart.
    const int i = (m_axis + 1) % 3, j = (m_axis + 2) % 3;
    // The approximate coordinates only choose the axis. Picking the larger spread keeps a and b
    // apart along it, and the exact comparisons then decide.
    const int along = std::fabs(pb.x[i] - pa.x[i]) >= std::fabs(pb.x[j] - pa.x[j]) ? i : j;
    const int first = CompareAlong(pa, pc, along), second = CompareAlong(pc, pb, along);
    // The check requires a < c < b or a > c > b strictly along that axis. The caller has already
    // proven c collinear with a and b.
    return first != 0 && first == second;
}

bool CExactTriangulation::InsertConstraint(int a, int b) {
    if (a == b) return true;
    if (a < 0 || b < 0 || !m_isCorner[static_cast<size_t>(a)] || !m_isCorner[static_cast<size_t>(b)]) return false;
    // The count of slots includes removed triangles, so the cap rises as the work goes on.
    const int limit = kTurnsPerTriangle * static_cast<int>(m_triangles.size() + 1);
    for (int turns = 0; turns < limit; ++turns) {
        if (TriangleOn(a, b) >= 0 || TriangleOn(b, a) >= 0) {
            Constrain(a, b);
            return true;
        }
        // A corner on the way splits the constraint in two.
        for (size_t v = 0; v < m_points.size(); ++v) {
            const int c = static_cast<int>(v);
            if (c == a || c == b || !m_isCorner[v]) continue;
            if (Orient(a, b, c) == 0 && Between(a, c, b)) {
                const bool first = InsertConstraint(a, c);
                // Both halves are inserted even when the first fails.
                return InsertConstraint(c, b) && first;
            }
        }
        // Turn an edge that crosses the constraint and can be turned.
        bool turned = false;
        for (size_t t = 0; t < m_triangles.size() && !turned; ++t) {
            for (int k = 0; k < 3 && !turned; ++k) {
                const auto c = m_triangles[t];
                if (c[0] < 0) break;
                const int u = c[k], v = c[(k + 1) % 3];
                if (u == a || u == b || v == a || v == b) continue;
                // Edges with an end at a or b are skipped above. Here u and v must lie strictly on
                // opposite sides of a-b, and a and b strictly on opposite sides of u-v.
                if (Orient(a, b, u) * Orient(a, b, v) >= 0) continue;
                if (Orient(u, v, a) * Orient(u, v, b) >= 0) continue;
                if (IsConstrained(u, v)) {
                    m_crossedConstraint = true;
                    return false;
                }
                if (IsFlippable(u, v)) {
                    Flip(u, v);
                    turned = true;
                }
            }
        }
        // A round in which no crossing edge could be turned ends the search.
        if (!turned) return false;
    }
    return false;
}

void CExactTriangulation::MakeDelaunay() {
    const int i = (m_axis + 1) % 3, j = (m_axis + 2) % 3;
    auto inCircle = [&](int a, int b, int c, int d) {
        const SExactPoint& pd = *m_points[static_cast<size_t>(d)];
        auto rel = [&](int p, double& x, double& y) {
            x = m_points[static_cast<size_t>(p)]->x[i] - pd.x[i];
            y = m_points[static_cast<size_t>(p)]->x[j] - pd.x[j];
        };
        double ax, ay, bx, by, cx, cy;
        rel(a, ax, ay);
        rel(b, bx, by);
        rel(c, cx, cy);
        // The in-circle determinant is taken with points relative to d. After m_sign, it is
        // positive when d lies inside the circle through the counter-clockwise a, b, c.
        const double det = (ax * ax + ay * ay) * (bx * cy - by * cx) - (bx * bx + by * by) * (ax * cy - ay * cx) +
                           (cx * cx + cy * cy) * (ax * by - ay * bx);
        const double scale = std::max({ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy});
        // Requiring a margin scaled by the squared spread keeps near-cocircular quadrilaterals
        // from being turned back and forth.
        return m_sign * det > 1e-12 * scale * scale;
    };
    const int limit = kTurnsPerTriangle * static_cast<int>(m_triangles.size() + 1);
    for (int turns = 0; turns < limit;) {
        bool turned = false;
        for (size_t t = 0; t < m_triangles.size() && turns < limit; ++t)
            for (int k = 0; k < 3; ++k) {
                const auto c = m_triangles[t];
                if (c[0] < 0) break;
                const int a = c[k], b = c[(k + 1) % 3];
                int x = 0, y = 0;
                // The check a > b examines each shared edge from one side only. The exact
                // IsFlippable still gates every turn, whatever the double-precision test says.
                if (a > b || !Opposite(a, b, x, y) || !inCircle(a, b, x, y) || !IsFlippable(a, b)) continue;
                Flip(a, b);
                turned = true;
                ++turns;
                // After a turn the triangle has changed, so the scan moves on to the next slot.
                break;
            }
        if (!turned) return;
    }
}

void CExactTriangulation::Unfold(const std::function<bool(int, int, int)>& good) {
    const int limit = kTurnsPerTriangle * static_cast<int>(m_triangles.size() + 1);
    int turns = 0;
    for (bool turned = true; turned && turns < limit;) {
        turned = false;
        for (size_t t = 0; t < m_triangles.size() && turns < limit; ++t)
            for (int k = 0; k < 3; ++k) {
                const auto c = m_triangles[t];
                // Triangles that good accepts are left alone.
                if (c[0] < 0 || good(c[0], c[1], c[2])) break;
                const int a = c[k], b = c[(k + 1) % 3];
                int x = 0, y = 0;
                // x, y, b and y, x, a are exactly the triangles that Flip makes.
                if (!IsFlippable(a, b) || !Opposite(a, b, x, y) || !good(x, y, b) || !good(y, x, a)) continue;
                Flip(a, b);
                turned = true;
                ++turns;
                break;
            }
    }
}

std::vector<std::array<int, 3>> CExactTriangulation::Triangles() const {
    std::vector<std::array<int, 3>> result;
    for (const auto& t : m_triangles)
        if (t[0] >= 0) result.push_back(t);
    return result;
}

// The parts are found by a flood fill from each unvisited live triangle across edges that are not
// constraints.
int CExactTriangulation::Parts(std::vector<int>& partOf) const {
    // Each live triangle's place in Triangles().
    std::vector<int> place(m_triangles.size(), -1);
    int live = 0;
    for (size_t t = 0; t < m_triangles.size(); ++t)
        if (m_triangles[t][0] >= 0) place[t] = live++;
    partOf.assign(static_cast<size_t>(live), -1);
    int count = 0;
    std::vector<int> stack;
    for (size_t first = 0; first < m_triangles.size(); ++first) {
        if (place[first] < 0 || partOf[static_cast<size_t>(place[first])] >= 0) continue;
        partOf[static_cast<size_t>(place[first])] = count;
        stack.assign(1, static_cast<int>(first));
        while (!stack.empty()) {
            const std::array<int, 3>& t = m_triangles[static_cast<size_t>(stack.back())];
            stack.pop_back();
            for (size_t k = 0; k < 3; ++k) {
                const int a = t[k], b = t[(k + 1) % 3];
                if (IsConstrained(a, b)) continue;
                // The triangle across the edge uses it the other way round.
                const int across = TriangleOn(b, a);
                // An edge on the outer boundary has no triangle across it.
                if (across < 0 || partOf[static_cast<size_t>(place[static_cast<size_t>(across)])] >= 0) continue;
                partOf[static_cast<size_t>(place[static_cast<size_t>(across)])] = count;
                stack.push_back(across);
            }
        }
        ++count;
    }
    return count;
}

std::vector<std::array<int, 2>> CExactTriangulation::ConstraintEdges() const {
    std::vector<std::array<int, 2>> result;
    for (const Key key : m_constrainedKeys)
        if (m_constrained.Find(key) == 1)
            result.push_back({static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu)});
    return result;
}
