#include "model/SmoothingGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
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

// Position of every triangle of a list, for visiting neighbours in list order.
using ListPositions = std::unordered_map<const CTriangle*, int>;

ListPositions PositionsIn(const CObjArray<CTriangle>& list) {
    ListPositions positions;
    positions.reserve(static_cast<size_t>(list.GetSize()));
    for (int i = list.GetSize() - 1; i >= 0; --i) positions[list.GetAt(i)] = i;  // first entry wins
    return positions;
}

// Appends to out the list positions of the triangles of the list that share
// an edge with from, ascending and each once. Such a triangle has a corner of
// from, so the corners' triangle lists hold every one of them; only a
// triangle with a missing corner needs the whole list.
void AppendEdgeNeighbourPositions(const CTriangle* from, const CObjArray<CTriangle>& list,
                                  const ListPositions& positions, std::vector<int>& out) {
    const size_t first = out.size();
    const bool complete = from->vertices[0] && from->vertices[1] && from->vertices[2];
    if (!complete) {
        for (int i = 0; i < list.GetSize(); ++i)
            if (from->SharesEdgeWith(list.GetAt(i))) out.push_back(i);
        return;
    }
    for (const CVertex* corner : from->vertices)
        for (const CTriangle* candidate : corner->triangles) {
            auto it = positions.find(candidate);
            if (it != positions.end() && from->SharesEdgeWith(candidate)) out.push_back(it->second);
        }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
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
    GrowByAngleFrom(seed, maxAngle, source, PositionsIn(source->triangles));
}

void CSmoothingGroup::GrowByAngleFrom(CTriangle* seed, float maxAngle, CSmoothingGroup* source,
                                      const ListPositions& positions) {
    // Depth-first flood with an explicit stack instead of one call per
    // triangle, so a long chain in a large mesh cannot overflow the call
    // stack. Each frame walks the edge neighbours of its triangle in source
    // list order, from where it left off: the same visits, in the same order,
    // as the recursive walk over the whole source list, whose other entries
    // never share an edge. The neighbour lists of the open frames sit one
    // after the other in one buffer.
    struct Frame {
        CTriangle* seed;
        size_t begin;
        size_t next;
        size_t end;
    };
    const CObjArray<CTriangle>& list = source->triangles;
    std::vector<int> neighbours;
    AppendEdgeNeighbourPositions(seed, list, positions, neighbours);
    std::vector<Frame> stack{{seed, 0, 0, neighbours.size()}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.end) {
            neighbours.resize(frame.begin);
            stack.pop_back();
            continue;
        }
        CTriangle* from = frame.seed;
        CTriangle* candidate = list.GetAt(neighbours[frame.next++]);
        const float d = ClampFloat(from->faceNormal.Dot(candidate->faceNormal), -1.0f, 1.0f);
        if (candidate->smoothingGroup == source && std::acos(d) < maxAngle) {
            AddTriangle(candidate);
            const size_t begin = neighbours.size();
            AppendEdgeNeighbourPositions(candidate, list, positions, neighbours);
            stack.push_back({candidate, begin, begin, neighbours.size()});  // invalidates frame
        }
    }
}

int CSmoothingGroup::AutoSplit(float maxAngleDegrees, const Creator& createGroup) {
    const float maxAngle = static_cast<float>(maxAngleDegrees * kDegreesToRadians);
    const ListPositions positions = PositionsIn(triangles);
    int number = 1;
    for (int i = 0; i < triangles.GetSize(); ++i) {
        CTriangle* triangle = triangles.GetAt(i);
        if (triangle->smoothingGroup != this) continue;
        CSmoothingGroup* part = createGroup(AutoName(number));
        ++number;
        if (part == nullptr) break;
        part->AddTriangle(triangle);
        part->GrowByAngleFrom(triangle, maxAngle, this, positions);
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
