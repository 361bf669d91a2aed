// Hole borders by place: see HoleBorders.h.
#include "document/HoleBorders.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <tuple>

#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

// A position as a key: -0 and +0 are one place.
struct SPlaceKey {
    float x, y, z;
    bool operator==(const SPlaceKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct SPlaceHash {
    size_t operator()(const SPlaceKey& k) const {
        uint32_t bits[3];
        const float c[3] = {k.x + 0.0f, k.y + 0.0f, k.z + 0.0f};
        std::memcpy(bits, c, sizeof bits);
        uint64_t h = 1469598103934665603ull;
        for (const uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

using Vec = std::array<double, 3>;
Vec Minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

CHoleBorders::CHoleBorders(const std::vector<CVertex*>& vertices, const std::vector<CVertex*>& near,
                           const std::function<bool(const CVertex*)>& mayBorder) {
    // A small selection in a large model looks at the triangles round it only.
    // Their bounds turn most triangles away before any place is looked up.
    std::unordered_set<SPlaceKey, SPlaceHash> nearPlaces;
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const CVertex* v : near) {
        nearPlaces.insert(SPlaceKey{v->x, v->y, v->z});
        const float p[3] = {v->x, v->y, v->z};
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
    // Each once, in the order of the vertex list, so that the places are
    // numbered (and the walks go) the same way in every copy of the model.
    std::vector<const CTriangle*> triangles;
    std::unordered_set<const CTriangle*> taken;
    for (const CVertex* v : vertices)
        if (v->x >= low[0] && v->x <= high[0] && v->y >= low[1] && v->y <= high[1] && v->z >= low[2] &&
            v->z <= high[2] && nearPlaces.count(SPlaceKey{v->x, v->y, v->z}) != 0)
            for (const CTriangle* t : v->triangles)
                if (taken.insert(t).second) triangles.push_back(t);
    std::unordered_map<SPlaceKey, int, SPlaceHash> places;
    auto place = [&](const CVertex* v) {
        const auto known = m_placeOf.find(v);
        if (known != m_placeOf.end()) return known->second;
        const auto [it, added] = places.emplace(SPlaceKey{v->x, v->y, v->z}, static_cast<int>(m_position.size()));
        if (added) {
            m_position.push_back({v->x, v->y, v->z});
            m_facing.push_back({0.0, 0.0, 0.0});
        }
        m_placeOf.emplace(v, it->second);
        return it->second;
    };
    for (const CTriangle* t : triangles) {
        int p[3];
        for (int c = 0; c < 3; ++c) p[c] = place(t->vertices[c]);
        const Vec area = Cross(Minus(m_position[p[1]], m_position[p[0]]), Minus(m_position[p[2]], m_position[p[0]]));
        for (int c = 0; c < 3; ++c) {
            for (int a = 0; a < 3; ++a) m_facing[p[c]][a] += area[a];
            const int q = p[(c + 1) % 3];
            if (q == p[c]) continue;  // a side of no length joins nothing
            SEdgeUse& use = m_edges[EdgeKey(p[c], q)];
            ++use.count;
            use.from = t->vertices[c];
            use.to = t->vertices[(c + 1) % 3];
        }
    }
    for (const auto& [key, use] : m_edges) {
        if (use.count != 1 || !mayBorder(use.from) || !mayBorder(use.to)) continue;
        const int index = static_cast<int>(m_border.size());
        m_border.push_back({PlaceOf(use.to), PlaceOf(use.from), use.to, use.from});
        m_borderAt[m_border.back().from].push_back(index);
        m_borderAt[m_border.back().to].push_back(index);
    }
    // The hash map's order must not decide which way a walk goes.
    for (auto& [at, edges] : m_borderAt)
        std::sort(edges.begin(), edges.end(), [this](int a, int b) {
            const SBorderEdge &ea = m_border[a], &eb = m_border[b];
            return std::tie(ea.from, ea.to) < std::tie(eb.from, eb.to);
        });
}

int CHoleBorders::PlaceOf(const CVertex* vertex) const {
    const auto it = m_placeOf.find(vertex);
    return it == m_placeOf.end() ? -1 : it->second;
}

uint64_t CHoleBorders::EdgeKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

bool CHoleBorders::IsJoined(const CVertex* a, const CVertex* b) const {
    const int p = PlaceOf(a), q = PlaceOf(b);
    if (p < 0 || q < 0 || p == q) return false;
    const uint64_t key = EdgeKey(p, q);
    return m_edges.count(key) != 0 || m_joined.count(key) != 0;
}

void CHoleBorders::Join(const CVertex* a, const CVertex* b) {
    const int p = PlaceOf(a), q = PlaceOf(b);
    if (p >= 0 && q >= 0 && p != q) m_joined.insert(EdgeKey(p, q));
}

int CHoleBorders::NextAround(int place, int came, bool forward, const std::vector<int>& candidates) const {
    // Seen from the side the triangles at the place face, the hole lies
    // clockwise next to an edge arriving in the hole's direction (left of
    // it), counter-clockwise next to one arriving against it. The edge that
    // closes that side is the first one met turning that way.
    const Vec& p = m_position[place];
    const Vec& n = m_facing[place];
    const Vec back = Minus(m_position[came], p);
    int best = -1;
    double bestAngle = 0.0;
    for (const int e : candidates) {
        const SBorderEdge& edge = m_border[e];
        const Vec out = Minus(m_position[edge.from == place ? edge.to : edge.from], p);
        double angle = std::atan2(Dot(n, Cross(back, out)), Dot(back, out) * std::sqrt(Dot(n, n)));
        if (forward) angle = -angle;  // clockwise
        if (angle <= 0.0) angle += 2.0 * M_PI;
        if (best < 0 || angle < bestAngle) {
            best = e;
            bestAngle = angle;
        }
    }
    return best;
}

std::vector<std::vector<CVertex*>> CHoleBorders::Loops(const std::vector<CVertex*>& starts) {
    std::vector<std::vector<CVertex*>> loops;
    for (const CVertex* start : starts) {
        const auto at = m_borderAt.find(PlaceOf(start));
        if (at == m_borderAt.end()) continue;
        for (const int first : at->second) {
            if (m_border[first].used) continue;
            m_border[first].used = true;
            std::vector<CVertex*> ring = {m_border[first].vertexFrom};
            int along = 0;  // edges run in the hole's direction less those run against it
            ++along;
            int place = m_border[first].to, came = m_border[first].from;
            bool forward = true;
            bool closed = false;
            for (;;) {
                std::vector<int> candidates;
                for (const int e : m_borderAt[place])
                    if (!m_border[e].used || (e == first && place == m_border[first].from)) candidates.push_back(e);
                if (candidates.empty()) break;  // the border does not close
                const int next = candidates.size() == 1 ? candidates[0] : NextAround(place, came, forward, candidates);
                if (next == first) {
                    closed = true;
                    break;
                }
                SBorderEdge& edge = m_border[next];
                edge.used = true;
                forward = edge.from == place;
                along += forward ? 1 : -1;
                ring.push_back(forward ? edge.vertexFrom : edge.vertexTo);
                came = place;
                place = forward ? edge.to : edge.from;
            }
            if (!closed || ring.size() < 3) continue;
            // Where the faces round a hole do not all face one way, the
            // most of its border decides which way its cap faces.
            if (along < 0) std::reverse(ring.begin(), ring.end());
            loops.push_back(std::move(ring));
        }
    }
    return loops;
}
