// Hole borders by place: see HoleBorders.h.
#include "document/HoleBorders.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <tuple>
#include <unordered_map>

#include "document/DoubleVector.h"
#include "document/PositionTable.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

SPositionKey KeyOf(const CVertex* v) { return {{ExactBits(v->x), ExactBits(v->y), ExactBits(v->z)}}; }

using namespace dvec;

// How many float steps lie between two float coordinates.
int64_t FloatSteps(double a, double b) {
    auto ordered = [](double value) {
        const float f = static_cast<float>(value) + 0.0f;
        int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits < 0 ? -static_cast<int64_t>(bits & 0x7fffffff) : static_cast<int64_t>(bits);
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

}  // namespace

CHoleBorders::CHoleBorders(const std::vector<CVertex*>& vertices, const std::vector<CVertex*>& near,
                           const std::function<bool(const CVertex*)>& mayBorder,
                           const std::vector<const CTriangle*>* everyTriangle) {
    const bool all = near.size() == vertices.size() && everyTriangle != nullptr;
    // A small selection in a large model looks at the triangles round it only.
    // Their bounds turn most triangles away before any place is looked up.
    CPositionTable<char> nearPlaces(all ? 0 : near.size());
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    double largest = 0.0;
    for (const CVertex* v : near) {
        if (!all) nearPlaces.Insert(KeyOf(v), 1);
        const float p[3] = {v->x, v->y, v->z};
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
            largest = std::max(largest, std::fabs(static_cast<double>(p[a])));
        }
    }
    // Two steps of the largest float coordinate near the holes.
    const float top = static_cast<float>(largest);
    m_tolerance = 2.0 * (static_cast<double>(std::nextafter(top, FLT_MAX)) - top);
    std::vector<const CTriangle*> triangles;
    if (all) {
        // Every vertex near: every triangle, each place numbered in the
        // order of the vertex list.
        triangles = *everyTriangle;
        m_placeOf.Reserve(vertices.size());
        CPositionTable<int> places(vertices.size() + 1);
        for (const CVertex* v : vertices) {
            const auto [place, added] = places.Insert(KeyOf(v), static_cast<int>(m_position.size()));
            if (added) m_position.push_back({v->x, v->y, v->z});
            m_placeOf.Insert(v, *place);
        }
    } else {
        // Each once, in the order of the vertex list, so that the places are
        // numbered (and the walks go) the same way in every copy of the model.
        auto isNear = [&](const CVertex* v) {
            return v->x >= low[0] && v->x <= high[0] && v->y >= low[1] && v->y <= high[1] && v->z >= low[2] &&
                   v->z <= high[2] && nearPlaces.Find(KeyOf(v)) != nullptr;
        };
        CFlatPointerMap<char> taken;
        for (const CVertex* v : vertices) {
            if (!isNear(v)) continue;
            for (const CTriangle* t : v->triangles)
                if (taken.Insert(t, 1)) triangles.push_back(t);
        }
        m_placeOf.Reserve(std::min(3 * triangles.size(), vertices.size()));
        CPositionTable<int> places(std::min(3 * triangles.size(), vertices.size()) + 1);
        for (const CTriangle* t : triangles)
            for (const CVertex* v : t->vertices) {
                if (m_placeOf.Contains(v)) continue;
                const auto [place, added] = places.Insert(KeyOf(v), static_cast<int>(m_position.size()));
                if (added) m_position.push_back({v->x, v->y, v->z});
                m_placeOf.Insert(v, *place);
            }
    }
    m_root.resize(m_position.size());
    for (size_t i = 0; i < m_root.size(); ++i) m_root[i] = static_cast<int>(i);
    CountEdges(triangles);
    if (JoinNearPlaces()) CountEdges(triangles);
    ForEachEdge([&](uint64_t, const SEdgeUse& use) {
        if (use.Count() != 1 || !mayBorder(use.From()) || !mayBorder(use.To())) return;
        m_border.push_back({PlaceOf(use.To()), PlaceOf(use.From()), use.To(), use.From()});
    });
    // The table's order must not decide which way a walk goes.
    std::sort(m_border.begin(), m_border.end(), [](const SBorderEdge& a, const SBorderEdge& b) {
        return std::tie(a.from, a.to) < std::tie(b.from, b.to);
    });
    m_borderStart.assign(m_position.size() + 1, 0);
    for (const SBorderEdge& edge : m_border) {
        ++m_borderStart[edge.from + 1];
        ++m_borderStart[edge.to + 1];
    }
    for (size_t p = 0; p < m_position.size(); ++p) m_borderStart[p + 1] += m_borderStart[p];
    m_borderAt.resize(2 * m_border.size());
    std::vector<int> fill(m_borderStart.begin(), m_borderStart.end() - 1);
    for (size_t e = 0; e < m_border.size(); ++e) {
        m_borderAt[fill[m_border[e].from]++] = static_cast<int>(e);
        m_borderAt[fill[m_border[e].to]++] = static_cast<int>(e);
    }
}

