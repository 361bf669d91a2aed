#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "animation/Animation.h"
#include "model/Bone.h"

namespace {

using Frame = CAnimation::Frame;
using Key = CAnimation::Frame::Key;

const CQuaternion kQuarterTurnZ(0, 0, 0.70710678f, 0.70710678f);

struct AnimationPoseSkeleton {
    COwnedObjArray<CBone> bones;

    CBone* Add(float x, float y, float z, int parent) {
        auto* bone = new CBone;
        bone->x = x;
        bone->y = y;
        bone->z = z;
        bone->parentIndex = parent;
        bones.Add(bone);
        return bone;
    }
};

// An animation of frameCount frames at times i / frameCount, one key per bone
// with the bone's position and rotation of the frame from rotations (or the
// identity).
std::unique_ptr<CAnimation> MakeAnimation(const AnimationPoseSkeleton& skeleton, int frameCount,
                                          const std::vector<CQuaternion>& rotations = {}) {
    auto animation = std::make_unique<CAnimation>();
    for (int f = 0; f < frameCount; ++f) {
        Frame frame;
        frame.Time = static_cast<float>(f) / static_cast<float>(frameCount);
        for (CBone* bone : skeleton.bones) {
            Key key;
            key.Bone = bone;
            key.Position = CVector3(bone->x, bone->y, bone->z);
            if (f < static_cast<int>(rotations.size())) key.Rotation = rotations[static_cast<size_t>(f)];
            frame.Keys.Add(key);
        }
        animation->Frames.Add(frame);
    }
    return animation;
}

// The z angle in degrees that a rotation matrix about z turns +x to.
float AngleAboutZ(const CMatrix4& m) {
    return static_cast<float>(std::atan2(m[1], m[0]) * 180.0 / 3.14159265358979);
}

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool AllFinite(const CAnimation& animation) {
    for (int i = 0; i < animation.BoneMatrices.GetCount(); ++i)
        for (float element : animation.BoneMatrices.GetAt(i).m)
            if (!std::isfinite(element)) return false;
    return true;
}

TEST(AnimationPoseTest, RotationsAndBracketingFrames) {
    AnimationPoseSkeleton skeleton;
    CBone* root = skeleton.Add(0, 0, 0, -1);
    const CQuaternion id;
    struct Case {
        const char* name;
        int frames;
        std::vector<CQuaternion> rotations;
        float t;
        float expectedDegrees;
    };
    const Case cases[] = {
        // One frame: prev and next are both frame 0 at every time.
        {"one frame at 0", 1, {kQuarterTurnZ}, 0.0f, -90.0f},
        {"one frame at 0.6", 1, {kQuarterTurnZ}, 0.6f, -90.0f},
        // 4 frames at 0.875: prev 3 (0.75), next wraps to 0, u = 0.5.
        {"loop back to frame 0", 4, {id, id, id, kQuarterTurnZ}, 0.875f, -45.0f},
        // On a frame's time: that frame (u = 0).
        {"on frame 1", 4, {id, kQuarterTurnZ, id, id}, 0.25f, -90.0f},
        {"half way 1 to 2", 4, {id, kQuarterTurnZ, id, id}, 0.375f, -45.0f},
        // The same turn written with a negative w: the shorter arc.
        {"negative dot product", 2, {id, CQuaternion(0, 0, -0.70710678f, -0.70710678f)}, 0.25f, -45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto animation = MakeAnimation(skeleton, c.frames, c.rotations);
        const CMatrix4 m = animation->GetBoneRotation(root, c.t);
        EXPECT_NEAR(AngleAboutZ(m), c.expectedDegrees, 0.05f);
        EXPECT_FLOAT_EQ(m[12], 0.0f);
        EXPECT_FLOAT_EQ(m[15], 1.0f);
    }
}

TEST(AnimationPoseTest, IdenticalKeysScaleSlightlyAboveOne) {
    const CQuaternion q(0.0f, 0.6f, 0.0f, 0.8f);
    for (float u : {0.0f, 0.3f, 0.5f, 1.0f}) {
        const CQuaternion r = SlerpRotation(q, q, u);
        const float factor = r.w / q.w;
        EXPECT_GE(factor, 1.0f - 1e-6f) << u;
        EXPECT_LE(factor, 1.000025f) << u;
        EXPECT_NEAR(r.y / q.y, factor, 1e-5f);
    }
}

TEST(AnimationPoseTest, BoneWithoutKeyIsIdentityAndRootCarriesOffset) {
    AnimationPoseSkeleton skeleton;
    skeleton.Add(0, 0, 0, -1);
    auto animation = MakeAnimation(skeleton, 2, {kQuarterTurnZ, kQuarterTurnZ});
    animation->Frames.GetAt(0).Offset = CVector3(1, 2, 3);
    animation->Frames.GetAt(1).Offset = CVector3(3, 2, 1);
    // A second root that no frame has a key for.
    CBone* unkeyed = skeleton.Add(5, 5, 5, -1);
    EXPECT_EQ(animation->GetBoneRotation(unkeyed, 0.1f), CMatrix4());

    animation->UpdatePose(0.25f, 0, skeleton.bones);
    ASSERT_EQ(animation->BoneMatrices.GetCount(), 2);
    CMatrix4 offsetOnly;
    offsetOnly[12] = 2.0f;
    offsetOnly[13] = 2.0f;
    offsetOnly[14] = 2.0f;
    const CMatrix4& m = animation->BoneMatrices.GetAt(1);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], offsetOnly[i], 1e-6f) << i;
    ExpectNear(animation->GetFrameOffset(0.25f), CVector3(2, 2, 2), 1e-6f);
}

