#include "document/NormalsAround.h"

#include <cstdint>

#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices) {
    // One by one, each vertex's pass walks its triangles in list order: a
    // smoothed triangle has its corners' normals computed (each corner at
    // its last smoothed triangle of the pass), a flat one gets its face
    // normal at all three corners. A corner's normals depend only on its
    // triangles' face normals and smoothing groups, and each computation
    // rewrites all of them, so only the last steps count: the last time
    // each corner was computed, and the last time each flat triangle was
    // set flat. One walk numbers the steps and keeps those; then, with
    // every face normal current, each corner is computed once and each
    // flat triangle keeps its face normal at the corners not computed after
    // it was set. The work is the triangles around the vertices and their
    // corners once, however many of the vertices share them.
    CFlatPointerMap<uint64_t> computedAt;  // corner -> step of its last computation
    CFlatPointerMap<uint64_t> flatAt;      // flat triangle -> step it was last set flat
    std::vector<CVertex*> corners;          // in the order first met
    std::vector<CTriangle*> flats;
    size_t around = 0;
    for (const CVertex* vertex : vertices) around += static_cast<size_t>(vertex->triangles.GetSize());
    computedAt.Reserve(around);
    uint64_t step = 0;
    for (const CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles) {
            ++step;
            if (triangle->smoothingGroup == nullptr) {
                if (flatAt.Find(triangle) == nullptr) flats.push_back(triangle);
                flatAt.Set(triangle, step);
                continue;
            }
            for (CVertex* corner : triangle->vertices) {
                if (corner == nullptr || corner->triangles.IsEmpty()) continue;
                if (computedAt.Find(corner) == nullptr) corners.push_back(corner);
                computedAt.Set(corner, step);
            }
        }
    // Face normals depend on positions only.
    for (const CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles) triangle->ComputeFaceNormal();
    for (CVertex* corner : corners) corner->ComputeNormals();
    for (CTriangle* triangle : flats) {
        const uint64_t setFlat = *flatAt.Find(triangle);
        for (int c = 0; c < 3; ++c) {
            const uint64_t* computed = triangle->vertices[c] != nullptr ? computedAt.Find(triangle->vertices[c]) : nullptr;
            if (computed == nullptr || *computed < setFlat) triangle->cornerNormals[c] = triangle->faceNormal;
        }
    }
}
