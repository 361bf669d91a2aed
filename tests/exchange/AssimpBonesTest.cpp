// Bones, vertex bindings and animations of the Assimp import: skeletons of
// built scenes, offsets and singular offsets, weights per mesh copy,
// channels of every length, imports into a rigged model, and the rigged
// sample models.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../document/DocFixtures.h"
#include "AssimpSceneFixtures.h"
#include "ColladaFixtures.h"
#include "../animation/AnimationHeld.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

using namespace scenetest;

namespace {

// Import prefixes relative sample paths with this directory and stops with an install hint when a
// file is missing.
const std::string kSamples = "/usr/share/assimp/models/";

class AssimpBonesTest : public DocTest {
protected:
    // The format is always passed as "fbx", and the fixture's tempDir is handed over alongside it.
    void Convert(const aiScene& scene) { ImportAssimpScene(doc, scene, "fbx", tempDir); }

    // Bones are indexed in model order. BonePosition gathers a bone's x, y and z rest coordinates
    // into one vector.
    CBone* Bone(int i) const { return doc.workingState->bones.GetAt(i); }
    CVector3 BonePosition(int i) const { return CVector3(Bone(i)->x, Bone(i)->y, Bone(i)->z); }
    // These are parent indices in bone order. The expectations use -1 for a bone that has no
    // parent.
    std::vector<int> Parents() const {
        std::vector<int> parents;
        for (const CBone* bone : doc.workingState->bones) parents.push_back(bone->parentIndex);
        return parents;
    }
    CAnimation* Animation(int i) const { return doc.workingState->animations.GetAt(i); }

