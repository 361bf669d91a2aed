// Judging proposed caps: see CapCheck.h.
#include "document/CapCheck.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <set>

#include "document/DoubleVector.h"
#include "document/HoleBorders.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace capcheck {

using namespace dvec;
// Copies a vertex's float position into the double vector that every test below computes with.
Vec At(const CVertex* v) { return {v->x, v->y, v->z}; }

// Keys an unordered pair: the smaller value goes in the high 32 bits, so (7, 3) and (3, 7) both
// give 3 << 32 | 7. The casts through uint32_t keep a value from sign-extending into the other
// half.
uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// The triangle has area: its height over its longest side is more than a
// billionth of that side (a float outline's shallowest sound corner stands
// far above that; three corners on one line do not).
bool HasArea(const Vec& a, const Vec& b, const Vec& c) {
    // The area vector's length grows as a side times the height over it, so comparing it with the
    // longest side squared makes this a height-to-side ratio. A triangle whose corners all
    // coincide has longest 0 and fails on the first test.
    const double longest = std::max({Norm(Sub(b, a)), Norm(Sub(c, b)), Norm(Sub(a, c))});
    return longest > 0.0 && Norm(AreaVector(a, b, c)) > 1e-9 * longest * longest;
}

// Folded back: the two facings point more than 170 degrees apart.
bool IsFolded(const Vec& n1, const Vec& n2) {
    // A zero facing belongs to a triangle without area; it has no direction, so it is never called
    // folded.
    const double l1 = Norm(n1), l2 = Norm(n2);
    if (l1 == 0.0 || l2 == 0.0) return false;
    // The dot product is compared with the product of the lengths instead of normalizing first.
    // Opposite facings give Dot = -l1*l2, which is folded; perpendicular ones give 0, which is
    // not.
    return Dot(n1, n2) < -0.985 * l1 * l2;
}

// The segment p-q passes through the inside of triangle t: its ends lie
// more than tol either side of the plane, and it meets the plane more than
// tol inside each side.
bool SegmentThrough(const Vec& p, const Vec& q, const Vec* t, double tol) {
    // The normal is made unit length so that dp and dq are signed distances in model units and tol
    // compares with them directly.
    Vec n = AreaVector(t[0], t[1], t[2]);
    const double length = Norm(n);
    if (length == 0.0) return false;
    for (double& c : n) c /= length;
    const double dp = Dot(Sub(p, t[0]), n), dq = Dot(Sub(q, t[0]), n);
    // An end within the tolerance of the plane touches it: a contact, not a crossing.
    if (!((dp > tol && dq < -tol) || (dp < -tol && dq > tol))) return false;
    // The signs of dp and dq differ here, so dp - dq is not zero. Example: dp = 2 and dq = -1 give
    // s = 2/3, the point two thirds of the way from p to q.
    const double s = dp / (dp - dq);
    const Vec x{p[0] + s * (q[0] - p[0]), p[1] + s * (q[1] - p[1]), p[2] + s * (q[2] - p[2])};
    // For each side, the cross product of the side with the point's offset, taken along the
    // normal, is the side length times the point's distance inside that side. Dividing tol by
    // nothing but multiplying by sideLength keeps tol a distance. A point on a side, within tol of
    // it or outside it fails.
    for (int k = 0; k < 3; ++k) {
        const Vec side = Sub(t[(k + 1) % 3], t[k]);
        const double sideLength = Norm(side);
        if (sideLength == 0.0 || Dot(Cross(side, Sub(x, t[k])), n) <= tol * sideLength) return false;
    }
    return true;
}

