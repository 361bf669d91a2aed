#include "model/SmoothingGroup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "model/Geometry.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/Archive.h"
#include "platform/FlatPointerMap.h"

ZELK_IMPLEMENT_SERIAL(CSmoothingGroup, 1, false)

namespace {
// Degrees to radians as the program has always converted them (single precision).
constexpr double kDegreesToRadians = 0.017453293005625408;

std::string AutoName(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "Auto %i", number);
    return text;
}

}  // namespace

CCreaseTest::CCreaseTest(float maxAngle) : m_maxAngle(maxAngle) {
    if (maxAngle > 0.0f && maxAngle < 3.14159f) {
        const double cosine = std::cos(static_cast<double>(maxAngle));
        m_compareCosine = true;
        m_below = cosine - kBand;
        m_above = cosine + kBand;
    }
}

bool CCreaseTest::Joins(float d) const {
    d = ClampFloat(d, -1.0f, 1.0f);
    if (m_compareCosine) {
        if (d > m_above) return true;
        if (d < m_below) return false;
    }
    return std::acos(d) < m_maxAngle;
}

double CCreaseTest::LowestJoining() const {
    if (m_compareCosine) return m_below;
    // acos gives 0 to pi: below a positive angle any d may join, below
    // none (or not a number) none does.
    return m_maxAngle > 0.0f ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

bool CCreaseTest::JoinsByAcos(float d, float maxAngle) {
    return std::acos(ClampFloat(d, -1.0f, 1.0f)) < maxAngle;
}

namespace {

// One smoothing group's triangle list laid out flat for the floods of one
// split: per list position the corners as vertex numbers, the face normal
// and whether the triangle still belongs to the source, per vertex the
// positions of the listed triangles using it (its star), and per edge the
// positions of the source triangles along it. A flood then
// finds edge neighbours and compares angles in these arrays alone and
// touches a triangle object only to take it. A triangle listed more than
// once counts at its first position, as a search of the list would find it.
//
// Numbering borrows one scratch field and gives its values back: each
// vertex's listIndex holds its number while the object lives, so a vertex
// met again is known without probing a table. A number is believed only
// where the arrays hold that vertex at that number, so whatever the field
// held before cannot mislead. Triangles listed again are found among the
// entries sharing their first corner, in the stars, so the triangle
// objects are only read. The list must not change while this lives, but
// for DropTaken at the end (the floods only add the triangles they take to
// other groups).
class CSplitSource {
public:
    explicit CSplitSource(const CSmoothingGroup* source) : m_items(source->triangles.Items()) {
        const size_t count = m_items.size();
        m_first.resize(count);
        m_state.resize(count);
        m_normals.resize(count);
        m_corners.resize(count);
        m_vertices.reserve(count / 2 + 1);
        m_savedNumbers.reserve(count / 2 + 1);
        std::vector<int32_t> uses;
        uses.reserve(count / 2 + 1);
        std::vector<int32_t> cornerless;
        // The triangle objects are fetched well ahead (the lines up to the
        // face normal), their corners a few ahead: a large list is spread
        // over more memory than the caches hold.
        for (size_t i = 0; i < count; ++i) {
            if (i + kTriangleAhead < count && m_items[i + kTriangleAhead] != nullptr) {
                const CTriangle* ahead = m_items[i + kTriangleAhead];
                PrefetchAddress(ahead->vertices);
                PrefetchAddress(&ahead->smoothingGroup);
                PrefetchAddress(&ahead->faceNormal.x);
                PrefetchAddress(&ahead->faceNormal.z);
            }
            if (i + kCornerAhead < count && m_items[i + kCornerAhead] != nullptr)
                for (const CVertex* corner : m_items[i + kCornerAhead]->vertices)
                    if (corner != nullptr) PrefetchAddress(corner);
            CTriangle* triangle = m_items[i];
            m_first[i] = static_cast<int32_t>(i);
            m_state[i] = kOut;
            if (triangle == nullptr) continue;
            if (triangle->smoothingGroup == source) m_state[i] = kIn;
            m_normals[i] = triangle->faceNormal;
            for (int c = 0; c < 3; ++c) {
                const int32_t number = NumberOrAdd(triangle->vertices[c], uses);
                m_corners[i][static_cast<size_t>(c)] = number;
                if (number >= 0) ++uses[static_cast<size_t>(number)];
            }
            if (KeyOf(m_corners[i]) < 0) cornerless.push_back(static_cast<int32_t>(i));
        }
        BuildStars(uses);
        if (MarkRepeats(cornerless)) DropRepeatsFromStars();
        BuildEdges();
    }

    ~CSplitSource() {
        // The vertices are met again in the order numbered, spread over
        // memory: fetched ahead.
        for (size_t v = 0; v < m_vertices.size(); ++v) {
            if (v + kCornerAhead < m_vertices.size()) PrefetchAddress(m_vertices[v + kCornerAhead]);
            m_vertices[v]->listIndex = m_savedNumbers[v];
        }
    }
    CSplitSource(const CSplitSource&) = delete;
    CSplitSource& operator=(const CSplitSource&) = delete;

    size_t Size() const { return m_items.size(); }
    // Whether the triangle of the list entry still belongs to the source.
    bool InSource(size_t entry) const { return m_state[static_cast<size_t>(m_first[entry])] == kIn; }

    // The triangle of the entry goes to into, followed by every triangle of
    // the source reachable from it across edges whose face normals join.
    void TakeAndFlood(CSmoothingGroup* into, size_t entry, const CCreaseTest& crease) {
        const auto position = static_cast<size_t>(m_first[entry]);
        m_taken.clear();
        Take(position);
        Flood(m_corners[position], m_normals[position], crease);
        MoveTaken(into);
    }

    // The flood from a triangle that may lie outside the list: its corners
    // numbered as the list's triangles know them.
    void FloodFrom(CSmoothingGroup* into, const CTriangle* seed, const CCreaseTest& crease) {
        Corners corners;
        for (int c = 0; c < 3; ++c) corners[static_cast<size_t>(c)] = NumberOf(seed->vertices[c]);
        m_taken.clear();
        Flood(corners, seed->faceNormal, crease);
        MoveTaken(into);
    }

    // Drops from the list every entry whose triangle no longer belongs to
    // the source, keeping list and links in step.
    void DropTaken(std::vector<CTriangle*>& items) const {
        size_t kept = 0;
        for (size_t i = 0; i < items.size(); ++i)
            if (InSource(i)) items[kept++] = items[i];
        items.resize(kept);
    }

private:
    static constexpr size_t kTriangleAhead = 32;
    static constexpr size_t kCornerAhead = 12;
    // Edge lists longer than this get a tree; shorter ones are read through.
    static constexpr size_t kLongEdge = 32;
    static constexpr size_t kNoTree = SIZE_MAX;

    using Corners = std::array<int32_t, 3>;
    // A corner that is missing is -1; a vertex no listed triangle uses, -2.
    static constexpr int32_t kMissing = -1;
    static constexpr int32_t kUnlisted = -2;
    enum : uint8_t { kOut, kIn };

    // The depth-first flood with an explicit stack instead of one call per
    // triangle, so a long chain in a large mesh cannot overflow the call
    // stack. Each frame asks for the joining edge neighbours of its triangle
    // one at a time, lowest list position first: the same visits, in the
    // same order, as the recursive walk over the whole source list, whose
    // other entries never share an edge. A neighbour a frame passed over
    // never joins it later (a triangle never returns to the source, and face
    // normals do not change), so each frame keeps a cursor per edge and the
    // next neighbour is the lowest position still in the source after the
    // cursors. Nothing is gathered per frame: k triangles on one edge cost
    // k frames, not k lists of k.
    void Flood(const Corners& corners, const CVector3& normal, const CCreaseTest& crease) {
        m_stack.clear();
        m_stack.push_back(MakeFrame(corners, normal));
        while (!m_stack.empty()) {
            const int32_t position = NextNeighbour(m_stack.back(), crease);
            if (position < 0) {
                m_stack.pop_back();
                continue;
            }
            Take(static_cast<size_t>(position));
            m_stack.push_back(MakeFrame(m_corners[static_cast<size_t>(position)],
                                        m_normals[static_cast<size_t>(position)]));
        }
    }

    // The flood decides on the flat arrays alone and notes what it takes.
    void Take(size_t position) {
        m_state[position] = kOut;
        m_taken.push_back(static_cast<int32_t>(position));
        ForEachEdgeOf(m_corners[position], [&](size_t edge) {
            if (m_treeAt[edge] == kNoTree) return;
            const auto begin = m_edgeEntries.begin() + static_cast<std::ptrdiff_t>(m_edgeStart[edge]);
            const auto end = m_edgeEntries.begin() + static_cast<std::ptrdiff_t>(m_edgeStart[edge + 1]);
            const auto at = std::lower_bound(begin, end, static_cast<int32_t>(position));
            if (at != end && *at == static_cast<int32_t>(position))
                RemoveFromTree(edge, static_cast<size_t>(at - begin));
        });
    }

    // Adds the triangles the last flood took to into, in the order taken.
    // Only now are the triangle objects written, each fetched a few ahead:
    // the flood's order jumps about the memory they lie in.
    void MoveTaken(CSmoothingGroup* into) {
        std::vector<CTriangle*>& list = into->triangles.Items();
        const size_t needed = list.size() + m_taken.size();
        if (list.capacity() < needed) list.reserve(std::max(needed, 2 * list.capacity()));
        constexpr size_t kAhead = 16;
        for (size_t k = 0; k < m_taken.size(); ++k) {
            if (k + kAhead < m_taken.size())
                __builtin_prefetch(&m_items[static_cast<size_t>(m_taken[k + kAhead])]->smoothingGroup, 1);
            into->AddTriangle(m_items[static_cast<size_t>(m_taken[k])]);
        }
    }

    static bool Has(const Corners& corners, int32_t number) {
        return corners[0] == number || corners[1] == number || corners[2] == number;
    }

    // Where a frame finds its triangle's neighbours. A triangle shares an
    // edge with another that holds two of its corners
    // (CTriangle::SharesEdgeWith). For three distinct corners those are the
    // triangles along its edges. A corner held twice pairs with itself, so
    // every triangle around that corner is a neighbour: its star. A missing
    // corner pairs with the missing corners of others: the whole list.
    enum class EReach : uint8_t { Edges, Star, All };

    struct Frame {
        Corners corners;
        CVector3 normal;
        EReach reach = EReach::Edges;
        int32_t edges[3] = {-1, -1, -1};  // Edges: the edge lists; Star: edges[0] is the vertex
        uint32_t cursors[3] = {0, 0, 0};  // per edge list (Star, All: cursors[0]) the next entry to look at
    };

    Frame MakeFrame(const Corners& corners, const CVector3& normal) const {
        Frame frame;
        frame.corners = corners;
        frame.normal = normal;
        if (Has(corners, kMissing)) {
            frame.reach = EReach::All;
            return frame;
        }
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                if (corners[static_cast<size_t>(a)] >= 0 && corners[static_cast<size_t>(a)] == corners[static_cast<size_t>(b)]) {
                    frame.reach = EReach::Star;
                    frame.edges[0] = corners[static_cast<size_t>(a)];
                    frame.cursors[0] = static_cast<uint32_t>(Star(frame.edges[0]));
                    return frame;
                }
        int found = 0;
        ForEachEdgeOf(corners, [&](size_t edge) {
            frame.edges[found] = static_cast<int32_t>(edge);
            frame.cursors[found] = m_edgeStart[edge];
            ++found;
        });
        return frame;
    }

    // The lowest position still in the source that shares an edge with the
    // frame's triangle and joins its normal, or -1 when none is left.
    int32_t NextNeighbour(Frame& frame, const CCreaseTest& crease) {
        auto joins = [&](size_t position) {
            return m_state[position] == kIn && crease.Joins(frame.normal.Dot(m_normals[position]));
        };
        if (frame.reach == EReach::Star) {
            const size_t end = StarEnd(frame.edges[0]);
            for (size_t s = frame.cursors[0]; s < end; ++s)
                if (joins(static_cast<size_t>(m_stars[s]))) {
                    frame.cursors[0] = static_cast<uint32_t>(s);
                    return m_stars[s];
                }
            frame.cursors[0] = static_cast<uint32_t>(end);
            return -1;
        }
        if (frame.reach == EReach::All) {
            const Corners& from = frame.corners;
            for (size_t i = frame.cursors[0]; i < m_items.size(); ++i) {
                if (m_first[i] != static_cast<int32_t>(i)) continue;
                const Corners& other = m_corners[i];
                if (((Has(other, from[0]) && Has(other, from[1])) || (Has(other, from[1]) && Has(other, from[2])) ||
                     (Has(other, from[2]) && Has(other, from[0]))) &&
                    joins(i)) {
                    frame.cursors[0] = static_cast<uint32_t>(i);
                    return static_cast<int32_t>(i);
                }
            }
            frame.cursors[0] = static_cast<uint32_t>(m_items.size());
            return -1;
        }
        int32_t best = -1;
        for (int e = 0; e < 3 && frame.edges[e] >= 0; ++e) {
            const auto edge = static_cast<size_t>(frame.edges[e]);
            const size_t at = FirstJoining(edge, frame.cursors[e], frame.normal, crease);
            frame.cursors[e] = static_cast<uint32_t>(at);
            if (at < m_edgeStart[edge + 1] && (best < 0 || m_edgeEntries[at] < best)) best = m_edgeEntries[at];
        }
        return best;
    }

    // The listed vertices among the corners, each once; how many.
    static int DistinctListed(const Corners& corners, std::array<int32_t, 3>& distinct) {
        int count = 0;
        for (int32_t number : corners)
            if (number >= 0 && std::find(distinct.begin(), distinct.begin() + count, number) == distinct.begin() + count)
                distinct[static_cast<size_t>(count++)] = number;
        return count;
    }

    // Calls visit with each edge list of the triangle of these corners: one
    // per pair of its distinct listed corners (a pair no source triangle
    // has is skipped).
    template <class Visit>
    void ForEachEdgeOf(const Corners& corners, Visit&& visit) const {
        std::array<int32_t, 3> distinct{};
        const int count = DistinctListed(corners, distinct);
        for (int a = 0; a < count; ++a)
            for (int b = a + 1; b < count; ++b) {
                const uint64_t key = EdgeKey(distinct[static_cast<size_t>(a)], distinct[static_cast<size_t>(b)]);
                const auto at = std::lower_bound(m_edgeKeys.begin(), m_edgeKeys.end(), key);
                if (at != m_edgeKeys.end() && *at == key) visit(static_cast<size_t>(at - m_edgeKeys.begin()));
            }
    }

    static uint64_t EdgeKey(int32_t x, int32_t y) {
        const auto low = static_cast<uint64_t>(std::min(x, y)), high = static_cast<uint64_t>(std::max(x, y));
        return low << 32 | high;
    }

    // Every source triangle in the list of each of its edges, ascending by
    // position; a long list also gets its tree of normal bounds. The pairs
    // are sorted by their two vertex numbers with two counting passes (the
    // positions come in ascending and stay in that order), so building the
    // lists costs the list and its vertices, not a comparison sort.
    void BuildEdges() {
        struct SPair {
            int32_t low, high, position;
        };
        std::vector<SPair> pairs;
        pairs.reserve(3 * m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_state[i] != kIn) continue;
            std::array<int32_t, 3> seen{};
            const int distinct = DistinctListed(m_corners[i], seen);
            for (int a = 0; a < distinct; ++a)
                for (int b = a + 1; b < distinct; ++b) {
                    const int32_t x = seen[static_cast<size_t>(a)], y = seen[static_cast<size_t>(b)];
                    pairs.push_back({std::min(x, y), std::max(x, y), static_cast<int32_t>(i)});
                }
        }
        std::vector<SPair> sorted(pairs.size());
        std::vector<uint32_t> starts(m_vertices.size() + 1);
        auto countingPass = [&](const std::vector<SPair>& from, std::vector<SPair>& into, int32_t SPair::*field) {
            std::fill(starts.begin(), starts.end(), 0u);
            for (const SPair& pair : from) ++starts[static_cast<size_t>(pair.*field) + 1];
            for (size_t v = 1; v < starts.size(); ++v) starts[v] += starts[v - 1];
            for (const SPair& pair : from) into[starts[static_cast<size_t>(pair.*field)]++] = pair;
        };
        countingPass(pairs, sorted, &SPair::high);
        countingPass(sorted, pairs, &SPair::low);
        m_edgeEntries.resize(pairs.size());
        m_edgeStart.clear();
        m_edgeKeys.clear();
        for (size_t k = 0; k < pairs.size(); ++k) {
            const uint64_t key = EdgeKey(pairs[k].low, pairs[k].high);
            if (m_edgeKeys.empty() || m_edgeKeys.back() != key) {
                m_edgeKeys.push_back(key);
                m_edgeStart.push_back(static_cast<uint32_t>(k));
            }
            m_edgeEntries[k] = pairs[k].position;
        }
        m_edgeStart.push_back(static_cast<uint32_t>(pairs.size()));
        m_treeAt.assign(m_edgeKeys.size(), kNoTree);
        for (size_t edge = 0; edge < m_edgeKeys.size(); ++edge)
            if (m_edgeStart[edge + 1] - m_edgeStart[edge] > kLongEdge) BuildTree(edge);
    }

    // A long edge list keeps a tree over its entries whose nodes bound the
    // normals of the triangles below them still in the source: a search
    // skips every part whose normals cannot join, so many triangles on one
    // edge facing apart are not looked at again and again.
    struct SBounds {
        float low[3];
        float high[3];
        uint32_t living;  // entries below still in the source
        uint32_t wild;    // of them, normals that are not finite numbers
    };

    static size_t Leaves(size_t count) { return std::bit_ceil(count); }

    void BuildTree(size_t edge) {
        const size_t begin = m_edgeStart[edge], count = m_edgeStart[edge + 1] - begin, leaves = Leaves(count);
        m_treeAt[edge] = m_tree.size();
        m_tree.resize(m_tree.size() + 2 * leaves, Empty());
        SBounds* tree = &m_tree[m_treeAt[edge]];
        for (size_t j = 0; j < count; ++j) {
            const CVector3& n = m_normals[static_cast<size_t>(m_edgeEntries[begin + j])];
            SBounds& leaf = tree[leaves + j];
            leaf = {{n.x, n.y, n.z}, {n.x, n.y, n.z}, 1, std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) ? 0u : 1u};
        }
        for (size_t node = leaves - 1; node >= 1; --node) Merge(tree, node);
    }

    static SBounds Empty() {
        constexpr float kHuge = std::numeric_limits<float>::infinity();
        return {{kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge}, 0, 0};
    }

    static void Merge(SBounds* tree, size_t node) {
        const SBounds& left = tree[2 * node];
        const SBounds& right = tree[2 * node + 1];
        SBounds& into = tree[node];
        for (int i = 0; i < 3; ++i) {
            into.low[i] = std::min(left.low[i], right.low[i]);
            into.high[i] = std::max(left.high[i], right.high[i]);
        }
        into.living = left.living + right.living;
        into.wild = left.wild + right.wild;
    }

    void RemoveFromTree(size_t edge, size_t entry) {
        const size_t leaves = Leaves(m_edgeStart[edge + 1] - m_edgeStart[edge]);
        SBounds* tree = &m_tree[m_treeAt[edge]];
        size_t node = leaves + entry;
        tree[node] = Empty();
        for (node /= 2; node >= 1; node /= 2) Merge(tree, node);
    }

    // Whether some normal within the bounds may join normal: the largest dot
    // product over the box, with room for the rounding of a product of
    // single-precision numbers, against the least that joins.
    static bool MayJoin(const SBounds& bounds, const CVector3& normal, double lowest) {
        if (bounds.living == 0) return false;
        if (bounds.wild != 0) return true;
        const double n[3] = {normal.x, normal.y, normal.z};
        double largest = 0.0, size = 0.0;
        for (int i = 0; i < 3; ++i) {
            largest += std::max(n[i] * bounds.low[i], n[i] * bounds.high[i]);
            size += std::abs(n[i]) * std::max(std::abs(static_cast<double>(bounds.low[i])),
                                              std::abs(static_cast<double>(bounds.high[i])));
        }
        // Not a number (a normal of the frame that is none): look closer.
        return !(largest + 1e-5 * (1.0 + size) < lowest);
    }

    // The first entry of the edge list from entry `from` on whose triangle
    // is still in the source and joins normal; the list's end when none.
    size_t FirstJoining(size_t edge, size_t from, const CVector3& normal, const CCreaseTest& crease) const {
        const size_t begin = m_edgeStart[edge], end = m_edgeStart[edge + 1];
        auto joins = [&](size_t entry) {
            const auto position = static_cast<size_t>(m_edgeEntries[entry]);
            return m_state[position] == kIn && crease.Joins(normal.Dot(m_normals[position]));
        };
        if (m_treeAt[edge] == kNoTree) {
            for (size_t entry = from; entry < end; ++entry)
                if (joins(entry)) return entry;
            return end;
        }
        const double lowest = crease.LowestJoining();
        const SBounds* tree = &m_tree[m_treeAt[edge]];
        const size_t leaves = Leaves(end - begin);
        // Depth first, left to right, over the nodes that reach past from.
        size_t stack[64];
        size_t depth = 0;
        stack[depth++] = 1;
        while (depth > 0) {
            const size_t node = stack[--depth];
            // The entries below node: [first, last).
            const auto level = static_cast<unsigned>(std::bit_width(node) - 1);
            const size_t span = leaves >> level;
            const size_t first = begin + (node - (size_t{1} << level)) * span, last = first + span;
            if (last <= from || first >= end || !MayJoin(tree[node], normal, lowest)) continue;
            if (span == 1) {
                if (joins(first)) return first;
                continue;
            }
            stack[depth++] = 2 * node + 1;
            stack[depth++] = 2 * node;
        }
        return end;
    }

    // The vertex's number, a new one when the list meets it first.
    int32_t NumberOrAdd(CVertex* vertex, std::vector<int32_t>& uses) {
        if (vertex == nullptr) return kMissing;
        const int32_t known = NumberOf(vertex);
        if (known >= 0) return known;
        const auto number = static_cast<int32_t>(m_vertices.size());
        m_vertices.push_back(vertex);
        m_savedNumbers.push_back(vertex->listIndex);
        vertex->listIndex = number;
        uses.push_back(0);
        return number;
    }
    int32_t NumberOf(const CVertex* vertex) const {
        if (vertex == nullptr) return kMissing;
        const int32_t number = vertex->listIndex;
        if (number >= 0 && static_cast<size_t>(number) < m_vertices.size() &&
            m_vertices[static_cast<size_t>(number)] == vertex)
            return number;
        return kUnlisted;
    }

    // A triangle's first corner that is not missing, the one its repeats
    // are looked for at; -1 when all are missing.
    static int32_t KeyOf(const Corners& corners) {
        for (int32_t number : corners)
            if (number >= 0) return number;
        return kMissing;
    }

    // Points each entry whose triangle was listed before at that first
    // entry and takes it out of the source; true when there was one. An
    // entry and its repeats share their corners, so they meet in the star
    // of their first corner (the triangles with no corner at all are given).
    bool MarkRepeats(const std::vector<int32_t>& cornerless) {
        bool found = MarkRepeatsAmong(cornerless);
        std::vector<int32_t> keyed;
        for (size_t v = 0; v + 1 < m_starStart.size(); ++v) {
            const size_t start = m_starStart[v], end = m_starStart[v + 1];
            if (end - start < 2) continue;
            keyed.clear();
            for (size_t s = start; s < end; ++s) {
                const int32_t position = m_stars[s];
                // A triangle with this vertex at two corners is in the star twice, side by side.
                if (s > start && m_stars[s - 1] == position) continue;
                if (KeyOf(m_corners[static_cast<size_t>(position)]) == static_cast<int32_t>(v)) keyed.push_back(position);
            }
            if (keyed.size() >= 2 && MarkRepeatsAmong(keyed)) found = true;
        }
        return found;
    }

    // The same among the given entries, ascending.
    bool MarkRepeatsAmong(const std::vector<int32_t>& positions) {
        bool found = false;
        auto repeat = [&](int32_t first, int32_t later) {
            m_first[static_cast<size_t>(later)] = first;
            m_state[static_cast<size_t>(later)] = kOut;
            found = true;
        };
        if (positions.size() <= 16) {
            for (size_t a = 0; a < positions.size(); ++a) {
                const int32_t first = positions[a];
                if (m_first[static_cast<size_t>(first)] != first) continue;
                for (size_t b = a + 1; b < positions.size(); ++b)
                    if (m_items[static_cast<size_t>(positions[b])] == m_items[static_cast<size_t>(first)])
                        repeat(first, positions[b]);
            }
            return found;
        }
        // Many around one vertex (a fan): sorted by triangle, then position.
        std::vector<std::pair<const CTriangle*, int32_t>> sorted;
        sorted.reserve(positions.size());
        for (int32_t position : positions) sorted.emplace_back(m_items[static_cast<size_t>(position)], position);
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return std::less<const CTriangle*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
        });
        for (size_t k = 1; k < sorted.size(); ++k) {
            size_t run = k - 1;
            while (k < sorted.size() && sorted[k].first == sorted[run].first) repeat(sorted[run].second, sorted[k++].second);
        }
        return found;
    }

    // Leaves in the stars only the first entries of their triangles.
    void DropRepeatsFromStars() {
        size_t kept = 0;
        for (size_t v = 0; v + 1 < m_starStart.size(); ++v) {
            const size_t start = m_starStart[v], end = m_starStart[v + 1];
            m_starStart[v] = kept;
            for (size_t s = start; s < end; ++s)
                if (m_first[static_cast<size_t>(m_stars[s])] == m_stars[s]) m_stars[kept++] = m_stars[s];
        }
        m_starStart.back() = kept;
        m_stars.resize(kept);
    }

    // Each vertex's star: the positions of the listed triangles using it,
    // once per corner, ascending (after DropRepeatsFromStars the first
    // positions only).
    void BuildStars(const std::vector<int32_t>& uses) {
        m_starStart.resize(uses.size() + 1);
        m_starStart[0] = 0;
        for (size_t v = 0; v < uses.size(); ++v) m_starStart[v + 1] = m_starStart[v] + static_cast<size_t>(uses[v]);
        m_stars.resize(m_starStart.back());
        std::vector<size_t> fill(m_starStart.begin(), m_starStart.end() - 1);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == nullptr) continue;
            for (int32_t number : m_corners[i])
                if (number >= 0) m_stars[fill[static_cast<size_t>(number)]++] = static_cast<int32_t>(i);
        }
    }
    size_t Star(int32_t number) const { return number >= 0 ? m_starStart[static_cast<size_t>(number)] : 0; }
    size_t StarEnd(int32_t number) const { return number >= 0 ? m_starStart[static_cast<size_t>(number) + 1] : 0; }

    const std::vector<CTriangle*>& m_items;
    std::vector<int32_t> m_first;           // per entry: the first position of its triangle
    std::vector<uint8_t> m_state;           // per first position: kIn while the source holds it
    std::vector<CVector3> m_normals;        // per first position: the face normal
    std::vector<Corners> m_corners;         // per first position: the corners' numbers
    std::vector<CVertex*> m_vertices;       // by number
    std::vector<int32_t> m_savedNumbers;    // by number: the vertex's listIndex before
    std::vector<size_t> m_starStart;        // by number: where its star starts in m_stars
    std::vector<int32_t> m_stars;
    std::vector<uint64_t> m_edgeKeys;       // the edges (pairs of vertex numbers), ascending
    std::vector<uint32_t> m_edgeStart;      // by edge: where its list starts in m_edgeEntries
    std::vector<int32_t> m_edgeEntries;     // the source positions along each edge, ascending
    std::vector<size_t> m_treeAt;           // by edge: where its tree starts in m_tree, or kNoTree
    std::vector<SBounds> m_tree;
    std::vector<int32_t> m_taken;           // the positions the flood took, in order
    std::vector<Frame> m_stack;
};

}  // namespace