TEST(AnimationPoseTest, NoFramesLeaveNoMatrices) {
    AnimationPoseSkeleton skeleton;
    skeleton.Add(0, 0, 0, -1);
    CAnimation animation;
    animation.BoneMatrices.Add(CMatrix4());
    animation.UpdatePose(0.5f, 0, skeleton.bones);
    EXPECT_EQ(animation.BoneMatrices.GetCount(), 0);
    EXPECT_EQ(animation.GetBoneRotation(skeleton.bones.GetAt(0), 0.5f), CMatrix4());
}

TEST(AnimationPoseTest, RootTurnsAboutOriginAndChildJointsAboutTheRoot) {
    AnimationPoseSkeleton skeleton;
    skeleton.Add(10, 0, 0, -1);
    skeleton.Add(10, 5, 0, 0);
    auto animation = MakeAnimation(skeleton, 3, {kQuarterTurnZ, kQuarterTurnZ, kQuarterTurnZ});
    for (int f = 0; f < 3; ++f) animation->Frames.GetAt(f).Keys.GetAt(1).Rotation = CQuaternion();
    animation->UpdatePose(0.0f, 0, skeleton.bones);
    ASSERT_EQ(animation->BoneMatrices.GetCount(), 2);

    // A vertex at (10, 0, 0) bound to the root turns about the origin.
    ExpectNear(TransformPoint(animation->BoneMatrices.GetAt(0), CVector3(10, 0, 0)), CVector3(0, -10, 0), 1e-4f);
    // The child's joint (10, 5, 0) turns with its parent about (10, 0, 0).
    ExpectNear(TransformPoint(animation->BoneMatrices.GetAt(1), CVector3(10, 5, 0)), CVector3(15, 0, 0), 1e-4f);
    // A vertex beside the child's joint keeps its distance to it.
    ExpectNear(TransformPoint(animation->BoneMatrices.GetAt(1), CVector3(10, 6, 0)), CVector3(16, 0, 0), 1e-4f);
}

TEST(AnimationPoseTest, MalformedSkeletonsGiveFiniteMatrices) {
    struct Case {
        const char* name;
        int keysInFrame1;  // -1: one key per bone
        int parentOfBone0;
        int currentFrame;
    };
    const Case cases[] = {
        {"fewer keys than bones", 1, -1, 1},
        {"no keys at all", 0, -1, 1},
        {"more keys than bones", 6, -1, 1},
        {"parent listed after its child", -1, 2, 0},
        {"parent is the bone itself", -1, 0, 0},
        {"parent out of range", -1, 99, 0},
        {"current frame past the end", -1, -1, 40},
        {"negative current frame", -1, -1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationPoseSkeleton skeleton;
        skeleton.Add(0, 0, 0, c.parentOfBone0);
        skeleton.Add(0, 1, 0, 0);
        skeleton.Add(0, 2, 0, 1);
        auto animation = MakeAnimation(skeleton, 3, {kQuarterTurnZ, kQuarterTurnZ, CQuaternion()});
        if (c.keysInFrame1 >= 0) {
            CAnimationKeys& keys = animation->Frames.GetAt(1).Keys;
            while (keys.GetCount() > c.keysInFrame1) keys.RemoveLast();
            while (keys.GetCount() < c.keysInFrame1) keys.Add(keys.GetCount() > 0 ? keys.GetAt(0) : Key());
        }
        for (float t : {0.0f, 0.3f, 0.5f, 0.9f}) {
            animation->UpdatePose(t, c.currentFrame, skeleton.bones);
            EXPECT_EQ(animation->BoneMatrices.GetCount(), 3);
            EXPECT_TRUE(AllFinite(*animation)) << t;
        }
    }
}

TEST(AnimationPoseTest, MissingKeyInOneFrameCountsAsIdentity) {
    AnimationPoseSkeleton skeleton;
    CBone* root = skeleton.Add(0, 0, 0, -1);
    auto animation = MakeAnimation(skeleton, 2, {kQuarterTurnZ, kQuarterTurnZ});
    animation->Frames.GetAt(1).Keys.Clear();
    // Half way from the quarter turn in frame 0 to the identity of frame 1.
    EXPECT_NEAR(AngleAboutZ(animation->GetBoneRotation(root, 0.25f)), -45.0f, 0.05f);
}

}  // namespace