// The two triangles lie in one plane (within tol), face the same way and
// overlap there: more than contact at shared corners or along shared sides.
// Lying back to back is contact.
bool OverlapInOnePlane(const Vec* a, const Vec* b, double tol) {
    // Facings at 90 degrees or more apart (Dot <= 0) are never an overlap; this excludes the
    // back-to-back case.
    const Vec na = AreaVector(a[0], a[1], a[2]), nb = AreaVector(b[0], b[1], b[2]);
    const double la = Norm(na), lb = Norm(nb);
    if (la == 0.0 || lb == 0.0 || Dot(na, nb) <= 0.0) return false;
    // |Dot(offset, na)| is la times b's corner's distance from a's plane, so each corner of b must
    // lie within tol of that plane.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(Dot(Sub(b[k], a[0]), na)) > tol * la) return false;
    // Seen along the plane's widest axis.
    int drop = 0;
    // The axis with the largest normal component is dropped, so the projection onto the other two
    // axes flattens the triangles least.
    for (int k = 1; k < 3; ++k)
        if (std::fabs(na[k]) > std::fabs(na[drop])) drop = k;
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    // The sign makes turns positive for a counterclockwise order seen from the side na points to,
    // whichever way na faces along the dropped axis. Example: na = (0, 0, -3) drops z, projects
    // onto x and y, and flips every turn.
    const double sign = na[drop] > 0.0 ? 1.0 : -1.0;
    auto turn = [&](const Vec& p, const Vec& q, const Vec& r) {
        return sign * ((q[u] - p[u]) * (r[v] - p[v]) - (q[v] - p[v]) * (r[u] - p[u]));
    };
    // Lengths and the tolerance of "same" are measured in the projected plane.
    auto length = [&](const Vec& p, const Vec& q) { return std::hypot(q[u] - p[u], q[v] - p[v]); };
    auto same = [&](const Vec& p, const Vec& q) { return length(p, q) <= tol; };
    // p lies inside t, more than tol from each side.
    auto inside = [&](const Vec& p, const Vec* t) {
        // A turn divided by the side's length is the point's distance inside that side, so each
        // must exceed tol.
        for (int k = 0; k < 3; ++k)
            if (turn(t[k], t[(k + 1) % 3], p) <= tol * length(t[k], t[(k + 1) % 3])) return false;
        return true;
    };
    // Counts pairs of corners that coincide within tol; three or more are taken as one triangle
    // given twice.
    int shared = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) shared += same(a[i], b[j]) ? 1 : 0;
    if (shared >= 3) return true;  // one triangle twice
    // A corner strictly inside the other triangle is overlap beyond contact.
    for (int k = 0; k < 3; ++k)
        if (inside(a[k], b) || inside(b[k], a)) return true;
    // Sides crossing properly.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vec &p = a[i], &q = a[(i + 1) % 3], &r = b[j], &s = b[(j + 1) % 3];
            // Sides that share an end can meet only at that end; the shared-side test below
            // handles pairs lying along each other.
            if (same(p, r) || same(p, s) || same(q, r) || same(q, s)) continue;
            const double lpq = length(p, q), lrs = length(r, s);
            // A proper crossing needs each side's ends on opposite sides of the other side's line,
            // each by more than tol as a distance.
            const double s1 = turn(p, q, r), s2 = turn(p, q, s), s3 = turn(r, s, p), s4 = turn(r, s, q);
            if (((s1 > tol * lpq && s2 < -tol * lpq) || (s1 < -tol * lpq && s2 > tol * lpq)) &&
                ((s3 > tol * lrs && s4 < -tol * lrs) || (s3 < -tol * lrs && s4 > tol * lrs)))
                return true;
        }
    // Two triangles on one side, their third corners on the same side of it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vec &p = a[i], &q = a[(i + 1) % 3], &r = b[j], &s = b[(j + 1) % 3];
            // Only a side both triangles have, run in either direction, is tested here.
            if (!((same(p, r) && same(q, s)) || (same(p, s) && same(q, r)))) continue;
            const Vec& third1 = a[(i + 2) % 3];
            const Vec& third2 = b[(j + 2) % 3];
            const double l = length(p, q);
            // Third corners on the same side of the common side put both triangles over the same
            // area. Example: both share (0,0)-(1,0), with third corners (0,1) and (1,1): both
            // turns are positive, so they overlap.
            if (turn(p, q, third1) * turn(p, q, third2) > 0.0 && std::fabs(turn(p, q, third1)) > tol * l &&
                std::fabs(turn(p, q, third2)) > tol * l)
                return true;
        }
    // Anything else is contact at corners or sides, or no contact at all.
    return false;
}

// Axis-aligned boxes meet when, on each axis, neither lies beyond the other by more than tol.
bool BoxesMeet(const Vec& lowA, const Vec& highA, const Vec& lowB, const Vec& highB, double tol) {
    for (int a = 0; a < 3; ++a)
        if (lowA[a] > highB[a] + tol || lowB[a] > highA[a] + tol) return false;
    return true;
}

