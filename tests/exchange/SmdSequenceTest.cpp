// Half-Life SMD sequences: byte-exact files, the root turn of the model
// export, a write and read of a bone chain, the skeleton checks, the bind
// data of an earlier reference import, and cut files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../document/DocFixtures.h"
#include "../tools/AllocationMeter.h"
#include "animation/Animation.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/HalfLifeMath.h"
#include "exchange/SmdSequence.h"
#include "model/Bone.h"
#include "resources/CommandIds.h"

namespace {

// Tests the Half-Life SMD sequence code. WriteSmdSequence writes one of the document's animations
// with CRLF line ends, in which a document point (x, y, z) is stored as (x, -z, y).
// ReadSmdSequence parses sequence text into a new CAnimation and hands it, with skeleton segments
// and vertex positions, to an ISmdSequenceTarget. ImportSmdAnimation opens a file and turns failed
// checks into host messages. SRecordingTarget records the target calls so tests can count them.
// The bind matrices of an earlier reference import, kept in HalfLifeBindData(), change a read's
// key matrices and skin positions, so the fixture resets them around each test.
std::string SmdSequenceReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns each '\n' into "\r\n" so the expected text matches the writer's line ends, e.g. "end\n"
// becomes "end\r\n".
std::string CrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// The animation editor's four calls, recorded.
struct SRecordingTarget : ISmdSequenceTarget {
    // Takes ownership of every delivered animation, so a test can still inspect it after
    // ReadSmdSequence returns.
    void AddAnimation(CAnimation* animation) override { animations.emplace_back(animation); }
    // Segments are dropped on each clear, so after a read they hold only those added since the
    // last clear.
    void ClearCaches() override {
        ++clears;
        segments.clear();
    }
    void AddBoneSegment(const CVector3& bone, const CVector3& parent) override { segments.push_back({bone, parent}); }
    void AddVertexPosition(const CVector3& position) override { vertexPositions.push_back(position); }

    std::vector<std::unique_ptr<CAnimation>> animations;
    int clears = 0;
    std::vector<std::pair<CVector3, CVector3>> segments;
    std::vector<CVector3> vertexPositions;
};

void SmdSequenceExpectNear(const CVector3& v, const CVector3& w, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, w.x, tolerance);
    EXPECT_NEAR(v.y, w.y, tolerance);
    EXPECT_NEAR(v.z, w.z, tolerance);
}

class SmdSequenceTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        HalfLifeBindData().Reset();
    }
    void TearDown() override {
        HalfLifeBindData().Reset();
        DocTest::TearDown();
    }

    void AddBone(float x, float y, float z, int parent) {
        auto* bone = new CBone();
        bone->x = x, bone->y = y, bone->z = z;
        bone->parentIndex = parent;
        doc.AddBone(bone);
    }

    // The rest-pose animation of frames frames, frame f offset by offset(f).
    CAnimation* AddAnimation(int frames) {
        auto* animation = new CAnimation();
        animation->SetName("walk");
        // The frames are built from the bones and vertices present at this call, so tests add
        // those first.
        animation->CreateFrames(frames, doc.workingState->bones, doc.workingState->vertices);
        doc.AddAnimation(animation);
        return animation;
    }

    bool Write(const std::string& name, bool fromDocument = false) {
        // The 0 picks the first animation of the list; fromDocument selects the model-export path,
        // which may turn the root.
        return WriteSmdSequence(doc, TempPath(name), doc.workingState->animations, 0, fromDocument);
    }

    void Read(const std::string& text, const std::string& name = "seq") {
        // ReadSmdSequence throws on bad input instead of posting a message; the animation arrives
        // only through target.
        ReadSmdSequence(doc, text, name, target);
    }

    SRecordingTarget target;
};

