// The library's read in a bounded child: hostile files end in a message
// with the model as it was, sample models come through the child exactly as
// the library's own scene converts, the scene's bytes are checked as they
// are decoded, and an animation of one bone among many holds one key per
// bone and frame, each frame's list at its final size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "../document/DocFixtures.h"
#include "AssimpSceneFixtures.h"
#include "ColladaFixtures.h"
#include "../animation/AnimationHeld.h"
#include "animation/Animation.h"
#include "exchange/AssimpChildRead.h"
#include "exchange/AssimpImport.h"
#include "exchange/AssimpScene.h"
#include "exchange/ExchangeFrame.h"
#include "model/Triangle.h"
#include "platform/BoundedChild.h"
#include "resources/CommandIds.h"

namespace {

const std::string kAssimpChildReadSamples = "/usr/share/assimp/models/";

// Every read of a test runs under these limits, and the editor's are put
// back afterwards.
class AssimpChildReadTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        m_saved = GetAssimpReadLimits();
    }
    void TearDown() override {
        SetAssimpReadLimits(m_saved);
        DocTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = TempPath(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void ImportCollada(const std::string& path) {
        host->scriptedFiles.push_back(path);
        doc.OnCommand(ID_IMPORT_COLLADA);
    }

private:
    SAssimpReadLimits m_saved;
};

// The model as text: vertices with their bones, triangles with corners,
// normals and texture coordinates by vertex index, groups, bones and
// animation keys; the corner normals go to normals, not the text: the
// library computes them afresh in each process, and a child's have been
// seen to differ from the test process's in the last bits of a component
// near zero.
std::string Describe(const CZelkDoc& doc, std::vector<float>& normals) {
    std::ostringstream out;
    const CState& state = *doc.workingState;
    for (const CVertex* v : state.vertices) out << "v " << v->x << ' ' << v->y << ' ' << v->z << ' ' << v->boneIndex << '\n';
    for (const CGroup* g : state.groups) {
        out << "g " << g->name << ' ' << (g->material != nullptr) << '\n';
        for (const CTriangle* t : g->triangles)
            for (int c = 0; c < 3; ++c) {
                const CVector3& n = t->cornerNormals[c];
                out << doc.GetVertexIndex(t->vertices[c]) << ' ';
                normals.insert(normals.end(), {n.x, n.y, n.z});
                out << t->texCoords[c].u << ' ' << t->texCoords[c].v << '\n';
            }
    }
    for (const CBone* b : state.bones) out << "b " << b->x << ' ' << b->y << ' ' << b->z << ' ' << b->parentIndex << '\n';
    for (const CAnimation* a : state.animations) {
        out << "a " << a->Name << ' ' << a->Frames.GetCount() << '\n';
        for (int f = 0; f < a->Frames.GetCount(); ++f) {
            const CAnimation::Frame& frame = a->Frames.GetAt(f);
            out << frame.Offset.x << ' ' << frame.Offset.y << ' ' << frame.Offset.z << '\n';
            for (int k = 0; k < frame.Keys.GetCount(); ++k) {
                const CAnimation::Frame::Key& key = frame.Keys.GetAt(k);
                out << key.Rotation.x << ' ' << key.Rotation.y << ' ' << key.Rotation.z << ' ' << key.Rotation.w << '\n';
            }
        }
    }
    return out.str();
}

TEST_F(AssimpChildReadTest, SamplesThroughTheChildConvertAsTheLibrarysOwnScene) {
    const struct {
        const char* file;
        const char* extension;
    } cases[] = {
        {"3DS/test1.3ds", "3ds"},
        {"3DS/cube_with_diffuse_texture.3DS", "3ds"},
        {"FBX/spider.fbx", "fbx"},
        {"FBX/animation_with_skeleton.fbx", "fbx"},
        {"BLEND/CubeHierarchy_248.blend", "blend"},
        {"Collada/duck.dae", "dae"},
        {"Collada/teapot_instancenodes.DAE", "dae"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kAssimpChildReadSamples + c.file;
        const std::string folder = std::filesystem::path(path).parent_path();
        ASSERT_TRUE(doc.OnNewDocument());
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, kAssimpImportFlags);
        ASSERT_NE(scene, nullptr);
        bool failedInProcess = false;
        try {
            ImportAssimpScene(doc, *scene, c.extension, folder);
        } catch (const CExchangeError&) {
            failedInProcess = true;
        }
        std::vector<float> expectedNormals;
        const std::string expected = Describe(doc, expectedNormals);

        ASSERT_TRUE(doc.OnNewDocument());
        bool failedInChild = false;
        try {
            ReadWithAssimp(doc, path, c.extension, folder);
        } catch (const CExchangeError&) {
            failedInChild = true;
        }
        EXPECT_EQ(failedInChild, failedInProcess);
        std::vector<float> normals;
        EXPECT_EQ(Describe(doc, normals), expected);
        ASSERT_EQ(normals.size(), expectedNormals.size());
        for (size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(normals[i], expectedNormals[i], 1e-5f) << "normal part " << i;
    }
}

TEST_F(AssimpChildReadTest, ARunawayReadEndsAtTheMemoryLimitWithAMessage) {
    // 2^18 copies of a triangle from a few kilobytes: the library would take
    // far more than the limit (the 22 levels a hostile file had took 6 GB).
    doctest::AddCube(doc, "cube");
    doc.SaveState("cube");
    const int steps = doc.history.GetSize();
    // The memory limit ends it in about a second and a half of its own
    // work; the time limit is far beyond that, as on cores shared with the
    // rest of the suite that second can take a minute of the clock.
    SetAssimpReadLimits({240.0, 64ull << 20});
    ImportCollada(Write("chain.dae", colladatest::InstanceNodeChain(18)));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "The file could not be read: the library needed more than 64 MB of memory.");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::None);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.history.GetSize(), steps);
}

