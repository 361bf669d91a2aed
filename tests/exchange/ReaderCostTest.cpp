// What an import asks of memory, counted against the bytes of the file it
// reads: a Collada file of many short animations over a mesh, and studio
// models of many long sequences (without bones, and read into a model of
// many bones). Each input is made at two sizes a factor of 4 apart; the
// import, its backup and its undo step together ask for at most a fixed
// number of bytes per byte of the file (plus a fixed allowance), or the
// file is refused with the reader's message and the model left as it was.
// Work is counted in allocated bytes, never in time.
#include <gtest/gtest.h>

#include "model/ObjectPool.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "../tools/AllocationMeter.h"
#include "ColladaFixtures.h"
#include "MiniStudioModel.h"
#include "animation/Animation.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/StudioModelReader.h"
#include "model/Bone.h"
#include "model/Vertex.h"

namespace {

const SExchangeFormat kDae = {"Collada files(*.dae)", "*.dae", "dae", "Error reading dae file."};
const SExchangeFormat kMdl = {"Half-Life Model files(*.mdl)", "*.mdl", "mdl", "Error reading MDL file."};
// What a studio import, its undo copy and the backup may ask for, with the
// reader's fixed allowance: far below a key per bone and frame.
constexpr uint64_t kBytesPerFileByte = 512;
constexpr uint64_t kBytesForAnyFile = uint64_t(12) << 20;
// How the studio reader's refusals for size begin.
const std::string kSequencesTooLarge = "The sequences of this model would take more than ";
const std::string kTooManyPoses = "The sequences of this model have ";

// A grid of side x side vertices (two triangles a square) bound to nothing,
// a skeleton of bones bones, and animations animations of two keys each,
// every one turning the first bone.
std::string GridWithAnimations(int side, int bones, int animations) {
    using namespace colladatest;
    std::string positions, indices;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) positions += std::to_string(x) + " " + std::to_string(y) + " 0 ";
    int triangles = 0;
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            indices += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " " + std::to_string(a) +
                       " " + std::to_string(d) + " " + std::to_string(c) + " ";
            triangles += 2;
        }
    const std::string count = std::to_string(side * side);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
        "<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n"
        "<source id=\"grid-pos\"><float_array id=\"grid-pos-array\" count=\"" +
        std::to_string(3 * side * side) + "\">" + positions +
        "</float_array>\n<technique_common><accessor source=\"#grid-pos-array\" count=\"" + count +
        "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
        "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
        "<vertices id=\"grid-vtx\"><input semantic=\"POSITION\" source=\"#grid-pos\"/></vertices>\n"
        "<triangles count=\"" +
        std::to_string(triangles) + "\"><input semantic=\"VERTEX\" source=\"#grid-vtx\" offset=\"0\"/><p>" + indices +
        "</p></triangles>\n</mesh></geometry></library_geometries>\n<library_animations>\n";
    for (int a = 0; a < animations; ++a) {
        const std::string id = std::to_string(a);
        text += "<animation id=\"a" + id + "\" name=\"a" + id + "\">" + MatrixChannel("k" + id, "joint0", 2, 0.1) +
                "</animation>\n";
    }
    text += "</library_animations>\n<library_visual_scenes><visual_scene id=\"scene\">\n"
            "<node id=\"Armature\" name=\"Armature\" type=\"NODE\">\n";
    for (int b = 0; b < bones; ++b) {
        const std::string id = "joint" + std::to_string(b);
        text += "<node id=\"" + id + "\" name=\"" + id + "\" sid=\"" + id + "\" type=\"JOINT\"><matrix sid=\"transform\">"
                "1 0 0 0 0 1 0 " + std::to_string(b) + " 0 0 1 0 0 0 0 1</matrix></node>\n";
    }
    text += "</node>\n<node id=\"mesh\" name=\"mesh\"><instance_geometry url=\"#grid\"/></node>\n"
            "</visual_scene></library_visual_scenes>\n";
    return text + Footer();
}

// A studio model of one texture, the given bones at rest and sequences
// sequences of frames frames each, without any animation data: every
// frame holds the rest pose.
std::vector<uint8_t> RestSequences(int bones, int sequences, int frames) {
    using namespace mini_studio;
    SStudio studio = Quad();
    studio.bodyParts.clear();
    studio.bones.assign(static_cast<size_t>(bones), SBone{});
    for (int b = 1; b < bones; ++b) studio.bones[static_cast<size_t>(b)].parent = b - 1;
    studio.sequences.clear();
    for (int s = 0; s < sequences; ++s) {
        SSequence sequence;
        sequence.label = "seq" + std::to_string(s);
        sequence.frames = frames;
        studio.sequences.push_back(sequence);
    }
    return Write(studio);
}

