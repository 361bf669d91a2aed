// Pose evaluation: an animation at a moment turned into one matrix per bone.
// Rotations are slerped between the two keyframes around the time, the frame
// offset is interpolated linearly, and the matrices are chained from parent
// to child over the skeleton.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "animation/Animation.h"
#include "model/Bone.h"

namespace {

// Frames and keys looked at by the pose code on this thread.
thread_local uint64_t t_poseSteps = 0;

// The two frames around a time and the local parameter between them.
struct SBracket {
    int prev = 0;
    int next = 0;
    float u = 0.0f;
};

// prev: the frame with the largest time not above t (the later one on equal
// times); next: the frame with the smallest time not below t (the later one
// on equal times); past the last frame the animation loops back to frame 0.
// u assumes evenly spaced frames.
SBracket BracketFrames(const CFrameList& frames, float t) {
    const int n = frames.GetCount();
    SBracket b;
    b.prev = 0;
    b.next = n - 1;
    for (int f = 0; f < n; ++f) {
        ++t_poseSteps;
        const float time = frames.GetAt(f).Time;
        if (t >= time && time >= frames.GetAt(b.prev).Time) b.prev = f;
        if (time >= t && frames.GetAt(b.next).Time >= time) b.next = f;
    }
    if (b.prev == n - 1) b.next = 0;
    b.u = (t - frames.GetAt(b.prev).Time) / static_cast<float>(1.0 / n);
    return b;
}

// The offset between the bracketing frames.
CVector3 InterpolatedOffset(const CFrameList& frames, const SBracket& b) {
    const CVector3& a = frames.GetAt(b.prev).Offset;
    const CVector3& c = frames.GetAt(b.next).Offset;
    return CVector3((1 - b.u) * a.x + b.u * c.x, (1 - b.u) * a.y + b.u * c.y, (1 - b.u) * a.z + b.u * c.z);
}

// The key's rotation, or the identity when the frame has no key for the bone.
CQuaternion RotationIn(const CAnimation::Frame& frame, const CBone* bone) {
    const CAnimation::Frame::Key* key = frame.FindKey(bone);
    return key != nullptr ? key->Rotation : CQuaternion();
}

}  // namespace

CQuaternion SlerpRotation(const CQuaternion& a, CQuaternion b, float u) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        b = CQuaternion(-b.x, -b.y, -b.z, -b.w);
        d = -d;
    }
    const float theta = static_cast<float>(std::acos(std::min(0.9999, static_cast<double>(d))));
    const float sine = static_cast<float>(std::sin(static_cast<double>(theta)));
    const float s = static_cast<float>(1.0 / static_cast<double>(sine));
    const float wa = static_cast<float>(std::sin(static_cast<double>(theta * u)));
    const float wb = static_cast<float>(std::sin((1.0 - u) * theta));
    return CQuaternion(a.x * s * wb + b.x * s * wa, a.y * s * wb + b.y * s * wa,
                       a.z * s * wb + b.z * s * wa, a.w * s * wb + b.w * s * wa);
}

namespace {

// The rotation matrix of q, column-major, zero translation.
CMatrix4 RotationMatrix(const CQuaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return CMatrix4(1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * z * w, 2 * x * z + 2 * y * w, 0,
                    2 * x * y + 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * x * w, 0,
                    2 * x * z - 2 * y * w, 2 * y * z + 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0,
                    0, 0, 0, 1);
}

// Bone i's joint position in a frame: its key's position, or the bone's rest
// position when the frame lacks key i.
CVector3 JointPosition(const CAnimation::Frame& frame, int i, const CBone& bone) {
    if (i < frame.Keys.GetCount()) return frame.Keys.GetAt(i).Position;
    return CVector3(bone.x, bone.y, bone.z);
}

}  // namespace

CMatrix4 CAnimation::GetBoneRotation(const CBone* bone, float t) const {
    if (Frames.GetCount() == 0 || Frames.GetAt(0).FindKey(bone) == nullptr) return CMatrix4();
    const SBracket b = BracketFrames(Frames, t);
    const CQuaternion a = RotationIn(Frames.GetAt(b.prev), bone);
    const CQuaternion next = RotationIn(Frames.GetAt(b.next), bone);
    return RotationMatrix(SlerpRotation(a, next, b.u));
}

CVector3 CAnimation::GetFrameOffset(float t) const {
    if (Frames.GetCount() == 0) return CVector3();
    return InterpolatedOffset(Frames, BracketFrames(Frames, t));
}

