/*
 * Tests CAnimation as it builds rest-pose frames from a model's bones and vertices, makes snapshot
 * copies whose keys are re-pointed to another bone list, and stores and loads its archive record.
 * A small Model fixture holds the bones and vertices, and its two lists are passed separately to
 * CreateFrames, CreateStateCopy and Load. StoredRecord and LoadRecord wrap a byte buffer in
 * CArchive so that records can be round-tripped and measured. Loading is given the bone list
 * because keys come back as pointers into it, and the tests show that SkinPositions and frame
 * times are rebuilt on load rather than read from the record.
 */
#include "animation/Animation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "model/Bone.h"
#include "model/Vertex.h"
#include "platform/Archive.h"

namespace {

using AnimationFrame = CAnimation::Frame;
using AnimationKey = CAnimation::Frame::Key;

// The bones and vertices of a working state.
struct Model {
    // Bones are created with new and added here; the state-copy test destroys a whole Model so
    // that the source keys point at bones that no longer exist.
    COwnedObjArray<CBone> bones;
    COwnedObjArray<CVertex> vertices;

    CBone* AddBone(float x, float y, float z) {
        auto* bone = new CBone;
        bone->x = x;
        bone->y = y;
        bone->z = z;
        // The size is read before Add, so each bone's parent is the bone added just before it: the
        // first gets -1, then 0, then 1, which makes a chain.
        bone->parentIndex = bones.GetSize() - 1;
        bones.Add(bone);
        return bone;
    }
    CVertex* AddVertex(float x, float y, float z, int boneIndex) {
        auto* vertex = new CVertex(x, y, z, false);
        // The bone index is not checked here, so tests can bind a vertex to -1 or to an index past
        // the bone list.
        vertex->boneIndex = boneIndex;
        vertices.Add(vertex);
        return vertex;
    }
};

// The bones stand at heights 0, 1 and 2, chained from root to tip; vertex 0 is bound to bone 0 and
// vertex 1 to no bone (-1).
Model ThreeBonesTwoVertices() {
    Model model;
    model.AddBone(0, 0, 0);
    model.AddBone(0, 1, 0);
    model.AddBone(0, 2, 0.5f);
    model.AddVertex(1, 2, 3, 0);
    model.AddVertex(-4, 5, -6, -1);
    return model;
}

// A default CMatrix4 is identity in these tests, so only elements 12 to 14 change; the skin test
// shows them acting as a shift, where Translation(10, 0, 0) moves x by 10.
CMatrix4 Translation(float x, float y, float z) {
    CMatrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Writes only the bare Store record, without the class declaration that WriteObject adds, so that
// sizes and bytes can be compared directly.
std::vector<uint8_t> StoredRecord(const CAnimation& animation) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    animation.Store(ar);
    return bytes;
}

// Loads a bare record against the model and checks it was read to its end.
std::unique_ptr<CAnimation> LoadRecord(const std::vector<uint8_t>& bytes, const Model& model) {
    CArchive ar(bytes.data(), bytes.size());
    auto animation = std::make_unique<CAnimation>();
    animation->Load(ar, model.bones, model.vertices);
    // EXPECT rather than ASSERT, so the animation is still returned and the caller's own checks
    // still run.
    EXPECT_EQ(ar.BytesLeft(), 0u) << "record not read to its end";
    return animation;
}

void ExpectVector(const CVector3& actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

// --- making frames ------------------------------------------------------------

TEST(AnimationFrames, CreateFramesGivesRestPoseKeysPerBoneAndSkinPositions) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    // Eight frames give times i/8, from 0 to 0.875, so the last frame stops short of 1.
    animation.CreateFrames(8, model.bones, model.vertices);

    ASSERT_EQ(animation.Frames.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const AnimationFrame& frame = animation.Frames.GetAt(i);
        EXPECT_FLOAT_EQ(frame.Time, 0.125f * static_cast<float>(i));
        EXPECT_EQ(frame.Offset, CVector3());
        ASSERT_EQ(frame.Keys.GetCount(), 3);
        for (int j = 0; j < 3; ++j) {
            const AnimationKey& key = frame.Keys.GetAt(j);
            EXPECT_EQ(key.Bone, model.bones[j]);
            EXPECT_EQ(key.Matrix, CMatrix4());
            EXPECT_EQ(key.Rotation, CQuaternion(0, 0, 0, 1));
            // Every key starts with an identity matrix and rotation, and its position is its
            // bone's rest position.
            EXPECT_EQ(key.Position, CVector3(model.bones[j]->x, model.bones[j]->y, model.bones[j]->z));
        }
    }
    ASSERT_EQ(animation.SkinPositions.GetCount(), 2);
    EXPECT_EQ(animation.SkinPositions.GetAt(0), CVector3(1, 2, 3));
    EXPECT_EQ(animation.SkinPositions.GetAt(1), CVector3(-4, 5, -6));
    // CreateFrames leaves BoneMatrices empty.
    EXPECT_EQ(animation.BoneMatrices.GetCount(), 0);
}

TEST(AnimationFrames, CreateFramesBelowOneLeavesNoFramesAndStillAppendsPositions) {
    Model model = ThreeBonesTwoVertices();
    // A count of zero and a negative count both clear the four existing frames instead of being
    // ignored.
    for (int count : {0, -3}) {
        CAnimation animation;
        animation.CreateFrames(4, model.bones, model.vertices);
        animation.CreateFrames(count, model.bones, model.vertices);
        EXPECT_EQ(animation.Frames.GetCount(), 0) << count;
        // Both calls appended one position per vertex.
        ASSERT_EQ(animation.SkinPositions.GetCount(), 4) << count;
        EXPECT_EQ(animation.SkinPositions.GetAt(2), CVector3(1, 2, 3));
    }
}

TEST(AnimationFrames, RecreatingFramesLeavesNoStaleKeysBehind) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    animation.CreateFrames(12, model.bones, model.vertices);
    // The second call replaces the twelve frames rather than adding to them, and its two frames
    // get times 0 and 0.5.
    animation.CreateFrames(2, model.bones, model.vertices);
    ASSERT_EQ(animation.Frames.GetCount(), 2);
    EXPECT_EQ(animation.Frames.GetAt(0).Keys.GetCount(), 3);
    EXPECT_EQ(animation.Frames.GetAt(1).Keys.GetCount(), 3);
    EXPECT_FLOAT_EQ(animation.Frames.GetAt(1).Time, 0.5f);
}