    // Adds n chained bones (each the parent of the next) to the open model.
    void AddOwnSkeleton(int n) {
        // Each bone i gets parent i - 1, so bone 0 is a root. For n = 3 this gives parents {-1, 0,
        // 1} and x positions 100, 101 and 102.
        for (int i = 0; i < n; ++i) {
            auto* bone = new CBone();
            bone->parentIndex = i - 1;
            bone->x = 100.0f + static_cast<float>(i);
            doc.AddBone(bone);
        }
    }
};

// Components are compared separately, each with the same absolute tolerance (1e-5 by default).
void ExpectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// This is a pi/2 turn about z: it takes (1, 0, 0) to (0, 1, 0).
aiQuaternion QuarterTurnZ() { return aiQuaternion(aiVector3D(0, 0, 1), static_cast<float>(M_PI / 2)); }

// --- skeletons -------------------------------------------------------------------------

TEST_F(AssimpBonesTest, MeshLessNodesBecomeAChainedSkeleton) {
    ScenePtr scene = NewScene();
    ReferMesh(AddNode(scene->mRootNode, "body"), AddTriangleMesh(*scene, "body"));
    // arm, fore and hand become bones 0 to 2, each the parent of the next. extra contributes no
    // bone, but its child loose does, as bone 3.
    aiNode* arm = AddNode(scene->mRootNode, "arm", Translation(7, 7, 7));
    aiNode* fore = AddNode(arm, "fore", Translation(0, 2, 0));
    AddNode(fore, "hand", Translation(0, 0, 3));
    // A second mesh-less child of the root is no bone; its children are,
    // without a parent.
    aiNode* extra = AddNode(scene->mRootNode, "extra", Translation(50, 0, 0));
    AddNode(extra, "loose", Translation(0, 0, 9));
    Convert(*scene);
    // Four bones result, from arm, fore, hand and loose; neither body (it holds a mesh) nor extra
    // appears. loose, a root like arm, also stands at the origin despite its (0, 0, 9)
    // translation.
    ASSERT_EQ(doc.workingState->bones.GetSize(), 4);
    EXPECT_EQ(Parents(), (std::vector<int>{-1, 0, 1, -1}));
    // No mesh bone names "arm": it stands at the origin; each child moves
    // by its own translation from its parent's rest position.
    ExpectNear(BonePosition(0), CVector3(0, 0, 0));
    ExpectNear(BonePosition(1), CVector3(0, 2, 0));
    ExpectNear(BonePosition(2), CVector3(0, 2, 3));
    ExpectNear(BonePosition(3), CVector3(0, 0, 0));
}

TEST_F(AssimpBonesTest, RestPoseComesFromTheOffsetMatrix) {
    ScenePtr scene = NewScene();
    const unsigned mesh = AddTriangleMesh(*scene, "skin");
    ReferMesh(scene->mRootNode, mesh);
    // The root bone's rest transform: a quarter turn about z at (1, 0, 0).
    aiMatrix4x4 rest = Translation(1, 0, 0) * aiMatrix4x4(QuarterTurnZ().GetMatrix());
    aiMatrix4x4 offset = rest;
    offset.Inverse();
    AddMeshBone(scene->mMeshes[mesh], "root bone", {0}, offset);
    aiNode* root = AddNode(scene->mRootNode, "root bone");
    AddNode(root, "child", Translation(1, 0, 0));
    Convert(*scene);
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    ExpectNear(BonePosition(0), CVector3(1, 0, 0));
    // The child's translation is taken in the turned rest frame.
    ExpectNear(BonePosition(1), CVector3(1, 1, 0));
}

TEST_F(AssimpBonesTest, SingularOffsetFallsBackToTheNodeTranslation) {
    ScenePtr scene = NewScene();
    const unsigned mesh = AddTriangleMesh(*scene, "skin");
    ReferMesh(scene->mRootNode, mesh);
    // A default aiMatrix4x4 is the identity. Zeroing a1 leaves a zero row, so the offset has no
    // inverse.
    aiMatrix4x4 singular;
    singular.a1 = 0;
    AddMeshBone(scene->mMeshes[mesh], "bone", {0}, singular);
    aiNode* bone = AddNode(scene->mRootNode, "bone", Translation(4, 5, 6));
    AddNode(bone, "tip", Translation(0, 1, 0));
    Convert(*scene);
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    // The bone falls back to its node's (4, 5, 6). The tip adds (0, 1, 0) to that, giving (4, 6,
    // 6).
    ExpectNear(BonePosition(0), CVector3(4, 5, 6));
    ExpectNear(BonePosition(1), CVector3(4, 6, 6));
    // Inverting the singular offset must not leave infinite or NaN coordinates on any bone.
    for (const CBone* b : doc.workingState->bones) EXPECT_TRUE(std::isfinite(b->x + b->y + b->z));
}

// --- vertex bindings -----------------------------------------------------------------------

TEST_F(AssimpBonesTest, WeightsBindEveryCopyOfTheirMesh) {
    // The scene holds two meshes but three groups: n0 and n2 both place "second". The bones are a
    // (0) and its child b (1). "first" vertex 0 is weighted to a and then to b; vertex 2 is
    // weighted to neither.
    ScenePtr scene = NewScene();
    const unsigned first = AddTriangleMesh(*scene, "first");
    const unsigned second = AddTriangleMesh(*scene, "second", aiVector3D(0, 0, 10));
    // The nodes meet the meshes out of scene order, and "second" twice.
    ReferMesh(AddNode(scene->mRootNode, "n0"), second);
    ReferMesh(AddNode(scene->mRootNode, "n1", Translation(20, 0, 0)), first);
    ReferMesh(AddNode(scene->mRootNode, "n2", Translation(40, 0, 0)), second);
    aiNode* a = AddNode(scene->mRootNode, "a");
    AddNode(a, "b");
    AddMeshBone(scene->mMeshes[first], "a", {0, 1});
    AddMeshBone(scene->mMeshes[second], "b", {2});
    // Vertex 0 of the first mesh is weighted to a, then to b: b wins.
    AddMeshBone(scene->mMeshes[first], "b", {0});
    Convert(*scene);
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    // The lookup reads the bone index of a corner of the group's first triangle. The expectations
    // take corner k to be mesh vertex k.
    auto boneOf = [&](const char* group, int corner) {
        return doc.FindGroupByName(group)->triangles.GetAt(0)->vertices[corner]->boneIndex;
    };
    EXPECT_EQ(boneOf("first", 0), 1);
    EXPECT_EQ(boneOf("first", 1), 0);
    EXPECT_EQ(boneOf("first", 2), -1);
    // Both groups named "second" are checked, so the weights reach every copy of the mesh.
    for (CGroup* group : doc.workingState->groups) {
        if (group->name != "second") continue;
        EXPECT_EQ(group->triangles.GetAt(0)->vertices[2]->boneIndex, 1);
        EXPECT_EQ(group->triangles.GetAt(0)->vertices[0]->boneIndex, -1);
    }
}

// --- animations ----------------------------------------------------------------------------

// root -> "hip" (bone 0) -> "knee" (bone 1); a mesh node "leg".
ScenePtr LegScene() {
    // hip becomes bone 0 and knee bone 1. knee sits at (0, -1, 0) from hip.
    ScenePtr scene = NewScene();
    ReferMesh(AddNode(scene->mRootNode, "leg"), AddTriangleMesh(*scene, "leg"));
    aiNode* hip = AddNode(scene->mRootNode, "hip");
    AddNode(hip, "knee", Translation(0, -1, 0));
    return scene;
}

// Unnamed animations are named anim plus their index. With no channels there is a single frame,
// and in it every bone's key holds its rest position and the identity rotation (w = 1).
TEST_F(AssimpBonesTest, AnimationWithoutChannelsIsOneRestFrame) {
    ScenePtr scene = LegScene();
    AddAnimation(*scene, "");
    AddAnimation(*scene, "");
    Convert(*scene);
    ASSERT_EQ(doc.workingState->animations.GetSize(), 2);
    EXPECT_EQ(Animation(0)->Name, "anim0");
    EXPECT_EQ(Animation(1)->Name, "anim1");
    const CAnimation::Frame& frame = Animation(0)->Frames.GetAt(0);
    EXPECT_EQ(Animation(0)->Frames.GetCount(), 1);
    ASSERT_EQ(frame.Keys.GetCount(), 2);
    EXPECT_EQ(frame.Keys.GetAt(1).Bone, Bone(1));
    EXPECT_EQ(frame.Keys.GetAt(1).Position, BonePosition(1));
    EXPECT_EQ(frame.Keys.GetAt(1).Rotation.w, 1.0f);
    EXPECT_EQ(frame.Offset, CVector3(0, 0, 0));
    EXPECT_EQ(Animation(0)->SkinPositions.GetCount(), doc.workingState->vertices.GetSize());
}

// The frame count is the longest key list among the bone channels: the knee's 4. The leg's 7 keys
// do not count because leg is no bone. Frame i gets time i / 4. The hip's position keys become
// frame offsets, while each bone's key position stays at rest.
TEST_F(AssimpBonesTest, ChannelsBecomeKeysOffsetsAndTimes) {
    ScenePtr scene = LegScene();
    aiAnimation* walk = AddAnimation(*scene, "walk");
    const aiQuaternion turn = QuarterTurnZ();
    // The hip moves (root offsets); its rotation has one key for all frames.
    AddChannel(walk, "hip", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, {turn});
    // A channel on the mesh node has no bone: skipped.
    AddChannel(walk, "leg", {{9, 9, 9}}, {turn, turn, turn, turn, turn, turn, turn});
    // The knee's 4 rotation keys are the most a bone's channel has: 4 frames.
    AddChannel(walk, "knee", {}, {aiQuaternion(), turn, aiQuaternion(), turn});
    Convert(*scene);
    const CAnimation* animation = Animation(0);
    EXPECT_EQ(animation->Name, "walk");
    ASSERT_EQ(animation->Frames.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CAnimation::Frame& frame = animation->Frames.GetAt(i);
        EXPECT_FLOAT_EQ(frame.Time, static_cast<float>(i) / 4.0f);
        EXPECT_EQ(frame.Offset, CVector3(0, static_cast<float>(i), 0));
        ASSERT_EQ(frame.Keys.GetCount(), 2);
        // The library's rotation conjugated.
        const CQuaternion& hip = frame.Keys.GetAt(0).Rotation;
        // Conjugation negates z and keeps w.
        EXPECT_FLOAT_EQ(hip.z, -turn.z);
        EXPECT_FLOAT_EQ(hip.w, turn.w);
        EXPECT_FLOAT_EQ(frame.Keys.GetAt(1).Rotation.z, i % 2 == 1 ? -turn.z : 0.0f);
        EXPECT_EQ(frame.Keys.GetAt(1).Position, BonePosition(1));
    }
}

// The knee's 5 rotation keys set the frame count to 5. From frame 1 on, the hip holds its second
// key: offset (0, 0, 4) and the turn.
TEST_F(AssimpBonesTest, ShortKeyListsHoldTheirLastKey) {
    ScenePtr scene = LegScene();
    aiAnimation* animation = AddAnimation(*scene, "short");
    const aiQuaternion turn = QuarterTurnZ();
    // The hip's 2 keys (and 2 root offsets) against the knee's 5 frames.
    AddChannel(animation, "hip", {{0, 0, 0}, {0, 0, 4}}, {aiQuaternion(), turn});
    AddChannel(animation, "knee", {}, {aiQuaternion(), aiQuaternion(), aiQuaternion(), aiQuaternion(), turn});
    Convert(*scene);
    const CAnimation* result = Animation(0);
    ASSERT_EQ(result->Frames.GetCount(), 5);
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result->Frames.GetAt(i).Offset, CVector3(0, 0, 4));
        EXPECT_FLOAT_EQ(result->Frames.GetAt(i).Keys.GetAt(0).Rotation.z, -turn.z);
    }
    // A longer channel before a shorter one keeps all its keys.
    ScenePtr longer = LegScene();
    aiAnimation* uneven = AddAnimation(*longer, "uneven");
    // The hip's 6 keys set 6 frames, so only frame 5 carries its turn. The knee holds its second
    // key, the turn, from frame 1 to the end.
    AddChannel(uneven, "hip", {}, {aiQuaternion(), aiQuaternion(), aiQuaternion(), aiQuaternion(), aiQuaternion(), turn});
    AddChannel(uneven, "knee", {}, {aiQuaternion(), turn});
    // A new document clears the first import, so Animation(0) and bone 0 refer to this scene
    // alone.
    ASSERT_TRUE(doc.OnNewDocument());
    Convert(*longer);
    ASSERT_EQ(Animation(0)->Frames.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CAnimation::Frame& frame = Animation(0)->Frames.GetAt(i);
        EXPECT_FLOAT_EQ(frame.Keys.GetAt(0).Rotation.z, i == 5 ? -turn.z : 0.0f);
        EXPECT_FLOAT_EQ(frame.Keys.GetAt(1).Rotation.z, i >= 1 ? -turn.z : 0.0f);
    }
}

