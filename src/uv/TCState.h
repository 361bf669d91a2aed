#pragma once
// One snapshot of the UV editor's working copy: the copied triangles in one
// group (whatever group they came from, in the order they were copied) and
// the vertex copies they use. The editor keeps one as its working copy, as
// objects, and one per undo step, as flat records (a few blocks in place of
// an object per vertex and triangle: cheap to take and to keep).

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Group.h"
#include "model/TexCoord.h"
#include "model/Vector3.h"
#include "model/VertexArray.h"
#include "platform/Object.h"

// A vertex and a triangle of a snapshot as records; corners are vertex indices.
struct STCVertexRecord {
    float x, y, z;
    int32_t boneIndex;
    bool selected, visible;
};

struct STCTriangleRecord {
    CVector3 cornerNormals[3];
    CVector3 faceNormal;
    CTexCoord texCoords[3];
    int32_t corners[3];
    int32_t materialIndex;
    bool selected, visible;
};

struct STCRecords {
    std::vector<STCVertexRecord> vertices;
    std::vector<STCTriangleRecord> triangles;
};

class CTCState : public CObject {
public:
    CTCState();
    // Deletes the group first (its triangles unlink from their vertices),
    // then every vertex.
    ~CTCState() override;
    CTCState(const CTCState&) = delete;
    CTCState& operator=(const CTCState&) = delete;

    // A deep copy as objects: vertices in order, triangles in order on the
    // copied vertices, with normals, selection, visibility, texture
    // coordinates and material index; no smoothing groups. A packed state
    // gives the objects it was packed from.
    std::unique_ptr<CTCState> Clone() const;
    // The same copy as records (group and vertex array left empty).
    std::unique_ptr<CTCState> Pack() const;
    bool IsPacked() const { return records != nullptr; }

    std::unique_ptr<CGroup> group;
    CVertexArray vertices;  // owned
    std::unique_ptr<STCRecords> records;  // set only in a packed state
};
