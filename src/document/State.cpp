#include "document/State.h"

#include "model/Triangle.h"

uint64_t CState::NextSerial() {
    static uint64_t counter = 0;
    return ++counter;
}

CState::~CState() {
    // Vertices and smoothing groups go first; the triangles' links to them
    // are cleared before the groups delete their triangles, so no triangle
    // reaches back into an object that is already gone.
    for (CVertex* vertex : vertices) {
        for (CTriangle* triangle : vertex->triangles)
            for (CVertex*& corner : triangle->vertices)
                if (corner == vertex) corner = nullptr;
        vertex->triangles.RemoveAll();
        delete vertex;
    }
    vertices.RemoveAll();
    for (CSmoothingGroup* smoothingGroup : smoothingGroups) smoothingGroup->triangles.RemoveAll();
    for (CGroup* group : groups)
        for (CTriangle* triangle : group->triangles) triangle->smoothingGroup = nullptr;
    smoothingGroups.DeleteAll();
    nodes.DeleteAll();
    walls.DeleteAll();
    fences.DeleteAll();
    bones.DeleteAll();
    doors.DeleteAll();
    animations.DeleteAll();
    // Each group's triangles are taken out of its list before they are
    // deleted: a triangle still listed would look itself up in the list on
    // destruction, which makes deleting a large group quadratic.
    for (CGroup* group : groups) {
        for (CTriangle* triangle : group->triangles.Detach()) {
            triangle->vertices[0] = triangle->vertices[1] = triangle->vertices[2] = nullptr;
            triangle->smoothingGroup = nullptr;
            triangle->group = nullptr;
            delete triangle;
        }
    }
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