// A studio model whose bones all turn for the first moving frames of each
// sequence and then hold the pose they reached to the end: the held frames
// cost the file one value per channel.
std::vector<uint8_t> HeldPoseSequences(int bones, int sequences, int frames, int moving) {
    using namespace mini_studio;
    SStudio studio = Quad();
    studio.bones.assign(static_cast<size_t>(bones), SBone{});
    for (int b = 0; b < bones; ++b) {
        studio.bones[static_cast<size_t>(b)].parent = b - 1;
        studio.bones[static_cast<size_t>(b)].rotationScale = CVector3(0.001f, 0.001f, 0.001f);
    }
    studio.sequences.clear();
    for (int s = 0; s < sequences; ++s) {
        SSequence sequence;
        sequence.label = "held" + std::to_string(s);
        sequence.frames = frames;
        sequence.streams.resize(static_cast<size_t>(bones));
        for (int b = 0; b < bones; ++b) {
            std::vector<int16_t>& stream = sequence.streams[static_cast<size_t>(b)][3];
            stream.push_back(Span(moving, moving));
            for (int f = 0; f < moving; ++f) stream.push_back(static_cast<int16_t>(10 * (s + b) + f + 1));
            stream.push_back(Span(1, frames - moving));
            stream.push_back(stream[static_cast<size_t>(moving)]);
        }
        studio.sequences.push_back(sequence);
    }
    return Write(studio);
}

class ReaderCostTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        HalfLifeBindData().Reset();
    }
    void TearDown() override {
        HalfLifeBindData().Reset();
        DocTest::TearDown();
    }

    // The import of the file through the import command's frame (backup,
    // read, undo step), and the bytes it asked for on its way.
    EImportResult MeteredImport(const SExchangeFormat& format, const std::string& path, const ImportReader& reader,
                                uint64_t& bytes) {
        const CAllocationMeter meter;
        const EImportResult result = ImportFromPath(doc, format, path, reader);
        bytes = meter.Bytes();
        return result;
    }

    void AddBones(int n) {
        for (int i = 0; i < n; ++i) {
            auto* bone = new CBone;
            bone->parentIndex = i - 1;
            bone->y = static_cast<float>(i);
            doc.AddBone(bone);
        }
    }
};

// Every animation once held a copy of every vertex position, and its undo
// copy another (animations times vertices), and the undo copy rebound the
// rest keys the animations share once per animation (animations times
// bones).
TEST_F(ReaderCostTest, ColladaAnimationsShareTheModelsPositions) {
#if !ZELK_MODEL_POOLS
    GTEST_SKIP() << "Without the model's pools every vertex is a heap block of its own";
#endif
    struct SSize {
        int side;
        int bones;
        int animations;
    };
    // The file grows 4 times (the grid's vertices, the bones and the
    // animations alike).
    const SSize sizes[] = {{24, 20, 30}, {48, 80, 120}};
    uint64_t perByte[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const SSize& size = sizes[i];
        SCOPED_TRACE(std::to_string(size.animations) + " animations");
        ASSERT_TRUE(doc.OnNewDocument());
        const std::string text = GridWithAnimations(size.side, size.bones, size.animations);
        const std::string path = TempPath("grid" + std::to_string(i) + ".dae");
        doctest::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        uint64_t bytes = 0;
        const EImportResult result = MeteredImport(kDae, path, [&](CZelkDoc& target, SImportSource& source) {
            ReadWithAssimp(target, source.path, "dae", source.folder);
        }, bytes);
        ASSERT_EQ(result, EImportResult::Imported);
        const CState& state = *doc.workingState;
        ASSERT_EQ(state.animations.GetSize(), size.animations);
        EXPECT_EQ(state.vertices.GetSize(), size.side * size.side);
        for (const CAnimation* animation : state.animations) {
            ASSERT_EQ(animation->Frames.GetCount(), 2);
            ASSERT_EQ(animation->SkinPositions.GetCount(), state.vertices.GetSize());
            EXPECT_EQ(animation->SkinPositions.GetAt(state.vertices.GetSize() - 1),
                      state.vertices.GetAt(state.vertices.GetSize() - 1)->GetPosition());
        }
        perByte[i] = bytes / text.size();
        RecordProperty("bytes per file byte at " + std::to_string(size.animations) + " animations",
                       std::to_string(perByte[i]));
        EXPECT_LE(bytes, 64 * text.size()) << bytes << " bytes for a file of " << text.size();
    }
    // Linear: a file 4 times larger asks for less than 8 times the memory,
    // where a copy of the positions per animation asks for 16 times. (What
    // the model's pools already hold, from whatever ran before in this
    // process, moves the smaller file's figure by a third.)
    EXPECT_LE(perByte[1], 2 * perByte[0]) << perByte[0] << " then " << perByte[1];
}

