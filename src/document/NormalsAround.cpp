#include "document/NormalsAround.h"

#include "model/CornerList.h"
#include "model/ShownNormal.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

void RecomputeNormalsAtCorners(const std::vector<CTriangle*>& triangles) {
    CCornerList corners(triangles.size());
    for (const CTriangle* triangle : triangles) corners.AddCornersOf(triangle);
    corners.ComputeNormals();
}

void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices) {
    // A corner's normals depend only on the face normals and smoothing
    // groups of its triangles, so with every face normal around the vertices
    // current, each corner vertex of a smoothed triangle is computed once
    // and each flat triangle shows its face normal: what recomputing around
    // each vertex in turn settles to, and what the whole model's pass gives.
    // The work is one walk over the triangles around the vertices, in the
    // vertices' order, each triangle's face normal computed at the first of
    // its corners that is listed; and one ComputeNormals per corner vertex
    // of a smoothed triangle, in the order met. The listed vertices take
    // the first numbers, so a number below their count marks a listed one.
    CCornerList corners(vertices.size() + vertices.size() / 4);
    for (CVertex* vertex : vertices)
        if (!vertex->triangles.IsEmpty()) corners.Add(vertex);
    const auto listed = static_cast<int32_t>(corners.Size());
    auto isListed = [&corners, listed](const CVertex* corner) {
        if (corner == nullptr) return false;
        const int32_t number = corners.NumberOf(corner);
        return number >= 0 && number < listed;
    };
    for (const CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles) {
            const CVertex* const* corner = triangle->vertices;
            const CVertex* first = isListed(corner[0]) ? corner[0] : isListed(corner[1]) ? corner[1] : corner[2];
            // Once per triangle; also where the links are out of step and
            // the vertex is not its corner.
            if (first == vertex || !isListed(first)) {
                triangle->ComputeFaceNormal();
                if (triangle->smoothingGroup == nullptr) SetFlatNormals(*triangle);
            }
            if (triangle->smoothingGroup != nullptr) corners.AddCornersOf(triangle);
        }
    corners.ComputeNormals();
}