void CSmoothingGroup::AddTriangle(CTriangle* triangle) {
    triangles.Add(triangle);
    triangle->smoothingGroup = this;
}

void CSmoothingGroup::RemoveTriangle(CTriangle* triangle) {
    triangles.Remove(triangle);
    triangle->smoothingGroup = nullptr;
}

void CSmoothingGroup::RemoveTriangles(const std::unordered_set<const CTriangle*>& doomed) {
    if (doomed.empty()) return;
    std::erase_if(triangles.Items(), [&](CTriangle* t) {
        if (doomed.count(t) == 0) return false;
        t->smoothingGroup = nullptr;
        return true;
    });
}

int CSmoothingGroup::IndexOfTriangle(const CTriangle* triangle) const { return triangles.Find(triangle); }

void CSmoothingGroup::ComputeFaceNormals() {
    for (CTriangle* triangle : triangles) triangle->ComputeFaceNormal();
}

void CSmoothingGroup::Dissolve() {
    for (CTriangle* triangle : triangles) {
        for (CVector3& cornerNormal : triangle->cornerNormals) cornerNormal = triangle->faceNormal;
        triangle->smoothingGroup = nullptr;
    }
    triangles.RemoveAll();
}

void CSmoothingGroup::SelectTriangles(bool select) {
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, true);
}

void CSmoothingGroup::SelectTrianglesOnly(bool select) {
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, false);
}

void CSmoothingGroup::GrowByAngle(CTriangle* seed, float maxAngle, CSmoothingGroup* source) {
    CSplitSource(source).FloodFrom(this, seed, CCreaseTest(maxAngle));
}

int CSmoothingGroup::AutoSplit(float maxAngleDegrees, const Creator& createGroup) {
    const float maxAngle = static_cast<float>(maxAngleDegrees * kDegreesToRadians);
    const CCreaseTest crease(maxAngle);
    int number = 1;
    CSplitSource source(this);
    for (size_t i = 0; i < source.Size(); ++i) {
        if (!source.InSource(i)) continue;
        CSmoothingGroup* part = createGroup(AutoName(number));
        ++number;
        if (part == nullptr) break;
        source.TakeAndFlood(part, i, crease);
    }
    // Drop every entry that now belongs elsewhere (all of them, unless the
    // creator failed), keeping list and links in step.
    source.DropTaken(triangles.Items());
    return number;
}

void CSmoothingGroup::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << name;
    else
        ar >> name;
}
