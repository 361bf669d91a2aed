#include "document/NormalsAround.h"

#include <algorithm>
#include <unordered_set>

#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices) {
    for (const CVertex* vertex : vertices)
        for (const CTriangle* triangle : vertex->triangles)
            if (triangle->smoothingGroup == nullptr) {
                for (CVertex* each : vertices) each->RecomputeNormalsAround();
                return;
            }
    // Face normals depend on positions only, and a vertex's corner normals
    // on its triangles' face normals and smoothing groups: once all face
    // normals are current, one pass per corner vertex gives what the last
    // of its many passes one by one would.
    for (const CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles) triangle->ComputeFaceNormal();
    CFlatPointerMap<bool> done;
    done.Reserve(vertices.size() * 2);
    for (const CVertex* vertex : vertices)
        for (const CTriangle* triangle : vertex->triangles)
            for (CVertex* corner : triangle->vertices)
                if (corner != nullptr && !corner->triangles.IsEmpty() && done.Insert(corner, true))
                    corner->ComputeNormals();
}