CVertex* CHoleBorders::SEdgeUse::From() const { return triangle == nullptr ? nullptr : triangle->vertices[corner]; }
CVertex* CHoleBorders::SEdgeUse::To() const {
    return triangle == nullptr ? nullptr : triangle->vertices[(corner + 1) % 3];
}

void CHoleBorders::CEdgeTable::Reserve(size_t count) {
    m_uses.reserve(count);
    size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    if (capacity <= m_slots.size()) return;
    std::vector<std::pair<uint64_t, int>> old;
    old.swap(m_slots);
    m_slots.assign(capacity, {0, -1});
    const size_t mask = capacity - 1;
    for (const auto& [key, index] : old) {
        if (key == 0) continue;
        size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_slots[i].first != 0) i = (i + 1) & mask;
        m_slots[i] = {key, index};
    }
}

const CHoleBorders::SEdgeUse* CHoleBorders::CEdgeTable::Find(uint64_t key) const {
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
        if (m_slots[i].first == key) return &m_uses[m_slots[i].second];
        if (m_slots[i].first == 0) return nullptr;
    }
}

CHoleBorders::SEdgeUse& CHoleBorders::CEdgeTable::At(uint64_t key) {
    if (2 * (m_uses.size() + 1) > m_slots.size()) Reserve(2 * m_uses.size() + 16);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
        if (m_slots[i].first == key) return m_uses[m_slots[i].second];
        if (m_slots[i].first == 0) {
            m_slots[i] = {key, static_cast<int>(m_uses.size())};
            m_uses.emplace_back();
            return m_uses.back();
        }
    }
}

void CHoleBorders::CEdgeTable::Clear() {
    std::fill(m_slots.begin(), m_slots.end(), std::pair<uint64_t, int>{0, -1});
    m_uses.clear();
}

void CHoleBorders::CountEdges(const std::vector<const CTriangle*>& triangles) {
    const size_t places = m_position.size();
    m_facing.assign(places, {0.0, 0.0, 0.0});
    // Each side with length, bucketed at its lower place in triangle order.
    std::vector<int> corner(3 * triangles.size());
    std::vector<int> start(places + 1, 0);
    for (size_t k = 0; k < triangles.size(); ++k) {
        const CTriangle* t = triangles[k];
        // The places of a triangle some way ahead are fetched while this one is counted.
        if (k + 16 < triangles.size())
            for (const CVertex* ahead : triangles[k + 16]->vertices) m_placeOf.Prefetch(ahead);
        int p[3];
        for (int c = 0; c < 3; ++c) p[c] = corner[3 * k + c] = PlaceOf(t->vertices[c]);
        const Vec area = Cross(Sub(m_position[p[1]], m_position[p[0]]), Sub(m_position[p[2]], m_position[p[0]]));
        for (int c = 0; c < 3; ++c) {
            for (int a = 0; a < 3; ++a) m_facing[p[c]][a] += area[a];
            const int q = p[(c + 1) % 3];
            if (q != p[c]) ++start[std::min(p[c], q) + 1];  // a side of no length joins nothing
        }
    }
    for (size_t p = 0; p < places; ++p) start[p + 1] += start[p];
    std::vector<int> side(static_cast<size_t>(start[places]));  // 3 * triangle + corner
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t k = 0; k < triangles.size(); ++k)
            for (int c = 0; c < 3; ++c) {
                const int p = corner[3 * k + c], q = corner[3 * k + (c + 1) % 3];
                if (p != q) side[fill[std::min(p, q)]++] = static_cast<int>(3 * k + c);
            }
    }
    // Within each bucket, the sides to one other place make one edge.
    m_edgeStart.assign(places + 1, 0);
    m_edgeOther.clear();
    m_edgeUse.clear();
    m_edgeOther.reserve(side.size() / 2 + 1);
    m_edgeUse.reserve(side.size() / 2 + 1);
    std::vector<std::pair<int, int>> bucket;  // (other place, side), in triangle order
    for (size_t p = 0; p < places; ++p) {
        m_edgeStart[p] = static_cast<int>(m_edgeOther.size());
        bucket.clear();
        for (int k = start[p]; k < start[p + 1]; ++k) {
            const int s = side[k], from = corner[s], to = corner[s - s % 3 + (s % 3 + 1) % 3];
            bucket.push_back({from == static_cast<int>(p) ? to : from, s});
        }
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        for (size_t k = 0; k < bucket.size(); ++k) {
            const auto [other, s] = bucket[k];
            if (k == 0 || bucket[k - 1].first != other) {
                m_edgeOther.push_back(other);
                m_edgeUse.emplace_back();
            }
            SEdgeUse& use = m_edgeUse.back();
            ++(corner[s] == static_cast<int>(p) ? use.fromLow : use.fromHigh);
            use.triangle = triangles[s / 3];
            use.corner = s % 3;
        }
    }
    m_edgeStart[places] = static_cast<int>(m_edgeOther.size());
}