TEST(AnimationFrames, UpdateFrameTimesSpacesFramesEvenly) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    animation.CreateFrames(5, model.bones, model.vertices);
    // Before respacing, the times of five frames at i/5 become 0, 0.2, 0.6 and 0.8 once index 2 is
    // removed; UpdateFrameTimes then sets four frames to i/4.
    animation.Frames.RemoveAt(2);
    animation.UpdateFrameTimes();
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f};
    ASSERT_EQ(animation.Frames.GetCount(), 4);
    // Exact equality holds because quarters are exact in binary floating point.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(animation.Frames.GetAt(i).Time, expected[i]);

    CAnimation empty;
    empty.UpdateFrameTimes();  // no frames: nothing to divide
    EXPECT_EQ(empty.Frames.GetCount(), 0);
}

TEST(AnimationFrames, AssignmentAppendsKeysWhileCopyConstructionCopiesExactly) {
    Model model = ThreeBonesTwoVertices();
    AnimationFrame source;
    source.Time = 0.5f;
    source.Offset = CVector3(1, 2, 3);
    for (int j = 0; j < 2; ++j) {
        AnimationKey key;
        key.Bone = model.bones[j];
        key.Rotation = CQuaternion(0, 0, static_cast<float>(j), 1);
        source.Keys.Add(key);
    }

    AnimationFrame target;
    AnimationKey previous;
    previous.Bone = model.bones[2];
    target.Keys.Add(previous);
    // Assignment appends the source's two keys after the one already there, which gives three, and
    // also copies Time and Offset; the copy constructor below gives exactly the source's two keys.
    target = source;
    ASSERT_EQ(target.Keys.GetCount(), 3);
    EXPECT_EQ(target.Keys.GetAt(0).Bone, model.bones[2]);
    EXPECT_EQ(target.Keys.GetAt(1).Bone, model.bones[0]);
    EXPECT_EQ(target.Keys.GetAt(2).Rotation, CQuaternion(0, 0, 1, 1));
    EXPECT_EQ(target.Time, 0.5f);
    EXPECT_EQ(target.Offset, CVector3(1, 2, 3));

    AnimationFrame copy(source);
    EXPECT_EQ(copy.Keys.GetCount(), 2);
    EXPECT_EQ(copy.Keys.GetAt(1).Bone, model.bones[1]);
    EXPECT_EQ(copy.Offset, CVector3(1, 2, 3));
}