TEST_F(SmdSequenceTest, ThreeFramesGolden) {
    AddBone(1, 2, 3, -1);
    AddBone(1, 5, 3, 0);
    CAnimation* animation = AddAnimation(3);
    // Frame f moves the whole model by (f, 0, 0).
    for (int f = 0; f < 3; ++f) animation->Frames.GetAt(f).Offset = CVector3(static_cast<float>(f), 0, 0);
    ASSERT_TRUE(Write("walk.smd"));
    EXPECT_TRUE(host->messages.empty());
    // Nodes are named bone0, bone1 by index and keep their parents.
    std::string expected = "version 1\nnodes\n0 \"bone0\" -1\n1 \"bone1\" 0\nend\nskeleton\n";
    for (int f = 0; f < 3; ++f) {
        // Each bone line is index, position, then three angles; the root (1, 2, 3) plus the offset
        // (f, 0, 0) is written as (1+f, -3, 2).
        expected += "time " + std::to_string(f) + "\n";
        // An unturned key's angles come out as negative zeros.
        expected += "0 " + std::to_string(1 + f) + ".000000 -3.000000 2.000000 -0.000000 -0.000000 -0.000000\n";
        // The child is written relative to its parent: (1, 5, 3) - (1, 2, 3) = (0, 3, 0), stored
        // as (0, -0, 3).
        expected += "1 0.000000 -0.000000 3.000000 -0.000000 -0.000000 -0.000000\n";
    }
    expected += "end\n";
    EXPECT_EQ(SmdSequenceReadText(TempPath("walk.smd")), CrLf(expected));
}

TEST_F(SmdSequenceTest, NoBonesGoldenHasNoTimeBlock) {
    AddAnimation(3);
    // The writer adds the .smd extension to a name that has none.
    ASSERT_TRUE(Write("none"));
    // With no bones the writer still emits one node named "Zelk" with one zero pose and an empty
    // triangles section.
    EXPECT_EQ(SmdSequenceReadText(TempPath("none.smd")),
              CrLf("version 1\nnodes\n0 \"Zelk\" -1\nend\nskeleton\ntime 0\n"
                   "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\nend\ntriangles\nend\n"));
}

TEST_F(SmdSequenceTest, RootTurnOnlyForTheModelExportAndUnturnedRoots) {
    struct Case {
        const char* what;
        bool fromDocument;
        CQuaternion rootRotation;
        bool turned;
    };
    // The root's position and z angle are turned only when writing from the document and the root
    // key has no x, y or z rotation part; w does not matter, as the -1 case shows.
    const Case cases[] = {
        {"editor", false, CQuaternion(0, 0, 0, 1), false},
        {"document, no rotation", true, CQuaternion(0, 0, 0, 1), true},
        {"document, any w", true, CQuaternion(0, 0, 0, -1), true},
        {"document, turned root", true, CQuaternion(0.6f, 0, 0, 0.8f), false},
    };
    AddBone(1, 2, 3, -1);
    AddBone(1, 5, 3, 0);
    CAnimation* animation = AddAnimation(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        animation->Frames.GetAt(0).Keys.GetAt(0).Rotation = c.rootRotation;
        ASSERT_TRUE(Write("turn.smd", c.fromDocument));
        std::istringstream lines(SmdSequenceReadText(TempPath("turn.smd")));
        std::string line;
        // Skips the header up to the first time block, whose first line is the root and whose
        // second is the child.
        while (std::getline(lines, line) && line.rfind("time 0", 0) != 0) {}
        float root[7], child[7];
        lines >> root[0] >> root[1] >> root[2] >> root[3] >> root[4] >> root[5] >> root[6];
        lines >> child[0] >> child[1] >> child[2] >> child[3] >> child[4] >> child[5] >> child[6];
        // d = (1, 2, 3): turned, the root is at (-d.z, -d.x, d.y).
        const CVector3 expected = c.turned ? CVector3(-3, -1, 2) : CVector3(1, -3, 2);
        SmdSequenceExpectNear(CVector3(root[1], root[2], root[3]), expected, 1e-5f);
        CVector3 angles;
        // The expected angle comes from the root key with its axes in file order, wrapped, less a
        // quarter turn when the root is turned.
        QuaternionToEuler(CQuaternion(-c.rootRotation.x, c.rootRotation.z, -c.rootRotation.y, c.rootRotation.w),
                          angles);
        EXPECT_NEAR(root[6], WrapAngle(angles.z) - (c.turned ? 1.5707964f : 0.0f), 1e-6f);
        // Bone 1 never turns.
        SmdSequenceExpectNear(CVector3(child[1], child[2], child[3]), CVector3(0, 0, 3));
    }
}