// A skeleton of n empty nodes "j0" .. under "Armature" (n bones in all).
ScenePtr EmptyNodes(int n) {
    ScenePtr scene = NewScene();
    aiNode* armature = AddNode(scene->mRootNode, "Armature");
    // The loop starts at 1, so Armature is bone 0 and jb is bone b, n bones in all.
    for (int b = 1; b < n; ++b) AddNode(armature, "j" + std::to_string(b));
    return scene;
}

aiQuaternion TurnY(float angle) { return aiQuaternion(aiVector3D(0, 1, 0), angle); }

// What the animations hold follows what the scene holds: the frames share
// one block of keys (a channel's last key held in it to the end) and keep
// only the keys of their own time beside it; animations asking for more
// such keys than the scene carries values are refused.
TEST_F(AssimpBonesTest, AnimationsHoldNoMoreKeysThanTheSceneCarries) {
    {
        // j1 varies over 500 keys while j2 to j499 have one key each and the remaining joints have
        // none. Only bone 1 differs between frames, so each frame needs at most one key of its own
        // beside the shared block of 1,000.
        SCOPED_TRACE("one long channel and many single keys");
        ScenePtr scene = EmptyNodes(1000);
        aiAnimation* animation = AddAnimation(*scene, "wave");
        std::vector<aiQuaternion> turns;
        for (int i = 0; i < 500; ++i) turns.push_back(TurnY(0.01f * static_cast<float>(i + 1)));
        AddChannel(animation, "j1", {}, turns);
        for (int b = 2; b < 500; ++b) AddChannel(animation, "j" + std::to_string(b), {}, {TurnY(0.5f)});
        Convert(*scene);
        const CAnimation& wave = *Animation(0);
        ASSERT_EQ(wave.Frames.GetCount(), 500);
        for (const int i : {0, 250, 499}) {
            SCOPED_TRACE(i);
            const CAnimationKeys& keys = wave.Frames.GetAt(i).Keys;
            ASSERT_EQ(keys.GetCount(), 1000);
            EXPECT_FLOAT_EQ(keys.GetAt(1).Rotation.y, -turns[static_cast<size_t>(i)].y);
            EXPECT_FLOAT_EQ(keys.GetAt(7).Rotation.y, -TurnY(0.5f).y);
            // Bone 600 has no channel, so its key keeps the identity rotation in every frame.
            EXPECT_EQ(keys.GetAt(600).Rotation, CQuaternion());
            EXPECT_EQ(keys.GetAt(600).Bone, Bone(600));
        }
        const animtest::SAnimationHeld held = animtest::Held(wave);
        EXPECT_EQ(held.sharedBlocks, 1);
        EXPECT_EQ(held.sharedKeySlots, 1000);
        EXPECT_LE(held.ownKeySlots, 500);
    }
    // Each animation holds one single-key channel on its own joint. Fifty such animations are
    // accepted and 200 are refused with CExchangeError. Either way, the keys the document holds
    // must stay within 65,536 plus 1,000 plus four per animation.
    for (const auto& [animations, accepted] : {std::pair{50, true}, std::pair{200, false}}) {
        SCOPED_TRACE(std::to_string(animations) + " one-key animations of a 1,000-bone skeleton");
        ASSERT_TRUE(doc.OnNewDocument());
        ScenePtr scene = EmptyNodes(1000);
        for (int a = 0; a < animations; ++a)
            AddChannel(AddAnimation(*scene, "pose" + std::to_string(a)), "j" + std::to_string(a + 1), {}, {TurnY(0.5f)});
        if (accepted) {
            Convert(*scene);
            ASSERT_EQ(doc.workingState->animations.GetSize(), animations);
        } else {
            EXPECT_THROW(Convert(*scene), CExchangeError);
        }
        int64_t slots = 0;
        for (const CAnimation* animation : doc.workingState->animations) slots += animtest::Held(*animation).KeySlots();
        EXPECT_LE(slots, (int64_t(1) << 16) + 1000 + 4 * animations);
    }
}