// A position as a key: -0 and +0 are one place.
struct SKey {
    // Exact float coordinates; == already treats -0 and +0 as equal, and the hash must agree with
    // it.
    float x, y, z;
    bool operator==(const SKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct SKeyHash {
    size_t operator()(const SKey& k) const {
        // Adding 0.0f turns -0 into +0, so two keys that compare equal also have equal bit
        // patterns and hash alike.
        const float c[3] = {k.x + 0.0f, k.y + 0.0f, k.z + 0.0f};
        uint32_t bits[3];
        std::memcpy(bits, c, sizeof bits);
        // Each coordinate's bits are mixed in by xor and then multiply; the last shift folds high
        // bits into the low ones.
        uint64_t h = 1469598103934665603ull;
        for (const uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
SKey KeyOf(const CVertex* v) { return {v->x, v->y, v->z}; }

}  // namespace capcheck

using namespace capcheck;

// Every crossing test uses m_tolerance, the borders' tolerance divided by 1024; a tolerance of
// 1e-3 gives about 9.8e-7.
CCapCheck::CCapCheck(const CHoleBorders& borders, const std::vector<const CTriangle*>& model,
                     std::unordered_set<const CTriangle*> hidden)
    : m_borders(borders), m_model(model), m_hidden(std::move(hidden)), m_tolerance(borders.Tolerance() / 1024.0) {}

// The box is the per-axis minimum and maximum of the corners. model stays null for cap triangles
// and is the model triangle otherwise, so Crosses can tell which triangles are hidden.
CCapCheck::STri CCapCheck::Make(const CVertex* const corners[3], const CTriangle* model) const {
    STri t;
    t.model = model;
    for (int c = 0; c < 3; ++c) t.p[c] = At(corners[c]);
    for (int a = 0; a < 3; ++a) {
        t.low[a] = std::min({t.p[0][a], t.p[1][a], t.p[2][a]});
        t.high[a] = std::max({t.p[0][a], t.p[1][a], t.p[2][a]});
    }
    return t;
}

// Builds a bounding-box tree over tris. order is a permutation of their indices; each leaf holds
// up to four consecutive entries of it, and each node's box holds all of its triangles' boxes. The
// root is always nodes[0], since it is pushed first.
void CCapCheck::STree::Build() {
    order.resize(tris.size());
    std::iota(order.begin(), order.end(), 0);
    nodes.clear();
    // An empty list leaves no nodes; Query and CrossesNothing treat that as nothing to search.
    if (tris.empty()) return;
    nodes.reserve(2 * tris.size() / 4 + 2);
    // A std::function lets the lambda call itself.
    std::function<int(int, int)> build = [&](int first, int count) {
        const int index = static_cast<int>(nodes.size());
        nodes.push_back({});
        // Boxes start inverted so that the first triangle sets them.
        Vec low{DBL_MAX, DBL_MAX, DBL_MAX}, high{-DBL_MAX, -DBL_MAX, -DBL_MAX};
        Vec centreLow = low, centreHigh = high;
        for (int k = first; k < first + count; ++k) {
            const STri& t = tris[order[k]];
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], t.low[a]);
                high[a] = std::max(high[a], t.high[a]);
                const double centre = 0.5 * (t.low[a] + t.high[a]);
                centreLow[a] = std::min(centreLow[a], centre);
                centreHigh[a] = std::max(centreHigh[a], centre);
            }
        }
        nodes[index].low = low;
        nodes[index].high = high;
        // Up to four triangles make a leaf; inner nodes get left and right instead.
        if (count <= 4) {
            nodes[index].first = first;
            nodes[index].count = count;
            return index;
        }
        // The split axis is the one along which the triangles' centres spread widest.
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (centreHigh[a] - centreLow[a] > centreHigh[axis] - centreLow[axis]) axis = a;
        // Example: count 9 gives halves of 4 and 5.
        const int half = count / 2;
        // nth_element only partitions: the first half holds the triangles with the smaller centres
        // along the axis, in no order. Comparing low + high, twice the centre, avoids halving.
        std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count,
                         [&](int x, int y) {
                             return tris[x].low[axis] + tris[x].high[axis] < tris[y].low[axis] + tris[y].high[axis];
                         });
        // Children are built after their parent is pushed and filled in through index, since
        // push_back may move the node array.
        const int left = build(first, half);
        const int right = build(first + half, count - half);
        nodes[index].left = left;
        nodes[index].right = right;
        return index;
    };
    build(0, static_cast<int>(tris.size()));
}

template <class F>
void CCapCheck::STree::Query(const Vec& low, const Vec& high, F&& visit) const {
    // A depth-first walk with its own stack. Only node boxes are tested, with no slack, so callers
    // widen their box by the tolerance. visit gets an index into tris, and returning false ends
    // the whole search.
    if (nodes.empty()) return;
    std::vector<int> stack = {0};
    while (!stack.empty()) {
        const SNode& node = nodes[stack.back()];
        stack.pop_back();
        if (!BoxesMeet(node.low, node.high, low, high, 0.0)) continue;
        // A node with a negative left is taken as a leaf.
        if (node.left < 0) {
            for (int k = node.first; k < node.first + node.count; ++k)
                if (!visit(order[k])) return;
            continue;
        }
        stack.push_back(node.left);
        stack.push_back(node.right);
    }
}