TEST(AnimationFrames, FindKeyAndGetBoneIndexAnswerNoneForStrangers) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    animation.CreateFrames(1, model.bones, model.vertices);
    AnimationFrame& frame = animation.Frames.GetAt(0);
    // A bone outside the model's list: FindKey returns null for it and GetBoneIndex returns -1.
    CBone stranger;

    EXPECT_EQ(frame.FindKey(model.bones[1]), &frame.Keys.GetAt(1));
    EXPECT_EQ(frame.FindKey(&stranger), nullptr);
    EXPECT_EQ(GetBoneIndex(model.bones, model.bones[2]), 2);
    EXPECT_EQ(GetBoneIndex(model.bones, &stranger), -1);
}

// --- snapshot copies ----------------------------------------------------------

TEST(AnimationStateCopy, CopyAnimatesTheCopysBonesAndSurvivesTheSource) {
    auto source = std::make_unique<Model>(ThreeBonesTwoVertices());
    CAnimation animation;
    animation.SetName("Walk");
    animation.CreateFrames(3, source->bones, source->vertices);
    // Distinct rotation and offset values show which frame and key each copied value came from.
    animation.Frames.GetAt(1).Keys.GetAt(2).Rotation = CQuaternion(0, 1, 0, 0);
    animation.Frames.GetAt(2).Offset = CVector3(0, 0, 7);
    // BoneMatrices is filled here to show that the copy starts with none.
    animation.BoneMatrices.Add(Translation(1, 1, 1));

    Model copyModel;
    // Same positions but new bone objects, so a key that points to copyModel's bone proves
    // re-pointing rather than sharing.
    for (const CBone* bone : source->bones) copyModel.AddBone(bone->x, bone->y, bone->z);
    // Each key's bone is found by its index in the source list and replaced with the bone at that
    // index in the copy's list.
    std::unique_ptr<CAnimation> copy = animation.CreateStateCopy(source->bones, copyModel.bones);
    source.reset();  // the source state's bones are gone, as after undo

    EXPECT_EQ(copy->Name, "Walk");
    EXPECT_EQ(copy->BoneMatrices.GetCount(), 0);
    EXPECT_EQ(copy->SkinPositions.GetCount(), 2);
    ASSERT_EQ(copy->Frames.GetCount(), 3);
    for (int f = 0; f < 3; ++f) {
        const AnimationFrame& frame = copy->Frames.GetAt(f);
        EXPECT_EQ(frame.Time, animation.Frames.GetAt(f).Time);
        ASSERT_EQ(frame.Keys.GetCount(), 3);
        for (int j = 0; j < 3; ++j) {
            ASSERT_EQ(frame.Keys.GetAt(j).Bone, copyModel.bones[j]);
            EXPECT_EQ(frame.Keys.GetAt(j).Bone->y, copyModel.bones[j]->y);  // readable
        }
    }
    EXPECT_EQ(copy->Frames.GetAt(1).Keys.GetAt(2).Rotation, CQuaternion(0, 1, 0, 0));
    EXPECT_EQ(copy->Frames.GetAt(2).Offset, CVector3(0, 0, 7));
}