TEST_F(AssimpBonesTest, ColladaChannelsOfDifferentLengthsKeepEveryFrame) {
    // joint0 turns about y in 5 keys, joint1 (its channel comes last) in 3.
    const double step = 0.3;
    const std::string path = TempPath("uneven.dae");
    // The file is written, then queued in host->scriptedFiles, then imported through the Collada
    // command.
    std::ofstream(path, std::ios::binary) << colladatest::AnimatedBones(3, {5, 3}, step);
    host->scriptedFiles.push_back(path);
    doc.OnCommand(ID_IMPORT_COLLADA);
    // Any message fails the test, and the first message's text is printed.
    ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
    ASSERT_EQ(doc.workingState->bones.GetSize(), 3);  // Armature, joint0, joint1
    ASSERT_EQ(doc.workingState->animations.GetSize(), 1);
    const CAnimation* animation = Animation(0);
    ASSERT_EQ(animation->Frames.GetCount(), 5);
    // The key of a turn by angle about y, as the import keeps it (conjugated).
    auto expectTurn = [](const CQuaternion& rotation, double angle) {
        EXPECT_NEAR(rotation.x, 0.0, 1e-5);
        EXPECT_NEAR(rotation.y, -std::sin(angle / 2), 1e-5);
        EXPECT_NEAR(rotation.z, 0.0, 1e-5);
        EXPECT_NEAR(rotation.w, std::cos(angle / 2), 1e-5);
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CAnimation::Frame& frame = animation->Frames.GetAt(i);
        // The 5 frames come from joint0's 5 keys, and frame i has time i / 5. Bone 0 (Armature)
        // has no channel, so it keeps the zero turn.
        EXPECT_FLOAT_EQ(frame.Time, static_cast<float>(i) / 5.0f);
        ASSERT_EQ(frame.Keys.GetCount(), 3);
        expectTurn(frame.Keys.GetAt(0).Rotation, 0.0);
        expectTurn(frame.Keys.GetAt(1).Rotation, step * i);
        // The shorter channel holds its last key.
        expectTurn(frame.Keys.GetAt(2).Rotation, step * std::min(i, 2));
    }
}

