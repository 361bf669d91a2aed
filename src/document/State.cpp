#include "document/State.h"

#include "model/Triangle.h"
#include "platform/FlatPointerMap.h"

uint64_t CState::NextSerial() {
    static uint64_t counter = 0;
    return ++counter;
}

namespace {

// Objects this many places ahead in a list are fetched while the current
// one is handled: a large model's objects lie all over the heap.
constexpr size_t kPrefetchAhead = 8;

// True when every triangle listed by a vertex of the list is one of the
// groups' triangles: the registrations the vertices hold are exactly those
// the groups' triangles account for. Numbers the vertices (their scratch
// listIndex) to tell them from vertices of other models.
bool VertexListsHoldOnlyGroupTriangles(const std::vector<CVertex*>& vertices, const COwnedObjArray<CGroup>& groups) {
    size_t registered = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (i + kPrefetchAhead < vertices.size()) PrefetchAddress(vertices[i + kPrefetchAhead]);
        vertices[i]->listIndex = static_cast<int32_t>(i);
        registered += static_cast<size_t>(vertices[i]->triangles.GetSize());
    }
    size_t accounted = 0;
    for (const CGroup* group : groups) {
        const std::vector<CTriangle*>& triangles = group->triangles.Items();
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (i + kPrefetchAhead < triangles.size()) PrefetchAddress(triangles[i + kPrefetchAhead]->vertices);
            for (const CVertex* corner : triangles[i]->vertices) {
                if (corner == nullptr) continue;
                const int32_t index = corner->listIndex;
                if (index >= 0 && static_cast<size_t>(index) < vertices.size() &&
                    vertices[static_cast<size_t>(index)] == corner)
                    ++accounted;
            }
        }
    }
    return registered == accounted;
}

}  // namespace

CState::~CState() {
    // The groups' triangles go first, each with its links cleared so that
    // it reaches into no vertex, smoothing group or group on destruction;
    // then the vertices, whose lists of those triangles are dropped unread.
    // A triangle of some other model that a vertex lists would keep a link
    // to a deleted vertex: where there may be one, every vertex clears its
    // triangles' links to it first (a walk from every vertex through its
    // triangles, which visits them in no order and is much slower).
    const std::vector<CVertex*>& ownVertices = vertices.Items();
    if (!VertexListsHoldOnlyGroupTriangles(ownVertices, groups)) {
        for (CVertex* vertex : vertices)
            for (CTriangle* triangle : vertex->triangles)
                for (CVertex*& corner : triangle->vertices)
                    if (corner == vertex) corner = nullptr;
    }
    for (CSmoothingGroup* smoothingGroup : smoothingGroups) smoothingGroup->triangles.RemoveAll();
    // Each group's triangles are taken out of its list before they are
    // deleted: a triangle still listed would look itself up in the list on
    // destruction, which makes deleting a large group quadratic.
    // Triangles and vertices go last to first: the pools hand released
    // slots out again last released first, so the next model made gets its
    // objects in ascending addresses, in the order it walks them.
    for (auto group = groups.Items().rbegin(); group != groups.Items().rend(); ++group) {
        const std::vector<CTriangle*> triangles = (*group)->triangles.Detach();
        for (size_t i = triangles.size(); i-- > 0;) {
            if (i >= kPrefetchAhead) PrefetchObject(triangles[i - kPrefetchAhead], sizeof(CTriangle));
            CTriangle* triangle = triangles[i];
            triangle->vertices[0] = triangle->vertices[1] = triangle->vertices[2] = nullptr;
            triangle->smoothingGroup = nullptr;
            triangle->group = nullptr;
            delete triangle;
        }
    }
    for (size_t i = ownVertices.size(); i-- > 0;) {
        if (i >= kPrefetchAhead) PrefetchAddress(ownVertices[i - kPrefetchAhead]);
        ownVertices[i]->triangles.RemoveAll();
        delete ownVertices[i];
    }
    vertices.RemoveAll();
    smoothingGroups.DeleteAll();
    nodes.DeleteAll();
    walls.DeleteAll();
    fences.DeleteAll();
    bones.DeleteAll();
    doors.DeleteAll();
    animations.DeleteAll();
    groups.DeleteAll();
}

void CState::RemoveAll() {
    groups.RemoveAll();
    smoothingGroups.RemoveAll();
    vertices.RemoveAll();
    nodes.RemoveAll();
    walls.RemoveAll();
    fences.RemoveAll();
    bones.RemoveAll();
    doors.RemoveAll();
    animations.RemoveAll();
}