// Frames without bones were bounded by their count alone, and a frame got a
// key of its own for every bone of the document.
TEST_F(ReaderCostTest, StudioSequencesHoldWhatTheFileCarries) {
    struct SCase {
        const char* name;
        int documentBones;  // bones of the model before the import
        int fileBones;
        int sequences;  // at the smaller size; the larger has 4 times as many
        int frames;
        bool mayRefuse;
    };
    const SCase cases[] = {
        {"boneless sequences", 0, 0, 20, 10000, true},
        {"boneless sequences into 50 bones", 50, 0, 4, 10000, true},
        {"rest sequences of one bone", 0, 1, 1, 2500, false},
        {"rest sequences into 50 bones", 50, 1, 2, 1000, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int scale : {1, 4}) {
            SCOPED_TRACE(scale);
            ASSERT_TRUE(doc.OnNewDocument());
            HalfLifeBindData().Reset();
            AddBones(c.documentBones);
            const int historyBefore = doc.history.GetSize();
            const std::vector<uint8_t> file = RestSequences(c.fileBones, c.sequences * scale, c.frames);
            const std::string path = TempPath("rest.mdl");
            doctest::WriteFileBytes(path, file);
            host.host.messages.clear();
            uint64_t bytes = 0;
            const EImportResult result = MeteredImport(kMdl, path, ImportStudioModel, bytes);
            RecordProperty(std::string(c.name) + " x" + std::to_string(scale) + " bytes", std::to_string(bytes));
            EXPECT_LE(bytes, kBytesForAnyFile + kBytesPerFileByte * file.size()) << bytes << " bytes";
            const CState& state = *doc.workingState;
            if (result == EImportResult::Failed) {
                EXPECT_TRUE(c.mayRefuse);
                ASSERT_FALSE(host.host.messages.empty());
                EXPECT_EQ(host.host.messages.back().text.rfind(kSequencesTooLarge, 0), 0u)
                    << host.host.messages.back().text;
                EXPECT_EQ(state.bones.GetSize(), c.documentBones);
                EXPECT_EQ(state.animations.GetSize(), 0);
                EXPECT_EQ(doc.history.GetSize(), historyBefore);
                continue;
            }
            ASSERT_EQ(result, EImportResult::Imported);
            ASSERT_EQ(state.animations.GetSize(), c.sequences * scale);
            const int bones = state.bones.GetSize();
            for (const CAnimation* animation : state.animations) {
                ASSERT_EQ(animation->Frames.GetCount(), c.frames);
                const CAnimation::Frame& last = animation->Frames.GetAt(c.frames - 1);
                ASSERT_EQ(last.Keys.GetCount(), bones);
                if (bones == 0) continue;
                EXPECT_EQ(last.Keys.GetAt(bones - 1).Bone, state.bones.GetAt(bones - 1));
                const CQuaternion& rotation = last.Keys.GetAt(0).Rotation;
                EXPECT_NEAR(rotation.w * rotation.w, 1.0f, 1e-6f);
            }
        }
    }
}