const CHoleBorders::SEdgeUse* CHoleBorders::FindEdge(int p, int q) const {
    if (p < 0 || q < 0 || p == q) return nullptr;
    if (p > q) std::swap(p, q);
    if (static_cast<size_t>(p) + 1 >= m_edgeStart.size()) return nullptr;
    for (int e = m_edgeStart[p]; e < m_edgeStart[p + 1]; ++e)
        if (m_edgeOther[e] == q) return &m_edgeUse[e];
    return nullptr;
}

bool CHoleBorders::JoinNearPlaces() {
    if (m_tolerance <= 0.0) return false;
    std::vector<int> border;
    ForEachEdge([&](uint64_t key, const SEdgeUse& use) {
        if (use.Count() != 1) return;
        border.push_back(static_cast<int>(key >> 32));
        border.push_back(static_cast<int>(key & 0xffffffffu));
    });
    std::sort(border.begin(), border.end());
    border.erase(std::unique(border.begin(), border.end()), border.end());
    // The shortest open edge at each border place: places nearer to each
    // other than a sixteenth of it are one corner rounded two ways; on a
    // border whose own edges are a few float steps long they are not.
    std::vector<double> shortest(m_position.size(), DBL_MAX);
    ForEachEdge([&](uint64_t key, const SEdgeUse& use) {
        if (use.Count() != 1) return;
        const int p = static_cast<int>(key >> 32), q = static_cast<int>(key & 0xffffffffu);
        const Vec d = Sub(m_position[p], m_position[q]);
        const double length = std::sqrt(Dot(d, d));
        shortest[p] = std::min(shortest[p], length);
        shortest[q] = std::min(shortest[q], length);
    });
    // Swept along x: the places within the tolerance of one another on x
    // follow one another in that order.
    std::sort(border.begin(), border.end(), [this](int p, int q) { return m_position[p][0] < m_position[q][0]; });
    std::vector<int> root(m_position.size());
    for (size_t i = 0; i < root.size(); ++i) root[i] = static_cast<int>(i);
    std::function<int(int)> find = [&](int p) { return root[p] == p ? p : root[p] = find(root[p]); };
    bool joined = false;
    for (size_t i = 0; i < border.size(); ++i) {
        const int place = border[i];
        for (size_t j = i + 1; j < border.size() && m_position[border[j]][0] - m_position[place][0] <= m_tolerance; ++j) {
            const int other = border[j];
            bool close = true;
            for (int a = 0; a < 3; ++a) close = close && FloatSteps(m_position[other][a], m_position[place][a]) <= 2;
            const Vec d = Sub(m_position[other], m_position[place]);
            close = close && 16.0 * std::sqrt(Dot(d, d)) <= std::min(shortest[place], shortest[other]);
            // Two ends of one edge are two corners, however near.
            if (!close || FindEdge(place, other) != nullptr) continue;
            const int r1 = find(place), r2 = find(other);
            if (r1 == r2) continue;
            root[std::max(r1, r2)] = std::min(r1, r2);  // the first place numbered stays
            joined = true;
        }
    }
    if (!joined) return false;
    for (size_t p = 0; p < m_root.size(); ++p) m_root[p] = find(static_cast<int>(p));
    return true;
}

int CHoleBorders::PlaceOf(const CVertex* vertex) const {
    if (const int* near = m_ringPlace.Find(vertex)) return *near;
    const int* place = m_placeOf.Find(vertex);
    return place == nullptr ? -1 : m_root[*place];
}

void CHoleBorders::FocusOn(const std::vector<CVertex*>& ring) {
    m_ringPlace = CFlatPointerMap<int>();
    std::vector<int> places;
    places.reserve(ring.size());
    for (const CVertex* v : ring) places.push_back(PlaceOf(v));
    m_ringPlace.Reserve(ring.size());
    for (size_t k = 0; k < ring.size(); ++k)
        if (places[k] >= 0) m_ringPlace.Set(ring[k], places[k]);
}

