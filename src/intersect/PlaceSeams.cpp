#include "intersect/PlaceSeams.h"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "intersect/EdgeTable.h"
#include "intersect/ExactPredicates.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

namespace {

// The bits of a coordinate, both zeros alike.
uint32_t BitsOf(float value) {
    if (value == 0.0f) value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Places by their three coordinates, numbered as first met, in one
// open-addressed array.
class CPlaceTable {
public:
    explicit CPlaceTable(std::vector<float>& places) : m_places(places) {}
    // Makes room for that many places without growing (call while empty).
    void Reserve(size_t places) {
        size_t size = 64;
        while (size < 2 * places) size *= 2;
        m_slots.assign(size, -1);
    }

    int NumberOf(const CVertex* v) {
        const uint32_t key[3] = {BitsOf(v->x), BitsOf(v->y), BitsOf(v->z)};
        if (2 * (m_count + 1) > m_slots.size()) Grow();
        size_t i = SlotOf(key);
        if (m_slots[i] < 0) {
            m_slots[i] = static_cast<int>(m_count++);
            m_places.insert(m_places.end(), {v->x, v->y, v->z});
        }
        return m_slots[i];
    }
    // Asks for the slot where a lookup of the vertex's place starts.
    void Prefetch(const CVertex* v) const {
        const uint32_t key[3] = {BitsOf(v->x), BitsOf(v->y), BitsOf(v->z)};
        if (!m_slots.empty()) PrefetchAddress(&m_slots[Hash(key) & (m_slots.size() - 1)]);
    }

private:
    static size_t Hash(const uint32_t key[3]) {
        const uint64_t h = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full) ^
                           (key[2] * 0x165667B19E3779F9ull);
        return static_cast<size_t>(h ^ (h >> 29));
    }
    bool Holds(int place, const uint32_t key[3]) const {
        const float* p = &m_places[3 * static_cast<size_t>(place)];
        return BitsOf(p[0]) == key[0] && BitsOf(p[1]) == key[1] && BitsOf(p[2]) == key[2];
    }
    size_t SlotOf(const uint32_t key[3]) const {
        const size_t mask = m_slots.size() - 1;
        size_t i = Hash(key) & mask;
        while (m_slots[i] >= 0 && !Holds(m_slots[i], key)) i = (i + 1) & mask;
        return i;
    }
    void Grow() {
        m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), -1);
        for (size_t place = 0; place < m_count; ++place) {
            const float* p = &m_places[3 * place];
            const uint32_t key[3] = {BitsOf(p[0]), BitsOf(p[1]), BitsOf(p[2])};
            m_slots[SlotOf(key)] = static_cast<int>(place);
        }
    }

    std::vector<float>& m_places;
    std::vector<int> m_slots;
    size_t m_count = 0;
};

// Union-find over indices, by path halving.
class CSets {
public:
    explicit CSets(size_t count) : m_parent(count) { std::iota(m_parent.begin(), m_parent.end(), 0); }
    int Root(int i) {
        while (m_parent[static_cast<size_t>(i)] != i) {
            m_parent[static_cast<size_t>(i)] = m_parent[static_cast<size_t>(m_parent[static_cast<size_t>(i)])];
            i = m_parent[static_cast<size_t>(i)];
        }
        return i;
    }
    void Join(int a, int b) {
        a = Root(a), b = Root(b);
        if (a != b) m_parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }

private:
    std::vector<int> m_parent;
};

// Whether three points lie on one line, exactly: (q - p) x (r - p) is zero.
bool Collinear(const double p[3], const double q[3], const double r[3]) {
    SBounded u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = SBounded{q[k]} - SBounded{p[k]};
        v[k] = SBounded{r[k]} - SBounded{p[k]};
    }
    bool open = false;
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        const int sign = ProvenSign(u[i] * v[j] - u[j] * v[i]);
        if (sign == 1 || sign == -1) return false;
        open = open || sign == 2;
    }
    if (!open) return true;
    mpq_class U[3], V[3];
    for (int k = 0; k < 3; ++k) {
        U[k] = mpq_class(q[k]) - mpq_class(p[k]);
        V[k] = mpq_class(r[k]) - mpq_class(p[k]);
    }
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        if (sgn(mpq_class(U[i] * V[j] - U[j] * V[i])) != 0) return false;
    }
    return true;
}

}  // namespace

CPlaceSeams::CPlaceSeams(const std::vector<SPlaceEdge>& edges) {
    Build(edges);
    JoinLines();
}

double CPlaceSeams::Coordinate(int place, int axis) const {
    return m_places[3 * static_cast<size_t>(place) + static_cast<size_t>(axis)];
}

