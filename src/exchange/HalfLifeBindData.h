#pragma once
// Half-Life bind data that outlives documents: what the last SMD reference
// import left for a later SMD sequence import. It survives New, Open and
// Undo and is replaced only by the next successful import of its kind.

#include "model/GrowArray.h"
#include "model/Matrix4.h"

class CHalfLifeBindData {
public:
    // Forgets everything (as at program start); tests call it.
    void Reset() { smdBindMatrices.Clear(); }

    // One absolute bind matrix (model axes) per bone line of the last SMD
    // reference import's skeleton, in file order: entry i belongs to node i
    // of that file. Empty until an SMD import has read a skeleton.
    CGrowArray<CMatrix4> smdBindMatrices;
};

// The program's one instance.
CHalfLifeBindData& HalfLifeBindData();
