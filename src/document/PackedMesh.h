#pragma once
// The vertices and triangles of a model snapshot as flat records: what an
// undo step keeps instead of one heap object per vertex and triangle, at a
// third of the memory. Corners and smoothing groups are positions in the
// snapshot's vertex and smoothing-group lists.

#include <cstdint>
#include <vector>

#include "document/LargeBlockAllocator.h"
#include "model/Vector3.h"

struct SPackedVertex {
    float x, y, z;
    int32_t boneIndex;
    bool selected, visible;
};

struct SPackedTriangle {
    int32_t corners[3];
    int32_t smoothingGroup;  // -1 for none
    CVector3 cornerNormals[3];
    CVector3 faceNormal;
    float texCoords[6];      // u, v of corners 0, 1, 2
    bool selected, visible;
};

struct SPackedMesh {
    std::vector<SPackedVertex, CLargeBlockAllocator<SPackedVertex>> vertices;
    std::vector<SPackedTriangle, CLargeBlockAllocator<SPackedTriangle>> triangles;  // the groups' triangles, group after group
    std::vector<uint32_t> groupSizes;        // triangles of each group, in group order
};
