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

// Position of every triangle of a list (its first entry), kept for the time
// of one flood or split in the triangles' smoothingGroupIndex scratch field
// and given back afterwards: a lookup reads the triangle the flood reads
// anyway, instead of probing a table as large as the list. A position is
// believed only where the list holds the triangle, so a triangle outside the
// list is not found whatever its field holds. The list must not change while
// this lives.
class CTrianglePositions {
public:
    explicit CTrianglePositions(const CObjArray<CTriangle>& list) : m_list(list.Items()) {
        m_saved.reserve(m_list.size());
        for (const CTriangle* triangle : m_list) m_saved.push_back(triangle != nullptr ? triangle->smoothingGroupIndex : 0);
        // Backwards, so that the first entry of a triangle listed twice wins.
        for (size_t i = m_list.size(); i-- > 0;)
            if (m_list[i] != nullptr) m_list[i]->smoothingGroupIndex = static_cast<int32_t>(i);
    }
    ~CTrianglePositions() {
        for (size_t i = 0; i < m_list.size(); ++i)
            if (m_list[i] != nullptr) m_list[i]->smoothingGroupIndex = m_saved[i];
    }
    CTrianglePositions(const CTrianglePositions&) = delete;
    CTrianglePositions& operator=(const CTrianglePositions&) = delete;

    // The triangle's position, -1 when the list does not hold it.
    int Find(const CTriangle* triangle) const {
        const int32_t position = triangle->smoothingGroupIndex;
        if (position < 0 || static_cast<size_t>(position) >= m_list.size() ||
            m_list[static_cast<size_t>(position)] != triangle)
            return -1;
        return position;
    }

private:
    const std::vector<CTriangle*>& m_list;
    std::vector<int32_t> m_saved;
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
        if (!candidate->HasVertex(corners[1]) && !candidate->HasVertex(corners[2])) continue;
        if (candidate->smoothingGroup != source) continue;
        const int position = positions.Find(candidate);
        if (position >= 0) consider(candidate, position);
    }
    for (const CTriangle* candidate : corners[1]->triangles) {
        if (candidate->HasVertex(corners[0]) || !candidate->HasVertex(corners[2])) continue;
        if (candidate->smoothingGroup != source) continue;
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
    int number = 1;
    {
        const CTrianglePositions positions(triangles);
        SGrowScratch scratch;
        for (int i = 0; i < triangles.GetSize(); ++i) {
            CTriangle* triangle = triangles.GetAt(i);
            if (triangle->smoothingGroup != this) continue;
            CSmoothingGroup* part = createGroup(AutoName(number));
            ++number;
            if (part == nullptr) break;
            part->AddTriangle(triangle);
            part->GrowByAngleFrom(triangle, crease, this, positions, scratch);
        }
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