namespace {

// Posing looks at every frame once (to find the two around the time) and at
// the keys of three frames, not at every frame for every bone: a skeleton
// and an animation four times as large take about four times the steps.
TEST(AnimationPoseCostTest, PosingStepsGrowWithFramesPlusBones) {
    uint64_t steps[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
        const int bones = size == 0 ? 100 : 400, frames = size == 0 ? 1000 : 4000;
        AnimationPoseSkeleton skeleton;
        for (int b = 0; b < bones; ++b) skeleton.Add(static_cast<float>(b), 0, 0, b - 1);
        // Empty frames sharing the rest keys, as the .anim reader makes them.
        const auto rest = MakeRestKeys(skeleton.bones);
        CAnimation animation;
        animation.Frames.Reserve(frames);
        for (int f = 0; f < frames; ++f) {
            Frame frame;
            frame.Keys.Share(rest);
            frame.Time = static_cast<float>(f) / static_cast<float>(frames);
            animation.Frames.Add(frame);
        }
        const uint64_t before = AnimationPoseSteps();
        animation.UpdatePose(0.5f, frames / 2, skeleton.bones);
        steps[size] = AnimationPoseSteps() - before;
        ASSERT_EQ(animation.BoneMatrices.GetCount(), bones);
        EXPECT_EQ(animation.BoneMatrices.GetAt(bones - 1), CMatrix4());
        EXPECT_LE(steps[size], 2u * static_cast<uint64_t>(frames + 3 * bones)) << steps[size] << " steps";
    }
    EXPECT_LE(steps[1], 5 * steps[0]);
}

// The pose made for the whole skeleton at once turns each bone as
// GetBoneRotation finds it bone by bone: keys out of bone order, a bone
// without a key in frame 0, a bone missing from a bracketing frame.
TEST(AnimationPoseCostTest, WholeSkeletonPoseAgreesWithBoneByBoneRotations) {
    AnimationPoseSkeleton skeleton;
    for (int b = 0; b < 4; ++b) skeleton.Add(static_cast<float>(b), 0, 0, -1);
    CAnimation animation;
    const CQuaternion turns[3] = {kQuarterTurnZ, CQuaternion(0.6f, 0, 0, 0.8f), CQuaternion(0, 0.8f, 0, 0.6f)};
    for (int f = 0; f < 3; ++f) {
        Frame frame;
        frame.Time = static_cast<float>(f) / 3.0f;
        for (int b : {2, 0, 3, 1}) {
            if ((f == 0 && b == 3) || (f == 2 && b == 1)) continue;
            Key key;
            key.Bone = skeleton.bones.GetAt(b);
            key.Rotation = turns[(f + b) % 3];
            frame.Keys.Add(key);
        }
        animation.Frames.Add(frame);
    }
    for (const float t : {0.0f, 0.2f, 0.5f, 0.9f}) {
        animation.UpdatePose(t, 0, skeleton.bones);
        const CVector3 offset = animation.GetFrameOffset(t);
        for (int b = 0; b < 4; ++b) {
            CMatrix4 expected = animation.GetBoneRotation(skeleton.bones.GetAt(b), t);
            expected[12] = offset.x;
            expected[13] = offset.y;
            expected[14] = offset.z;
            EXPECT_EQ(animation.BoneMatrices.GetAt(b), expected) << "bone " << b << " at " << t;
        }
    }
}

}  // namespace