// Runs the checks from cheap to costly: area, places, edge counts, folds, then crossings. The
// first failure is named in m_fault. An empty flatAllowed means no triangle may be flat; otherwise
// it has one entry per cap triangle. The sheet answers and last tree are reset because they depend
// on this cap and ring.
bool CCapCheck::IsSound(const std::vector<CVertex*>& ring, const std::vector<SCorners>& cap,
                        const std::vector<char>& flatAllowed, bool crossesItself) {
    m_fault.clear();
    m_lastTree = STree();
    m_sheetAnswer.clear();
    for (size_t k = 0; k < cap.size(); ++k) {
        // A triangle allowed to be flat skips the area test.
        if (!flatAllowed.empty() && flatAllowed[k]) continue;
        if (!HasArea(At(cap[k][0]), At(cap[k][1]), At(cap[k][2]))) {
            m_fault = "a cap triangle without area";
            return false;
        }
    }
    // The cap's sides by place: (edge, triangle * 2 + whether it runs from the higher place).
    std::vector<std::pair<uint64_t, int>> sides;
    // Example: side 7 to 3 of cap triangle 4 gives key 3 << 32 | 7 and value 2*4 + 1 = 9, the 1
    // because it runs from the higher place.
    sides.reserve(3 * cap.size());
    for (size_t k = 0; k < cap.size(); ++k)
        for (int c = 0; c < 3; ++c) {
            const int p = m_borders.PlaceOf(cap[k][c]), q = m_borders.PlaceOf(cap[k][(c + 1) % 3]);
            // A negative place means a corner the borders do not know; both cases are refused.
            if (p < 0 || q < 0 || p == q) {
                m_fault = "a cap triangle with two corners at one place";
                return false;
            }
            sides.emplace_back(PairKey(p, q), static_cast<int>(2 * k + (p < q ? 0 : 1)));
        }
    // Sorting puts all sides on one edge next to each other, which EdgesAreSound and HasNoFold
    // scan as runs.
    std::sort(sides.begin(), sides.end());
    // CrossesNothing runs last; the tree it leaves in m_lastTree is what Accept can take over.
    if (!EdgesAreSound(sides) || !HasNoFold(cap, flatAllowed, ring, sides)) return false;
    return CrossesNothing(cap, flatAllowed, ring, crossesItself);
}

bool CCapCheck::EdgesAreSound(const std::vector<std::pair<uint64_t, int>>& sides) {
    // x is advanced by the inner loop, one edge at a time.
    for (size_t x = 0; x < sides.size();) {
        const uint64_t key = sides[x].first;
        std::array<int, 2> cap = {0, 0};
        // cap[0] counts the cap's sides running from the lower place to the higher, cap[1] the
        // other way.
        for (; x < sides.size() && sides[x].first == key; ++x) ++cap[sides[x].second & 1];
        const int low = static_cast<int>(key >> 32), high = static_cast<int>(key & 0xffffffffu);
        const CHoleBorders::SEdgeRuns model = m_borders.Runs(low, high);
        // had is the number of model triangles already on the edge.
        const int had = model.forward + model.backward;
        const int after = had + cap[0] + cap[1];
        // Example: a border edge with one model triangle needs exactly one cap side (after = 2);
        // an edge inside the cap has had = 0 and needs two.
        if (had >= 2) {
            m_fault = "a cap triangle on an edge that has two triangles already";
            return false;
        }
        // IsJoinedByCap reports an edge that an earlier accepted cap already closed.
        if (had == 0 && m_borders.IsJoinedByCap(low, high)) {
            m_fault = "a side another cap has already";
            return false;
        }
        if (after != 2) {
            m_fault = after < 2 ? "an edge of the cap left open" : "an edge used by three triangles";
            return false;
        }
        // A side the cap adds runs once each way; a border edge may keep
        // the way a face turned over beside the hole runs it.
        if (had == 0 && (cap[0] != 1 || cap[1] != 1)) {
            m_fault = "an edge run twice the same way";
            return false;
        }
    }
    return true;
}

