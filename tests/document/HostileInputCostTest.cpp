// Small inputs that once asked for work or memory far beyond their size: an
// .anim of empty frames read into a large skeleton, an Assimp scene whose
// channels claim keys it does not hold, and the empty groups that pasting
// many empty clipboard blocks leaves behind. Each row measures what was
// built (key slots held) or done (list entries moved), never the time.
#include <cstring>
#include <functional>

#include "../animation/AnimationHeld.h"
#include "../exchange/AssimpSceneFixtures.h"
#include "DocFixtures.h"
#include "animation/AnimFile.h"
#include "animation/Animation.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "model/Bone.h"

using namespace doctest;

namespace {

// Key slots held by the animations of the state: the keys their frames hold
// themselves and each block of keys that frames share, once.
int64_t KeySlots(const CState& state) {
    int64_t slots = 0;
    for (const CAnimation* animation : state.animations) slots += animtest::Held(*animation).KeySlots();
    return slots;
}

// An .anim of frames frames without keys.
std::vector<uint8_t> EmptyFrames(int frames) {
    const COwnedObjArray<CBone> noBones;
    CAnimation animation;
    for (int f = 0; f < frames; ++f) animation.Frames.Add(CAnimation::Frame());
    return EncodeAnimFile(animation, noBones);
}

class HostileInputCostTest : public DocTest {
public:
    void AddBones(int n) {
        for (int i = 0; i < n; ++i) {
            auto* bone = new CBone;
            bone->parentIndex = i - 1;
            doc.AddBone(bone);
        }
    }

    // Reads the .anim into an animation of the working state, as the
    // animation editor's import does; false when the reader refused it.
    bool ReadAnim(const std::vector<uint8_t>& bytes) {
        try {
            doc.AddAnimation(
                DecodeAnimFile(bytes, "a", doc.workingState->bones, doc.workingState->vertices).release());
        } catch (const CAnimFileError&) {
            return false;
        }
        return true;
    }

    // A scene of a mesh and a hip with a knee, whose hip channel holds one
    // key of each kind but claims scalingKeys scaling keys, channels times.
    bool ImportClaimingScalingKeys(uint32_t scalingKeys, int channels) {
        scenetest::ScenePtr scene = scenetest::NewScene();
        scenetest::ReferMesh(scenetest::AddNode(scene->mRootNode, "leg"), scenetest::AddTriangleMesh(*scene, "leg"));
        aiNode* hip = scenetest::AddNode(scene->mRootNode, "hip");
        scenetest::AddNode(hip, "knee", scenetest::Translation(0, -1, 0));
        aiAnimation* animation = scenetest::AddAnimation(*scene, "claims");
        for (int c = 0; c < channels; ++c)
            scenetest::AddChannel(animation, "hip", {{0, 0, 0}}, {aiQuaternion()})->mNumScalingKeys = scalingKeys;
        try {
            ImportAssimpScene(doc, *scene, "fbx", tempDir);
        } catch (const CExchangeError&) {
            return false;
        }
        return true;
    }
};

TEST_F(HostileInputCostTest, WhatIsBuiltFollowsWhatTheInputHolds) {
    struct SCase {
        const char* name;
        std::function<bool(HostileInputCostTest&)> run;  // false when the input was refused
        bool accepted;
        int64_t keySlots;  // key slots held afterwards
    };
    const std::vector<SCase> cases = {
        // 16 bytes a frame: 200,000 frames of 100 rest keys each would be
        // 2 GB; the frames share the model's 100 rest keys instead.
        {".anim of 200,000 empty frames into 100 bones",
         [](HostileInputCostTest& t) { t.AddBones(100); return t.ReadAnim(EmptyFrames(200000)); }, true, 100},
        {".anim of 200,000 empty frames without bones",
         [](HostileInputCostTest& t) { return t.ReadAnim(EmptyFrames(200000)); }, true, 0},
        {".anim of 200,000 empty frames into 1 bone",
         [](HostileInputCostTest& t) { t.AddBones(1); return t.ReadAnim(EmptyFrames(200000)); }, true, 1},
        {".anim of 600 empty frames into 100 bones",
         [](HostileInputCostTest& t) { t.AddBones(100); return t.ReadAnim(EmptyFrames(600)); }, true, 100},
        {"scene claiming 2,000,000,000 scaling keys",
         [](HostileInputCostTest& t) { return t.ImportClaimingScalingKeys(2000000000u, 1); }, false, 0},
        {"scene claiming 1,000,000 scaling keys",
         [](HostileInputCostTest& t) { return t.ImportClaimingScalingKeys(1000000u, 1); }, false, 0},
        {"scene of 100 channels claiming 30,000 scaling keys each",
         [](HostileInputCostTest& t) { return t.ImportClaimingScalingKeys(30000u, 100); }, false, 0},
        // Frames within the scene's size, but 27 million keys from channels.
        {"scene of 3,000 channels claiming 9,000 scaling keys each",
         [](HostileInputCostTest& t) { return t.ImportClaimingScalingKeys(9000u, 3000); }, false, 0},
        // 8 frames of 2 bones at rest: the 2 rest keys, shared.
        {"scene claiming 8 scaling keys: 8 frames of 2 bones",
         [](HostileInputCostTest& t) { return t.ImportClaimingScalingKeys(8u, 1); }, true, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(c.run(*this), c.accepted);
        EXPECT_EQ(KeySlots(*doc.workingState), c.keySlots);
    }
}

// Empty groups go in one pass over the list, however many there are and
// wherever they stand: the entries moved are at most the list's size.
TEST_F(HostileInputCostTest, EmptyGroupsGoInOnePass) {
    for (const int n : {1000, 16000, 250000}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(doc.OnNewDocument());
        AddSquare(doc, "first");
        for (int i = 0; i < n; ++i) doc.CreateGroup("empty");
        AddSquare(doc, "middle");
        for (int i = 0; i < n; ++i) doc.CreateGroup("empty");
        AddSquare(doc, "last");
        for (int i = 0; i < n; ++i) doc.CreateSmoothingGroup("empty");
        const size_t moved = doc.DeleteEmptyGroups();
        EXPECT_LE(moved, 2u);
        ASSERT_EQ(doc.workingState->groups.GetSize(), 3);
        EXPECT_EQ(doc.GetGroup(0)->name, "first");
        EXPECT_EQ(doc.GetGroup(1)->name, "middle");
        EXPECT_EQ(doc.GetGroup(2)->name, "last");
        EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 0);
    }
}

// Pasting a block of many empty blocks and one square adds just the square,
// in one undo step.
TEST_F(HostileInputCostTest, PastingManyEmptyBlocksAddsOnlyWhatTheyHold) {
    const int empties = 250000;
    std::vector<uint8_t> block;
    auto put = [&block](int32_t value) {
        for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    };
    auto putFloat = [&put](float value) {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        put(bits);
    };
    put(empties + 1);
    for (int i = 0; i < empties / 2; ++i) put(0), put(0);
    // One triangle: three vertices (x, y, z, bone), then corners, nine
    // normal floats and six texture coordinates.
    put(3);
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& v : corners) putFloat(v[0]), putFloat(v[1]), putFloat(v[2]), put(-1);
    put(1);
    put(0), put(1), put(2);
    for (int i = 0; i < 15; ++i) putFloat(0);
    for (int i = empties / 2; i < empties; ++i) put(0), put(0);
    const int steps = doc.historyIndex;
    ASSERT_TRUE(doc.PasteClipboardBlock(block));
    EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 3);
    EXPECT_EQ(doc.historyIndex, steps + 1);
}

}  // namespace
