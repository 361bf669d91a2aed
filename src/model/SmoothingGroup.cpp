#include "model/SmoothingGroup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "model/Geometry.h"
#include "model/ShownNormal.h"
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
// split, read once and shared by all of them: per list position the
// corners as vertex numbers, the face normal, whether the triangle still
// belongs to the source and, per corner, what lies across the edge to the
// next corner (on an ordinary surface the one triangle there). A flood
// then finds edge neighbours and compares angles in these arrays alone and
// touches a triangle object only to take it. A triangle listed more than
// once counts at its first position, as a search of the list would find it.
//
// Numbering borrows one scratch field and gives its values back: each
// vertex's listIndex holds its number while the object lives, so a vertex
// met again is known without probing a table. A number is believed only
// where the arrays hold that vertex at that number, so whatever the field
// held before cannot mislead. Triangles listed again are found among the
// entries along one of their edges (or, without an edge, among the other
// triangles without one), so the triangle objects are only read. The list
// must not change while this lives, but for DropTaken at the end (the
// floods only add the triangles they take to other groups).
class CSplitSource {
public:
    explicit CSplitSource(const CSmoothingGroup* source) : m_items(source->triangles.Items()) {
        const size_t count = m_items.size();
        // Each entry is written once below before anything reads it.
        m_state = std::make_unique_for_overwrite<uint8_t[]>(count);
        m_nodes = std::make_unique_for_overwrite<SNode[]>(count);
        m_corners = std::make_unique_for_overwrite<Corners[]>(count);
        // A closed shell without holes has two vertices more than half its
        // triangles: room for the vertices of many such shells (welded
        // models), so these lists are not moved while being filled.
        const size_t vertices = count / 2 + kRoomForShells;
        m_vertices.reserve(vertices);
        m_savedNumbers.reserve(vertices);
        m_positions.reserve(vertices);
        // Per vertex number, the edges of source triangles whose lower vertex it is.
        std::vector<uint32_t> lows;
        lows.reserve(vertices + 1);
        std::vector<int32_t> edgeless;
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
            if (triangle == nullptr) {
                m_plain = false;
                m_state[i] = kOut;
                m_nodes[i] = {{kBorder, kBorder, kBorder}, {0.0f, 0.0f, 0.0f}};
                m_corners[i] = {kMissing, kMissing, kMissing};
                continue;
            }
            const CVector3& normal = triangle->faceNormal;
            m_nodes[i] = {{kBorder, kBorder, kBorder}, {normal.x, normal.y, normal.z}};
            Corners& corners = m_corners[i];
            for (int c = 0; c < 3; ++c) corners[static_cast<size_t>(c)] = NumberOrAdd(triangle->vertices[c], lows);
            const bool in = triangle->smoothingGroup == source;
            const EReach reach = ReachOf(corners);
            m_plain = m_plain && in && reach == EReach::Edges;
            m_state[i] = static_cast<uint8_t>(static_cast<uint8_t>(reach) << 1 | (in ? kIn : kOut));
            if (!in) continue;
            const int made = ForEachEdge(corners, [&](size_t, int32_t low, int32_t) { ++lows[static_cast<size_t>(low)]; });
            if (made == 0) edgeless.push_back(static_cast<int32_t>(i));
        }
        MarkRepeatsAmong(edgeless);
        BuildEdges(lows);
    }

    // A source handed over has given the numbers back already.
    ~CSplitSource() { GiveNumbersBack(); }
    CSplitSource(const CSplitSource&) = delete;
    CSplitSource& operator=(const CSplitSource&) = delete;

    size_t Size() const { return m_items.size(); }
    // Whether the triangle of the list entry still belongs to the source.
    bool InSource(size_t entry) const { return In(FirstOf(entry)); }

    // The triangle of the entry goes to into, followed by every triangle of
    // the source reachable from it across edges whose face normals join.
    void TakeAndFlood(CSmoothingGroup* into, size_t entry, const CCreaseTest& crease) {
        const size_t position = FirstOf(entry);
        m_taken.clear();
        Take(position);
        Flood(static_cast<int32_t>(position), crease);
        MoveTaken(into);
    }

    // The flood from a triangle that may lie outside the list: its corners
    // numbered as the list's triangles know them.
    void FloodFrom(CSmoothingGroup* into, const CTriangle* seed, const CCreaseTest& crease) {
        for (int c = 0; c < 3; ++c) m_seedCorners[static_cast<size_t>(c)] = NumberOf(seed->vertices[c]);
        m_seedNormal = seed->faceNormal;
        m_taken.clear();
        Flood(kSeed, crease);
        MoveTaken(into);
    }

    // The positions the last flood took, in the order taken.
    const std::vector<int32_t>& Taken() const { return m_taken; }

    // Whether every entry is a triangle of its own with three distinct
    // corners, all in the source when read.
    bool Plain() const { return m_plain && m_first.empty(); }

    // Gives the vertices their scratch field back and moves the list, the
    // corners' numbers, the vertices and their positions into layout; the
    // list is left empty. Only for a plain source whose every entry was
    // taken: the list no longer holds any of them.
    void HandOver(std::vector<CTriangle*>& items, SSplitLayout& layout) {
        GiveNumbersBack();
        layout.corners = std::move(m_corners);
        layout.triangles.swap(items);
        items.clear();
        layout.vertices = std::move(m_vertices);
        layout.positions = std::move(m_positions);
        m_vertices.clear();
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
    static constexpr size_t kRoomForShells = 128;
    static constexpr size_t kTriangleAhead = 32;
    static constexpr size_t kCornerAhead = 12;

    void GiveNumbersBack() {
        // The vertices are met again in the order numbered, spread over
        // memory: fetched ahead.
        for (size_t v = 0; v < m_vertices.size(); ++v) {
            if (v + kCornerAhead < m_vertices.size()) PrefetchAddress(m_vertices[v + kCornerAhead]);
            m_vertices[v]->listIndex = m_savedNumbers[v];
        }
    }

    // Edges with more triangles than this get a tree; shorter lists are read through.
    static constexpr size_t kLongEdge = 32;
    static constexpr size_t kNoTree = SIZE_MAX;

    using Corners = std::array<int32_t, 3>;
    // Per triangle, for each corner k, what lies across the edge from corner
    // k to corner k + 1: the one other source triangle on it (a position),
    // kBorder when there is none or the pair makes no edge of its own (a
    // corner missing, the same vertex twice, or the pair of an earlier
    // corner), or, for three or more triangles on the edge, kShared - s for
    // the list s of them all.
    using Links = std::array<int32_t, 3>;
    static constexpr int32_t kBorder = -1;
    static constexpr int32_t kShared = -2;
    // What a flood reads of the triangle it stands on, side by side.
    struct SNode {
        Links links;
        float normal[3];
        CVector3 Normal() const { return CVector3(normal[0], normal[1], normal[2]); }
    };
    // A corner that is missing is -1; a vertex no listed triangle uses, -2.
    static constexpr int32_t kMissing = -1;
    static constexpr int32_t kUnlisted = -2;
    // The frame of a seed outside the list (its data in m_seed*).
    static constexpr int32_t kSeed = -1;
    // Per position: bit 0 set while the source holds it, above it the
    // EReach of its frame.
    enum : uint8_t { kOut, kIn };
    bool In(size_t position) const { return (m_state[position] & kIn) != 0; }
    void TakeOut(size_t position) { m_state[position] &= static_cast<uint8_t>(~kIn); }

    size_t FirstOf(size_t entry) const { return m_first.empty() ? entry : static_cast<size_t>(m_first[entry]); }

    // The depth-first flood with an explicit stack instead of one call per
    // triangle, so a long chain in a large mesh cannot overflow the call
    // stack. Each frame asks for the joining edge neighbours of its triangle
    // one at a time, lowest list position first: the same visits, in the
    // same order, as the recursive walk over the whole source list, whose
    // other entries never share an edge. A neighbour a frame passed over
    // never joins it later (a triangle never returns to the source, and face
    // normals do not change), so each frame keeps a cursor per shared edge
    // and the next neighbour is the lowest position still in the source
    // after the cursors. Nothing is gathered per frame: k triangles on one
    // edge cost k frames, not k lists of k.
    void Flood(int32_t start, const CCreaseTest& crease) {
        m_stack.clear();
        m_cursorStack.clear();
        PushFrame(start, crease);
        while (!m_stack.empty()) {
            const int32_t position = NextNeighbour(m_stack.back(), crease);
            if (position < 0) {
                if (m_stack.back().cursored) m_cursorStack.pop_back();
                m_stack.pop_back();
                continue;
            }
            Take(static_cast<size_t>(position));
            PushFrame(position, crease);
        }
    }

    // The flood decides on the flat arrays alone and notes what it takes.
    // Only an edge with a tree has more to update.
    void Take(size_t position) {
        TakeOut(position);
        m_taken.push_back(static_cast<int32_t>(position));
        if (m_tree.empty()) return;
        for (const int32_t link : m_nodes[position].links) {
            if (link > kShared) continue;
            const auto shared = static_cast<size_t>(kShared - link);
            if (m_sharedTree[shared] == kNoTree) continue;
            const auto begin = m_sharedEntries.begin() + static_cast<std::ptrdiff_t>(m_sharedStart[shared]);
            const auto end = m_sharedEntries.begin() + static_cast<std::ptrdiff_t>(m_sharedStart[shared + 1]);
            const auto at = std::lower_bound(begin, end, static_cast<int32_t>(position));
            RemoveFromTree(shared, static_cast<size_t>(at - begin));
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
    // triangles along its edges (a seed outside the list gathers them once
    // from the stars of its corners). A corner held twice pairs with itself,
    // so every triangle around that corner is a neighbour: its star. A
    // missing corner pairs with the missing corners of others: the whole
    // list.
    enum class EReach : uint8_t { Edges, Gathered, Star, All };

    // A frame holds its triangle's position (the seed's data are kept
    // aside) and where it has got to: small, as a flood through a large
    // mesh can stack a frame for nearly every triangle. Frames that walk a
    // list keep their cursors on a stack of their own, in the same order:
    // Edges: per shared edge the next entry to look at; Gathered:
    // cursors[0] in m_gathered; Star: cursors[0] in the star of vertex
    // cursors[1]; All: cursors[0] in the list.
    struct Frame {
        int32_t position;
        EReach reach;
        // Edges: bit k set when the other triangle across edge k joins, or
        // for a shared edge the entry at cursor k does.
        uint8_t joining;
        bool cursored;  // its cursors are on top of m_cursorStack
    };
    using Cursors = std::array<uint32_t, 3>;

    const Corners& CornersOf(int32_t position) const {
        return position == kSeed ? m_seedCorners : m_corners[static_cast<size_t>(position)];
    }
    CVector3 NormalOf(int32_t position) const {
        return position == kSeed ? m_seedNormal : m_nodes[static_cast<size_t>(position)].Normal();
    }

    bool Joins(const CVector3& normal, size_t position, const CCreaseTest& crease) const {
        return In(position) && crease.Joins(normal.Dot(m_nodes[position].Normal()));
    }

    // The reach of a triangle with these corners (a seed outside the list
    // gathers its edge neighbours instead).
    static EReach ReachOf(const Corners& corners) {
        if (Has(corners, kMissing)) return EReach::All;
        if ((corners[0] >= 0 && (corners[0] == corners[1] || corners[0] == corners[2])) ||
            (corners[1] >= 0 && corners[1] == corners[2]))
            return EReach::Star;
        return EReach::Edges;
    }

    void PushFrame(int32_t position, const CCreaseTest& crease) {
        Frame& frame = m_stack.emplace_back(Frame{position, EReach::Edges, 0, false});
        frame.reach = position == kSeed ? ReachOf(m_seedCorners) : static_cast<EReach>(m_state[static_cast<size_t>(position)] >> 1);
        if (frame.reach != EReach::Edges) {
            frame.cursored = true;
            Cursors& cursors = m_cursorStack.emplace_back(Cursors{0, 0, 0});
            if (frame.reach == EReach::Star) {
                const Corners& corners = CornersOf(position);
                const int32_t twice = corners[0] == corners[1] || corners[0] == corners[2] ? corners[0] : corners[1];
                BuildStars();
                cursors[0] = Star(twice);
                cursors[1] = static_cast<uint32_t>(twice);
            }
            return;
        }
        if (position == kSeed) {
            GatherSeedNeighbours(crease);
            frame.reach = EReach::Gathered;
            frame.cursored = true;
            m_cursorStack.push_back(Cursors{0, 0, 0});
            return;
        }
        // The one neighbour across an edge is decided now, as it will be.
        const SNode& node = m_nodes[static_cast<size_t>(position)];
        const CVector3 normal = node.Normal();
        const Links& links = node.links;
        for (size_t k = 0; k < 3; ++k) {
            if (links[k] >= 0) {
                if (Joins(normal, static_cast<size_t>(links[k]), crease)) frame.joining |= static_cast<uint8_t>(1u << k);
            } else if (links[k] <= kShared) {
                if (!frame.cursored) m_cursorStack.push_back(Cursors{0, 0, 0});
                frame.cursored = true;
                m_cursorStack.back()[k] = m_sharedStart[static_cast<size_t>(kShared - links[k])];
            }
        }
    }

    // The lowest position still in the source that shares an edge with the
    // frame's triangle and joins its normal, or -1 when none is left.
    int32_t NextNeighbour(Frame& frame, const CCreaseTest& crease) {
        // Only the top frame is asked: its cursors, if any, are on top too.
        Cursors* const cursors = frame.cursored ? &m_cursorStack.back() : nullptr;
        if (frame.reach == EReach::Edges) {
            if (frame.joining == 0 && cursors == nullptr) return -1;  // no neighbour joined
            const Links& links = m_nodes[static_cast<size_t>(frame.position)].links;
            int32_t best = -1;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t link = links[k];
                const auto bit = static_cast<uint8_t>(1u << k);
                if (link >= 0) {
                    if ((frame.joining & bit) == 0) continue;
                    if (In(static_cast<size_t>(link))) {
                        if (best < 0 || link < best) best = link;
                    } else {
                        frame.joining &= static_cast<uint8_t>(~bit);  // taken by a deeper frame
                    }
                    continue;
                }
                if (link > kShared) continue;
                const auto shared = static_cast<size_t>(kShared - link);
                size_t at = (*cursors)[k];
                if ((frame.joining & bit) != 0) {
                    // Known to join: only whether a deeper frame took it meanwhile.
                    const int32_t entry = m_sharedEntries[at];
                    if (In(static_cast<size_t>(entry))) {
                        if (best < 0 || entry < best) best = entry;
                        continue;
                    }
                    ++at;
                }
                at = FirstJoining(shared, at, m_nodes[static_cast<size_t>(frame.position)].Normal(), crease);
                (*cursors)[k] = static_cast<uint32_t>(at);
                if (at < m_sharedStart[shared + 1]) {
                    frame.joining |= bit;
                    if (best < 0 || m_sharedEntries[at] < best) best = m_sharedEntries[at];
                } else {
                    frame.joining &= static_cast<uint8_t>(~bit);
                }
            }
            return best;
        }
        if (frame.reach == EReach::Gathered) {
            for (size_t g = (*cursors)[0]; g < m_gathered.size(); ++g)
                if (In(static_cast<size_t>(m_gathered[g]))) {
                    (*cursors)[0] = static_cast<uint32_t>(g);
                    return m_gathered[g];
                }
            (*cursors)[0] = static_cast<uint32_t>(m_gathered.size());
            return -1;
        }
        const CVector3 normal = NormalOf(frame.position);
        if (frame.reach == EReach::Star) {
            const size_t end = StarEnd(static_cast<int32_t>((*cursors)[1]));
            for (size_t s = (*cursors)[0]; s < end; ++s)
                if (Joins(normal, static_cast<size_t>(m_stars[s]), crease)) {
                    (*cursors)[0] = static_cast<uint32_t>(s);
                    return m_stars[s];
                }
            (*cursors)[0] = static_cast<uint32_t>(end);
            return -1;
        }
        const Corners& from = CornersOf(frame.position);
        for (size_t i = (*cursors)[0]; i < m_items.size(); ++i) {
            const Corners& other = m_corners[i];
            // A repeated entry is out of the source: only first positions join.
            if (((Has(other, from[0]) && Has(other, from[1])) || (Has(other, from[1]) && Has(other, from[2])) ||
                 (Has(other, from[2]) && Has(other, from[0]))) &&
                Joins(normal, i, crease)) {
                (*cursors)[0] = static_cast<uint32_t>(i);
                return static_cast<int32_t>(i);
            }
        }
        (*cursors)[0] = static_cast<uint32_t>(m_items.size());
        return -1;
    }

    // The source triangles sharing an edge with the seed whose normals join
    // it, ascending and each once: those holding corner 0 and another
    // corner, in the star of corner 0, and those holding corners 1 and 2
    // without corner 0, in the star of corner 1.
    void GatherSeedNeighbours(const CCreaseTest& crease) {
        BuildStars();
        m_gathered.clear();
        const Corners& from = m_seedCorners;
        for (size_t s = Star(from[0]); s < StarEnd(from[0]); ++s) {
            const auto position = static_cast<size_t>(m_stars[s]);
            const Corners& other = m_corners[position];
            if ((Has(other, from[1]) || Has(other, from[2])) && Joins(m_seedNormal, position, crease))
                m_gathered.push_back(static_cast<int32_t>(position));
        }
        for (size_t s = Star(from[1]); s < StarEnd(from[1]); ++s) {
            const auto position = static_cast<size_t>(m_stars[s]);
            const Corners& other = m_corners[position];
            if (!Has(other, from[0]) && Has(other, from[2]) && Joins(m_seedNormal, position, crease))
                m_gathered.push_back(static_cast<int32_t>(position));
        }
        std::sort(m_gathered.begin(), m_gathered.end());
        m_gathered.erase(std::unique(m_gathered.begin(), m_gathered.end()), m_gathered.end());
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

    // Calls edge(k, low, high) for each corner k whose pair with corner
    // k + 1 makes an edge of its own (low and high its vertex numbers);
    // how many.
    template <class Edge>
    static int ForEachEdge(const Corners& c, Edge&& edge) {
        if (c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] != c[1] && c[1] != c[2] && c[2] != c[0]) {
            edge(0, std::min(c[0], c[1]), std::max(c[0], c[1]));
            edge(1, std::min(c[1], c[2]), std::max(c[1], c[2]));
            edge(2, std::min(c[2], c[0]), std::max(c[2], c[0]));
            return 3;
        }
        int made = 0;
        for (size_t k = 0; k < 3; ++k)
            if (MakesEdge(c, k)) {
                const int32_t a = c[k], b = c[(k + 1) % 3];
                edge(k, std::min(a, b), std::max(a, b));
                ++made;
            }
        return made;
    }

    // The links of every source triangle, and the lists of the edges with
    // three or more, ascending by position (a long one with its tree of
    // normal bounds). The edges' ends are laid out by their lower vertex in
    // one counting pass over the list, in list order; each vertex's few are
    // then sorted by the other vertex (by insertion, usually a handful) and
    // the runs of one edge linked. Repeated entries of a triangle lie on all
    // its edges together: they are found on the first one linked (at its
    // lowest corner) and left out of the source. So building the links
    // costs the list and its vertices, no sort of them all.
    void BuildEdges(std::vector<uint32_t>& lows) {
        // lows becomes where each vertex's ends start, then where they end.
        uint32_t total = 0;
        for (uint32_t& low : lows) {
            const uint32_t here = low;
            low = total;
            total += here;
        }
        const auto ends = std::make_unique_for_overwrite<uint64_t[]>(total);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!In(i)) continue;
            ForEachEdge(m_corners[i], [&](size_t k, int32_t low, int32_t high) {
                ends[lows[static_cast<size_t>(low)]++] = EndKey(high, static_cast<int32_t>(i), static_cast<int32_t>(k));
            });
        }
        std::vector<int32_t> positions;
        size_t start = 0;
        for (const uint32_t stop : lows) {
            const auto first = ends.get() + start, last = ends.get() + stop;
            // By the other vertex, positions ascending within.
            if (stop - start > 32) {
                std::sort(first, last);
            } else {
                for (auto i = first + 1; i < last; ++i) {
                    const uint64_t value = *i;
                    auto j = i;
                    for (; j > first && value < *(j - 1); --j) *j = *(j - 1);
                    *j = value;
                }
            }
            for (size_t i = start; i < stop;) {
                size_t j = i + 1;
                while (j < stop && (ends[j] >> kOtherShift) == (ends[i] >> kOtherShift)) ++j;
                if (j - i >= 2) LinkEdge(&ends[i], j - i, positions);
                i = j;
            }
            start = stop;
        }
        m_sharedStart.push_back(static_cast<uint32_t>(m_sharedEntries.size()));
    }

    static constexpr unsigned kOtherShift = 33;
    static uint64_t EndKey(int32_t other, int32_t position, int32_t corner) {
        return static_cast<uint64_t>(static_cast<uint32_t>(other)) << kOtherShift |
               static_cast<uint64_t>(static_cast<uint32_t>(position)) << 2 | static_cast<uint64_t>(corner);
    }
    static int32_t PositionOf(uint64_t end) { return static_cast<int32_t>((end >> 2) & 0x7fffffffu); }
    static size_t CornerOf(uint64_t end) { return static_cast<size_t>(end & 3u); }

    // Links the source triangles along one edge (count of them, ascending),
    // after leaving out the repeated entries among them.
    void LinkEdge(uint64_t* ends, size_t count, std::vector<int32_t>& positions) {
        if (count == 2) {
            const int32_t p = PositionOf(ends[0]), q = PositionOf(ends[1]);
            if (!In(static_cast<size_t>(p)) || !In(static_cast<size_t>(q))) {
                // One was found repeated on an edge before: the other is alone here.
                return;
            }
            // Entries of one triangle hold the edge at the same corner.
            if (CornerOf(ends[0]) == CornerOf(ends[1]) && m_items[static_cast<size_t>(p)] == m_items[static_cast<size_t>(q)]) {
                MarkRepeat(p, q);
                return;
            }
            m_nodes[static_cast<size_t>(p)].links[CornerOf(ends[0])] = q;
            m_nodes[static_cast<size_t>(q)].links[CornerOf(ends[1])] = p;
            return;
        }
        positions.clear();
        for (size_t e = 0; e < count; ++e)
            if (In(static_cast<size_t>(PositionOf(ends[e])))) positions.push_back(PositionOf(ends[e]));
        MarkRepeatsAmong(positions);
        size_t kept = 0;
        for (size_t e = 0; e < count; ++e)
            if (In(static_cast<size_t>(PositionOf(ends[e])))) ends[kept++] = ends[e];
        if (kept == 2) {
            m_nodes[static_cast<size_t>(PositionOf(ends[0]))].links[CornerOf(ends[0])] = PositionOf(ends[1]);
            m_nodes[static_cast<size_t>(PositionOf(ends[1]))].links[CornerOf(ends[1])] = PositionOf(ends[0]);
        }
        if (kept <= 2) return;
        const size_t shared = m_sharedStart.size();
        m_sharedStart.push_back(static_cast<uint32_t>(m_sharedEntries.size()));
        for (size_t e = 0; e < kept; ++e) {
            m_nodes[static_cast<size_t>(PositionOf(ends[e]))].links[CornerOf(ends[e])] = kShared - static_cast<int32_t>(shared);
            m_sharedEntries.push_back(PositionOf(ends[e]));
        }
        m_sharedTree.push_back(kept > kLongEdge ? BuildTree(m_sharedStart[shared], kept) : kNoTree);
    }

    // A shared edge with many triangles keeps a tree over its entries whose
    // nodes bound the normals of the triangles below them still in the
    // source: a search skips every part whose normals cannot join, so many
    // triangles on one edge facing apart are not looked at again and again.
    struct SBounds {
        float low[3];
        float high[3];
        uint32_t living;  // entries below still in the source
        uint32_t wild;    // of them, normals that are not finite numbers
    };

    static size_t Leaves(size_t count) { return std::bit_ceil(count); }

    // The tree over count entries from begin in m_sharedEntries; where it starts in m_tree.
    size_t BuildTree(size_t begin, size_t count) {
        const size_t leaves = Leaves(count), at = m_tree.size();
        m_tree.resize(at + 2 * leaves, Empty());
        SBounds* tree = &m_tree[at];
        for (size_t j = 0; j < count; ++j) {
            const CVector3 n = m_nodes[static_cast<size_t>(m_sharedEntries[begin + j])].Normal();
            SBounds& leaf = tree[leaves + j];
            leaf = {{n.x, n.y, n.z}, {n.x, n.y, n.z}, 1, std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) ? 0u : 1u};
        }
        for (size_t node = leaves - 1; node >= 1; --node) Merge(tree, node);
        return at;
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

    void RemoveFromTree(size_t shared, size_t entry) {
        const size_t leaves = Leaves(m_sharedStart[shared + 1] - m_sharedStart[shared]);
        SBounds* tree = &m_tree[m_sharedTree[shared]];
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

    // The first entry of the shared edge's list from entry `from` on whose
    // triangle is still in the source and joins normal; the list's end when none.
    size_t FirstJoining(size_t shared, size_t from, const CVector3& normal, const CCreaseTest& crease) const {
        const size_t begin = m_sharedStart[shared], end = m_sharedStart[shared + 1];
        auto joins = [&](size_t entry) { return Joins(normal, static_cast<size_t>(m_sharedEntries[entry]), crease); };
        if (m_sharedTree[shared] == kNoTree) {
            for (size_t entry = from; entry < end; ++entry)
                if (joins(entry)) return entry;
            return end;
        }
        const double lowest = crease.LowestJoining();
        const SBounds* tree = &m_tree[m_sharedTree[shared]];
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
    int32_t NumberOrAdd(CVertex* vertex, std::vector<uint32_t>& perVertex) {
        if (vertex == nullptr) return kMissing;
        const int32_t known = NumberOf(vertex);
        if (known >= 0) return known;
        const auto number = static_cast<int32_t>(m_vertices.size());
        m_vertices.push_back(vertex);
        m_savedNumbers.push_back(vertex->listIndex);
        m_positions.push_back(vertex->GetPosition());
        vertex->listIndex = number;
        perVertex.push_back(0);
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

    // Whether two entries hold the same triangle object (its corners first:
    // in the arrays at hand).
    bool SameTriangle(int32_t p, int32_t q) const {
        const Corners& a = m_corners[static_cast<size_t>(p)];
        const Corners& b = m_corners[static_cast<size_t>(q)];
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && m_items[static_cast<size_t>(p)] == m_items[static_cast<size_t>(q)];
    }

    // Entry later lists the triangle of entry first again: it counts there
    // and is out of the source.
    void MarkRepeat(int32_t first, int32_t later) {
        if (m_first.empty()) {
            m_first.resize(m_items.size());
            for (size_t i = 0; i < m_first.size(); ++i) m_first[i] = static_cast<int32_t>(i);
        }
        m_first[static_cast<size_t>(later)] = first;
        TakeOut(static_cast<size_t>(later));
    }

    // Points each entry whose triangle was listed before, among the given
    // entries of the source (ascending), at that first entry and takes it
    // out of the source.
    void MarkRepeatsAmong(const std::vector<int32_t>& positions) {
        if (positions.size() <= 16) {
            for (size_t a = 0; a < positions.size(); ++a) {
                const int32_t first = positions[a];
                if (!In(static_cast<size_t>(first))) continue;
                for (size_t b = a + 1; b < positions.size(); ++b)
                    if (In(static_cast<size_t>(positions[b])) && SameTriangle(first, positions[b]))
                        MarkRepeat(first, positions[b]);
            }
            return;
        }
        // Many on one edge (a fan): sorted by triangle, then position.
        std::vector<std::pair<const CTriangle*, int32_t>> sorted;
        sorted.reserve(positions.size());
        for (int32_t position : positions) sorted.emplace_back(m_items[static_cast<size_t>(position)], position);
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return std::less<const CTriangle*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
        });
        for (size_t k = 1; k < sorted.size(); ++k) {
            size_t run = k - 1;
            while (k < sorted.size() && sorted[k].first == sorted[run].first) MarkRepeat(sorted[run].second, sorted[k++].second);
        }
    }

    // Each vertex's star: the positions of the listed triangles using it,
    // once per corner, ascending. Only a triangle with a corner twice and a
    // seed outside the list look there: made the first time one does.
    void BuildStars() {
        if (!m_starStart.empty()) return;
        m_starStart.assign(m_vertices.size() + 1, 0);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i] == nullptr) continue;
            for (int32_t number : m_corners[i])
                if (number >= 0) ++m_starStart[static_cast<size_t>(number) + 1];
        }
        for (size_t v = 1; v < m_starStart.size(); ++v) m_starStart[v] += m_starStart[v - 1];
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
    std::vector<int32_t> m_first;           // per entry: the first position of its triangle (empty: itself)
    std::unique_ptr<uint8_t[]> m_state;     // per first position: in the source, and the reach of its frame
    std::unique_ptr<SNode[]> m_nodes;       // per first position: its links and face normal
    std::unique_ptr<Corners[]> m_corners;   // per first position: the corners' numbers
    std::vector<CVertex*> m_vertices;       // by number
    std::vector<int32_t> m_savedNumbers;    // by number: the vertex's listIndex before
    std::vector<CVector3> m_positions;      // by number: the vertex's position
    bool m_plain = true;                    // every entry a triangle of the source with three distinct corners
    std::vector<uint32_t> m_starStart;      // by number: where its star starts in m_stars
    std::vector<int32_t> m_stars;
    std::vector<uint32_t> m_sharedStart;    // by shared edge: where its list starts in m_sharedEntries
    std::vector<int32_t> m_sharedEntries;   // the source positions along each shared edge, ascending
    std::vector<size_t> m_sharedTree;       // by shared edge: where its tree starts in m_tree, or kNoTree
    std::vector<SBounds> m_tree;
    std::vector<int32_t> m_taken;           // the positions the flood took, in order
    std::vector<Frame> m_stack;
    std::vector<Cursors> m_cursorStack;
    std::vector<int32_t> m_gathered;        // a seed's joining neighbours
    Corners m_seedCorners{};                // a seed outside the list: its corners and normal
    CVector3 m_seedNormal;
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
        SetFlatNormals(*triangle);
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