TEST_F(AssimpBonesTest, ImportIntoARiggedModelKeepsBothSkeletons) {
    // The three own bones take indices 0 to 2. hip and knee are appended as 3 and 4, with knee's
    // parent shifted to 3. Leg vertices weighted to knee therefore point at 4, while the own
    // vertex keeps 2.
    AddOwnSkeleton(3);
    CVertex* own = doctest::AddVertexAt(doc, 0, 0, 50);
    own->boneIndex = 2;
    ScenePtr scene = LegScene();
    AddMeshBone(scene->mMeshes[0], "knee", {0, 1, 2});
    AddChannel(AddAnimation(*scene, "kick"), "knee", {}, {QuarterTurnZ(), aiQuaternion()});
    Convert(*scene);
    ASSERT_EQ(doc.workingState->bones.GetSize(), 5);
    EXPECT_EQ(Parents(), (std::vector<int>{-1, 0, 1, -1, 3}));
    EXPECT_EQ(own->boneIndex, 2);
    for (CTriangle* t : doc.FindGroupByName("leg")->triangles)
        for (CVertex* v : t->vertices) EXPECT_EQ(v->boneIndex, 4);
    // The open model's bones are held at rest in the new animation.
    const CAnimation::Frame& frame = Animation(0)->Frames.GetAt(1);
    ASSERT_EQ(frame.Keys.GetCount(), 5);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(frame.Keys.GetAt(b).Bone, Bone(b));
        EXPECT_EQ(frame.Keys.GetAt(b).Position, BonePosition(b));
        EXPECT_EQ(frame.Keys.GetAt(b).Rotation.w, 1.0f);
    }
    EXPECT_EQ(frame.Keys.GetAt(4).Bone, Bone(4));
}

