#include "intersect/CutTexCoords.h"

#include "model/TexCoord.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

CTexCoord TexCoordAt(const CTriangle* reference, const CVector3& position) {
    // Weights of the position seen straight on the reference's plane: a
    // rounded cut point may lie a hair out of that plane, and the lengths
    // of the sub-triangles' normals (CTriangle::Barycentric) would count
    // that distance, times the size of a far sub-triangle, as area.
    const CVector3 p[3] = {reference->CornerPosition(0), reference->CornerPosition(1), reference->CornerPosition(2)};
    const CVector3 whole = (p[1] - p[0]).Cross(p[2] - p[0]);
    const double squared = static_cast<double>(whole.Dot(whole));
    if (!(squared > 0)) return reference->texCoords[0];
    auto weight = [&](const CVector3& a, const CVector3& b) {
        return static_cast<float>(static_cast<double>((a - position).Cross(b - position).Dot(whole)) / squared);
    };
    const CVector3 b(weight(p[1], p[2]), weight(p[2], p[0]), weight(p[0], p[1]));
    const CTexCoord* tc = reference->texCoords;
    return CTexCoord(tc[0].u * b.x + tc[1].u * b.y + tc[2].u * b.z, tc[0].v * b.x + tc[1].v * b.y + tc[2].v * b.z);
}
