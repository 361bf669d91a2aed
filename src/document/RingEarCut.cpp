// Ear cutting of a simple outline in near-linear time: see RingEarCut.h.
#include "document/RingEarCut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <tuple>

// Only references to u and v are kept, so both vectors must outlive the cutter and keep their
// size. The straight tolerance is raised to at least the exact one, so a later switch from
// m_straight to m_exact never loosens the judgement. Cut sets m_s itself before any judgement.
CRingEarCut::CRingEarCut(const std::vector<double>& u, const std::vector<double>& v, double straight, double exact,
                         std::function<double(int, int, int)> sharpness, std::function<bool(int, int)> joined)
    : m_u(u),
      m_v(v),
      m_straight(std::max(straight, exact)),
      m_exact(exact),
      m_s(exact),
      m_sharpness(std::move(sharpness)),
      m_joined(std::move(joined)) {}

// Twice the signed area of p, q, r, positive when they turn counter-clockwise: p=(0,0), q=(1,0),
// r=(0,1) give 1·1 − 0·0 = 1. Divided by Span(p, r) it is how far q stands from the line through p
// and r, which is how IsCorner uses it.
double CRingEarCut::Turn(int p, int q, int r) const {
    return (m_u[q] - m_u[p]) * (m_v[r] - m_v[p]) - (m_v[q] - m_v[p]) * (m_u[r] - m_u[p]);
}

// Euclidean distance, used to turn a Turn into a height and as the coincidence test of IsAt.
double CRingEarCut::Span(int p, int q) const {
    const double du = m_u[q] - m_u[p], dv = m_v[q] - m_v[p];
    return std::sqrt(du * du + dv * dv);
}

// Each Turn divided by its side's length is p's signed distance from that side's line, so p counts
// as inside when it lies no more than m_s outside any of the three lines. Points on a side or just
// beyond it therefore block an ear. This assumes a, b, c run counter-clockwise.
bool CRingEarCut::IsInside(int p, int a, int b, int c) const {
    const double s = m_s;
    return Turn(a, b, p) >= -s * Span(a, b) && Turn(b, c, p) >= -s * Span(b, c) && Turn(c, a, p) >= -s * Span(c, a);
}