namespace {

// Per bone of the list, the index of the first key of a frame animating it
// (FindKey's answer), -1 where none does: one walk over the frame's keys
// instead of one search per bone.
void IndexKeysByBone(const CAnimation::Frame& frame, const std::unordered_map<const CBone*, int>& boneIndex,
                     std::vector<int>& firstKey) {
    std::fill(firstKey.begin(), firstKey.end(), -1);
    const int count = frame.Keys.GetCount();
    for (int k = 0; k < count; ++k) {
        ++t_poseSteps;
        const auto found = boneIndex.find(frame.Keys.GetAt(k).Bone);
        if (found != boneIndex.end() && firstKey[static_cast<size_t>(found->second)] < 0)
            firstKey[static_cast<size_t>(found->second)] = k;
    }
}

}  // namespace

uint64_t AnimationPoseSteps() { return t_poseSteps; }

void CAnimation::UpdatePose(float t, int currentFrame, const CObjArray<CBone>& bones) {
    BoneMatrices.Clear();
    // Read only: the frames may be shared with the editor's undo steps.
    const CFrameList& frames = Frames;
    const int frameCount = frames.GetCount();
    if (frameCount == 0) return;
    const Frame& frame = frames.GetAt(std::clamp(currentFrame, 0, frameCount - 1));
    // The frames around t, the offset and, per bone, its keys in frame 0 and
    // the two bracketing frames are found once for the whole skeleton: as
    // GetBoneRotation and GetFrameOffset find them bone by bone.
    const SBracket b = BracketFrames(frames, t);
    const CVector3 offset = InterpolatedOffset(frames, b);
    const int boneCount = bones.GetSize();
    std::unordered_map<const CBone*, int> boneIndex;
    boneIndex.reserve(static_cast<size_t>(boneCount));
    for (int i = boneCount - 1; i >= 0; --i) boneIndex[bones.GetAt(i)] = i;
    std::vector<int> inFirst(static_cast<size_t>(boneCount)), inPrev(static_cast<size_t>(boneCount)),
        inNext(static_cast<size_t>(boneCount));
    IndexKeysByBone(frames.GetAt(0), boneIndex, inFirst);
    IndexKeysByBone(frames.GetAt(b.prev), boneIndex, inPrev);
    IndexKeysByBone(frames.GetAt(b.next), boneIndex, inNext);
    auto rotationOf = [&](const Frame& of, const std::vector<int>& firstKey, int i) {
        const int k = firstKey[static_cast<size_t>(i)];
        return k >= 0 ? of.Keys.GetAt(k).Rotation : CQuaternion();
    };
    std::vector<CVector3> joints(static_cast<size_t>(boneCount));

    for (int i = 0; i < boneCount; ++i) {
        ++t_poseSteps;
        const CBone& bone = *bones.GetAt(i);
        // A bone listed twice answers as its first place does.
        const int first = boneIndex[&bone];
        CMatrix4 rotation;
        if (inFirst[static_cast<size_t>(first)] >= 0)
            rotation = RotationMatrix(SlerpRotation(rotationOf(frames.GetAt(b.prev), inPrev, first),
                                                    rotationOf(frames.GetAt(b.next), inNext, first), b.u));
        const CVector3 key = JointPosition(frame, i, bone);
        const int p = bone.parentIndex;
        CMatrix4 matrix;
        if (p < 0 || p >= i) {
            // A root (or a parent not listed before it) turns about the model
            // origin and carries the frame offset.
            joints[i] = key;
            matrix = rotation;
            matrix[12] = offset.x;
            matrix[13] = offset.y;
            matrix[14] = offset.z;
        } else {
            CMatrix4 parent = BoneMatrices.GetAt(p);
            parent[12] = parent[13] = parent[14] = 0.0f;
            const CVector3 d = key - JointPosition(frame, p, *bones.GetAt(p));
            joints[i] = joints[p] + TransformPoint(parent, d);
            matrix = parent * rotation;
            const CVector3 turnedKey = TransformPoint(matrix, key);
            matrix[12] = joints[i].x - turnedKey.x + offset.x;
            matrix[13] = joints[i].y - turnedKey.y + offset.y;
            matrix[14] = joints[i].z - turnedKey.z + offset.z;
        }
        BoneMatrices.Add(matrix);
    }
}