TEST_F(AssimpChildReadTest, ARunawayReadEndsAtTheTimeLimitWithAMessage) {
    SetAssimpReadLimits({0.2, 8ull << 30});
    ImportCollada(Write("chain.dae", colladatest::InstanceNodeChain(21)));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "The file could not be read: the library took longer than 1 seconds.");
    EXPECT_TRUE(doc.workingState->vertices.IsEmpty());
}

TEST_F(AssimpChildReadTest, AModestChainStillImports) {
    ImportCollada(Write("chain.dae", colladatest::InstanceNodeChain(4)));
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.GetTriangleCount(false), 16);
}

TEST_F(AssimpChildReadTest, SceneBytesAreCheckedAsTheyAreDecoded) {
    scenetest::ScenePtr scene = scenetest::NewScene();
    const unsigned mesh = scenetest::AddTriangleMesh(*scene, "m");
    scenetest::ReferMesh(scenetest::AddNode(scene->mRootNode, "a"), mesh);
    scenetest::AddMeshBone(scene->mMeshes[mesh], "bone", {0, 1});
    scenetest::AddNode(scene->mRootNode, "bone");
    scenetest::AddChannel(scenetest::AddAnimation(*scene, "wave"), "bone", {{1, 2, 3}}, {aiQuaternion(1, 0, 0, 0)});
    const std::vector<uint8_t> bytes = EncodeAssimpScene(FlattenAssimpScene(*scene));
    // Decoding gives back what was encoded. The mesh's lists are read where
    // they lie; from bytes out of alignment they are copied.
    const SAssimpScene decoded = DecodeAssimpScene(bytes.data(), bytes.size());
    EXPECT_EQ(EncodeAssimpScene(decoded), bytes);
    const SAssimpMesh& decodedMesh = decoded.meshes.at(0);
    ASSERT_EQ(decodedMesh.positions.size(), 3u);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(decodedMesh.positions.data()), bytes.data());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(decodedMesh.positions.data()), bytes.data() + bytes.size());
    std::vector<uint8_t> offset(bytes.size() + 1);
    std::memcpy(offset.data() + 1, bytes.data(), bytes.size());
    const SAssimpScene copied = DecodeAssimpScene(offset.data() + 1, bytes.size());
    EXPECT_EQ(EncodeAssimpScene(copied), bytes);
    EXPECT_EQ(copied.meshes.at(0).positions[2].y, decodedMesh.positions[2].y);
    // Every shorter prefix, and bytes left over, are refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(DecodeAssimpScene(bytes.data(), cut), CExchangeError) << cut;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_THROW(DecodeAssimpScene(longer.data(), longer.size()), CExchangeError);
    // The zero bytes before a list are checked too (the mesh name "m" puts
    // a gap before its first list).
    const size_t positionsAt =
        static_cast<size_t>(reinterpret_cast<const uint8_t*>(decodedMesh.positions.data()) - bytes.data());
    std::vector<uint8_t> gap = bytes;
    ASSERT_EQ(gap[positionsAt - 1], 0);
    gap[positionsAt - 1] = 1;
    EXPECT_THROW(DecodeAssimpScene(gap.data(), gap.size()), CExchangeError);
    // A count far past the end is refused before anything is made for it
    // (the node count follows the flags and the axis matrix).
    std::vector<uint8_t> huge = bytes;
    const uint32_t many = 0xFFFFFFF0u;
    std::memcpy(huge.data() + 4 + sizeof(aiMatrix4x4), &many, sizeof many);
    EXPECT_THROW(DecodeAssimpScene(huge.data(), huge.size()), CExchangeError);
}