TEST(AnimationStateCopy, KeysWithoutACounterpartBoneAreLeftWithNone) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    animation.CreateFrames(1, model.bones, model.vertices);
    CBone stranger;
    animation.Frames.GetAt(0).Keys.GetAt(0).Bone = &stranger;  // a bone deleted from the model

    Model smaller;
    smaller.AddBone(0, 0, 0);
    smaller.AddBone(0, 1, 0);
    // The source list holds three bones and the copy list two: key 0's bone is not found at all,
    // and key 2's index 2 has no counterpart, so both become null instead of failing.
    std::unique_ptr<CAnimation> copy = animation.CreateStateCopy(model.bones, smaller.bones);
    const AnimationFrame& frame = copy->Frames.GetAt(0);
    EXPECT_EQ(frame.Keys.GetAt(0).Bone, nullptr);           // not in the source list
    EXPECT_EQ(frame.Keys.GetAt(1).Bone, smaller.bones[1]);
    EXPECT_EQ(frame.Keys.GetAt(2).Bone, nullptr);           // index past the copy's bones
}

// --- archive record -----------------------------------------------------------

// Two frames of three keys with distinct values in every stored field.
CAnimation& FillPosed(CAnimation& animation, const Model& model) {
    animation.SetName("Walk");
    animation.CreateFrames(2, model.bones, model.vertices);
    for (int f = 0; f < 2; ++f) {
        AnimationFrame& frame = animation.Frames.GetAt(f);
        frame.Offset = CVector3(static_cast<float>(f), 0.5f, -1.0f);
        for (int k = 0; k < 3; ++k) {
            AnimationKey& key = frame.Keys.GetAt(k);
            key.Rotation = CQuaternion(0.1f * static_cast<float>(k), 0.2f, 0.3f, 0.9f);
            // The elements f*100 + k*16 + i take 96 different values across both frames (0 to 47
            // and 100 to 147), so a swapped or shifted element would show.
            for (int i = 0; i < 16; ++i) key.Matrix[i] = static_cast<float>(f * 100 + k * 16 + i);
        }
    }
    return animation;
}

TEST(AnimationRecord, RoundTripKeepsEveryStoredFieldAtItsExactSize) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    FillPosed(animation, model);

    const std::vector<uint8_t> record = StoredRecord(animation);
    // name 1 + 4, frame count 4, per frame: key count 4, 3 keys of 92, offset 12.
    ASSERT_EQ(record.size(), 5u + 4u + 2u * (4u + 3u * 92u + 12u));
    // The name is written as a one-byte length followed by its characters, with no terminator.
    EXPECT_EQ(record[0], 4);
    EXPECT_EQ(std::memcmp(record.data() + 1, "Walk", 4), 0);

    std::unique_ptr<CAnimation> loaded = LoadRecord(record, model);
    EXPECT_EQ(loaded->Name, "Walk");
    ASSERT_EQ(loaded->Frames.GetCount(), 2);
    for (int f = 0; f < 2; ++f) {
        const AnimationFrame& a = animation.Frames.GetAt(f);
        const AnimationFrame& b = loaded->Frames.GetAt(f);
        EXPECT_EQ(b.Time, a.Time);
        EXPECT_EQ(b.Offset, a.Offset);
        ASSERT_EQ(b.Keys.GetCount(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(b.Keys.GetAt(k).Matrix, a.Keys.GetAt(k).Matrix);
            EXPECT_EQ(b.Keys.GetAt(k).Rotation, a.Keys.GetAt(k).Rotation);
            EXPECT_EQ(b.Keys.GetAt(k).Position, a.Keys.GetAt(k).Position);
            // The bones come back as the model's own pointers, resolved through the bone list
            // passed to Load.
            EXPECT_EQ(b.Keys.GetAt(k).Bone, model.bones[k]);
        }
    }
    // Storing the loaded animation gives the same bytes, so no stored field is lost or reordered.
    EXPECT_EQ(StoredRecord(*loaded), record);
}