bool CRingEarCut::IsSimple() const {
    const int n = static_cast<int>(m_u.size());
    // Fewer than three points bound no area and count as not simple.
    if (n < 3) return false;
    double total = 0.0;
    double lowU = m_u[0], lowV = m_v[0];
    for (int i = 0; i < n; ++i) {
        total += Span(i, (i + 1) % n);
        lowU = std::min(lowU, m_u[i]);
        lowV = std::min(lowV, m_v[i]);
    }
    // The grid cell is the mean side length, floored at 1e-300 so that an outline whose points all
    // coincide still divides safely; pad is the tolerance in cell units. A square with sides of 2
    // gives total 8, n 4 and a cell of 2.
    const double cell = std::max(total / n, 1e-300);
    const double pad = m_exact / cell;
    // Each side in the cells it passes (one column at a time), padded by the tolerance.
    std::vector<std::pair<uint64_t, int>> cells;  // (cell, side), sorted by cell below
    cells.reserve(3 * static_cast<size_t>(n));
    // Folds a cell's column and row into one sort key. Two cells that collide only send more side
    // pairs through the exact meet test, never fewer.
    auto key = [](int64_t x, int64_t y) { return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y); };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        double x0 = (m_u[i] - lowU) / cell, y0 = (m_v[i] - lowV) / cell;
        double x1 = (m_u[j] - lowU) / cell, y1 = (m_v[j] - lowV) / cell;
        // Walks the side from left to right so the column range runs upward; both ends are swapped
        // together.
        if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
        const int64_t first = static_cast<int64_t>(std::floor(x0 - pad)), last = static_cast<int64_t>(std::floor(x1 + pad));
        for (int64_t cx = first; cx <= last; ++cx) {
            // a..b is the part of the side inside this column. In a padding column beyond the
            // side's ends a > b, and for a vertical side x1 − x0 is 0; both cases take the side's
            // whole v range instead of interpolating.
            const double a = std::max(x0, static_cast<double>(cx)), b = std::min(x1, static_cast<double>(cx + 1));
            double ya, yb;
            if (x1 - x0 <= 0.0 || a > b) {
                ya = y0, yb = y1;
            } else {
                ya = y0 + (y1 - y0) * (a - x0) / (x1 - x0);
                yb = y0 + (y1 - y0) * (b - x0) / (x1 - x0);
            }
            if (ya > yb) std::swap(ya, yb);
            // The rows the clipped piece spans, widened by pad, so that sides within the tolerance
            // of each other share a cell.
            for (int64_t cy = static_cast<int64_t>(std::floor(ya - pad)); cy <= static_cast<int64_t>(std::floor(yb + pad)); ++cy)
                cells.emplace_back(key(cx, cy), i);
        }
    }
    // Distance from p to the side a-b is within the tolerance.
    auto near = [&](int p, int a, int b) {
        const double du = m_u[b] - m_u[a], dv = m_v[b] - m_v[a];
        const double length2 = du * du + dv * dv;
        // Projects p onto a-b and clamps the result to the segment, so the distance is to the
        // side's nearest point; a side of zero length measures to a.
        double t = length2 > 0.0 ? ((m_u[p] - m_u[a]) * du + (m_v[p] - m_v[a]) * dv) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(m_u[p] - (m_u[a] + t * du), m_v[p] - (m_v[a] + t * dv)) <= m_exact;
    };
    // Whether sides i and j cross or come within the tolerance of each other. The sweep passes i <
    // j.
    auto meet = [&](int i, int j) {
        const int a = i, b = (i + 1) % n, c = j, d = (j + 1) % n;
        if (b == c || d == a) {
            // Neighbouring sides: they overlap only where the outline runs back along itself.
            const int p = b == c ? a : c, q = b == c ? b : a, r = b == c ? d : b;
            // back < 0 means the second side heads back against the first; with the three points
            // on one line within the tolerance, the sides then overlap. Points (0,0), (2,0), (1,0)
            // give Turn 0 and back 2·(−1) = −2.
            const double back = (m_u[q] - m_u[p]) * (m_u[r] - m_u[q]) + (m_v[q] - m_v[p]) * (m_v[r] - m_v[q]);
            return std::fabs(Turn(p, q, r)) <= m_exact * Span(p, r) && back < 0.0;
        }
        const double s1 = Turn(a, b, c), s2 = Turn(a, b, d), s3 = Turn(c, d, a), s4 = Turn(c, d, b);
        // Strict sign changes on both sides mean a proper crossing. A zero never counts here, so
        // touching and collinear cases fall through to the distance test.
        if (((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0))) return true;
        return near(c, a, b) || near(d, a, b) || near(a, c, d) || near(b, c, d);
    };
    // Sorting gathers each cell's entries into one run. Each run's pairs of distinct sides are
    // then tested, and the first pair that meets ends the check.
    std::sort(cells.begin(), cells.end());
    for (size_t x = 0; x < cells.size();) {
        size_t end = x + 1;
        while (end < cells.size() && cells[end].first == cells[x].first) ++end;
        for (size_t i = x; i < end; ++i)
            for (size_t j = i + 1; j < end; ++j)
                if (cells[i].second != cells[j].second && meet(std::min(cells[i].second, cells[j].second),
                                                                std::max(cells[i].second, cells[j].second)))
                    return false;
        x = end;
    }
    // Neighbouring sides share no cell where one is long: ask each corner too.
    for (int i = 0; i < n; ++i)
        if (meet(i, (i + 1) % n)) return false;
    // Every pair of sides sharing a cell and every corner passed.
    return true;
}

// b is an ear when it is a corner beyond m_s, the new side a-c is not already in the model, and no
// live non-turning point lies in triangle a, b, c. Points within m_s of a, b or c are ignored, so
// a point repeated at a triangle corner does not block it. Only non-turning points are searched,
// through the tree that BuildTree made.
bool CRingEarCut::IsEar(int b) const {
    const int a = m_prev[b], c = m_next[b];
    if (!IsCorner(a, b, c) || m_joined(a, c)) return false;
    // With no tree, or with nothing alive at the root, nothing can block.
    if (m_tree.empty() || m_tree[0].alive == 0) return true;
    auto blocks = [&](int p) {
        return m_alive[p] && m_reflex[p] && p != a && p != b && p != c && !IsAt(p, a) && !IsAt(p, b) && !IsAt(p, c) &&
               IsInside(p, a, b, c);
    };
    const double s = m_s;
    // The triangle's bounding box grown by the tolerance; nodes whose boxes miss it are skipped.
    const double lowU = std::min({m_u[a], m_u[b], m_u[c]}) - s, highU = std::max({m_u[a], m_u[b], m_u[c]}) + s;
    const double lowV = std::min({m_v[a], m_v[b], m_v[c]}) - s, highV = std::max({m_v[a], m_v[b], m_v[c]}) + s;
    const int corner[3] = {a, b, c};
    // The box lies wholly outside one side of the triangle (which turns
    // counter-clockwise), beyond the tolerance.
    double du[3], dv[3], limit[3];
    for (int k = 0; k < 3; ++k) {
        const int p = corner[k], q = corner[(k + 1) % 3];
        du[k] = m_u[q] - m_u[p];
        dv[k] = m_v[q] - m_v[p];
        // limit is −m_s times the side length, so comparing an unscaled Turn with it equals
        // comparing a signed distance with −m_s.
        limit[k] = -s * std::sqrt(du[k] * du[k] + dv[k] * dv[k]);
    }
    auto outside = [&](const SNode& node) {
        for (int k = 0; k < 3; ++k) {
            const int p = corner[k];
            // The box's corner farthest inside this side.
            const double u = dv[k] < 0.0 ? node.highU : node.lowU, v = du[k] > 0.0 ? node.highV : node.lowV;
            if (du[k] * (v - m_v[p]) - dv[k] * (u - m_u[p]) < limit[k]) return true;
        }
        return false;
    };
    std::vector<int>& stack = m_stack;
    // m_stack is reused across calls so that each ear test spares an allocation; it is mutable
    // because IsEar is const. The search starts at the root, node 0.
    stack.assign(1, 0);
    while (!stack.empty()) {
        const SNode& node = m_tree[stack.back()];
        stack.pop_back();
        if (node.alive == 0 || node.lowU > highU || node.highU < lowU || node.lowV > highV || node.highV < lowV ||
            outside(node))
            continue;
        if (node.left < 0) {
            // A leaf still lists its retired points; blocks filters them out by m_alive and
            // m_reflex.
            for (int k = node.first; k < node.first + node.count; ++k)
                if (blocks(m_treeOrder[k])) return false;
            continue;
        }
        stack.push_back(node.left);
        stack.push_back(node.right);
    }
    return true;
}