bool CCapCheck::HasNoFold(const std::vector<SCorners>& cap, const std::vector<char>& flatAllowed,
                          const std::vector<CVertex*>& ring, const std::vector<std::pair<uint64_t, int>>& sides) {
    // flat tells whether triangle k is allowed to be flat; such triangles are never judged folded.
    auto facing = [&](int k) { return AreaVector(At(cap[k][0]), At(cap[k][1]), At(cap[k][2])); };
    auto flat = [&](int k) { return !flatAllowed.empty() && flatAllowed[k] != 0; };
    for (size_t x = 0; x < sides.size();) {
        const uint64_t key = sides[x].first;
        // end reaches one past the last side on this edge.
        size_t end = x + 1;
        while (end < sides.size() && sides[end].first == key) ++end;
        // The triangle index is the stored value halved; the direction bit drops out.
        const int first = sides[x].second / 2;
        // Two sides on the edge are two cap triangles meeting there.
        if (end - x == 2) {
            const int second = sides[x + 1].second / 2;
            if (!flat(first) && !flat(second) && IsFolded(facing(first), facing(second))) {
                m_fault = "a cap triangle folded onto its neighbour";
                return false;
            }
        } else if (end - x == 1 && !flat(first)) {
            const int low = static_cast<int>(key >> 32), high = static_cast<int>(key & 0xffffffffu);
            // The model triangle on this edge, or null when there is none.
            const CTriangle* next = m_borders.Runs(low, high).triangle;
            if (next != nullptr) {
                const Vec n = AreaVector(At(next->vertices[0]), At(next->vertices[1]), At(next->vertices[2]));
                // A fold against a model piece that is a sheet spanning the ring is allowed.
                if (IsFolded(facing(first), n) && !IsSheetOf(next, ring)) {
                    m_fault = "a cap triangle folded onto the model";
                    return false;
                }
            }
        }
        x = end;
    }
    return true;
}

// A side of either triangle through the other is a crossing; the in-plane overlap test comes only
// after that.
bool CCapCheck::Crosses(const STri& a, const STri& b) {
    for (int k = 0; k < 3; ++k)
        if (SegmentThrough(a.p[k], a.p[(k + 1) % 3], b.p, m_tolerance) ||
            SegmentThrough(b.p[k], b.p[(k + 1) % 3], a.p, m_tolerance))
            return true;
    // A hidden face lying in the hole's plane is left to the user who hid it.
    if ((a.model != nullptr && m_hidden.count(a.model) != 0) || (b.model != nullptr && m_hidden.count(b.model) != 0))
        return false;
    return OverlapInOnePlane(a.p, b.p, m_tolerance);
}