int CSmoothingGroup::AutoSplit(float maxAngleDegrees, const Creator& createGroup, SSplitLayout* layout) {
    const float maxAngle = static_cast<float>(maxAngleDegrees * kDegreesToRadians);
    const CCreaseTest crease(maxAngle);
    int number = 1;
    CSplitSource source(this);
    if (layout != nullptr) *layout = SSplitLayout();
    const bool laidOut = layout != nullptr && source.Plain();
    if (laidOut) layout->parts.resize(source.Size());
    bool allTaken = true;
    for (size_t i = 0; i < source.Size(); ++i) {
        if (!source.InSource(i)) continue;
        CSmoothingGroup* part = createGroup(AutoName(number));
        ++number;
        if (part == nullptr) {
            allTaken = false;
            break;
        }
        source.TakeAndFlood(part, i, crease);
        if (!laidOut) continue;
        const auto made = static_cast<int32_t>(layout->made.size());
        layout->made.push_back(part);
        for (const int32_t position : source.Taken()) layout->parts[static_cast<size_t>(position)] = made;
    }
    if (laidOut && allTaken) {
        // Every entry now belongs elsewhere: the list goes to the layout.
        source.HandOver(triangles.Items(), *layout);
        return number;
    }
    if (layout != nullptr) *layout = SSplitLayout();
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