// Builds a box tree over the live non-turning points, splitting at the median of the wider extent
// until a node holds at most six. m_leafOf maps each such point to its leaf, and parent links lead
// upward, so Retire can lower the alive counts on the way to the root.
void CRingEarCut::BuildTree() {
    m_tree.clear();
    m_treeOrder.clear();
    m_leafOf.assign(m_u.size(), -1);
    for (size_t i = 0; i < m_u.size(); ++i)
        if (m_alive[i] && m_reflex[i]) m_treeOrder.push_back(static_cast<int>(i));
    if (m_treeOrder.empty()) return;
    m_tree.reserve(m_treeOrder.size() / 2 + 8);
    // Split at the median along the wider side until a handful of points are left.
    std::vector<std::array<int, 3>> work = {{0, static_cast<int>(m_treeOrder.size()), -1}};
    m_tree.push_back({});
    std::vector<int> nodeOf = {0};
    while (!work.empty()) {
        // Each work item is (first, count, node index); −1 stands for the root, which was pushed
        // above.
        const auto [first, count, index] = work.back();
        work.pop_back();
        const int self = index < 0 ? 0 : index;
        // node is used only before the push_backs below, which may move m_tree; the links are then
        // set through indices.
        SNode& node = m_tree[self];
        node.lowU = node.lowV = 1e300;
        node.highU = node.highV = -1e300;
        for (int k = first; k < first + count; ++k) {
            const int p = m_treeOrder[k];
            node.lowU = std::min(node.lowU, m_u[p]);
            node.highU = std::max(node.highU, m_u[p]);
            node.lowV = std::min(node.lowV, m_v[p]);
            node.highV = std::max(node.highV, m_v[p]);
        }
        node.first = first;
        node.count = count;
        // Every point placed here is live and non-turning, so all of them count until Retire.
        node.alive = count;
        if (count <= 6) {
            for (int k = first; k < first + count; ++k) m_leafOf[m_treeOrder[k]] = self;
            continue;
        }
        const bool alongU = node.highU - node.lowU >= node.highV - node.lowV;
        // The median splits a count of 13 into 6 left and 7 right. nth_element leaves no point
        // above the median value on its left.
        const int half = count / 2;
        std::nth_element(m_treeOrder.begin() + first, m_treeOrder.begin() + first + half,
                         m_treeOrder.begin() + first + count,
                         [&](int x, int y) { return alongU ? m_u[x] < m_u[y] : m_v[x] < m_v[y]; });
        const int left = static_cast<int>(m_tree.size());
        m_tree.push_back({});
        m_tree.push_back({});
        m_tree[self].left = left;
        m_tree[self].right = left + 1;
        m_tree[left].parent = self;
        m_tree[left + 1].parent = self;
        work.push_back({first, half, left});
        work.push_back({first + half, count - half, left + 1});
    }
}

// Lowers the alive count of the point's leaf and of every ancestor. The −1 left in m_leafOf makes
// a second Retire of the same point do nothing, as does a call made before any tree exists.
void CRingEarCut::Retire(int p) {
    if (m_leafOf.empty() || m_leafOf[p] < 0) return;
    for (int node = m_leafOf[p]; node >= 0; node = m_tree[node].parent) --m_tree[node].alive;
    m_leafOf[p] = -1;
}

