#pragma once
// Half-Life SMD sequence files: one animation as the skeleton's node list
// and one "time" block per frame with each bone's position (relative to its
// parent; the root's includes the frame's offset) and three Euler angles.
// Key j of a frame belongs to bone j of the working state. Axes as in the
// reference files: a model point (x, y, z) is written (x, -z, y).
//
// Bones are linked as SmdParentOf says (a parent not listed before its bone
// makes the bone a root), in the node list and in the positions alike, so
// the writer's files always read back into the same model.

#include <string>
#include <string_view>

#include "platform/ObArray.h"

class CAnimation;
class CVector3;
class CZelkDoc;

// What the sequence reader hands its animation to: the animation editor, or
// a stand-in in tests.
class ISmdSequenceTarget {
public:
    virtual ~ISmdSequenceTarget() = default;
    // Takes ownership of the animation.
    virtual void AddAnimation(CAnimation* animation) = 0;
    // The rest-pose caches the preview draws: emptied per time block, then
    // one segment per bone (its position and its parent's), and one position
    // per vertex from the block at time 0.
    virtual void ClearCaches() = 0;
    virtual void AddBoneSegment(const CVector3& bone, const CVector3& parent) = 0;
    virtual void AddVertexPosition(const CVector3& position) = 0;
};

// Writes animations[index] for the document's skeleton to path (".smd"
// appended as SmdExportPath does). A key a frame lacks counts as its bone's
// rest position without rotation. fromDocument marks the MDL export's use:
// then a root bone 0 whose key has no rotation about any axis is turned by
// -90 degrees about the vertical axis. A model without bones gives the fixed
// one-node file with no time block. An index outside the list raises
// CInvalidArgException. "Could not save file" when the file cannot be
// created (nothing written) or a write fails; returns success.
bool WriteSmdSequence(const CZelkDoc& doc, const std::string& path, const CObjArray<CAnimation>& animations,
                      int index, bool fromDocument);

// Reads sequence text into a new animation named name for the document's
// skeleton and hands it to target. Keys carry the bind matrix of their bone
// from the last SMD reference import (HalfLifeBindData) when there is one,
// else the identity; the skin positions are the vertices, moved into bone
// space when that import left one matrix per bone.
// Throws CExchangeMessage "The file doesn't contain bones", "Wrong skeleton"
// (node count or a parent differs from the model) or "The file doesn't
// contain skeleton", before anything is handed to target; CInvalidArgException
// for a node index outside the bones; CExchangeError when the text ends
// inside a section or a bone line lacks its index.
void ReadSmdSequence(const CZelkDoc& doc, std::string_view text, const std::string& name, ISmdSequenceTarget& target);

// The animation editor's Import of an SMD sequence: reads the file at path,
// names the animation after the file (without folder and extension) and
// reads it with ReadSmdSequence. "Could not open file <path>" and the
// notices are shown here (OK, no icon) and return false; other exceptions
// reach the caller, which reports the read error.
bool ImportSmdAnimation(const CZelkDoc& doc, const std::string& path, ISmdSequenceTarget& target);
