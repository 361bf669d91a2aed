#include "uv/UVElements.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Edge.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

using CElementOf = std::unordered_map<const CTriangle*, int>;

// Which element each triangle is in (the last one listing it).
CElementOf MapTrianglesToElements(const CUVElementList& elements) {
    CElementOf elementOf;
    size_t count = 0;
    for (const CPolygon* element : elements) count += element->triangles.Items().size();
    elementOf.reserve(count);
    for (int e = 0; e < elements.GetSize(); ++e)
        for (const CTriangle* triangle : elements[e]->triangles) elementOf[triangle] = e;
    return elementOf;
}

bool InElement(const CElementOf& elementOf, const CTriangle* triangle, int element) {
    auto found = elementOf.find(triangle);
    return found != elementOf.end() && found->second == element;
}

// Exact position as a hash key; -0 and +0 are one position, as == says.
struct SPositionKey {
    float x, y, z;
    bool operator==(const SPositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct SPositionHash {
    size_t operator()(const SPositionKey& k) const {
        auto bits = [](float f) {
            if (f == 0.0f) f = 0.0f;
            uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            return static_cast<size_t>(b);
        };
        return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
    }
};

bool HasComparablePosition(const CVertex* v) { return v->x == v->x && v->y == v->y && v->z == v->z; }

SPositionKey KeyOf(const CVertex* v) { return {v->x, v->y, v->z}; }

// Keeps the vertices not marked for removal, in order.
void Compact(CVertexArray& vertices, const std::unordered_set<const CVertex*>& removed) {
    if (removed.empty()) return;
    std::vector<CVertex*>& items = vertices.Items();
    std::vector<CVertex*> kept;
    kept.reserve(items.size() - removed.size());
    for (CVertex* vertex : items)
        if (removed.count(vertex) == 0) kept.push_back(vertex);
    items = std::move(kept);
}

// Outside triangles of one element's corner move to a copy appended to the
// array (CPolygon::SplitSeamVertices' first step for one corner).
void SplitOffOutsideUsers(CVertex* corner, int element, const CElementOf& elementOf, CVertexArray& vertices) {
    bool anyOutside = false;
    for (CTriangle* user : corner->triangles)
        if (!InElement(elementOf, user, element)) {
            user->tag = 1;
            anyOutside = true;
        }
    if (!anyOutside) return;
    auto* copy = new CVertex(corner->x, corner->y, corner->z, false);
    vertices.Add(copy);
    corner->MoveTaggedTrianglesTo(copy, true);
}

}  // namespace

void FloodUVElements(CGroup& group, CUVElementList& elements) {
    for (CTriangle* triangle : group.triangles) {
        if (triangle->tag != 0) continue;
        auto* element = new CPolygon();
        triangle->CollectUVElement(*element);
        elements.Add(element);
    }
}

void SplitElementSeams(CUVElementList& elements, CVertexArray& vertices) {
    const CElementOf elementOf = MapTrianglesToElements(elements);
    std::vector<CVertex*> visited;
    for (int e = 0; e < elements.GetSize(); ++e) {
        visited.clear();
        for (CTriangle* triangle : elements[e]->triangles)
            for (CVertex* corner : triangle->vertices) {
                if (corner == nullptr || corner->tag != 0) continue;
                corner->tag = 1;
                visited.push_back(corner);
                SplitOffOutsideUsers(corner, e, elementOf, vertices);
            }
        for (CVertex* vertex : visited) vertex->tag = 0;
        // Splitting at texture seams leaves every vertex with one coordinate
        // for all its triangles, and later seam splits only divide such
        // vertices, so the pass after the first element is the only one
        // that changes anything; copies appended meanwhile are split too.
        if (e == 0)
            for (int j = 0; j < vertices.GetSize(); ++j) vertices[j]->SplitByTexCoords(vertices);
    }
}

void BuildElementBorders(CUVElementList& elements) {
    const CElementOf elementOf = MapTrianglesToElements(elements);
    // Border edges already taken, as (element, lower vertex, higher vertex):
    // one table for all elements, so many small elements cost no more than one big one.
    struct SEdgeKey {
        int element;
        const CVertex* a;
        const CVertex* b;
        bool operator==(const SEdgeKey& o) const { return element == o.element && a == o.a && b == o.b; }
    };
    struct SEdgeHash {
        size_t operator()(const SEdgeKey& k) const {
            return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b) ^ static_cast<size_t>(k.element);
        }
    };
    std::unordered_set<SEdgeKey, SEdgeHash> taken;
    for (int e = 0; e < elements.GetSize(); ++e) {
        CPolygon& element = *elements[e];
        element.edges.DeleteAll();
        for (CTriangle* triangle : element.triangles)
            for (int index = 0; index < 3; ++index) {
                // The corners of CTriangle::GetEdge(index): 0-1, 1-2, 2-0.
                CVertex* a = triangle->vertices[index];
                CVertex* b = triangle->vertices[(index + 1) % 3];
                int users = 0;
                for (const CTriangle* user : a->triangles)
                    if (user->HasVertex(b) && InElement(elementOf, user, e)) ++users;
                if (users > 1) continue;
                // Only a triangle with a repeated corner can give one border
                // edge twice: any other triangle on the same two vertices
                // would have counted as a second user.
                const bool degenerate = triangle->vertices[0] == triangle->vertices[1] ||
                                        triangle->vertices[1] == triangle->vertices[2] ||
                                        triangle->vertices[2] == triangle->vertices[0];
                SEdgeKey key{e, std::min(a, b, std::less<>()), std::max(a, b, std::less<>())};
                if (degenerate ? !taken.insert(key).second : taken.count(key) != 0) continue;
                auto* edge = new CEdge(a, b);
                edge->posA = a->GetPosition();
                edge->posB = b->GetPosition();
                element.edges.Add(edge);
            }
    }
}