// Links the points into a ring, marks the non-corners, builds the tree and offers every ear to a
// heap. Each step cuts the sharpest current ear, unlinks it, retires neighbours that have become
// corners and offers both neighbours again. The last three points form the final triangle.
bool CRingEarCut::Cut() {
    const int n = static_cast<int>(m_u.size());
    m_cut.clear();
    // Fewer than three points fail with an empty result.
    if (n < 3) return false;
    m_prev.resize(n);
    m_next.resize(n);
    m_alive.assign(n, 1);
    for (int i = 0; i < n; ++i) {
        m_prev[i] = (i + n - 1) % n;
        m_next[i] = (i + 1) % n;
    }
    // Corners are judged against the rounding of float positions first, so
    // that border vertices drawn on a straight line make no sliver; where no
    // corner stands out of that rounding, by what the positions hold exactly.
    m_s = m_straight;
    // Marks every live point that is not a corner at the current m_s, straight points included,
    // and reports whether any corner exists.
    auto findReflex = [&] {
        m_reflex.assign(n, 0);
        bool anyCorner = false;
        for (int i = 0; i < n; ++i) {
            if (!m_alive[i]) continue;
            if (IsCorner(m_prev[i], i, m_next[i])) anyCorner = true;
            else m_reflex[i] = 1;
        }
        return anyCorner;
    };
    // Where no corner stands out of the rounding (the many shallow corners
    // of a round hole), the exact judgement is taken at once.
    if (!findReflex() && m_s > m_exact) {
        m_s = m_exact;
        findReflex();
    }
    // The tree must follow findReflex, since it holds exactly the points marked then.
    BuildTree();

    // The sharpest first; ties to the earlier point.
    using SEntry = std::tuple<double, int, int>;  // sharpness, point, stamp
    // A min-heap on (sharpness, point, stamp): the sharpest ear comes first, and at equal
    // sharpness the lower point index.
    std::priority_queue<SEntry, std::vector<SEntry>, std::greater<SEntry>> heap;
    std::vector<int> stamp(n, 0);
    // Each offer bumps the point's stamp, even when the point is no ear, so every older entry of
    // that point goes stale. This is how entries of ears spoiled by a cut are discarded without
    // searching the heap.
    auto offer = [&](int b) {
        ++stamp[b];
        if (IsEar(b)) heap.emplace(m_sharpness(m_prev[b], b, m_next[b]), b, stamp[b]);
    };
    for (int i = 0; i < n; ++i) offer(i);
    int left = n;
    while (left > 3) {
        if (heap.empty()) {
            // A corner that turned with the outline while cutting can free an
            // ear away from the cut: look at every corner once more, then
            // judge corners by the exact positions.
            for (int i = 0; i < n; ++i)
                if (m_alive[i]) offer(i);
            // The switch to exact is made at most once, and the reflex marks and the tree are
            // rebuilt for the shrunken ring.
            if (heap.empty() && m_s > m_exact) {
                m_s = m_exact;
                findReflex();
                BuildTree();
                for (int i = 0; i < n; ++i)
                    if (m_alive[i]) offer(i);
            }
            if (heap.empty()) {
                // A failed cut leaves no partial triangles.
                m_cut.clear();
                return false;
            }
        }
        const auto [sharpness, b, when] = heap.top();
        heap.pop();
        // Skips entries for points already cut and entries with a stale stamp.
        if (!m_alive[b] || when != stamp[b]) continue;
        const int a = m_prev[b], c = m_next[b];
        m_cut.push_back({a, b, c});
        m_alive[b] = 0;
        // b leaves the tree before it is unlinked, so no later search sees it.
        Retire(b);
        m_next[a] = c;
        m_prev[c] = a;
        --left;
        for (const int x : {a, c})
            if (m_reflex[x] && IsCorner(m_prev[x], x, m_next[x])) {
                // A neighbour that now stands out as a corner can no longer block an ear, so it
                // leaves the tree.
                m_reflex[x] = 0;
                Retire(x);
            }
        // With three points left no offer is needed; they form the last triangle below.
        if (left > 3) {
            offer(a);
            offer(c);
        }
    }
    // Finds one of the three points still alive; its ring neighbours are the other two.
    int b = 0;
    while (!m_alive[b]) ++b;
    // A last triangle that is flat at the current tolerance is judged once more with m_exact, and
    // m_s is restored afterwards. If it still rises no further than the tolerance, the whole cut
    // fails.
    if (!IsCorner(m_prev[b], b, m_next[b])) {
        // Judged again exactly, the last corner may stand out.
        const double s = m_s;
        m_s = m_exact;
        const bool corner = IsCorner(m_prev[b], b, m_next[b]);
        m_s = s;
        if (!corner) {
            m_cut.clear();
            return false;
        }
    }
    m_cut.push_back({m_prev[b], b, m_next[b]});
    return true;
}