// A model whose sequences end in a held pose was refused as if every held
// frame held a key of its own for every bone, and a model of long still
// sequences by a cap of 2^21 keys (frames times bones), though both import
// in a fraction of what the bound allows. Each is imported whole at two
// sizes a factor of 4 apart, its frames holding a pose sharing its keys.
TEST_F(ReaderCostTest, HeldPosesAndLongStillSequencesAreImportedWhole) {
    struct SCase {
        const char* name;
        int bones;
        int sequences;  // at the smaller size; the larger has 4 times as many
        int frames;
        int moving;     // frames in which the bones turn; the rest hold still
    };
    const SCase cases[] = {
        {"60 bones turning for 100 of 300 frames, then held", 60, 10, 300, 100},
        // 120 sequences of 300 frames of 60 bones: 2,160,000 keys.
        {"60 bones still for 300 frames", 60, 30, 300, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int scale : {1, 4}) {
            SCOPED_TRACE(scale);
            ASSERT_TRUE(doc.OnNewDocument());
            HalfLifeBindData().Reset();
            const int sequences = c.sequences * scale;
            const std::vector<uint8_t> file = c.moving > 0 ? HeldPoseSequences(c.bones, sequences, c.frames, c.moving)
                                                           : RestSequences(c.bones, sequences, c.frames);
            const std::string path = TempPath("held.mdl");
            doctest::WriteFileBytes(path, file);
            host.host.messages.clear();
            uint64_t bytes = 0;
            ASSERT_EQ(MeteredImport(kMdl, path, ImportStudioModel, bytes), EImportResult::Imported)
                << (host.host.messages.empty() ? "" : host.host.messages.back().text);
            RecordProperty(std::string(c.name) + " x" + std::to_string(scale) + " bytes", std::to_string(bytes));
            EXPECT_LE(bytes, kBytesForAnyFile + kBytesPerFileByte * file.size()) << bytes << " bytes";
            const CState& state = *doc.workingState;
            ASSERT_EQ(state.bones.GetSize(), c.bones);
            ASSERT_EQ(state.animations.GetSize(), sequences);
            for (const CAnimation* animation : state.animations) {
                ASSERT_EQ(animation->Frames.GetCount(), c.frames);
                const CAnimationKeys& first = animation->Frames.GetAt(0).Keys;
                const CAnimationKeys& reached = animation->Frames.GetAt(std::max(c.moving - 1, 0)).Keys;
                const CAnimationKeys& held = animation->Frames.GetAt((c.moving + c.frames) / 2).Keys;
                ASSERT_EQ(held.GetCount(), c.bones);
                // The held frames share the block of the pose reached.
                EXPECT_TRUE(held.IsShared());
                EXPECT_EQ(held.SharedBlock(), reached.SharedBlock());
                EXPECT_EQ(held.GetCapacity(), 0);
                for (int b = 0; b < c.bones; ++b) {
                    EXPECT_EQ(held.GetAt(b).Rotation, reached.GetAt(b).Rotation) << b;
                    EXPECT_EQ(held.GetAt(b).Bone, state.bones.GetAt(b));
                    if (c.moving > 0) EXPECT_NE(held.GetAt(b).Rotation, first.GetAt(b).Rotation) << b;
                }
            }
        }
    }
}

// The bounds that remain refuse by what the import would truly hold or
// decode, and say so: frames of no bones (each holds a frame record, and
// counts as one pose to decode), and frames of 128 bones, just within and
// just past 2^24 poses.
TEST_F(ReaderCostTest, StudioSequencesBeyondTheBoundsAreRefusedByTheirSize) {
    struct SCase {
        int bones;
        int frames;
        const std::string& message;
    };
    const SCase cases[] = {
        {0, 1 << 24, kSequencesTooLarge},
        {0, (1 << 24) + 1, kTooManyPoses},
        {128, 1 << 17, kSequencesTooLarge},
        {128, (1 << 17) + 1, kTooManyPoses},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bones) + " bones, " + std::to_string(c.frames) + " frames");
        ASSERT_TRUE(doc.OnNewDocument());
        HalfLifeBindData().Reset();
        const int materials = doc.materials.GetSize();
        const std::string path = TempPath("bound.mdl");
        doctest::WriteFileBytes(path, RestSequences(c.bones, 1, c.frames));
        host.host.messages.clear();
        uint64_t bytes = 0;
        EXPECT_EQ(MeteredImport(kMdl, path, ImportStudioModel, bytes), EImportResult::Failed);
        ASSERT_FALSE(host.host.messages.empty());
        const std::string& text = host.host.messages.back().text;
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        if (&c.message == &kTooManyPoses)
            EXPECT_NE(text.find("; an import decodes at most 16,777,216."), std::string::npos) << text;
        else
            EXPECT_NE(text.find(" MB of memory; an import may hold at most 4 MB plus 128 bytes per byte"),
                      std::string::npos) << text;
        EXPECT_EQ(doc.workingState->bones.GetSize(), 0);
        EXPECT_EQ(doc.workingState->animations.GetSize(), 0);
        EXPECT_EQ(doc.materials.GetSize(), materials);
        // Refused before the frames were built.
        EXPECT_LE(bytes, uint64_t(16) << 20);
    }
}