void CPlaceSeams::Build(const std::vector<SPlaceEdge>& edges) {
    CPlaceTable places(m_places);
    // A closed surface has about a sixth as many places as edges listed (three
    // a triangle) and half as many segments: tables that size are seldom outgrown.
    places.Reserve(edges.size() / 4);
    CEdgeTable segmentOf;
    segmentOf.Reserve(edges.size() / 2 + 1);
    m_segments.reserve(edges.size() / 2 + 1);
    m_nextEdge.assign(edges.size(), -1);
    // The places of every edge's ends first, then the segments: the tables'
    // slots (spread over more memory than the caches hold) are asked for
    // some edges ahead, the corners before them.
    std::vector<std::array<int, 2>> ends(edges.size());
    constexpr size_t kCornerLead = 16, kSlotLead = 8;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (i + kCornerLead < edges.size())
            PrefetchAddress(edges[i + kCornerLead].from), PrefetchAddress(edges[i + kCornerLead].to);
        if (i + kSlotLead < edges.size())
            places.Prefetch(edges[i + kSlotLead].from), places.Prefetch(edges[i + kSlotLead].to);
        ends[i] = {places.NumberOf(edges[i].from), places.NumberOf(edges[i].to)};
    }
    auto keyOf = [&](size_t i) {
        const int low = std::min(ends[i][0], ends[i][1]), high = std::max(ends[i][0], ends[i][1]);
        return (static_cast<uint64_t>(low) << 32) | (static_cast<uint64_t>(high) << 1) |
               static_cast<uint64_t>(edges[i].set & 1);
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        if (i + kSlotLead < edges.size()) segmentOf.Prefetch(keyOf(i + kSlotLead));
        const SPlaceEdge& e = edges[i];
        const int a = ends[i][0], b = ends[i][1];
        if (a == b) continue;
        const int low = std::min(a, b), high = std::max(a, b);
        const CEdgeTable::Key key = keyOf(i);
        int id = segmentOf.Find(key);
        if (id < 0) {
            id = static_cast<int>(m_segments.size());
            segmentOf.Set(key, id);
            m_segments.push_back({low, high, e.set & 1});
        }
        SSegment& s = m_segments[static_cast<size_t>(id)];
        s.net += a == low ? e.count : -e.count;
        m_nextEdge[i] = s.first;
        s.first = static_cast<int>(i);
        ++s.size;
    }
}

bool CPlaceSeams::SegmentsCollinear(const SSegment& a, const SSegment& b) const {
    double p[4][3];
    const int ends[4] = {a.low, a.high, b.low, b.high};
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 3; ++k) p[n][k] = Coordinate(ends[n], k);
    return Collinear(p[0], p[1], p[2]) && Collinear(p[0], p[1], p[3]);
}