CHoleBorders::SEdgeRuns CHoleBorders::Runs(int p, int q) const {
    SEdgeRuns runs;
    if (p < 0 || q < 0 || p == q) return runs;
    const SEdgeUse* use = FindEdge(p, q);
    if (use == nullptr) return runs;
    runs.forward = p < q ? use->fromLow : use->fromHigh;
    runs.backward = p < q ? use->fromHigh : use->fromLow;
    runs.triangle = use->triangle;
    return runs;
}

uint64_t CHoleBorders::EdgeKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

bool CHoleBorders::IsJoined(const CVertex* a, const CVertex* b) const {
    const int p = PlaceOf(a), q = PlaceOf(b);
    if (p < 0 || q < 0 || p == q) return false;
    const uint64_t key = EdgeKey(p, q);
    return FindEdge(p, q) != nullptr || m_joined.Find(key) != nullptr;
}

void CHoleBorders::Join(const CVertex* a, const CVertex* b) {
    const int p = PlaceOf(a), q = PlaceOf(b);
    if (p >= 0 && q >= 0 && p != q) m_joined.At(EdgeKey(p, q));
}

int CHoleBorders::NextAround(int place, int came, bool forward, const std::vector<int>& candidates) const {
    // Seen from the side the triangles at the place face, the hole lies
    // clockwise next to an edge arriving in the hole's direction (left of
    // it), counter-clockwise next to one arriving against it. The edge that
    // closes that side is the first one met turning that way.
    const Vec& p = m_position[place];
    const Vec& n = m_facing[place];
    const Vec back = Sub(m_position[came], p);
    int best = -1;
    double bestAngle = 0.0;
    for (const int e : candidates) {
        const SBorderEdge& edge = m_border[e];
        const Vec out = Sub(m_position[edge.from == place ? edge.to : edge.from], p);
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
        const int startPlace = PlaceOf(start);
        if (startPlace < 0) continue;
        for (int k = m_borderStart[startPlace]; k < m_borderStart[startPlace + 1]; ++k) {
            const int first = m_borderAt[k];
            if (m_border[first].used) continue;
            m_border[first].used = true;
            const int home = m_border[first].from;
            std::vector<CVertex*> walk = {m_border[first].vertexFrom};
            std::vector<int> ran = {first};  // the edge leaving each entry of the walk
            int place = m_border[first].to, came = home;
            bool forward = true;
            bool closed = false;
            for (;;) {
                if (place == home) {
                    closed = true;
                    break;
                }
                // Edges run the hole's way first; against it only where the
                // faces round the hole turn over and no other edge goes on.
                std::vector<int> candidates;
                for (const bool along : {true, false}) {
                    for (int k = m_borderStart[place]; k < m_borderStart[place + 1]; ++k)
                        if (const int e = m_borderAt[k]; !m_border[e].used && (m_border[e].from == place) == along)
                            candidates.push_back(e);
                    if (!candidates.empty()) break;
                }
                if (candidates.empty()) break;  // the border does not close
                const int next = candidates.size() == 1 ? candidates[0] : NextAround(place, came, forward, candidates);
                SBorderEdge& edge = m_border[next];
                edge.used = true;
                ran.push_back(next);
                forward = edge.from == place;
                walk.push_back(forward ? edge.vertexFrom : edge.vertexTo);
                came = place;
                place = forward ? edge.to : edge.from;
            }
            if (closed) {
                SplitAtRepeatedPlaces(walk, loops);
                continue;
            }
            // A walk that ran into a dead end (where an edge has three
            // triangles, or a branch taken at a place passed twice) may still
            // have closed loops on the way: those are holes. The edges of the
            // rest are given back for other walks.
            std::vector<size_t> stack;
            std::unordered_map<int, size_t> onStack;
            for (size_t k = 0; k < walk.size(); ++k) {
                const int at = PlaceOf(walk[k]);
                const auto seen = onStack.find(at);
                if (seen != onStack.end()) {
                    const size_t from = seen->second;
                    std::vector<CVertex*> cycle;
                    for (size_t j = from; j < stack.size(); ++j) cycle.push_back(walk[stack[j]]);
                    for (size_t j = from; j < stack.size(); ++j) onStack.erase(PlaceOf(walk[stack[j]]));
                    stack.resize(from);
                    if (cycle.size() >= 3) SplitAtRepeatedPlaces(cycle, loops);
                }
                onStack[at] = stack.size();
                stack.push_back(k);
            }
            for (const size_t k : stack) m_border[ran[k]].used = false;
        }
    }
    return loops;
}