TEST_F(SmdSequenceTest, MissingKeysAndStrayParentsWriteRestValues) {
    AddBone(0, 1, 0, -1);
    AddBone(0, 3, 0, 2);  // its parent comes after it: a root
    AddBone(2, 3, 0, 0);
    CAnimation* animation = AddAnimation(1);
    CAnimation::Frame& frame = animation->Frames.GetAt(0);
    // Only bone 0 keeps a key; bones 1 and 2 must be written with their rest values.
    frame.Keys.Clear();
    CAnimation::Frame::Key key;
    key.Bone = doc.workingState->bones.GetAt(0);
    key.Position = CVector3(0, 1, 0);
    frame.Keys.Add(key);
    ASSERT_TRUE(Write("few.smd"));
    const std::string text = SmdSequenceReadText(TempPath("few.smd"));
    // Bone 1's parent comes after it, so it is written as a root at its absolute (0, 3, 0), stored
    // as (0, -0, 3).
    EXPECT_NE(text.find("1 \"bone1\" -1\r\n"), std::string::npos);
    EXPECT_NE(text.find("1 0.000000 -0.000000 3.000000 -0.000000 -0.000000 -0.000000\r\n"), std::string::npos) << text;
    // Bone 2 is written relative to bone 0: (2, 3, 0) - (0, 1, 0) = (2, 2, 0), stored as (2, -0,
    // 2).
    EXPECT_NE(text.find("2 2.000000 -0.000000 2.000000 -0.000000 -0.000000 -0.000000\r\n"), std::string::npos) << text;
    // The file reads back into the same model.
    Read(text);
    ASSERT_EQ(target.animations.size(), 1u);
}

TEST_F(SmdSequenceTest, WrittenChainReadsBack) {
    AddBone(0, 1, 0, -1);
    AddBone(0, 2, 0, 0);
    AddBone(1, 2, 0, 1);
    // Four vertices bound to -1, 0, 1 and 2: one unbound and one per bone.
    for (int i = 0; i < 4; ++i) doctest::AddVertexAt(doc, static_cast<float>(i), 0, 0)->boneIndex = i - 1;
    CAnimation* animation = AddAnimation(3);
    for (int f = 0; f < 3; ++f) {
        CAnimation::Frame& frame = animation->Frames.GetAt(f);
        frame.Offset = CVector3(static_cast<float>(f), 0.5f, -static_cast<float>(f));
        for (int i = 0; i < 3; ++i) {
            CQuaternion q;
            EulerToQuaternion(CVector3(0.1f * static_cast<float>(i + 1), 0.2f * static_cast<float>(f) - 0.3f,
                                       -0.4f + 0.5f * static_cast<float>(i)),
                              q);
            frame.Keys.GetAt(i).Rotation = q;
        }
    }
    ASSERT_TRUE(Write("chain.smd"));
    Read(SmdSequenceReadText(TempPath("chain.smd")), "chain");
    ASSERT_EQ(target.animations.size(), 1u);
    const CAnimation& read = *target.animations[0];
    EXPECT_EQ(read.Name, "chain");
    ASSERT_EQ(read.Frames.GetCount(), 3);
    // A read frame's time is its index divided by the frame count.
    const float times[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    for (int f = 0; f < 3; ++f) {
        const CAnimation::Frame& frame = read.Frames.GetAt(f);
        const CAnimation::Frame& written = animation->Frames.GetAt(f);
        EXPECT_FLOAT_EQ(frame.Time, times[f]);
        EXPECT_EQ(frame.Offset, written.Offset);
        ASSERT_EQ(frame.Keys.GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " bone " << i);
            const CQuaternion& a = frame.Keys.GetAt(i).Rotation;
            const CQuaternion& b = written.Keys.GetAt(i).Rotation;
            // q and -q are the same rotation, so the written quaternion is flipped to the read
            // one's side before comparing.
            const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
            EXPECT_NEAR(a.x, sign * b.x, 1e-5f);
            EXPECT_NEAR(a.y, sign * b.y, 1e-5f);
            EXPECT_NEAR(a.z, sign * b.z, 1e-5f);
            EXPECT_NEAR(a.w, sign * b.w, 1e-5f);
            EXPECT_EQ(frame.Keys.GetAt(i).Bone, doc.workingState->bones.GetAt(i));
            // Without reference bind data every key's matrix is the identity.
            EXPECT_EQ(frame.Keys.GetAt(i).Matrix, CMatrix4());
            // Every key carries the first block's position.
            const CBone* bone = doc.workingState->bones.GetAt(i);
            SmdSequenceExpectNear(frame.Keys.GetAt(i).Position, CVector3(bone->x, bone->y, bone->z) + read.Frames.GetAt(0).Offset);
        }
    }
    // Without a reference import the skin positions are the plain vertices.
    ASSERT_EQ(read.SkinPositions.GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read.SkinPositions.GetAt(i), doc.workingState->vertices.GetAt(i)->GetPosition());
    // The target saw three clears; since each clear drops the segments, the three that remain are
    // those added after the last, next to one position per vertex.
    EXPECT_EQ(target.clears, 3);
    ASSERT_EQ(target.segments.size(), 3u);
    EXPECT_EQ(target.vertexPositions.size(), 4u);
}

