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
// split: per list position the corners as vertex numbers, the face normal,
// whether the triangle still belongs to the source and the edges it lies
// on; per vertex the positions of the listed triangles using it (its star);
// per edge the positions of the source triangles along it. A flood then
// finds edge neighbours and compares angles in these arrays alone and
// touches a triangle object only to take it. A triangle listed more than
// once counts at its first position, as a search of the list would find it.
//
// Numbering borrows one scratch field and gives its values back: each
// vertex's listIndex holds its number while the object lives, so a vertex
// met again is known without probing a table. A number is believed only
// where the arrays hold that vertex at that number, so whatever the field
// held before cannot mislead. Triangles listed again are found among the
// entries sharing their lowest-numbered corner, in the stars, so the
// triangle objects are only read. The list must not change while this
// lives, but for DropTaken at the end (the floods only add the triangles
// they take to other groups).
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
        std::vector<uint32_t> uses;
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
        MarkRepeatsAmong(cornerless);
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
        const auto position = static_cast<int32_t>(m_first[entry]);
        m_taken.clear();
        Take(static_cast<size_t>(position));
        Flood(position, crease);
        MoveTaken(into);
    }

    // The flood from a triangle that may lie outside the list: its corners
    // numbered as the list's triangles know them.
    void FloodFrom(CSmoothingGroup* into, const CTriangle* seed, const CCreaseTest& crease) {
        for (int c = 0; c < 3; ++c) m_seedCorners[static_cast<size_t>(c)] = NumberOf(seed->vertices[c]);
        m_seedNormal = seed->faceNormal;
        FindSeedEdges();
        m_taken.clear();
        Flood(kSeed, crease);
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
    static constexpr uint32_t kLongEdge = 32;

    using Corners = std::array<int32_t, 3>;
    // Per triangle, for each corner k, the edge from corner k to corner
    // k + 1, or -1 where that pair of corners makes no edge (a corner
    // missing, the same vertex twice, or a pair an earlier corner already
    // made).
    using EdgeIds = std::array<int32_t, 3>;
    // A corner that is missing is -1; a vertex no listed triangle uses, -2.
    static constexpr int32_t kMissing = -1;
    static constexpr int32_t kUnlisted = -2;
    // The frame of a seed outside the list (its data in m_seed*).
    static constexpr int32_t kSeed = -1;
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
    void Flood(int32_t start, const CCreaseTest& crease) {
        m_stack.clear();
        m_stack.push_back(MakeFrame(start));
        while (!m_stack.empty()) {
            const int32_t position = NextNeighbour(m_stack.back(), crease);
            if (position < 0) {
                m_stack.pop_back();
                continue;
            }
            Take(static_cast<size_t>(position));
            m_stack.push_back(MakeFrame(position));
        }
    }

    // The flood decides on the flat arrays alone and notes what it takes.
    // Only a long edge list has more to update: its tree.
    void Take(size_t position) {
        m_state[position] = kOut;
        m_taken.push_back(static_cast<int32_t>(position));
        if (m_treeAt.empty()) return;
        for (const int32_t edge : m_edges[position]) {
            if (edge < 0 || !IsLong(static_cast<size_t>(edge))) continue;
            const auto begin = m_edgeEntries.begin() + static_cast<std::ptrdiff_t>(m_edgeStart[static_cast<size_t>(edge)]);
            const auto end = m_edgeEntries.begin() + static_cast<std::ptrdiff_t>(m_edgeStart[static_cast<size_t>(edge) + 1]);
            const auto at = std::lower_bound(begin, end, static_cast<int32_t>(position));
            if (at != end && *at == static_cast<int32_t>(position))
                RemoveFromTree(static_cast<size_t>(edge), static_cast<size_t>(at - begin));
        }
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

    // A frame holds its triangle's position (the seed's data are kept
    // aside) and where it has got to: small, as a flood through a large
    // mesh can stack a frame for nearly every triangle.
    struct Frame {
        int32_t position;
        // Edges: per edge the next entry to look at; Star: cursors[0] in the
        // star of vertex cursors[1]; All: cursors[0] in the list.
        uint32_t cursors[3];
        EReach reach;
        // Edges: bit e set when the entry at cursors[e] is known to join.
        uint8_t joining;
    };

    const Corners& CornersOf(int32_t position) const {
        return position == kSeed ? m_seedCorners : m_corners[static_cast<size_t>(position)];
    }
    const CVector3& NormalOf(int32_t position) const {
        return position == kSeed ? m_seedNormal : m_normals[static_cast<size_t>(position)];
    }
    const EdgeIds& EdgesOf(int32_t position) const {
        return position == kSeed ? m_seedEdges : m_edges[static_cast<size_t>(position)];
    }

    Frame MakeFrame(int32_t position) const {
        Frame frame{position, {0, 0, 0}, EReach::Edges, 0};
        const Corners& corners = CornersOf(position);
        if (Has(corners, kMissing)) {
            frame.reach = EReach::All;
            return frame;
        }
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                if (corners[static_cast<size_t>(a)] >= 0 && corners[static_cast<size_t>(a)] == corners[static_cast<size_t>(b)]) {
                    frame.reach = EReach::Star;
                    frame.cursors[0] = Star(corners[static_cast<size_t>(a)]);
                    frame.cursors[1] = static_cast<uint32_t>(corners[static_cast<size_t>(a)]);
                    return frame;
                }
        const EdgeIds& edges = EdgesOf(position);
        for (size_t e = 0; e < 3; ++e)
            if (edges[e] >= 0) frame.cursors[e] = m_edgeStart[static_cast<size_t>(edges[e])];
        return frame;
    }

    // The lowest position still in the source that shares an edge with the
    // frame's triangle and joins its normal, or -1 when none is left.
    int32_t NextNeighbour(Frame& frame, const CCreaseTest& crease) {
        const CVector3& normal = NormalOf(frame.position);
        auto joins = [&](size_t position) {
            return m_state[position] == kIn && crease.Joins(normal.Dot(m_normals[position]));
        };
        if (frame.reach == EReach::Star) {
            const size_t end = StarEnd(static_cast<int32_t>(frame.cursors[1]));
            for (size_t s = frame.cursors[0]; s < end; ++s)
                if (joins(static_cast<size_t>(m_stars[s]))) {
                    frame.cursors[0] = static_cast<uint32_t>(s);
                    return m_stars[s];
                }
            frame.cursors[0] = static_cast<uint32_t>(end);
            return -1;
        }
        if (frame.reach == EReach::All) {
            const Corners& from = CornersOf(frame.position);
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
        const EdgeIds& edges = EdgesOf(frame.position);
        int32_t best = -1;
        for (size_t e = 0; e < 3; ++e) {
            if (edges[e] < 0) continue;
            const auto edge = static_cast<size_t>(edges[e]);
            const uint8_t bit = static_cast<uint8_t>(1u << e);
            size_t at = frame.cursors[e];
            if ((frame.joining & bit) != 0) {
                // Known to join: only whether a deeper frame took it meanwhile.
                if (m_state[static_cast<size_t>(m_edgeEntries[at])] == kIn) {
                    if (best < 0 || m_edgeEntries[at] < best) best = m_edgeEntries[at];
                    continue;
                }
                ++at;
            }
            at = FirstJoining(edge, at, normal, crease);
            frame.cursors[e] = static_cast<uint32_t>(at);
            if (at < m_edgeStart[edge + 1]) {
                frame.joining |= bit;
                if (best < 0 || m_edgeEntries[at] < best) best = m_edgeEntries[at];
            } else {
                frame.joining &= static_cast<uint8_t>(~bit);
            }
        }
        return best;
    }

    // Whether corner k and corner k + 1 make an edge of their own: both
    // listed, not the same vertex, and not the pair of an earlier corner.
    static bool MakesEdge(const Corners& corners, size_t k) {
        const int32_t a = corners[k], b = corners[(k + 1) % 3];
        if (a < 0 || b < 0 || a == b) return false;
        for (size_t j = 0; j < k; ++j) {
            const int32_t x = corners[j], y = corners[(j + 1) % 3];
            if ((x == a && y == b) || (x == b && y == a)) return false;
        }
        return true;
    }

    // The seed's edges: each pair of its corners that some source triangle
    // holds, found in the star of one of the two.
    void FindSeedEdges() {
        m_seedEdges = {-1, -1, -1};
        for (size_t k = 0; k < 3; ++k) {
            if (!MakesEdge(m_seedCorners, k)) continue;
            const int32_t a = m_seedCorners[k], b = m_seedCorners[(k + 1) % 3];
            const int32_t walked = StarEnd(a) - Star(a) <= StarEnd(b) - Star(b) ? a : b;
            for (size_t s = Star(walked); s < StarEnd(walked) && m_seedEdges[k] < 0; ++s) {
                const auto position = static_cast<size_t>(m_stars[s]);
                const Corners& corners = m_corners[position];
                for (size_t j = 0; j < 3; ++j) {
                    const int32_t x = corners[j], y = corners[(j + 1) % 3];
                    if (m_edges[position][j] >= 0 && ((x == a && y == b) || (x == b && y == a))) {
                        m_seedEdges[k] = m_edges[position][j];
                        break;
                    }
                }
            }
        }
    }

    // Every source triangle in the list of each of its edges, ascending by
    // position, and each triangle's edges beside its corners; a long list
    // also gets its tree of normal bounds. One pass over the stars in vertex
    // order: an edge is made at its lower-numbered vertex, from the star
    // entries holding the other one, and before that the triangles listed
    // again whose lowest corner is this vertex are found. So building the
    // lists costs the list and its vertices, no sort of them all.
    void BuildEdges() {
        const size_t count = m_items.size();
        m_edges.assign(count, EdgeIds{-1, -1, -1});
        m_edgeEntries.reserve(3 * count);
        m_edgeStart.reserve(3 * count / 2 + 2);
        m_edgeStart.clear();
        struct SEnd {
            int32_t other, position, corner;
        };
        std::vector<SEnd> ends;
        std::vector<int32_t> keyed;
        for (size_t v = 0; v + 1 < m_starStart.size(); ++v) {
            const size_t start = m_starStart[v], end = m_starStart[v + 1];
            const auto vertex = static_cast<int32_t>(v);
            if (end - start >= 2) {
                keyed.clear();
                for (size_t s = start; s < end; ++s) {
                    const int32_t position = m_stars[s];
                    // A triangle with this vertex at two corners is in the star twice, side by side.
                    if (s > start && m_stars[s - 1] == position) continue;
                    if (KeyOf(m_corners[static_cast<size_t>(position)]) == vertex) keyed.push_back(position);
                }
                if (keyed.size() >= 2) MarkRepeatsAmong(keyed);
            }
            ends.clear();
            for (size_t s = start; s < end; ++s) {
                const int32_t position = m_stars[s];
                if (m_state[static_cast<size_t>(position)] != kIn || (s > start && m_stars[s - 1] == position)) continue;
                const Corners& corners = m_corners[static_cast<size_t>(position)];
                for (size_t k = 0; k < 3; ++k) {
                    const int32_t a = corners[k], b = corners[(k + 1) % 3];
                    if (std::min(a, b) == vertex && MakesEdge(corners, k))
                        ends.push_back({std::max(a, b), position, static_cast<int32_t>(k)});
                }
            }
            // By the other vertex, positions ascending within (they come
            // ascending from the star): usually a handful, sorted by insertion.
            auto before = [](const SEnd& x, const SEnd& y) {
                return x.other < y.other || (x.other == y.other && x.position < y.position);
            };
            if (ends.size() > 32) {
                std::sort(ends.begin(), ends.end(), before);
            } else {
                for (size_t i = 1; i < ends.size(); ++i) {
                    const SEnd value = ends[i];
                    size_t j = i;
                    for (; j > 0 && before(value, ends[j - 1]); --j) ends[j] = ends[j - 1];
                    ends[j] = value;
                }
            }
            for (size_t i = 0; i < ends.size(); ++i) {
                if (i == 0 || ends[i].other != ends[i - 1].other) {
                    if (i > 0) FinishEdge();
                    m_edgeStart.push_back(static_cast<uint32_t>(m_edgeEntries.size()));
                }
                m_edges[static_cast<size_t>(ends[i].position)][static_cast<size_t>(ends[i].corner)] =
                    static_cast<int32_t>(m_edgeStart.size() - 1);
                m_edgeEntries.push_back(ends[i].position);
            }
            if (!ends.empty()) FinishEdge();
        }
        m_edgeStart.push_back(static_cast<uint32_t>(m_edgeEntries.size()));
    }

    // The edge begun last has all its entries: a long one gets its tree.
    void FinishEdge() {
        const size_t edge = m_edgeStart.size() - 1, count = m_edgeEntries.size() - m_edgeStart[edge];
        if (count > kLongEdge) BuildTree(edge, count);
    }

    bool IsLong(size_t edge) const { return m_edgeStart[edge + 1] - m_edgeStart[edge] > kLongEdge; }

    // Where the tree of a long edge starts in m_tree.
    size_t TreeOf(size_t edge) const {
        const auto at = std::lower_bound(m_treeAt.begin(), m_treeAt.end(), std::pair<size_t, size_t>(edge, 0));
        return at->second;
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

    void BuildTree(size_t edge, size_t count) {
        const size_t begin = m_edgeStart[edge], leaves = Leaves(count);
        m_treeAt.emplace_back(edge, m_tree.size());
        m_tree.resize(m_tree.size() + 2 * leaves, Empty());
        SBounds* tree = &m_tree[m_treeAt.back().second];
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
        SBounds* tree = &m_tree[TreeOf(edge)];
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
        if (end - begin <= kLongEdge) {
            for (size_t entry = from; entry < end; ++entry)
                if (joins(entry)) return entry;
            return end;
        }
        if (from >= end) return end;
        const double lowest = crease.LowestJoining();
        const SBounds* tree = &m_tree[TreeOf(edge)];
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
    int32_t NumberOrAdd(CVertex* vertex, std::vector<uint32_t>& uses) {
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

    // The vertex a triangle's repeats are looked for at: its lowest-numbered
    // listed corner, so it is met before any edge of the triangle is made;
    // -1 when all corners are missing.
    static int32_t KeyOf(const Corners& corners) {
        int32_t key = kMissing;
        for (int32_t number : corners)
            if (number >= 0 && (key < 0 || number < key)) key = number;
        return key;
    }

    // Points each entry whose triangle was listed before, among the given
    // entries (ascending), at that first entry and takes it out of the
    // source. An entry and its repeats share their corners, so they meet in
    // the star of their key corner (the triangles with no corner at all are
    // given together).
    void MarkRepeatsAmong(const std::vector<int32_t>& positions) {
        auto repeat = [&](int32_t first, int32_t later) {
            m_first[static_cast<size_t>(later)] = first;
            m_state[static_cast<size_t>(later)] = kOut;
        };
        if (positions.size() <= 16) {
            for (size_t a = 0; a < positions.size(); ++a) {
                const int32_t first = positions[a];
                if (m_first[static_cast<size_t>(first)] != first) continue;
                for (size_t b = a + 1; b < positions.size(); ++b)
                    if (m_items[static_cast<size_t>(positions[b])] == m_items[static_cast<size_t>(first)])
                        repeat(first, positions[b]);
            }
            return;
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
    }

    // Each vertex's star: the positions of the listed triangles using it,
    // once per corner, ascending. Entries of triangles listed again stay,
    // out of the source.
    void BuildStars(const std::vector<uint32_t>& uses) {
        m_starStart.resize(uses.size() + 1);
        m_starStart[0] = 0;
        for (size_t v = 0; v < uses.size(); ++v) m_starStart[v + 1] = m_starStart[v] + uses[v];
        m_stars.resize(m_starStart.back());
        std::vector<uint32_t> fill(m_starStart.begin(), m_starStart.end() - 1);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == nullptr) continue;
            for (int32_t number : m_corners[i])
                if (number >= 0) m_stars[fill[static_cast<size_t>(number)]++] = static_cast<int32_t>(i);
        }
    }
    uint32_t Star(int32_t number) const { return number >= 0 ? m_starStart[static_cast<size_t>(number)] : 0; }
    uint32_t StarEnd(int32_t number) const { return number >= 0 ? m_starStart[static_cast<size_t>(number) + 1] : 0; }

    const std::vector<CTriangle*>& m_items;
    std::vector<int32_t> m_first;           // per entry: the first position of its triangle
    std::vector<uint8_t> m_state;           // per first position: kIn while the source holds it
    std::vector<CVector3> m_normals;        // per first position: the face normal
    std::vector<Corners> m_corners;         // per first position: the corners' numbers
    std::vector<EdgeIds> m_edges;           // per source position: its edges
    std::vector<CVertex*> m_vertices;       // by number
    std::vector<int32_t> m_savedNumbers;    // by number: the vertex's listIndex before
    std::vector<uint32_t> m_starStart;      // by number: where its star starts in m_stars
    std::vector<int32_t> m_stars;
    std::vector<uint32_t> m_edgeStart;      // by edge: where its list starts in m_edgeEntries
    std::vector<int32_t> m_edgeEntries;     // the source positions along each edge, ascending
    std::vector<std::pair<size_t, size_t>> m_treeAt;  // the long edges, ascending, and where their trees start
    std::vector<SBounds> m_tree;
    std::vector<int32_t> m_taken;           // the positions the flood took, in order
    std::vector<Frame> m_stack;
    Corners m_seedCorners{};                // a seed outside the list: its corners, normal and edges
    CVector3 m_seedNormal;
    EdgeIds m_seedEdges{-1, -1, -1};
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
