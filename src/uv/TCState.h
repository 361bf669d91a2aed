#pragma once
// One snapshot of the UV editor's working copy: the copied triangles in one
// group (whatever group they came from, in the order they were copied) and
// the vertex copies they use. The editor keeps one as its working copy and
// one per undo step.

#include <memory>

#include "model/Group.h"
#include "model/VertexArray.h"
#include "platform/Object.h"

class CTCState : public CObject {
public:
    CTCState();
    // Deletes the group first (its triangles unlink from their vertices),
    // then every vertex.
    ~CTCState() override;
    CTCState(const CTCState&) = delete;
    CTCState& operator=(const CTCState&) = delete;

    // A deep copy: vertices in order, triangles in order on the copied
    // vertices, with normals, selection, visibility, texture coordinates and
    // material index; no smoothing groups.
    std::unique_ptr<CTCState> Clone() const;

    std::unique_ptr<CGroup> group;
    CVertexArray vertices;  // owned
};