// Builds the cap's tree in m_lastTree, then tests the cap against nearby model triangles, against
// itself when asked, and against each accepted cap.
bool CCapCheck::CrossesNothing(const std::vector<SCorners>& cap, const std::vector<char>& flatAllowed,
                               const std::vector<CVertex*>& ring, bool crossesItself) {
    m_lastTree = STree();
    STree& tree = m_lastTree;
    tree.tris.reserve(cap.size());
    for (size_t k = 0; k < cap.size(); ++k) {
        STri t = Make(cap[k].data(), nullptr);
        // A flat triangle covers nothing; it is kept out of the search.
        if (!flatAllowed.empty() && flatAllowed[k]) t.low = {1, 1, 1}, t.high = {-1, -1, -1};
        tree.tris.push_back(t);
    }
    tree.Build();
    // No nodes means an empty cap, which crosses nothing.
    if (tree.nodes.empty()) return true;
    // The root's box holds the whole cap.
    const Vec& low = tree.nodes[0].low;
    const Vec& high = tree.nodes[0].high;

    // The plane the ring lies nearest, and how far its corners stand off it:
    // a triangle that stays on one side of a flat cap cannot pass through it.
    Vec centre{0, 0, 0}, normal{0, 0, 0};
    // centre is the average of the ring's corners.
    for (const CVertex* v : ring)
        for (int a = 0; a < 3; ++a) centre[a] += At(v)[a] / static_cast<double>(ring.size());
    // Summing the cross products of consecutive corners about the centre gives a vector
    // perpendicular to a flat ring's plane, and zero for a degenerate ring.
    for (size_t k = 0; k < ring.size(); ++k) {
        const Vec p = Sub(At(ring[k]), centre), q = Sub(At(ring[(k + 1) % ring.size()]), centre);
        const Vec c = Cross(p, q);
        for (int a = 0; a < 3; ++a) normal[a] += c[a];
    }
    const double normalLength = Norm(normal);
    double thickness = 0.0;
    if (normalLength > 0.0) {
        for (double& c : normal) c /= normalLength;
        for (const CVertex* v : ring) thickness = std::max(thickness, std::fabs(Dot(Sub(At(v), centre), normal)));
    }
    // A zero normal never counts as flat.
    const bool flatCap = normalLength > 0.0 && thickness <= m_tolerance;

    bool sound = true;
    // ModelNear gives candidates only; each is checked by its own box with the tolerance.
    for (const CTriangle* triangle : ModelNear(low, high)) {
        const CVertex* const* corners = triangle->vertices;
        Vec tlow, thigh;
        for (int a = 0; a < 3; ++a) {
            const double c0 = At(corners[0])[a], c1 = At(corners[1])[a], c2 = At(corners[2])[a];
            tlow[a] = std::min({c0, c1, c2});
            thigh[a] = std::max({c0, c1, c2});
        }
        if (!BoxesMeet(tlow, thigh, low, high, m_tolerance)) continue;
        // Example with a flat cap: corner distances 0, 0.5 and 0.2 give below = 0 and above = 0.5,
        // wholly on one side, so the triangle is skipped; corners all within tolerance of the
        // plane go on to the overlap test.
        if (flatCap) {
            double above = -DBL_MAX, below = DBL_MAX;
            for (int c = 0; c < 3; ++c) {
                const double d = Dot(Sub(At(corners[c]), centre), normal);
                above = std::max(above, d);
                below = std::min(below, d);
            }
            // Wholly on one side, touching the cap's plane at most; one
            // lying in that plane is asked whether it overlaps.
            if ((above <= m_tolerance && below < -m_tolerance) || (below >= -m_tolerance && above > m_tolerance))
                continue;
        }
        // Passing the model triangle lets Crosses see whether it is hidden.
        const STri t = Make(corners, triangle);
        Vec qlow = tlow, qhigh = thigh;
        for (int a = 0; a < 3; ++a) qlow[a] -= m_tolerance, qhigh[a] += m_tolerance;
        // The box is widened by the tolerance since Query compares boxes with no slack.
        tree.Query(qlow, qhigh, [&](int k) {
            // Crossing a model piece that is a sheet spanning the ring is allowed.
            if (Crosses(tree.tris[k], t) && !IsSheetOf(triangle, ring)) {
                sound = false;
                m_fault = "a cap triangle passing through the model";
            }
            // Returning sound ends the search at the first crossing.
            return sound;
        });
        if (!sound) return false;
    }
    // Queries each triangle of other against this cap's tree; self means other is this cap.
    auto crossingWith = [&](const STree& other, bool self) {
        for (size_t i = 0; i < other.tris.size() && sound; ++i) {
            const STri& t = other.tris[i];
            if (t.low[0] > t.high[0]) continue;
            Vec qlow = t.low, qhigh = t.high;
            for (int a = 0; a < 3; ++a) qlow[a] -= m_tolerance, qhigh[a] += m_tolerance;
            tree.Query(qlow, qhigh, [&](int k) {
                // In the cap against itself, each pair is tested once (k > i), and no triangle
                // against itself.
                if (self && static_cast<size_t>(k) <= i) return true;
                if (Crosses(tree.tris[k], t)) {
                    sound = false;
                    m_fault = self ? "cap triangles passing through each other" : "caps passing through each other";
                }
                return sound;
            });
        }
        return sound;
    };
    if (crossesItself && !crossingWith(tree, true)) return false;
    // An accepted cap whose root box misses this cap's by more than the tolerance is passed over.
    for (const STree& other : m_accepted)
        if (!other.nodes.empty() && BoxesMeet(other.nodes[0].low, other.nodes[0].high, low, high, m_tolerance) &&
            !crossingWith(other, false))
            return false;
    return true;
}

// Puts the grid's origin at the model's lowest corner and makes the cells cubes. Example: 1000
// triangles over an extent of 10 give cbrt 10, a cell of 10/21, about 0.48, so about 21 cells
// across. The 1e-30 floor keeps the division in CellOf from being by zero when the model lies at
// one point.
void CCapCheck::SizeModelGrid() {
    m_gridSized = true;
    if (m_model.empty()) return;
    m_gridLow = {DBL_MAX, DBL_MAX, DBL_MAX};
    Vec high{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const CTriangle* t : m_model)
        for (const CVertex* v : t->vertices)
            for (int a = 0; a < 3; ++a) {
                m_gridLow[a] = std::min(m_gridLow[a], At(v)[a]);
                high[a] = std::max(high[a], At(v)[a]);
            }
    const double extent = std::max({high[0] - m_gridLow[0], high[1] - m_gridLow[1], high[2] - m_gridLow[2]});
    // About as many cells along the widest side as the cube root of the triangles, twice over.
    m_gridCell = std::max(extent / (2.0 * std::cbrt(static_cast<double>(m_model.size())) + 1.0), 1e-30);
}