void CPlaceSeams::JoinLines() {
    // The segments whose uses do not cancel: on their own they leave the
    // surface open, unless edges on the same line cover them the other way.
    std::vector<int> open;
    for (size_t s = 0; s < m_segments.size(); ++s)
        if (m_segments[s].net != 0) open.push_back(static_cast<int>(s));
    if (open.empty()) return;
    // Each open segment at both its places; those meeting at a place are
    // joined where they lie on one line.
    std::vector<std::pair<int, int>> atPlace;  // place, index into open
    atPlace.reserve(2 * open.size());
    for (size_t i = 0; i < open.size(); ++i) {
        const SSegment& s = m_segments[static_cast<size_t>(open[i])];
        atPlace.emplace_back(s.low, static_cast<int>(i));
        atPlace.emplace_back(s.high, static_cast<int>(i));
    }
    std::sort(atPlace.begin(), atPlace.end());
    CSets lines(open.size());
    struct SDirection {
        std::array<double, 3> d;
        int index;
    };
    std::vector<SDirection> directions;
    // Directions on one line differ by rounding alone.
    constexpr double kNear = 1e-9;
    for (size_t from = 0; from < atPlace.size();) {
        size_t to = from + 1;
        while (to < atPlace.size() && atPlace[to].first == atPlace[from].first) ++to;
        if (to - from > 1) {
            // The unit direction to each segment's other end, either way along
            // its line alike: the first nonzero component positive (exactly
            // collinear directions have their signs alike or all opposite).
            const int place = atPlace[from].first;
            directions.clear();
            for (size_t n = from; n < to; ++n) {
                const SSegment& s = m_segments[static_cast<size_t>(open[static_cast<size_t>(atPlace[n].second)])];
                const int other = s.low == place ? s.high : s.low;
                std::array<double, 3> d;
                for (int k = 0; k < 3; ++k) d[static_cast<size_t>(k)] = Coordinate(other, k) - Coordinate(place, k);
                const double first = d[0] != 0 ? d[0] : d[1] != 0 ? d[1] : d[2];
                const double scale = (first < 0 ? -1.0 : 1.0) / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (double& c : d) c *= scale;
                directions.push_back({d, atPlace[n].second});
            }
            std::sort(directions.begin(), directions.end(),
                      [](const SDirection& a, const SDirection& b) { return a.d[0] < b.d[0]; });
            for (size_t i = 0; i < directions.size(); ++i)
                for (size_t j = i + 1; j < directions.size() && directions[j].d[0] - directions[i].d[0] <= kNear; ++j) {
                    if (std::fabs(directions[j].d[1] - directions[i].d[1]) > kNear ||
                        std::fabs(directions[j].d[2] - directions[i].d[2]) > kNear)
                        continue;
                    const SSegment& a = m_segments[static_cast<size_t>(open[static_cast<size_t>(directions[i].index)])];
                    const SSegment& b = m_segments[static_cast<size_t>(open[static_cast<size_t>(directions[j].index)])];
                    if (a.set == b.set && SegmentsCollinear(a, b)) lines.Join(directions[i].index, directions[j].index);
                }
        }
        from = to;
    }
    // The lines, each measured along the axis its first segment spans most.
    std::vector<int> lineOf(open.size(), -1);
    for (size_t i = 0; i < open.size(); ++i) {
        int& line = lineOf[static_cast<size_t>(lines.Root(static_cast<int>(i)))];
        if (line < 0) {
            line = static_cast<int>(m_lines.size());
            m_lines.emplace_back();
            const SSegment& s = m_segments[static_cast<size_t>(open[i])];
            int axis = 0;
            double most = -1;
            for (int k = 0; k < 3; ++k) {
                const double extent = std::fabs(Coordinate(s.high, k) - Coordinate(s.low, k));
                if (extent > most) most = extent, axis = k;
            }
            m_lineAxis.push_back(axis);
        }
        m_lines[static_cast<size_t>(line)].push_back(open[i]);
    }
    // Along each line the coverage, stretch by stretch, sums to zero where
    // at every coordinate the steps of the segments starting and ending
    // there do. A segment's uses from low to high cover it positively where
    // that runs up the axis.
    std::vector<std::pair<double, long long>> steps;
    for (size_t line = 0; line < m_lines.size() && m_cancel; ++line) {
        const int axis = m_lineAxis[line];
        steps.clear();
        for (const int id : m_lines[line]) {
            const SSegment& s = m_segments[static_cast<size_t>(id)];
            const double a = Coordinate(s.low, axis), b = Coordinate(s.high, axis);
            const long long cover = a < b ? s.net : -s.net;
            steps.emplace_back(std::min(a, b), cover);
            steps.emplace_back(std::max(a, b), -cover);
        }
        std::sort(steps.begin(), steps.end());
        for (size_t i = 0; i < steps.size() && m_cancel;) {
            long long sum = 0;
            size_t j = i;
            for (; j < steps.size() && steps[j].first == steps[i].first; ++j) sum += steps[j].second;
            m_cancel = sum == 0;
            i = j;
        }
    }
}

void CPlaceSeams::ForEachOverlap(const std::function<void(size_t, size_t)>& visit) const {
    // Edges on the same two places: every pair when few, else each with the first.
    constexpr int kEveryPair = 8;
    std::vector<int> on;
    for (const SSegment& s : m_segments) {
        if (s.size < 2) continue;
        on.clear();
        for (int e = s.first; e >= 0; e = m_nextEdge[static_cast<size_t>(e)]) on.push_back(e);
        std::reverse(on.begin(), on.end());
        const size_t firsts = s.size <= kEveryPair ? on.size() : 1;
        for (size_t i = 0; i < firsts; ++i)
            for (size_t j = i + 1; j < on.size(); ++j) visit(static_cast<size_t>(on[i]), static_cast<size_t>(on[j]));
    }
    // Along each line, segments that lie on each other along a length.
    struct SSpan {
        double from, to;
        int edge;
    };
    std::vector<SSpan> spans;
    for (size_t line = 0; line < m_lines.size(); ++line) {
        if (m_lines[line].size() < 2) continue;
        const int axis = m_lineAxis[line];
        spans.clear();
        for (const int id : m_lines[line]) {
            const SSegment& s = m_segments[static_cast<size_t>(id)];
            const double a = Coordinate(s.low, axis), b = Coordinate(s.high, axis);
            spans.push_back({std::min(a, b), std::max(a, b), s.first});
        }
        std::sort(spans.begin(), spans.end(), [](const SSpan& a, const SSpan& b) { return a.from < b.from; });
        for (size_t i = 0; i < spans.size(); ++i)
            for (size_t j = i + 1; j < spans.size() && spans[j].from < spans[i].to; ++j)
                visit(static_cast<size_t>(spans[i].edge), static_cast<size_t>(spans[j].edge));
    }
}