// Many empty nodes (each a bone) and one node with a long channel: every
// frame shares the model's rest keys and holds only its own turned key, so
// what the import holds follows what the file holds (one value per node and
// key), not nodes times keys.
TEST_F(AssimpChildReadTest, OneAnimatedBoneAmongManyHoldsOnlyItsOwnKeysBesideTheRestKeys) {
    const struct {
        int bones;
        int frames;
    } cases[] = {{2, 1}, {10, 50}, {100, 200}, {300, 400}, {1000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bones) + " bones, " + std::to_string(c.frames) + " frames");
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        ImportCollada(Write("bones.dae", colladatest::OneAnimatedBone(c.bones, c.frames)));
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
        ASSERT_EQ(doc.workingState->bones.GetSize(), c.bones);
        ASSERT_EQ(doc.workingState->animations.GetSize(), 1);
        const CAnimation& animation = *doc.workingState->animations.GetAt(0);
        ASSERT_EQ(animation.Frames.GetCount(), c.frames);
        int turned = 0;
        for (int f = 0; f < c.frames; ++f) {
            const CAnimation::Frame& frame = animation.Frames.GetAt(f);
            ASSERT_EQ(frame.Keys.GetCount(), c.bones);
            for (int k = 0; k < frame.Keys.GetCount(); ++k)
                if (frame.Keys.GetAt(k).Rotation != CQuaternion()) {
                    EXPECT_EQ(k, 1);  // joint0, below the armature
                    ++turned;
                }
        }
        EXPECT_EQ(turned, c.frames - 1);  // frame 0 is at rest
        // The rest keys once, at most one own key per frame, one frame per key.
        const animtest::SAnimationHeld held = animtest::Held(animation);
        EXPECT_LE(held.sharedKeySlots, c.bones);
        EXPECT_LE(held.ownKeySlots, c.frames);
        EXPECT_LE(held.frameSlots, c.frames);
    }
}

TEST_F(AssimpChildReadTest, AnimationKeysTakeNoMoreMemoryThanTheModelHolds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine, so address space says nothing here";
#else
    // 400 bones, one of them turned over 4,000 frames: 1.6 M keys in the
    // model. The import runs in a child whose address space allows the keys
    // half again: building each frame in place fits, copying frames (or the
    // list of them) as it grows does not.
    constexpr int kBones = 400, kFrames = 4000;
    scenetest::ScenePtr scene = scenetest::NewScene();
    aiNode* armature = scenetest::AddNode(scene->mRootNode, "Armature");
    for (int b = 1; b < kBones; ++b) scenetest::AddNode(armature, "joint" + std::to_string(b));
    std::vector<aiQuaternion> turns;
    for (int i = 0; i < kFrames; ++i) turns.emplace_back(aiVector3D(0, 1, 0), 0.001f * static_cast<float>(i));
    scenetest::AddChannel(scenetest::AddAnimation(*scene, "turn"), "joint1", {}, turns);
    const SAssimpScene flat = FlattenAssimpScene(*scene);
    const uint64_t keyBytes = uint64_t{kFrames} * ((kBones + 63) / 64 * 64) * sizeof(CAnimation::Frame::Key);
    int keys = 0;
    const SChildOutcome outcome = RunBoundedChild(
        {60.0, keyBytes * 3 / 2 + (32ull << 20)},
        [&](int out) {
            CZelkDoc child;
            child.OnNewDocument();
            ImportAssimpScene(child, flat, "fbx", tempDir);
            const CAnimation& animation = *child.workingState->animations.GetAt(0);
            int made = 0;
            for (int f = 0; f < animation.Frames.GetCount(); ++f) made += animation.Frames.GetAt(f).Keys.GetCount();
            return WriteAllBytes(out, &made, sizeof made) ? 0 : 1;
        },
        [&](int in, BoundedClock::time_point deadline) { return ReadAllBytes(in, &keys, sizeof keys, deadline); });
    EXPECT_TRUE(outcome.received) << "exit " << outcome.exitCode << ", signal " << outcome.signal;
    EXPECT_EQ(keys, kBones * kFrames);
#endif
}

}  // namespace
