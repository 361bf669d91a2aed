#include "model/SmoothingGroup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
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

bool CCreaseTest::JoinsByAcos(float d, float maxAngle) {
    return std::acos(ClampFloat(d, -1.0f, 1.0f)) < maxAngle;
}

namespace {

// One smoothing group's triangle list laid out flat for the floods of one
// split: per list position the corners as vertex numbers, the face normal
// and whether the triangle still belongs to the source, and per vertex the
// positions of the listed triangles using it (its star). A flood then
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

    using Corners = std::array<int32_t, 3>;
    // A corner that is missing is -1; a vertex no listed triangle uses, -2.
    static constexpr int32_t kMissing = -1;
    static constexpr int32_t kUnlisted = -2;
    enum : uint8_t { kOut, kIn };

    // The depth-first flood with an explicit stack instead of one call per
    // triangle, so a long chain in a large mesh cannot overflow the call
    // stack. Each frame walks the joining edge neighbours of its triangle in
    // list order, from where it left off: the same visits, in the same
    // order, as the recursive walk over the whole source list, whose other
    // entries never share an edge. The neighbour lists of the open frames
    // sit one after the other in one buffer; a neighbour taken by a deeper
    // frame in the meantime is passed over when its turn comes. Leaving out
    // at once what cannot join keeps the walk's decisions: a triangle never
    // returns to the source, and face normals do not change.
    void Flood(const Corners& corners, const CVector3& normal, const CCreaseTest& crease) {
        m_neighbours.clear();
        m_stack.clear();
        AppendJoiningNeighbours(corners, normal, crease);
        m_stack.push_back({0, 0});
        while (!m_stack.empty()) {
            // A frame's neighbours end where the next frame's begin, the
            // top frame's at the end of the buffer.
            Frame& frame = m_stack.back();
            if (frame.next >= m_neighbours.size()) {
                m_neighbours.resize(frame.begin);
                m_stack.pop_back();
                continue;
            }
            const auto position = static_cast<size_t>(m_neighbours[frame.next++]);
            if (m_state[position] != kIn) continue;
            Take(position);
            const auto begin = static_cast<uint32_t>(m_neighbours.size());
            AppendJoiningNeighbours(m_corners[position], m_normals[position], crease);
            m_stack.push_back({begin, begin});  // invalidates frame
        }
    }

    // The flood decides on the flat arrays alone and notes what it takes.
    void Take(size_t position) {
        m_state[position] = kOut;
        m_taken.push_back(static_cast<int32_t>(position));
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

    // Appends the first positions of the source triangles that share an
    // edge with the triangle of these corners and meet its normal at less
    // than the angle: ascending and each once. A triangle shares an edge
    // when it holds two of the corners (CTriangle::SharesEdgeWith), so it is
    // in the star of corner 0 (holding corner 1 or 2 besides) or else in
    // that of corner 1 (holding corner 2). Only a triangle with a missing
    // corner needs the whole list.
    void AppendJoiningNeighbours(const Corners& from, const CVector3& normal, const CCreaseTest& crease) {
        const size_t begin = m_neighbours.size();
        auto consider = [&](size_t position) {
            if (m_state[position] == kIn && crease.Joins(normal.Dot(m_normals[position])))
                m_neighbours.push_back(static_cast<int32_t>(position));
        };
        if (from[0] == kMissing || from[1] == kMissing || from[2] == kMissing) {
            for (size_t i = 0; i < m_items.size(); ++i) {
                if (m_first[i] != static_cast<int32_t>(i) || m_state[i] != kIn) continue;
                const Corners& other = m_corners[i];
                if ((Has(other, from[0]) && Has(other, from[1])) || (Has(other, from[1]) && Has(other, from[2])) ||
                    (Has(other, from[2]) && Has(other, from[0])))
                    consider(i);
            }
            return;
        }
        for (size_t s = Star(from[0]); s < StarEnd(from[0]); ++s) {
            const auto position = static_cast<size_t>(m_stars[s]);
            const Corners& other = m_corners[position];
            if (Has(other, from[1]) || Has(other, from[2])) consider(position);
        }
        for (size_t s = Star(from[1]); s < StarEnd(from[1]); ++s) {
            const auto position = static_cast<size_t>(m_stars[s]);
            const Corners& other = m_corners[position];
            if (!Has(other, from[0]) && Has(other, from[2])) consider(position);
        }
        // Usually a handful: sorted in place by insertion.
        const auto first = m_neighbours.begin() + static_cast<std::ptrdiff_t>(begin);
        if (m_neighbours.end() - first > 32) {
            std::sort(first, m_neighbours.end());
        } else {
            for (auto i = first; i < m_neighbours.end(); ++i) {
                const int32_t value = *i;
                auto j = i;
                for (; j > first && *(j - 1) > value; --j) *j = *(j - 1);
                *j = value;
            }
        }
        m_neighbours.erase(std::unique(first, m_neighbours.end()), m_neighbours.end());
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

    struct Frame {
        uint32_t begin;  // where its neighbours start in m_neighbours
        uint32_t next;   // the next of them to look at
    };

    const std::vector<CTriangle*>& m_items;
    std::vector<int32_t> m_first;           // per entry: the first position of its triangle
    std::vector<uint8_t> m_state;           // per first position: kIn while the source holds it
    std::vector<CVector3> m_normals;        // per first position: the face normal
    std::vector<Corners> m_corners;         // per first position: the corners' numbers
    std::vector<CVertex*> m_vertices;       // by number
    std::vector<int32_t> m_savedNumbers;    // by number: the vertex's listIndex before
    std::vector<size_t> m_starStart;        // by number: where its star starts in m_stars
    std::vector<int32_t> m_stars;
    std::vector<int32_t> m_neighbours;      // the joining neighbours of the open frames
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