void MarkSharedVertices(CVertexArray& vertices) {
    std::unordered_set<SPositionKey, SPositionHash> selected;
    for (const CVertex* vertex : vertices)
        if (vertex->selected && HasComparablePosition(vertex)) selected.insert(KeyOf(vertex));
    if (selected.empty()) return;
    for (CVertex* vertex : vertices)
        if (HasComparablePosition(vertex) && selected.count(KeyOf(vertex)) != 0) vertex->tag = 1;
}

void WeldSelectedVertices(CVertexArray& vertices) {
    std::unordered_map<SPositionKey, CVertex*, SPositionHash> survivors;
    std::unordered_set<const CVertex*> removed;
    for (CVertex* vertex : vertices) {
        if (!vertex->selected || !HasComparablePosition(vertex)) continue;
        auto [found, inserted] = survivors.emplace(KeyOf(vertex), vertex);
        if (inserted) continue;
        CVertex* survivor = found->second;
        if (!survivor->triangles.IsEmpty()) {
            const CTexCoord coord = *survivor->triangles[0]->GetTexCoord(survivor);
            for (CTriangle* triangle : vertex->triangles) triangle->SetTexCoord(vertex, coord);
        }
        vertex->MoveAllTrianglesTo(survivor);
        removed.insert(vertex);
    }
    Compact(vertices, removed);
    for (const CVertex* vertex : removed) delete vertex;
}

void UnweldSelectedVertices(CVertexArray& vertices) {
    std::vector<CVertex*> added;
    std::unordered_set<const CVertex*> removed;
    for (CVertex* vertex : vertices) {
        if (!vertex->selected) continue;
        while (!vertex->triangles.IsEmpty()) {
            const int before = vertex->triangles.GetSize();
            auto* single = new CVertex(vertex->x, vertex->y, vertex->z, false);
            added.push_back(single);
            vertex->triangles[0]->ReplaceVertex(vertex, single);
            // A registration without a matching corner would never leave the list.
            if (vertex->triangles.GetSize() == before) vertex->triangles.RemoveAt(0);
        }
        removed.insert(vertex);
    }
    Compact(vertices, removed);
    for (const CVertex* vertex : removed) delete vertex;
    for (CVertex* vertex : added) vertices.Add(vertex);
}

void DeleteUnusedVertices(CVertexArray& vertices) {
    std::unordered_set<const CVertex*> removed;
    for (CVertex* vertex : vertices)
        if (vertex->triangles.IsEmpty()) removed.insert(vertex);
    Compact(vertices, removed);
    for (const CVertex* vertex : removed) delete vertex;
}