// Files each model triangle under every cell its box covers, then sorts by key so ModelNear can
// find a cell by binary search.
void CCapCheck::BuildModelGrid() {
    m_gridBuilt = true;
    for (const CTriangle* t : m_model) {
        std::array<int64_t, 3> from, to;
        for (int a = 0; a < 3; ++a) {
            const double c0 = At(t->vertices[0])[a], c1 = At(t->vertices[1])[a], c2 = At(t->vertices[2])[a];
            from[a] = CellOf(std::min({c0, c1, c2}), a);
            to[a] = CellOf(std::max({c0, c1, c2}), a);
        }
        // Example: a box over 2 by 2 by 2 cells is filed 8 times; one over 3 by 1 by 3 is 9 and
        // goes to m_bigTriangles instead.
        const int64_t cells = (to[0] - from[0] + 1) * (to[1] - from[1] + 1) * (to[2] - from[2] + 1);
        if (cells > 8) {
            m_bigTriangles.push_back(t);  // looked at by every search
            continue;
        }
        for (int64_t x = from[0]; x <= to[0]; ++x)
            for (int64_t y = from[1]; y <= to[1]; ++y)
                for (int64_t z = from[2]; z <= to[2]; ++z) m_grid.emplace_back(GridKey(x, y, z), t);
    }
    std::sort(m_grid.begin(), m_grid.end());
}

int64_t CCapCheck::CellOf(double value, int axis) const {
    // floor rounds toward negative infinity, so a value just below the origin gives cell -1, not
    // 0.
    return static_cast<int64_t>(std::floor((value - m_gridLow[axis]) / m_gridCell));
}

// Keeps the low 21 bits of each index, x highest; -1 becomes 0x1fffff. Every candidate is checked
// by its box afterwards.
uint64_t CCapCheck::GridKey(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x & 0x1fffff) << 42) | (static_cast<uint64_t>(y & 0x1fffff) << 21) |
           static_cast<uint64_t>(z & 0x1fffff);
}

// Sizes the grid on the first call and builds it only when a search is narrow enough to use it.
// The result refers to m_near or m_model and holds until the next call. Example: for 6400
// triangles, a search over more than 100 cells returns the whole model.
const std::vector<const CTriangle*>& CCapCheck::ModelNear(const Vec& low, const Vec& high) {
    if (!m_gridSized) SizeModelGrid();
    m_near.clear();
    std::array<int64_t, 3> from, to;
    for (int a = 0; a < 3; ++a) {
        from[a] = CellOf(low[a] - m_tolerance, a);
        to[a] = CellOf(high[a] + m_tolerance, a);
    }
    const double cells = static_cast<double>(to[0] - from[0] + 1) * (to[1] - from[1] + 1) * (to[2] - from[2] + 1);
    if (cells * 64.0 > static_cast<double>(m_model.size())) return m_model;  // a cap across much of the model
    if (!m_gridBuilt) BuildModelGrid();
    // The big triangles are in every result.
    m_near = m_bigTriangles;
    for (int64_t x = from[0]; x <= to[0]; ++x)
        for (int64_t y = from[1]; y <= to[1]; ++y)
            for (int64_t z = from[2]; z <= to[2]; ++z) {
                const uint64_t key = GridKey(x, y, z);
                // nullptr sorts first among the entries with this key, so lower_bound finds the
                // first of them.
                auto it = std::lower_bound(m_grid.begin(), m_grid.end(), std::pair<uint64_t, const CTriangle*>{key, nullptr});
                for (; it != m_grid.end() && it->first == key; ++it) m_near.push_back(it->second);
            }
    // A triangle filed in several cells is kept once.
    std::sort(m_near.begin(), m_near.end());
    m_near.erase(std::unique(m_near.begin(), m_near.end()), m_near.end());
    return m_near;
}

// Stores a cap that was taken, so that later caps are tested against it. When the sizes match, the
// tree from the last IsSound is taken over; otherwise a tree is built from the triangles that have
// area.
void CCapCheck::Accept(const std::vector<SCorners>& cap) {
    if (m_lastTree.tris.size() == cap.size() && !cap.empty()) {
        // The tree the cap was just judged with.
        m_accepted.push_back(std::move(m_lastTree));
        m_lastTree = STree();
        return;
    }
    STree tree;
    tree.tris.reserve(cap.size());
    for (const SCorners& t : cap) {
        if (HasArea(At(t[0]), At(t[1]), At(t[2]))) tree.tris.push_back(Make(t.data(), nullptr));
    }
    tree.Build();
    m_accepted.push_back(std::move(tree));
}

