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

// Element membership without a lookup table: while one element is worked on,
// its triangles carry this tag and every other triangle carries 0.
constexpr uint8_t kInElement = 2;

void SetElementTags(const CPolygon& element, uint8_t value) {
    for (CTriangle* triangle : element.triangles) triangle->tag = value;
}

void ClearElementTags(const CUVElementList& elements) {
    for (const CPolygon* element : elements) SetElementTags(*element, 0);
}

// Moves the listed triangles, in order, from vertex to a new vertex at its
// position appended to the array (what CVertex::MoveTaggedTrianglesTo does
// for tagged triangles); the new vertex's list is sized once.
void MoveToNewVertex(CVertex* vertex, const std::vector<CTriangle*>& moving, CVertexArray& vertices) {
    CVertex* copy = vertex->NewTwin(false);
    copy->triangles.Reserve(moving.size());
    vertices.Add(copy);
    for (CTriangle* triangle : moving) triangle->ReplaceVertex(vertex, copy);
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

// Outside triangles of the current element's corner move to a copy appended
// to the array (CPolygon::SplitSeamVertices' first step for one corner).
void SplitOffOutsideUsers(CVertex* corner, std::vector<CTriangle*>& moving, CVertexArray& vertices) {
    moving.clear();
    for (CTriangle* user : corner->triangles)
        if (user->tag != kInElement) moving.push_back(user);
    if (!moving.empty()) MoveToNewVertex(corner, moving, vertices);
}

// CVertex::SplitByTexCoords: the triangles whose coordinate at the vertex
// differs from the first triangle's move to a twin appended to the array.
void SplitByTexCoords(CVertex* vertex, std::vector<CTriangle*>& moving, CVertexArray& vertices) {
    const CPointerList<CTriangle>& users = vertex->triangles;
    if (users.GetSize() < 2) return;
    const CTexCoord* first = users[0]->GetTexCoord(vertex);
    if (first == nullptr) return;
    const float u = first->u;
    const float v = first->v;
    moving.clear();
    for (int i = 1; i < users.GetSize(); ++i) {
        const CTexCoord* coord = users[i]->GetTexCoord(vertex);
        if (coord != nullptr && (coord->u != u || coord->v != v)) moving.push_back(users[i]);
    }
    if (!moving.empty()) MoveToNewVertex(vertex, moving, vertices);
}

}  // namespace

void FloodUVElements(CGroup& group, CUVElementList& elements) {
    // CTriangle::CollectUVElement's walk, with one stack and one gathering
    // list for all elements, so each element costs one list of its exact size.
    struct SCornerScan {
        CTriangle* triangle;
        int corner;
        int next;  // index in that corner's triangle list
    };
    std::vector<SCornerScan> stack;
    std::vector<CTriangle*> gathered;
    for (CTriangle* start : group.triangles) {
        if (start->tag != 0) continue;
        gathered.clear();
        start->tag = 1;
        gathered.push_back(start);
        stack.assign(1, SCornerScan{start, 0, 0});
        while (!stack.empty()) {
            SCornerScan& visit = stack.back();
            CTriangle* entered = nullptr;
            while (entered == nullptr && visit.corner < 3) {
                const CVertex* corner = visit.triangle->vertices[visit.corner];
                if (corner == nullptr || visit.next >= corner->triangles.GetSize()) {
                    ++visit.corner;
                    visit.next = 0;
                    continue;
                }
                CTriangle* candidate = corner->triangles.GetAt(visit.next++);
                if (candidate->tag == 0 && visit.triangle->SharesEdgeWith(candidate) &&
                    visit.triangle->SharesTexCoordEdgeWith(candidate))
                    entered = candidate;
            }
            if (entered == nullptr) {
                stack.pop_back();
                continue;
            }
            entered->tag = 1;
            gathered.push_back(entered);
            stack.push_back({entered, 0, 0});  // invalidates visit
        }
        auto* element = new CPolygon();
        element->triangles.Items().assign(gathered.begin(), gathered.end());
        elements.Add(element);
    }
}

void SplitElementSeams(CUVElementList& elements, CVertexArray& vertices) {
    ClearElementTags(elements);
    std::vector<CVertex*> visited;
    std::vector<CTriangle*> moving;
    for (int e = 0; e < elements.GetSize(); ++e) {
        const CPolygon& element = *elements[e];
        SetElementTags(element, kInElement);
        visited.clear();
        for (CTriangle* triangle : element.triangles)
            for (CVertex* corner : triangle->vertices) {
                if (corner == nullptr || corner->tag != 0) continue;
                corner->tag = 1;
                visited.push_back(corner);
                SplitOffOutsideUsers(corner, moving, vertices);
            }
        for (CVertex* vertex : visited) vertex->tag = 0;
        SetElementTags(element, 0);
        // Splitting at texture seams leaves every vertex with one coordinate
        // for all its triangles, and later seam splits only divide such
        // vertices, so the pass after the first element is the only one
        // that changes anything; copies appended meanwhile are split too.
        if (e == 0)
            for (int j = 0; j < vertices.GetSize(); ++j) SplitByTexCoords(vertices[j], moving, vertices);
    }
}

void BuildElementBorders(CUVElementList& elements) {
    ClearElementTags(elements);
    // Border edges already taken, as (element, lower vertex, higher vertex):
    // one table for all elements, filled only by triangles with a repeated corner.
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
    std::vector<CEdge*> border;
    for (int e = 0; e < elements.GetSize(); ++e) {
        CPolygon& element = *elements[e];
        element.edges.DeleteAll();
        border.clear();
        SetElementTags(element, kInElement);
        for (CTriangle* triangle : element.triangles)
            for (int index = 0; index < 3; ++index) {
                // The corners of CTriangle::GetEdge(index): 0-1, 1-2, 2-0.
                CVertex* a = triangle->vertices[index];
                CVertex* b = triangle->vertices[(index + 1) % 3];
                int users = 0;
                for (const CTriangle* user : a->triangles)
                    if (user->tag == kInElement && user->HasVertex(b)) ++users;
                if (users > 1) continue;
                // Only a triangle with a repeated corner can give one border
                // edge twice: any other triangle on the same two vertices
                // would have counted as a second user.
                const bool degenerate = triangle->HasRepeatedVertex();
                SEdgeKey key{e, std::min(a, b, std::less<>()), std::max(a, b, std::less<>())};
                if (degenerate ? !taken.insert(key).second : !taken.empty() && taken.count(key) != 0) continue;
                auto* edge = new CEdge(a, b);
                edge->posA = a->GetPosition();
                edge->posB = b->GetPosition();
                border.push_back(edge);
            }
        SetElementTags(element, 0);
        element.edges.Items().assign(border.begin(), border.end());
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
            CVertex* single = vertex->NewTwin(false);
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