TEST_F(AssimpBonesTest, MissingChannelKeysAreReadErrors) {
    ScenePtr scene = LegScene();
    // The position key array is deleted and its pointer nulled, leaving the channel with no key
    // data. Convert must throw CExchangeError.
    aiNodeAnim* channel = AddChannel(AddAnimation(*scene, "bad"), "hip", {{0, 0, 0}}, {});
    delete[] channel->mPositionKeys;
    channel->mPositionKeys = nullptr;
    EXPECT_THROW(Convert(*scene), CExchangeError);
}

// --- the rigged sample models -------------------------------------------------------------

class AssimpRiggedSamplesTest : public AssimpBonesTest {
protected:
    // The path is queued in host->scriptedFiles before the command runs. The command must leave no
    // message, and the first message's text is printed if it does.
    void Import(const std::string& relative, int command) {
        const std::string path = kSamples + relative;
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " missing: scripts/install-deps.sh installs assimp-testmodels";
        host->scriptedFiles.push_back(path);
        doc.OnCommand(command);
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
    }

    // Every frame holds one key per bone, key j on bone j.
    void ExpectOneKeyPerBonePerFrame(const CAnimation& animation) const {
        // The test asserts that each frame holds exactly as many keys as the model has bones, with
        // key j on bone j.
        const int bones = doc.workingState->bones.GetSize();
        for (int f = 0; f < animation.Frames.GetCount(); ++f) {
            const CAnimation::Frame& frame = animation.Frames.GetAt(f);
            ASSERT_EQ(frame.Keys.GetCount(), bones);
            for (int j = 0; j < bones; ++j) EXPECT_EQ(frame.Keys.GetAt(j).Bone, Bone(j));
        }
    }
};