// Each frame's key list grew by a block of 64 keys: a sequence of one bone
// held some 7 KB per frame of about 30 bytes in the file. A frame now holds
// room for exactly its keys, at two sizes a factor of 4 apart.
TEST_F(SmdSequenceTest, FramesHoldWhatTheirLinesCarry) {
    AddBone(0, 1, 0, -1);
    for (const int frames : {2000, 8000}) {
        SCOPED_TRACE(frames);
        std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\n";
        // Each frame carries a single key line for the one bone.
        for (int f = 0; f < frames; ++f) text += "time " + std::to_string(f) + "\n0 0 1 0 0 0 0.5\n";
        text += "end\n";
        target.animations.clear();
        uint64_t bytes = 0;
        {
            // The meter is scoped to the read alone, so only the read's allocations are counted.
            const CAllocationMeter meter;
            Read(text);
            bytes = meter.Bytes();
        }
        ASSERT_EQ(target.animations.size(), 1u);
        ASSERT_EQ(target.animations[0]->Frames.GetCount(), frames);
        // The last frame's key list has room for its single key and no more.
        EXPECT_EQ(target.animations[0]->Frames.GetAt(frames - 1).Keys.GetCapacity(), 1);
        RecordProperty("bytes per file byte at " + std::to_string(frames) + " frames", std::to_string(bytes / text.size()));
        // A read may allocate at most 32 bytes per byte of text at both sizes, so memory grows
        // with the file rather than by a fixed block per frame.
        EXPECT_LE(bytes, 32 * text.size()) << bytes << " bytes for " << text.size();
    }
}

TEST_F(SmdSequenceTest, SkeletonChecksAddNothing) {
    AddBone(0, 1, 0, -1);
    AddBone(0, 2, 0, 0);
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The document has a root and a child; the file's nodes must match their count and their
    // parents.
    const std::string skeleton = "skeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\nend\n";
    const Case cases[] = {
        {"no nodes", "version 1\n" + skeleton, "The file doesn't contain bones"},
        {"fewer nodes", "version 1\nnodes\n0 \"a\" -1\nend\n" + skeleton, "Wrong skeleton"},
        {"more nodes", "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\n1 \"c\" 0\nend\n" + skeleton, "Wrong skeleton"},
        {"another parent", "version 1\nnodes\n0 \"a\" -1\n1 \"b\" -1\nend\n" + skeleton, "Wrong skeleton"},
        {"no skeleton", "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\ntriangles\nend\n",
         "The file doesn't contain skeleton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->messages.clear();
        const std::string path = TempPath("check.smd");
        std::ofstream(path, std::ios::binary) << c.text;
        // ImportSmdAnimation reports a failed check as one informational message and returns
        // false, handing the target nothing.
        EXPECT_FALSE(ImportSmdAnimation(doc, path, target));
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, c.message);
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::None);
        EXPECT_TRUE(target.animations.empty());
    }
    host->messages.clear();
    EXPECT_FALSE(ImportSmdAnimation(doc, TempPath("missing.smd"), target));
    ASSERT_EQ(host->messages.size(), 1u);
    // A file that cannot be opened is reported with its path.
    EXPECT_EQ(host->messages[0].text, "Could not open file " + TempPath("missing.smd"));
    // A node index outside the bones and a file cut inside a section reach
    // the caller as read errors.
    EXPECT_THROW(Read("nodes\n5 \"a\" -1\nend\n"), CInvalidArgException);
    EXPECT_THROW(Read("nodes\n0 \"a\" -1\n"), CExchangeError);
    EXPECT_THROW(Read("nodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n"), CExchangeError);
    // None of the failed reads handed the target an animation.
    EXPECT_TRUE(target.animations.empty());
}

