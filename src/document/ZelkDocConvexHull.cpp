// Two Edit commands that build new triangles on existing vertices: Create
// Convex Hull around the selected vertices and Extrude Edges along the edges
// between selected vertices.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Polygon.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"
#include "platform/FlatPointerMap.h"

namespace {

constexpr const char* kHullCaption = "Create Convex Hull";
// A hull face counts as seen from a new vertex only when the vertex lies in
// front of it by more than this; nearly coplanar vertices leave the hull alone.
constexpr float kVisibleFaceThreshold = 0.0005f;

void ShowHullMessage(const char* text) {
    Host().MessageBox(text, kHullCaption, EMsgIcon::Information, EMsgButtons::Ok);
}

enum class EHullResult { Complete, Stopped };

// Grows the hull in group (a tetrahedron so far) by every not yet marked
// vertex of the list. When the faces a vertex sees do not border one closed
// chain, the construction stops with that vertex and those faces selected.
EHullResult GrowHull(CZelkDoc& doc, CGroup* group, const CVertexArray& vertices) {
    for (CVertex* apex : vertices) {
        if (apex->tag != 0) continue;
        apex->tag = 1;
        if (group->IsBehindAllFaces(apex->GetPosition())) continue;  // inside

        CPolygon visible;
        for (CTriangle* face : group->triangles)
            if (face->IsPointInFront(*apex, kVisibleFaceThreshold)) visible.triangles.Add(face);
        if (visible.triangles.IsEmpty()) continue;

        visible.BuildBorderEdges(true);
        if (!visible.OrderBorderLoop()) {
            doc.SelectNone();
            apex->selected = true;
            visible.Select(true);
            return EHullResult::Stopped;
        }
        std::vector<CTriangle*> seen(visible.triangles.begin(), visible.triangles.end());
        for (CTriangle* face : seen) group->DeleteTriangle(face);
        // The border edges run as in the deleted faces, so the new faces face outward.
        for (const CEdge* edge : visible.edges) {
            if (edge->vertexA == apex || edge->vertexB == apex) continue;
            group->AddTriangle(new CTriangle(edge->vertexA, edge->vertexB, apex));
        }
    }
    return EHullResult::Complete;
}

// An edge between two vertices, the same either way round.
struct SUndirectedEdge {
    const CVertex* a;
    const CVertex* b;
    SUndirectedEdge(const CVertex* p, const CVertex* q) : a(std::min(p, q)), b(std::max(p, q)) {}
    bool operator==(const SUndirectedEdge& o) const { return a == o.a && b == o.b; }
};

struct SUndirectedEdgeHash {
    size_t operator()(const SUndirectedEdge& e) const {
        const auto h = reinterpret_cast<uintptr_t>(e.a) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(e.b);
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// The edges between the selected vertices, each once, for every pair (r, s)
// of the list with r the outer and s the inner loop in list order; an edge
// runs as in the first of r's triangles that uses both. Only the corners of
// r's triangles can share one with r, so only those are visited, in list order.
std::vector<std::pair<CVertex*, CVertex*>> CollectSelectedEdges(const CVertexArray& selected) {
    // Each vertex's place in the list, in one flat table (no block per vertex).
    CFlatPointerMap<int> position;
    position.Reserve(static_cast<size_t>(selected.GetSize()));
    for (int i = 0; i < selected.GetSize(); ++i) position.Insert(selected.GetAt(i), i);

    std::vector<std::pair<CVertex*, CVertex*>> edges;
    std::unordered_set<SUndirectedEdge, SUndirectedEdgeHash> taken;
    std::vector<int> partners;
    for (CVertex* r : selected) {
        partners.clear();
        for (const CTriangle* triangle : r->triangles)
            for (CVertex* corner : triangle->vertices) {
                if (corner == r) continue;
                if (const int* place = position.Find(corner)) partners.push_back(*place);
            }
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (int index : partners) {
            CVertex* s = selected.GetAt(index);
            if (!taken.insert(SUndirectedEdge(r, s)).second) continue;
            const CTriangle* first = r->OtherTriangleSharing(s, nullptr);
            const int cornerR = first->CornerOf(r);
            const bool sThenR = first->CornerOf(s) == (cornerR + 2) % 3;
            edges.emplace_back(sThenR ? s : r, sThenR ? r : s);
        }
    }
    return edges;
}

}  // namespace

void CZelkDoc::OnEditConvexHull() {
    if (selectedVertices.GetSize() < 4) {
        ShowHullMessage("Select at least 4 vertices");
        return;
    }
    const CVertexArray vertices = selectedVertices;
    for (CVertex* vertex : vertices) vertex->tag = 0;  // the marks say "taken in"
    CGroup* group = GetGroup(CreateGroup("Convex Hull"));

    auto* base = new CTriangle(vertices.GetAt(0), vertices.GetAt(1), vertices.GetAt(2));
    group->AddTriangle(base);
    for (int i = 0; i < 3; ++i) vertices.GetAt(i)->tag = 1;

    CVertex* apex = nullptr;
    for (int i = 3; i < vertices.GetSize() && apex == nullptr; ++i)
        if (!base->IsPointInPlane(*vertices.GetAt(i))) apex = vertices.GetAt(i);
    if (apex == nullptr) {
        for (CVertex* vertex : vertices) vertex->tag = 0;
        ShowHullMessage("All vertices are on same plane");
        RemoveGroup(group);
        return;
    }

    // The tetrahedron: the base turned away from the apex, and three sides.
    apex->tag = 1;
    if (base->IsPointInFront(*apex, 0.0f)) base->FlipWinding();
    CVertex* c0 = base->vertices[0];
    CVertex* c1 = base->vertices[1];
    CVertex* c2 = base->vertices[2];
    group->AddTriangle(new CTriangle(c1, c0, apex));
    group->AddTriangle(new CTriangle(c2, c1, apex));
    group->AddTriangle(new CTriangle(c0, c2, apex));

    const EHullResult result = GrowHull(*this, group, vertices);
    for (CVertex* vertex : vertices) vertex->tag = 0;

    CSmoothingGroup* smoothingGroup = CreateSmoothingGroupEx("Convex Hull", false);
    group->AddTrianglesToSmoothingGroup(smoothingGroup);
    group->ComputeFaceNormals();
    AverageSmoothingGroupNormals(smoothingGroup);
    // A stopped construction leaves the offending vertex and faces selected.
    if (result == EHullResult::Complete) {
        SelectNone();
        group->SelectAll(true);
    }
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Create Convex Hull");
}

void CZelkDoc::OnEditExtrudeEdges() {
    const std::vector<std::pair<CVertex*, CVertex*>> edges = CollectSelectedEdges(selectedVertices);

    for (CVertex* vertex : selectedVertices)
        if (vertex->visible) vertex->selected = false;
    selectedVertices.RemoveAll();

    CGroup* group = GetGroup(CreateGroup("Extrude Edges"));
    // Only the copies may carry a mark: the weld below runs among the marked.
    workingState->vertices.SetTags(0);
    for (const auto& [a, b] : edges) {
        // An edge of no length (its ends snapped together) has no wall to
        // pull out; its two copies would weld into one and leave a triangle
        // on one vertex twice.
        if (a->GetPosition() == b->GetPosition()) continue;
        auto* a2 = new CVertex(a->x, a->y, a->z, true);
        auto* b2 = new CVertex(b->x, b->y, b->z, true);
        a2->tag = 1;
        b2->tag = 1;
        AddVertex(a2);
        AddVertex(b2);
        // Along the edge the strip runs opposite to the existing triangle, so
        // it continues the surface's winding.
        group->AddTriangle(new CTriangle(a2, b2, a));
        group->AddTriangle(new CTriangle(b2, b, a));
    }

    CSmoothingGroup* smoothingGroup = CreateSmoothingGroupEx("Extrude Edges", false);
    group->AddTrianglesToSmoothingGroup(smoothingGroup);
    WeldCoincidentVertices(true);
    group->ComputeFaceNormals();
    AverageSmoothingGroupNormals(smoothingGroup);
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Extrude Edges");
}
