#pragma once
// One complete model: groups (owning their triangles), smoothing groups,
// vertices, the game data and the animations. The document keeps one as
// the working model and one per undo step; CZelkDoc::CreateState copies,
// CZelkDoc::CreateUndoState makes the packed form of an undo step.

#include <cstdint>
#include <memory>
#include <string>

#include "animation/Animation.h"
#include "document/PackedMesh.h"
#include "model/Bone.h"
#include "model/Group.h"
#include "model/Node.h"
#include "model/SmoothingGroup.h"
#include "model/VertexArray.h"
#include "model/Wall.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CState : public CObject {
public:
    CState() = default;
    ~CState() override;
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;

    // Empties the nine lists without deleting anything (after their objects
    // were moved into another state or document).
    void RemoveAll();

    COwnedObjArray<CGroup> groups;
    COwnedObjArray<CSmoothingGroup> smoothingGroups;
    CVertexArray vertices;  // owned: deleted by the destructor
    COwnedObjArray<CNode> nodes;
    COwnedObjArray<CWall> walls;
    COwnedObjArray<CWall> fences;
    COwnedObjArray<CBone> bones;
    COwnedObjArray<CBone> doors;
    COwnedObjArray<CAnimation> animations;
    std::string name;  // the undo label of a history entry
    // A number no other state of this run carries: whoever keeps pointers
    // into the working state across events (the tools) compares it to tell
    // whether the state was replaced, since a replacement may reuse the
    // freed objects' addresses.
    const uint64_t serial = NextSerial();
    // Undo steps keep their vertices and triangles here, flat, instead of
    // in `vertices` and the groups' and smoothing groups' triangle lists,
    // which are then empty (the groups and smoothing groups themselves, the
    // game data and the animations are objects as usual).
    // CZelkDoc::CreateState(state) turns either form into a working model.
    std::unique_ptr<SPackedMesh> packedMesh;

private:
    static uint64_t NextSerial();
};