bool CCapCheck::IsSheetOf(const CTriangle* triangle, const std::vector<CVertex*>& ring) {
    // Built once: pieces are groups of model triangles joined through edges, with vertices matched
    // by exact position, joined by union-find.
    if (m_piece.empty()) {
        // Pieces: triangles joined through edges by place.
        std::unordered_map<SKey, int, SKeyHash> places;
        auto place = [&](const CVertex* v) {
            // emplace keeps the index of a place already seen; a new place gets the next index.
            return places.emplace(KeyOf(v), static_cast<int>(places.size())).first->second;
        };
        std::vector<int> root(m_model.size());
        std::iota(root.begin(), root.end(), 0);
        // find points each visited triangle straight at its root on the way back.
        std::function<int(int)> find = [&](int k) { return root[k] == k ? k : root[k] = find(root[k]); };
        std::unordered_map<uint64_t, int> firstOnEdge;
        for (size_t k = 0; k < m_model.size(); ++k)
            for (int c = 0; c < 3; ++c) {
                const int p = place(m_model[k]->vertices[c]), q = place(m_model[k]->vertices[(c + 1) % 3]);
                // A side whose two ends are at one place joins nothing.
                if (p == q) continue;
                // The first triangle on an edge is recorded; each later one is joined to its
                // piece.
                const auto [it, added] = firstOnEdge.emplace(PairKey(p, q), static_cast<int>(k));
                if (!added) root[find(static_cast<int>(k))] = find(it->second);
            }
        // Pieces are numbered by their root triangle's index, so m_pieceTriangles is sized by the
        // model.
        m_pieceTriangles.assign(m_model.size(), {});
        for (size_t k = 0; k < m_model.size(); ++k) {
            const int piece = find(static_cast<int>(k));
            m_piece[m_model[k]] = piece;
            m_pieceTriangles[piece].push_back(m_model[k]);
        }
    }
    const auto it = m_piece.find(triangle);
    // A triangle outside the model is never a sheet.
    if (it == m_piece.end()) return false;
    const int piece = it->second;
    // Answers are cached per piece; IsSound clears them, since they depend on the ring.
    const auto known = m_sheetAnswer.find(piece);
    if (known != m_sheetAnswer.end()) return known->second;
    // false is stored first, so each early return below leaves false cached.
    bool& answer = m_sheetAnswer[piece];
    answer = false;
    // A sheet spans its own outline: its open edges are the ring's, and it
    // has no corner off the ring, or lies nearly flat (a shell round the
    // hole has corners off it and is bent round).
    using SPlace = std::array<float, 3>;
    auto placeOf = [](const CVertex* v) { return SPlace{v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; };
    std::set<SPlace> onRing;
    for (const CVertex* v : ring) onRing.insert(placeOf(v));
    // Counts how many of the piece's triangles use each edge, by place, in either direction.
    std::map<std::pair<SPlace, SPlace>, int> runs;
    bool allOnRing = true;
    Vec sum{0, 0, 0};
    double area = 0.0;
    for (const CTriangle* t : m_pieceTriangles[piece]) {
        const Vec a = AreaVector(At(t->vertices[0]), At(t->vertices[1]), At(t->vertices[2]));
        for (int k = 0; k < 3; ++k) sum[k] += a[k];
        area += Norm(a);
        for (int c = 0; c < 3; ++c) {
            SPlace kp = placeOf(t->vertices[c]), kq = placeOf(t->vertices[(c + 1) % 3]);
            allOnRing = allOnRing && onRing.count(kp) != 0;
            if (kp > kq) std::swap(kp, kq);
            ++runs[{kp, kq}];
        }
    }
    // Or it lies nearly flat, facing one way (a plane's outline capped on its back).
    const bool flat = Norm(sum) >= 0.7 * area;
    if (!allOnRing && !flat) return false;
    // An edge used once is open; there must be as many as the ring has sides.
    size_t open = 0;
    for (const auto& [edge, count] : runs) open += count == 1 ? 1 : 0;
    if (open != ring.size()) return false;
    for (size_t k = 0; k < ring.size(); ++k) {
        SPlace kp = placeOf(ring[k]), kq = placeOf(ring[(k + 1) % ring.size()]);
        if (kp > kq) std::swap(kp, kq);
        const auto found = runs.find({kp, kq});
        // Each side of the ring must be one of the piece's open edges.
        if (found == runs.end() || found->second != 1) return false;
    }
    answer = true;
    return true;
}