// This sample must give 2 bones, a single 40-frame animation and 12 triangles.
TEST_F(AssimpRiggedSamplesTest, NestedColladaAnimation) {
    Import("Collada/box_nested_animation.dae", ID_IMPORT_COLLADA);
    EXPECT_EQ(doc.workingState->bones.GetSize(), 2);
    ASSERT_EQ(doc.workingState->animations.GetSize(), 1);
    EXPECT_EQ(Animation(0)->Frames.GetCount(), 40);
    ExpectOneKeyPerBonePerFrame(*Animation(0));
    EXPECT_EQ(doc.GetTriangleCount(false), 12);
}

TEST_F(AssimpRiggedSamplesTest, FilmboxSkeletonWithUnevenChannels) {
    Import("FBX/huesitos.fbx", ID_IMPORT_FBX);
    // The sample gives 12 bones. Every binding must lie below the bone count and at least one
    // vertex must be bound.
    const int bones = doc.workingState->bones.GetSize();
    EXPECT_EQ(bones, 12);
    int bound = 0;
    for (const CVertex* v : doc.workingState->vertices) {
        EXPECT_LT(v->boneIndex, bones);
        bound += v->boneIndex >= 0 ? 1 : 0;
    }
    EXPECT_GT(bound, 0);
    ASSERT_EQ(doc.workingState->animations.GetSize(), 1);
    EXPECT_GT(Animation(0)->Frames.GetCount(), 1);
    ExpectOneKeyPerBonePerFrame(*Animation(0));
    for (const CBone* b : doc.workingState->bones) EXPECT_TRUE(std::isfinite(b->x + b->y + b->z));
}

TEST_F(AssimpRiggedSamplesTest, FilmboxSkeletonIntoARiggedModel) {
    AddOwnSkeleton(3);
    // The saved "skeleton" step is the state that the undo at the end must return to.
    doc.SaveState("skeleton");
    Import("FBX/huesitos.fbx", ID_IMPORT_FBX);
    const int bones = doc.workingState->bones.GetSize();
    ASSERT_EQ(bones, 15);
    EXPECT_EQ(Parents()[0], -1);
    EXPECT_EQ(Parents()[1], 0);
    EXPECT_EQ(Parents()[2], 1);
    EXPECT_EQ(Parents()[3], -1);
    // The imported bones follow the three own bones. Their parents lie at 3 or above and before
    // themselves, and vertex bindings are shifted past the own bones.
    for (int j = 4; j < bones; ++j) {
        EXPECT_GE(Parents()[j], 3) << j;
        EXPECT_LT(Parents()[j], j) << j;
    }
    for (const CVertex* v : doc.workingState->vertices)
        if (v->boneIndex >= 0) {
            EXPECT_GE(v->boneIndex, 3);
            EXPECT_LT(v->boneIndex, bones);
        }
    ExpectOneKeyPerBonePerFrame(*Animation(0));
    // A single undo removes the whole import, leaving the three own bones.
    doc.OnEditUndo();
    EXPECT_EQ(doc.workingState->bones.GetSize(), 3);
}

}  // namespace