bool CHoleBorders::IsHoleOnItsOwn(const std::vector<CVertex*>& part) const {
    // Its outline's area vector against the facing of the triangles beyond
    // its edges: the outline of a face hanging into a hole by one corner
    // runs round that face the other way.
    Vec area{0, 0, 0}, facing{0, 0, 0};
    const size_t n = part.size();
    for (size_t k = 0; k < n; ++k) {
        const int p = PlaceOf(part[k]), q = PlaceOf(part[(k + 1) % n]);
        const Vec c = Cross(m_position[p], m_position[q]);
        for (int a = 0; a < 3; ++a) area[a] += c[a];
        const SEdgeUse* use = FindEdge(p, q);
        if (use == nullptr || use->triangle == nullptr) continue;
        const CTriangle* t = use->triangle;
        const Vec a0{t->vertices[0]->x, t->vertices[0]->y, t->vertices[0]->z};
        const Vec a1{t->vertices[1]->x, t->vertices[1]->y, t->vertices[1]->z};
        const Vec a2{t->vertices[2]->x, t->vertices[2]->y, t->vertices[2]->z};
        const Vec f = Cross(Sub(a1, a0), Sub(a2, a0));
        for (int a = 0; a < 3; ++a) facing[a] += f[a];
    }
    return n >= 3 && Dot(area, facing) > 0.0;
}

void CHoleBorders::SplitAtRepeatedPlaces(const std::vector<CVertex*>& walk,
                                         std::vector<std::vector<CVertex*>>& loops) const {
    // The first place passed twice where both parts are holes of their own
    // splits the walk; each part is split further the same way.
    std::vector<std::vector<CVertex*>> pending = {walk};
    while (!pending.empty()) {
        std::vector<CVertex*> ring = std::move(pending.back());
        pending.pop_back();
        std::unordered_map<int, size_t> firstAt;
        bool split = false;
        for (size_t j = 0; j < ring.size() && !split; ++j) {
            const auto [it, added] = firstAt.emplace(PlaceOf(ring[j]), j);
            if (added) continue;
            const size_t i = it->second;
            std::vector<CVertex*> inner(ring.begin() + static_cast<long>(i), ring.begin() + static_cast<long>(j));
            std::vector<CVertex*> outer(ring.begin() + static_cast<long>(j), ring.end());
            outer.insert(outer.end(), ring.begin(), ring.begin() + static_cast<long>(i));
            if (inner.size() < 3 || outer.size() < 3) {
                // Out along an edge and back: that part has no area.
                pending.push_back(inner.size() < 3 ? std::move(outer) : std::move(inner));
                split = true;
            } else if (IsHoleOnItsOwn(inner) && IsHoleOnItsOwn(outer)) {
                pending.push_back(std::move(inner));
                pending.push_back(std::move(outer));
                split = true;
            } else {
                it->second = j;  // a face hanging by this place: the hole goes on round it
            }
        }
        if (split) continue;
        if (ring.size() < 3) continue;
        // Where the faces round a hole do not all face one way, the most of
        // its border decides which way its cap faces.
        int along = 0;
        for (size_t k = 0; k < ring.size(); ++k) {
            const int p = PlaceOf(ring[k]), q = PlaceOf(ring[(k + 1) % ring.size()]);
            const SEdgeUse* use = FindEdge(p, q);
            if (use == nullptr || use->triangle == nullptr) continue;
            // The hole runs its border opposite to the triangle there.
            along += PlaceOf(use->To()) == p ? 1 : -1;
        }
        if (along < 0) std::reverse(ring.begin(), ring.end());
        loops.push_back(std::move(ring));
    }
}

std::vector<std::vector<CVertex*>> CHoleBorders::SplitEverywhere(const std::vector<CVertex*>& ring) const {
    std::vector<std::vector<CVertex*>> parts;
    std::vector<CVertex*> stack;
    std::unordered_map<int, size_t> onStack;  // place -> its entry on the stack
    for (CVertex* vertex : ring) {
        const int place = PlaceOf(vertex);
        const auto seen = onStack.find(place);
        if (seen != onStack.end()) {
            const size_t from = seen->second;
            parts.emplace_back(stack.begin() + static_cast<long>(from), stack.end());
            for (size_t k = from; k < stack.size(); ++k) onStack.erase(PlaceOf(stack[k]));
            stack.resize(from);
        }
        onStack[place] = stack.size();
        stack.push_back(vertex);
    }
    parts.push_back(std::move(stack));
    std::vector<std::vector<CVertex*>> loops;
    for (std::vector<CVertex*>& part : parts)
        if (part.size() >= 3) loops.push_back(std::move(part));
    return loops;
}
