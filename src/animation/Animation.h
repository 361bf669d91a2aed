#pragma once
// An animation of the model's bone skeleton: a named sequence of keyframes,
// each with one key per bone. Animations live in the animation list of a
// model snapshot, are written into the native document, and are evaluated into
// one matrix per bone by the pose code.
//
// Keys point at bones of the working state without owning them. The bones and
// vertices an operation needs are passed in (or, while loading, bound to the
// archive with CAnimation::ModelScope), so this file depends on no document.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "animation/AnimationKeys.h"
#include "animation/SharedGrowArray.h"
#include "animation/SkinPositions.h"
#include "model/GrowArray.h"
#include "model/Matrix4.h"
#include "model/Quaternion.h"
#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchive;
class CBone;
class CVertex;

class CAnimation : public CObject {
    ZELK_DECLARE_SERIAL(CAnimation)

public:
    // One frame: key j belongs to bone j of the working state.
    class Frame : public CObject {
    public:
        // One bone's pose at this frame.
        using Key = CAnimationKey;

        // No keys, offset (0, 0, 0), time 0 (every creator sets the time).
        Frame() = default;
        // A frame with copies of the other's keys, its time and offset.
        Frame(const Frame& other);
        // Appends copies of the other's keys to this frame's keys (which are
        // not emptied first), then copies time and offset. The growable array
        // assigns frames only into fresh slots or slots whose keys were
        // emptied, so its copies come out exact. A frame without keys takes
        // the other's shared keys as they are, still shared.
        Frame& operator=(const Frame& other);

        // The first key of this frame animating the bone, null when none does.
        Key* FindKey(const CBone* bone);
        const Key* FindKey(const CBone* bone) const;

        CAnimationKeys Keys;
        float Time = 0.0f;   // normalized: frame i of N has time i / N
        CVector3 Offset;     // moves the whole skeleton at this frame
    };

    // Empty name, no frames, no pose cache, no skin positions.
    CAnimation() = default;
    CAnimation(const CAnimation&) = delete;
    CAnimation& operator=(const CAnimation&) = delete;

    void SetName(const std::string& name) { Name = name; }

    // Replaces the frames by count rest-pose frames (times i / count), each
    // with one identity key per bone in bone order (the frames share one
    // block of these keys), then appends the position
    // of every vertex to SkinPositions. The positions are appended even when
    // count is below 1, and SkinPositions is not emptied first.
    void CreateFrames(int count, const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices);

    // Frame i of N gets time (1 / N) x i.
    void UpdateFrameTimes();

    // Makes every key that animates bone i of fromBones animate bone i of
    // toBones. A key whose bone is not in fromBones, or whose index toBones
    // lacks, is left with no bone rather than a pointer into another state.
    // Blocks of shared keys rebound so far, by the block each was rebound
    // from: passed along the animations of one state, every animation
    // sharing a block shares its one rebound copy.
    using ReboundBlocks = std::unordered_map<const CAnimationKeys::Block*, std::shared_ptr<const CAnimationKeys::Block>>;
    void RebindKeys(const CObjArray<CBone>& fromBones, const CObjArray<CBone>& toBones,
                    ReboundBlocks* reboundBlocks = nullptr);

    // The copy a model snapshot takes: name, frames with their keys and skin
    // positions; the pose cache starts empty. The keys of the copy animate the
    // copy's bones (copyBones) at the indices their bones have in sourceBones,
    // so no key of the copy points into the source state.
    std::unique_ptr<CAnimation> CreateStateCopy(const CObjArray<CBone>& sourceBones,
                                                const CObjArray<CBone>& copyBones,
                                                ReboundBlocks* reboundBlocks = nullptr) const;

    // --- pose evaluation (AnimationPose.cpp) --------------------------------
    // The bone's rotation at normalized time t, slerped between the frames
    // around t (looping from the last frame back to frame 0), with zero
    // translation. Identity when frame 0 has no key for the bone or there
    // are no frames; a bracketing frame without the bone's key counts as the
    // identity rotation.
    CMatrix4 GetBoneRotation(const CBone* bone, float t) const;
    // The frame offset at t, interpolated linearly between the frames around
    // t; (0, 0, 0) without frames.
    CVector3 GetFrameOffset(float t) const;
    // Recomputes BoneMatrices, one per bone, at time t with the joint
    // positions of frame currentFrame (clamped into the frames). Empty
    // without frames. A frame lacking key i takes bone i's rest position; a
    // bone whose parent is out of range or not listed before it is a root.
    void UpdatePose(float t, int currentFrame, const CObjArray<CBone>& bones);

    // Stores the record; loading needs a ModelScope bound to the archive
    // (raises CArchiveException without one).
    void Serialize(CArchive& ar) override;

    // The record without a class tag.
    void Store(CArchive& ar) const;
    // Reads a record: key k of every frame is bound to bones[k], and the skin
    // positions are rebuilt from frame 0 and the vertices. A frame of one key
    // per bone shares the bones' rest keys and holds the keys that differ
    // from them beside them. A malformed record
    // raises CArchiveException; a key index past the bones raises
    // CInvalidArgException. The animation is left empty after a failure.
    void Load(CArchive& ar, const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices);

    // Binds the working state's bones and vertices to an archive for the
    // animation records loaded from it while the scope lives. Scopes nest:
    // the innermost binding of an archive wins.
    class ModelScope {
    public:
        ModelScope(const CArchive& ar, const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices);
        ~ModelScope();
        ModelScope(const ModelScope&) = delete;
        ModelScope& operator=(const ModelScope&) = delete;

    private:
        const CArchive* m_archive;
    };

    std::string Name;
    // Copies of the animation (the editor's undo steps) share the frames
    // until one of them changes them.
    CSharedGrowArray<Frame> Frames;
    CGrowArray<CMatrix4> BoneMatrices;   // pose cache, one per bone; never stored or copied to snapshots
    CSkinPositions SkinPositions;        // one per vertex, in vertex order, shared by copies; never stored

private:
    // Empties every frame's keys, then the frame list. Stale slots keep no
    // keys, so frames added later are exact copies (see Frame::operator=).
    void ClearFrames();
    void LoadFrames(CArchive& ar, const CObjArray<CBone>& bones);
    // Load, sharing plainPositions (the vertices' own positions, made
    // there when missing) as the skin positions where frame 0 carries no
    // bone transforms.
    void LoadSharing(CArchive& ar, const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices,
                     CSkinPositions& plainPositions);
    void RebuildSkinPositions(const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices,
                              CSkinPositions& plainPositions);
};

// The frames of an animation.
using CFrameList = CSharedGrowArray<CAnimation::Frame>;

// The frames and keys the pose code has looked at on this thread so far.
uint64_t AnimationPoseSteps();

// Slerp from a to b by u along the shorter arc (b negated on a negative dot
// product). The dot product is clamped to 0.9999, so nearly equal rotations
// still take the sine formula; the result is not normalized.
CQuaternion SlerpRotation(const CQuaternion& a, CQuaternion b, float u);

// m x p with translation, m column-major.
CVector3 TransformPoint(const CMatrix4& m, const CVector3& p);

// The index of the bone in the list, -1 when it is not there.
int GetBoneIndex(const CObjArray<CBone>& bones, const CBone* bone);

// The bones' rest keys (identity rotation, the bone's position), one per
// bone in bone order, as a block that frames can share.
std::shared_ptr<const CAnimationKeys::Block> MakeRestKeys(const CObjArray<CBone>& bones);
