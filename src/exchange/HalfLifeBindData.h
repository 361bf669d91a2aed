#pragma once
// Half-Life bind data that outlives documents: what the last SMD reference
// import left for a later SMD sequence import, and what the last MDL import
// left for the MDL export. It survives New, Open and
// Undo and is replaced only by the next successful import of its kind.

#include "model/GrowArray.h"
#include "model/Matrix4.h"
#include "model/Quaternion.h"
#include "model/Vector3.h"

// The local reference pose of one studio bone (model axes).
struct SBindPoseEntry {
    CVector3 Position;
    CQuaternion Rotation;
};

class CHalfLifeBindData {
public:
    // Forgets everything (as at program start); tests call it.
    void Reset() {
        smdBindMatrices.Clear();
        studioBindPose.Clear();
        studioBoneMatrices.Clear();
    }

    // One absolute bind matrix (model axes) per bone line of the last SMD
    // reference import's skeleton, in file order: entry i belongs to node i
    // of that file. Empty until an SMD import has read a skeleton.
    CGrowArray<CMatrix4> smdBindMatrices;

    // What the last MDL import left for the MDL export: one local reference
    // pose per studio bone, and one absolute reference-pose matrix per studio
    // bone (model axes, column-major with translation).
    CGrowArray<SBindPoseEntry> studioBindPose;
    CGrowArray<CMatrix4> studioBoneMatrices;
};

// The program's one instance.
CHalfLifeBindData& HalfLifeBindData();