TEST(AnimationRecord, LoadsThroughTheObjectArchiveWithItsModelBound) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    animation.CreateFrames(4, model.bones, model.vertices);
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        // The inner block ends the writing archive before the bytes are read back.
        ar.WriteObject(&animation);
    }
    // Class declaration: tag, schema 1, name length, "CAnimation"; then the record.
    EXPECT_EQ(bytes.size(), 6u + 10u + StoredRecord(animation).size());
    // bytes[2] is the schema byte, which the next test rewrites.
    EXPECT_EQ(bytes[2], 1);

    CArchive ar(bytes.data(), bytes.size());
    // ReadObject takes no model, so the bone and vertex lists reach Load through this scope; the
    // next test shows that reading throws without it.
    CAnimation::ModelScope scope(ar, model.bones, model.vertices);
    std::unique_ptr<CAnimation> loaded(
        static_cast<CAnimation*>(ar.ReadObject(&CAnimation::classInfo, true)));
    ASSERT_EQ(loaded->Frames.GetCount(), 4);
    const float times[] = {0.0f, 0.25f, 0.5f, 0.75f};  // not stored, recomputed
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded->Frames.GetAt(i).Time, times[i]);
}

TEST(AnimationRecord, LoadingWithoutABoundModelOrWithAnotherSchemaFails) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteObject(&animation);
    }
    {
        CArchive ar(bytes.data(), bytes.size());
        // No ModelScope is bound, so the read throws CArchiveException.
        EXPECT_THROW(ar.ReadObject(&CAnimation::classInfo, true), CArchiveException);
    }
    bytes[2] = 2;  // schema 2: the class is not versionable
    CArchive ar(bytes.data(), bytes.size());
    CAnimation::ModelScope scope(ar, model.bones, model.vertices);
    EXPECT_THROW(ar.ReadObject(&CAnimation::classInfo, true), CArchiveException);
}

TEST(AnimationRecord, SkinPositionsAreRebuiltFromFrameZero) {
    Model model = ThreeBonesTwoVertices();
    model.AddVertex(7, 8, 9, 2);   // bound to a bone that frame 0 has no key for below
    model.AddVertex(1, 1, 1, 9);   // bound to no existing bone
    CAnimation animation;
    animation.CreateFrames(1, model.bones, model.vertices);

    // All frame-0 matrices identity: the plain vertex positions.
    std::unique_ptr<CAnimation> plain = LoadRecord(StoredRecord(animation), model);
    ASSERT_EQ(plain->SkinPositions.GetCount(), 4);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(plain->SkinPositions.GetAt(v), model.vertices[v]->GetPosition()) << v;

    // Bone 0 carries a transform: its vertex goes through the inverse and the key's position.
    AnimationFrame& frame0 = animation.Frames.GetAt(0);
    // The inverse of a shift of 10 in x maps vertex 0 from (1,2,3) to (-9,2,3), and adding the key
    // position (0.5,0.5,0.5) gives (-8.5,2.5,3.5).
    frame0.Keys.GetAt(0).Matrix = Translation(10, 0, 0);
    frame0.Keys.GetAt(0).Position = CVector3(0.5f, 0.5f, 0.5f);
    // Keys were created in bone order, so the last key is bone 2's, the bone that vertex 2 is
    // bound to.
    frame0.Keys.RemoveLast();  // frame 0 now lacks a key for bone 2
    std::unique_ptr<CAnimation> posed = LoadRecord(StoredRecord(animation), model);
    ASSERT_EQ(posed->SkinPositions.GetCount(), 4);
    ExpectVector(posed->SkinPositions.GetAt(0), 1 - 10 + 0.5f, 2.5f, 3.5f);
    EXPECT_EQ(posed->SkinPositions.GetAt(1), CVector3(-4, 5, -6));  // no bone
    EXPECT_EQ(posed->SkinPositions.GetAt(2), CVector3(7, 8, 9));    // no key for its bone
    EXPECT_EQ(posed->SkinPositions.GetAt(3), CVector3(1, 1, 1));    // bone past the list

    // A singular matrix cannot be inverted and is used as it is.
    CMatrix4 zero;
    for (float& element : zero.m) element = 0.0f;
    frame0.Keys.GetAt(0).Matrix = zero;
    std::unique_ptr<CAnimation> singular = LoadRecord(StoredRecord(animation), model);
    // The zero matrix sends the vertex to the origin, which leaves only the key position.
    EXPECT_EQ(singular->SkinPositions.GetAt(0), CVector3(0.5f, 0.5f, 0.5f));
}