TEST_F(SmdSequenceTest, BindDataOfAnEarlierReferenceImport) {
    // The reference: the root at (0, 10, 0) turned a quarter about the
    // vertical, a child one unit along its x, one triangle on the root.
    const std::string reference =
        "version 1\nnodes\n0 \"root\" -1\n1 \"child\" 0\nend\nskeleton\ntime 0\n"
        "0 0 0 10 0 0 1.570796\n1 1 0 0 0 0 0\nend\ntriangles\nt\n"
        "0 1 0 10 0 0 1 0 0\n0 2 0 10 0 0 1 0 0\n1 2 0 11 0 0 1 0 0\nend\n";
    const std::string path = TempPath("ref.smd");
    std::ofstream(path, std::ios::binary) << reference;
    host->scriptedFiles.push_back(path);
    // The reference import fills HalfLifeBindData() with one bind matrix per bone line.
    doc.OnCommand(ID_IMPORT_SMD);
    ASSERT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    const std::string sequence = "version 1\nnodes\n0 \"root\" -1\n1 \"child\" 0\nend\nskeleton\n"
                                 "time 5\n0 0 0 10 0 0 0\n1 1 0 0 0 0 0\ntime 6\n0 0 0 10 0 0 0\n1 1 0 0 0 0 0\nend\n";
    // The sequence starts at time 5, so it has no time 0 block.
    Read(sequence);
    ASSERT_EQ(target.animations.size(), 1u);
    const CAnimation& bound = *target.animations[0];
    const CGrowArray<CMatrix4>& bind = HalfLifeBindData().smdBindMatrices;
    // Each key takes the bind matrix stored at its bone's index.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bound.Frames.GetAt(1).Keys.GetAt(i).Matrix, bind.GetAt(i));
    // No block at time 0: the skin positions come from the first, once.
    ASSERT_EQ(bound.SkinPositions.GetCount(), 3);
    // The vertex at (1, 10, 0) is one unit along the turned root's x: in
    // bone space (0, 0, 1), plus the root's position (0, 10, 0).
    SmdSequenceExpectNear(bound.SkinPositions.GetAt(0), CVector3(0, 10, 1));

    // Without the reference's bind data: identity matrices, plain positions.
    HalfLifeBindData().Reset();
    Read(sequence);
    const CAnimation& plain = *target.animations[1];
    EXPECT_EQ(plain.Frames.GetAt(0).Keys.GetAt(0).Matrix, CMatrix4());
    // The plain position is the reference vertex as imported: file (1, 0, 10) maps to (1, 10, 0).
    EXPECT_EQ(plain.SkinPositions.GetAt(0), CVector3(1, 10, 0));
}

TEST_F(SmdSequenceTest, EveryPrefixOfAWrittenChainEndsCleanly) {
    AddBone(0, 1, 0, -1);
    AddBone(0, 2, 0, 0);
    AddBone(1, 2, 0, 1);
    AddAnimation(2);
    ASSERT_TRUE(Write("cut.smd"));
    const std::string whole = SmdSequenceReadText(TempPath("cut.smd"));
    int successes = 0;
    // Every prefix, from empty to the whole file, is read.
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        const size_t before = target.animations.size();
        try {
            Read(whole.substr(0, length));
            // A complete read adds exactly one animation.
            ++successes;
            EXPECT_EQ(target.animations.size(), before + 1);
        } catch (const CExchangeMessage&) {
            EXPECT_EQ(target.animations.size(), before);
        } catch (const CExchangeError&) {
            EXPECT_EQ(target.animations.size(), before);
        } catch (const CInvalidArgException&) {
            EXPECT_EQ(target.animations.size(), before);
        }
    }
    EXPECT_GE(successes, 1);
    // The last prefix is the whole file, which reads back both written frames.
    EXPECT_EQ(target.animations.back()->Frames.GetCount(), 2);
}

TEST_F(SmdSequenceTest, FileThatCannotBeCreatedWritesNothing) {
    AddBone(0, 1, 0, -1);
    AddAnimation(1);
    // The folder does not exist, so the file cannot be created.
    EXPECT_FALSE(Write("no/such/folder/x.smd"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    // Writing creates no folders along the path.
    EXPECT_FALSE(std::filesystem::exists(TempPath("no")));
    // Index 1 is past the only animation, which throws rather than posting a message.
    EXPECT_THROW(WriteSmdSequence(doc, TempPath("x.smd"), doc.workingState->animations, 1, false), CInvalidArgException);
}

}  // namespace
