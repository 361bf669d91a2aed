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
    // vertices' order, and one ComputeNormals per corner vertex, in the
    // order met (CCornerList keeps no table keyed by address).
    CCornerList corners(vertices.size());
    for (const CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles) {
            triangle->ComputeFaceNormal();
            if (triangle->smoothingGroup == nullptr) SetFlatNormals(*triangle);
            else corners.AddCornersOf(triangle);
        }
    corners.ComputeNormals();
}
