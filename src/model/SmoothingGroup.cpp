#include "model/SmoothingGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/Geometry.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/Archive.h"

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

// Position of every triangle of a list (its first entry), for visiting
// neighbours in list order: an open-addressing table of twice the list's
// size, probed linearly, instead of one heap node per triangle.
class CTrianglePositions {
public:
    explicit CTrianglePositions(const CObjArray<CTriangle>& list) {
        const size_t count = static_cast<size_t>(list.GetSize());
        m_shift = 64 - 4;
        while ((size_t{1} << (64 - m_shift)) < 2 * count) --m_shift;
        m_slots.assign(size_t{1} << (64 - m_shift), SSlot{nullptr, -1});
        for (int i = 0; i < list.GetSize(); ++i) {
            const CTriangle* triangle = list.GetAt(i);
            if (triangle == nullptr) continue;
            SSlot& slot = m_slots[SlotOf(triangle)];
            if (slot.triangle == nullptr) slot = SSlot{triangle, i};  // the first entry wins
        }
    }

    // The triangle's position, -1 when the list does not hold it.
    int Find(const CTriangle* triangle) const {
        return triangle == nullptr ? -1 : m_slots[SlotOf(triangle)].position;
    }

private:
    struct SSlot {
        const CTriangle* triangle;
        int position;
    };

    // The slot holding the triangle, or the empty slot where it would go.
    size_t SlotOf(const CTriangle* triangle) const {
        const size_t mask = m_slots.size() - 1;
        size_t at = static_cast<size_t>((reinterpret_cast<uintptr_t>(triangle) * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[at].triangle != nullptr && m_slots[at].triangle != triangle) at = (at + 1) & mask;
        return at;
    }

    unsigned m_shift;
    std::vector<SSlot> m_slots;
};

namespace {

// Appends to out the list positions of the triangles of the list that share
// an edge with from, still belong to source and meet from at less than the
// angle: ascending and each once. A triangle shares an edge with from when
// it holds two of from's corners, so it is in the triangle list of from's
// corner 0 (holding corner 1 or 2 besides) or else in that of corner 1
// (holding corner 2). Only a triangle with a missing corner needs the whole
// list. Leaving out now what cannot join keeps the flood's decisions: a
// triangle never returns to source, and the angle test reads face normals,
// which the flood does not change.
void AppendJoiningNeighbourPositions(const CTriangle* from, const CSmoothingGroup* source,
                                     const CTrianglePositions& positions, const CCreaseTest& crease,
                                     std::vector<int>& out) {
    const CObjArray<CTriangle>& list = source->triangles;
    const size_t first = out.size();
    auto consider = [&](const CTriangle* candidate, int position) {
        if (candidate->smoothingGroup == source && crease.Joins(from->faceNormal.Dot(candidate->faceNormal)))
            out.push_back(position);
    };
    CVertex* const* corners = from->vertices;
    if (!(corners[0] && corners[1] && corners[2])) {
        for (int i = 0; i < list.GetSize(); ++i) {
            const CTriangle* candidate = list.GetAt(i);
            if (from->SharesEdgeWith(candidate)) consider(candidate, i);
        }
        return;
    }
    for (const CTriangle* candidate : corners[0]->triangles) {
        if (candidate->smoothingGroup != source) continue;
        if (!candidate->HasVertex(corners[1]) && !candidate->HasVertex(corners[2])) continue;
        const int position = positions.Find(candidate);
        if (position >= 0) consider(candidate, position);
    }
    for (const CTriangle* candidate : corners[1]->triangles) {
        if (candidate->smoothingGroup != source) continue;
        if (candidate->HasVertex(corners[0]) || !candidate->HasVertex(corners[2])) continue;
        const int position = positions.Find(candidate);
        if (position >= 0) consider(candidate, position);
    }
    if (out.size() - first > 1) {
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
    }
}
}  // namespace

void CSmoothingGroup::AddTriangle(CTriangle* triangle) {
    triangles.Add(triangle);
    triangle->smoothingGroup = this;
}

void CSmoothingGroup::RemoveTriangle(CTriangle* triangle) {
    triangles.Remove(triangle);
    triangle->smoothingGroup = nullptr;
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
    SGrowScratch scratch;
    GrowByAngleFrom(seed, CCreaseTest(maxAngle), source, CTrianglePositions(source->triangles), scratch);
}

void CSmoothingGroup::GrowByAngleFrom(CTriangle* seed, const CCreaseTest& crease, CSmoothingGroup* source,
                                      const CTrianglePositions& positions, SGrowScratch& scratch) {
    // Depth-first flood with an explicit stack instead of one call per
    // triangle, so a long chain in a large mesh cannot overflow the call
    // stack. Each frame walks the edge neighbours of its triangle in source
    // list order, from where it left off: the same visits, in the same order,
    // as the recursive walk over the whole source list, whose other entries
    // never share an edge. The neighbour lists of the open frames sit one
    // after the other in one buffer; a neighbour taken by a deeper frame in
    // the meantime is passed over when its turn comes.
    const CObjArray<CTriangle>& list = source->triangles;
    std::vector<int>& neighbours = scratch.neighbours;
    std::vector<SGrowScratch::Frame>& stack = scratch.stack;
    neighbours.clear();
    stack.clear();
    AppendJoiningNeighbourPositions(seed, source, positions, crease, neighbours);
    stack.push_back({0, 0, neighbours.size()});
    while (!stack.empty()) {
        SGrowScratch::Frame& frame = stack.back();
        if (frame.next >= frame.end) {
            neighbours.resize(frame.begin);
            stack.pop_back();
            continue;
        }
        CTriangle* candidate = list.GetAt(neighbours[frame.next++]);
        if (candidate->smoothingGroup == source) {
            AddTriangle(candidate);
            const size_t begin = neighbours.size();
            AppendJoiningNeighbourPositions(candidate, source, positions, crease, neighbours);
            stack.push_back({begin, begin, neighbours.size()});  // invalidates frame
        }
    }
}

int CSmoothingGroup::AutoSplit(float maxAngleDegrees, const Creator& createGroup) {
    const float maxAngle = static_cast<float>(maxAngleDegrees * kDegreesToRadians);
    const CCreaseTest crease(maxAngle);
    const CTrianglePositions positions(triangles);
    SGrowScratch scratch;
    int number = 1;
    for (int i = 0; i < triangles.GetSize(); ++i) {
        CTriangle* triangle = triangles.GetAt(i);
        if (triangle->smoothingGroup != this) continue;
        CSmoothingGroup* part = createGroup(AutoName(number));
        ++number;
        if (part == nullptr) break;
        part->AddTriangle(triangle);
        part->GrowByAngleFrom(triangle, crease, this, positions, scratch);
    }
    // Drop every entry that now belongs elsewhere (all of them, unless the
    // creator failed), keeping list and links in step.
    std::vector<CTriangle*>& items = triangles.Items();
    std::erase_if(items, [this](const CTriangle* t) { return t->smoothingGroup != this; });
    return number;
}

void CSmoothingGroup::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << name;
    else
        ar >> name;
}