TEST(AnimationRecord, FramesWithoutKeysLoadWithoutBones) {
    Model boneless;
    boneless.AddVertex(1, 2, 3, -1);
    CAnimation animation;
    // With no bones every frame has zero keys, and the single vertex, bound to -1, keeps its own
    // position.
    animation.CreateFrames(3, boneless.bones, boneless.vertices);
    std::unique_ptr<CAnimation> loaded = LoadRecord(StoredRecord(animation), boneless);
    EXPECT_EQ(loaded->Frames.GetCount(), 3);
    ASSERT_EQ(loaded->SkinPositions.GetCount(), 1);
    EXPECT_EQ(loaded->SkinPositions.GetAt(0), CVector3(1, 2, 3));
}

TEST(AnimationRecord, KeyIndexPastTheBonesIsAnInvalidArgument) {
    Model model = ThreeBonesTwoVertices();
    CAnimation animation;
    animation.CreateFrames(2, model.bones, model.vertices);
    const std::vector<uint8_t> record = StoredRecord(animation);

    Model fewer;
    fewer.AddBone(0, 0, 0);
    Model none;
    // One bone and no bones are both short of the three key indices in the record, and Load throws
    // for each.
    for (const Model* target : {&fewer, &none}) {
        CArchive ar(record.data(), record.size());
        CAnimation loaded;
        EXPECT_THROW(loaded.Load(ar, target->bones, target->vertices), CInvalidArgException);
        EXPECT_EQ(loaded.Frames.GetCount(), 0);  // nothing half-loaded is kept
    }
}

// Record of an empty-named animation: frame count, then raw frame bytes.
std::vector<uint8_t> HandMadeRecord(int32_t frameCount, const std::vector<int32_t>& words) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    // An empty std::string comes first, so the record starts with a zero-length name.
    ar << std::string() << frameCount;
    for (int32_t word : words) ar << word;
    return bytes;
}

TEST(AnimationRecord, HostileCountsAndTruncationRaiseArchiveErrors) {
    Model model = ThreeBonesTwoVertices();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // By the record size above, a keyless frame takes four words: a zero key count and a 12-byte
    // offset. One frame of data therefore cannot satisfy a count of 2, and in the last case a
    // single key gets 22 words (88 bytes), short of its 92 bytes plus the offset.
    const std::vector<Case> cases = {
        {"negative frame count", HandMadeRecord(-1, {})},
        {"frame count far past the data", HandMadeRecord(0x7FFFFFFF, {0, 0, 0, 0})},
        {"frame count one past the data", HandMadeRecord(2, {0, 0, 0, 0})},
        {"negative key count", HandMadeRecord(1, {-5, 0, 0, 0})},
        {"key count far past the data", HandMadeRecord(1, {0x7FFFFFFF, 0, 0, 0})},
        {"key without its offset after it", HandMadeRecord(1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        CArchive ar(c.bytes.data(), c.bytes.size());
        CAnimation loaded;
        EXPECT_THROW(loaded.Load(ar, model.bones, model.vertices), CArchiveException) << c.what;
    }

    // Every proper prefix of a valid record is refused as a format error.
    CAnimation animation;
    FillPosed(animation, model);
    const std::vector<uint8_t> record = StoredRecord(animation);
    // Every length from 0 up to one short of the full record is tried, so no cut point is accepted
    // as a complete record.
    for (size_t size = 0; size < record.size(); ++size) {
        CArchive ar(record.data(), size);
        CAnimation loaded;
        EXPECT_THROW(loaded.Load(ar, model.bones, model.vertices), CArchiveException) << size;
    }
}

}  // namespace