// A native file of many bones merged into a model of one long animation:
// every frame of the model once took a key of its own for every merged
// bone. And a native file of many empty animations over many vertices:
// each once rebuilt its own copy of every vertex position.
TEST_F(ReaderCostTest, NativeFilesCostWhatTheyHoldPlusTheModel) {
    constexpr int kFrames = 300;
    uint64_t perByte[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const int bones = i == 0 ? 250 : 1000;
        SCOPED_TRACE(std::to_string(bones) + " bones merged");
        // The file: a chain of bones and nothing else.
        ASSERT_TRUE(doc.OnNewDocument());
        AddBones(bones);
        const std::string path = TempPath("bones.zlm");
        ASSERT_TRUE(doc.OnSaveDocument(path));
        const uint64_t fileBytes = doctest::ReadFileBytes(path).size();
        // The model: two bones and one animation of many frames, each
        // frame turning both.
        ASSERT_TRUE(doc.OnNewDocument());
        AddBones(2);
        auto* animation = new CAnimation();
        animation->SetName("long");
        animation->CreateFrames(kFrames, doc.workingState->bones, doc.workingState->vertices);
        for (int f = 0; f < kFrames; ++f)
            for (int k = 0; k < 2; ++k)
                animation->Frames.GetAt(f).Keys.GetAt(k).Rotation = CQuaternion(0, 0, 0.01f * static_cast<float>(f), 1);
        doc.AddAnimation(animation);
        uint64_t bytes = 0;
        {
            const CAllocationMeter meter;
            ASSERT_TRUE(doc.MergeFile(path));
            bytes = meter.Bytes();
        }
        perByte[i] = bytes / fileBytes;
        RecordProperty("merge bytes per file byte at " + std::to_string(bones) + " bones", std::to_string(perByte[i]));
        // A key per frame and merged bone would be some 800 bytes per byte.
        EXPECT_LE(bytes, 256 * fileBytes) << bytes << " bytes for a file of " << fileBytes;
        // The frames kept their keys and have one for every bone now.
        const CState& state = *doc.workingState;
        ASSERT_EQ(state.bones.GetSize(), 2 + bones);
        const CAnimation::Frame& last = state.animations.GetAt(0)->Frames.GetAt(kFrames - 1);
        ASSERT_EQ(last.Keys.GetCount(), 2 + bones);
        EXPECT_FLOAT_EQ(last.Keys.GetAt(1).Rotation.z, 0.01f * (kFrames - 1));
        EXPECT_EQ(last.Keys.GetAt(1 + bones).Bone, state.bones.GetAt(1 + bones));
        EXPECT_EQ(last.Keys.GetAt(1 + bones).Rotation, CQuaternion());
    }
    EXPECT_LE(perByte[1], perByte[0] + perByte[0] / 4 + 1) << perByte[0] << " then " << perByte[1];

    // Many empty animations over a grid of vertices, saved and opened.
    for (int i = 0; i < 2; ++i) {
        const int scale = i == 0 ? 1 : 4;
        SCOPED_TRACE(scale);
        ASSERT_TRUE(doc.OnNewDocument());
        AddBones(1);
        for (int v = 0; v < 500 * scale; ++v) doc.AddVertex(new CVertex(static_cast<float>(v), 0, 0, false));
        for (int a = 0; a < 100 * scale; ++a) {
            auto* animation = new CAnimation();
            animation->SetName("a" + std::to_string(a));
            doc.AddAnimation(animation);
        }
        const std::string path = TempPath("animations.zlm");
        ASSERT_TRUE(doc.OnSaveDocument(path));
        const uint64_t fileBytes = doctest::ReadFileBytes(path).size();
        uint64_t bytes = 0;
        {
            const CAllocationMeter meter;
            ASSERT_TRUE(doc.OnOpenDocument(path));
            bytes = meter.Bytes();
        }
        perByte[i] = bytes / fileBytes;
        RecordProperty("open bytes per file byte at x" + std::to_string(scale), std::to_string(perByte[i]));
        EXPECT_LE(bytes, 64 * fileBytes) << bytes << " bytes for a file of " << fileBytes;
        ASSERT_EQ(doc.workingState->animations.GetSize(), 100 * scale);
        const CAnimation* last = doc.workingState->animations.GetAt(100 * scale - 1);
        ASSERT_EQ(last->SkinPositions.GetCount(), 500 * scale);
        EXPECT_EQ(last->SkinPositions.GetAt(500 * scale - 1), CVector3(500.0f * scale - 1, 0, 0));
    }
    EXPECT_LE(perByte[1], perByte[0] + perByte[0] / 4 + 1) << perByte[0] << " then " << perByte[1];
}

}  // namespace
