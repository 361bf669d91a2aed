#include "animation/AnimFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "animation/AnimationEditor.h"
#include "animation/AnimationFileCommands.h"
#include "exchange/ExchangeFrame.h"
#include "../document/DocFixtures.h"
#include "AnimationHeld.h"
#include "../tools/AllocationMeter.h"
#include "model/Bone.h"
#include "resources/CommandIds.h"

namespace {

struct Skeleton {
    COwnedObjArray<CBone> bones;
    COwnedObjArray<CVertex> vertices;
    Skeleton() {
        for (int i = 0; i < 3; ++i) {
            auto* bone = new CBone;
            bone->x = static_cast<float>(i);
            bone->parentIndex = i - 1;
            bones.Add(bone);
        }
        vertices.Add(new CVertex(1, 2, 3, false));
    }
};

// 2 frames of 3 bones with distinct rotations and offsets.
std::unique_ptr<CAnimation> TwoFrames(const Skeleton& s) {
    auto animation = std::make_unique<CAnimation>();
    animation->CreateFrames(2, s.bones, s.vertices);
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k)
            animation->Frames.GetAt(f).Keys.GetAt(k).Rotation = CQuaternion(0.1f * k, 0.2f * f, 0.3f, 0.9f);
        animation->Frames.GetAt(f).Offset = CVector3(f, 2.0f * f, -1);
    }
    return animation;
}

int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

void PutInt(std::vector<uint8_t>& b, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

constexpr size_t kHeader = 4 + 4 + 5 + 4 + 4 + 6;  // up to the frame count
constexpr size_t kFirstKey = kHeader + 4 + 4;      // past the frame count and the first key count

TEST(AnimFileTest, LayoutOfTwoFramesOfThreeBones) {
    Skeleton s;
    const std::vector<uint8_t> bytes = EncodeAnimFile(*TwoFrames(s), s.bones);
    ASSERT_EQ(bytes.size(), 183u);
    EXPECT_EQ(IntAt(bytes, 0), 1031);
    EXPECT_EQ(IntAt(bytes, 4), 5);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 13), "anim3");
    EXPECT_EQ(IntAt(bytes, 13), 1);
    EXPECT_EQ(IntAt(bytes, 17), 6);
    EXPECT_EQ(std::string(bytes.begin() + 21, bytes.begin() + 27), "frames");
    EXPECT_EQ(IntAt(bytes, 27), 2);
    EXPECT_EQ(IntAt(bytes, 31), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(IntAt(bytes, kFirstKey + 20 * static_cast<size_t>(k)), k);
    float w;
    std::memcpy(&w, &bytes[kFirstKey + 16], 4);
    EXPECT_EQ(w, 0.9f);
    float offsetY;
    std::memcpy(&offsetY, &bytes[183 - 8], 4);
    EXPECT_EQ(offsetY, 2.0f);
}

TEST(AnimFileTest, PathsGetTheExtensionUnlessTheyHaveIt) {
    EXPECT_EQ(AnimFilePath("/tmp/RUN.ANIM"), "/tmp/RUN.ANIM");
    EXPECT_EQ(AnimFilePath("/tmp/run"), "/tmp/run.anim");
    EXPECT_EQ(AnimFilePath("a.anim"), "a.anim");
    EXPECT_EQ(AnimFilePath("anim"), "anim.anim");
    EXPECT_EQ(AnimFileTitle("/x/y/walk.anim"), "walk");
    EXPECT_EQ(AnimFileTitle("walk"), "walk");
}

TEST(AnimFileTest, Reader) {
    Skeleton s;
    const auto source = TwoFrames(s);
    const std::vector<uint8_t> good = EncodeAnimFile(*source, s.bones);

    auto read = DecodeAnimFile(good, "walk", s.bones, s.vertices);
    EXPECT_EQ(read->Name, "walk");
    ASSERT_EQ(read->Frames.GetCount(), 2);
    EXPECT_EQ(read->Frames.GetAt(1).Time, 0.5f);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(read->Frames.GetAt(f).Offset, source->Frames.GetAt(f).Offset);
        for (int k = 0; k < 3; ++k) {
            const CAnimation::Frame::Key& key = read->Frames.GetAt(f).Keys.GetAt(k);
            EXPECT_EQ(key.Rotation, source->Frames.GetAt(f).Keys.GetAt(k).Rotation);
            EXPECT_EQ(key.Bone, s.bones.GetAt(k));
            EXPECT_EQ(key.Position, CVector3(static_cast<float>(k), 0, 0));
            EXPECT_EQ(key.Matrix, CMatrix4());
        }
    }
    ASSERT_EQ(read->SkinPositions.GetCount(), 1);

    struct Refused {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto edited = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    const Refused refused[] = {
        {"tag anim2", edited([](auto& b) { b[12] = '2'; })},
        {"tag ANIM3", edited([](auto& b) { std::memcpy(&b[8], "ANIM3", 5); })},
        {"version 1030", edited([](auto& b) { PutInt(b, 0, 1030); })},
        {"bone index equal to the bone count", edited([](auto& b) { PutInt(b, kFirstKey, 3); })},
        {"second key for one bone", edited([](auto& b) { PutInt(b, kFirstKey + 20, 0); })},
        {"huge frame count", edited([](auto& b) { PutInt(b, kHeader, 0x7FFFFFFF); })},
        {"negative key count", edited([](auto& b) { PutInt(b, kHeader + 4, -2); })},
        {"huge tag length", edited([](auto& b) { PutInt(b, 4, 0x7FFFFFF0); })},
    };
    for (const Refused& r : refused) EXPECT_THROW(DecodeAnimFile(r.bytes, "x", s.bones, s.vertices), CAnimFileError) << r.name;
    // Cut at every length: refused, never read past the end.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_THROW(DecodeAnimFile(cut, "x", s.bones, s.vertices), CAnimFileError) << n;
    }
}

TEST(AnimFileTest, KeysLandAtTheirBones) {
    Skeleton s;
    auto animation = TwoFrames(s);
    // Frame 0 written in reverse order, frame 1 with only bone 1's key.
    CAnimationKeys& keys0 = animation->Frames.GetAt(0).Keys;
    const CAnimation::Frame::Key k0 = keys0.GetAt(0), k2 = keys0.GetAt(2);
    keys0.GetAt(0) = k2;
    keys0.GetAt(2) = k0;
    CAnimationKeys& keys1 = animation->Frames.GetAt(1).Keys;
    const CAnimation::Frame::Key only = keys1.GetAt(1);
    keys1.Clear();
    keys1.Add(only);
    // A key of a bone that is gone writes -1 and is skipped on reading.
    CBone gone;
    CAnimation::Frame::Key stray;
    stray.Bone = &gone;
    stray.Rotation = CQuaternion(1, 0, 0, 0);
    keys1.Add(stray);

    const std::vector<uint8_t> bytes = EncodeAnimFile(*animation, s.bones);
    auto read = DecodeAnimFile(bytes, "x", s.bones, s.vertices);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(read->Frames.GetAt(0).Keys.GetAt(k).Bone, s.bones.GetAt(k));
        EXPECT_EQ(read->Frames.GetAt(0).Keys.GetAt(k).Rotation, CQuaternion(0.1f * k, 0, 0.3f, 0.9f));
    }
    const CAnimationKeys& padded = read->Frames.GetAt(1).Keys;
    ASSERT_EQ(padded.GetCount(), 3);
    EXPECT_EQ(padded.GetAt(0).Rotation, CQuaternion());
    EXPECT_EQ(padded.GetAt(1).Rotation, only.Rotation);
    EXPECT_EQ(padded.GetAt(2).Rotation, CQuaternion());
    EXPECT_EQ(padded.GetAt(2).Position, CVector3(2, 0, 0));
}

// A skeleton of n bones in a chain, bone i at (i, 1, 0).
void AddChain(COwnedObjArray<CBone>& bones, int n) {
    for (int i = 0; i < n; ++i) {
        auto* bone = new CBone;
        bone->x = static_cast<float>(i);
        bone->y = 1.0f;
        bone->parentIndex = i - 1;
        bones.Add(bone);
    }
}

// The rotation the editor gave bone k at frame f: a turn about x growing
// with both.
CQuaternion Turn(int f, int k) {
    const float half = 0.0005f * static_cast<float>((f + 1) * (k + 1));
    return CQuaternion(std::sin(half), 0, 0, std::cos(half));
}

// A file the editor wrote for a skeleton of a few bones loads into any
// larger one: the file's keys at their bones, rest keys for the others.
// What the animation holds stays within 12 bytes per byte of the file plus
// one rest key per bone of the model, however many bones that is.
TEST(AnimFileTest, FilesTheEditorWroteLoadIntoAnySkeleton) {
    const struct {
        int writtenBones;
        int frames;
        int modelBones;
    } cases[] = {{2, 2000, 120}, {1, 5000, 60}, {10, 2000, 300}, {3, 10, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.writtenBones) + " bones x " + std::to_string(c.frames) + " frames into " +
                     std::to_string(c.modelBones));
        COwnedObjArray<CBone> written, model;
        const COwnedObjArray<CVertex> noVertices;
        AddChain(written, c.writtenBones);
        AddChain(model, c.modelBones);
        CAnimation source;
        source.CreateFrames(c.frames, written, noVertices);
        for (int f = 0; f < c.frames; ++f)
            for (int k = 0; k < c.writtenBones; ++k) source.Frames.GetAt(f).Keys.GetAt(k).Rotation = Turn(f, k);
        const std::vector<uint8_t> bytes = EncodeAnimFile(source, written);

        const auto read = DecodeAnimFile(bytes, "walk", model, noVertices);
        ASSERT_EQ(read->Frames.GetCount(), c.frames);
        for (int f = 0; f < c.frames; f += 7) {
            const CAnimationKeys& keys = read->Frames.GetAt(f).Keys;
            ASSERT_EQ(keys.GetCount(), c.modelBones);
            for (int k = 0; k < c.modelBones; ++k) {
                const CAnimation::Frame::Key& key = keys.GetAt(k);
                EXPECT_EQ(key.Bone, model.GetAt(k));
                EXPECT_EQ(key.Position, CVector3(static_cast<float>(k), 1, 0));
                EXPECT_EQ(key.Rotation, k < c.writtenBones ? Turn(f, k) : CQuaternion()) << f << " " << k;
            }
        }
        const animtest::SAnimationHeld held = animtest::Held(*read);
        EXPECT_LE(held.Bytes(),
                  12 * int64_t(bytes.size()) + int64_t(c.modelBones) * int64_t(sizeof(CAnimation::Frame::Key)));
        // Written back, the file holds every key of the model's skeleton.
        const std::vector<uint8_t> again = EncodeAnimFile(*read, model);
        const size_t frameBytes = 4 + 20 * size_t(c.modelBones) + 12;
        EXPECT_EQ(again.size(), kHeader + 4 + size_t(c.frames) * frameBytes);
    }
}

// Empty frames read into a large skeleton share its rest keys, and the
// frames still follow the file: 16 bytes of file make one frame. A file
// asking for more than the reader may hold is refused with exactly its
// frames and rest keys counted, before a frame is made.
TEST(AnimFileTest, EmptyFramesShareTheRestKeysWithinTheLimit) {
    COwnedObjArray<CBone> bones;
    const COwnedObjArray<CVertex> noVertices;
    AddChain(bones, 16);
    CAnimation empty;
    const int frames = 250000;  // 4 MB
    empty.Frames.Reserve(frames);
    for (int f = 0; f < frames; ++f) empty.Frames.Add(CAnimation::Frame());
    const std::vector<uint8_t> bytes = EncodeAnimFile(empty, bones);
    ASSERT_EQ(bytes.size(), kHeader + 4 + 16u * frames);

    const auto read = DecodeAnimFile(bytes, "still", bones, noVertices);
    const CAnimation& still = *read;  // read through const access, which copies nothing
    ASSERT_EQ(still.Frames.GetCount(), frames);
    EXPECT_EQ(still.Frames.GetAt(frames - 1).Keys.GetAt(15).Position, CVector3(15, 1, 0));
    const animtest::SAnimationHeld held = animtest::Held(still);
    EXPECT_EQ(held.ownKeySlots, 0);
    EXPECT_EQ(held.sharedBlocks, 1);
    EXPECT_EQ(held.sharedKeySlots, 16);
    EXPECT_EQ(held.frameSlots, frames);
    EXPECT_LE(held.Bytes(), 6 * int64_t(bytes.size()));

    const uint64_t exact = 16 * sizeof(CAnimation::Frame::Key) + uint64_t(frames) * sizeof(CAnimation::Frame);
    EXPECT_THROW(DecodeAnimFile(bytes, "still", bones, noVertices, exact - 1), CAnimFileError);
    EXPECT_NO_THROW(DecodeAnimFile(bytes, "still", bones, noVertices, exact));
}

// A frame holds beside the shared rest keys only the keys that differ from
// them; one giving keys for most bones holds a list of its own. Either way
// the keys read back as written, and changing a frame never changes another.
TEST(AnimFileTest, FramesHoldOnlyTheKeysThatDiffer) {
    COwnedObjArray<CBone> bones;
    const COwnedObjArray<CVertex> noVertices;
    AddChain(bones, 8);
    CAnimation source;
    source.CreateFrames(3, bones, noVertices);
    source.Frames.GetAt(0).Keys.GetAt(5).Rotation = Turn(0, 5);  // one key turned, seven at rest
    source.Frames.GetAt(0).Keys.GetAt(2).Rotation = Turn(0, 2);
    for (int k = 0; k < 8; ++k) source.Frames.GetAt(1).Keys.GetAt(k).Rotation = Turn(1, k);  // all turned
    const auto read = DecodeAnimFile(EncodeAnimFile(source, bones), "x", bones, noVertices);
    const CAnimation& frames = *read;  // reads through const access copy nothing
    const CAnimationKeys& beside = frames.Frames.GetAt(0).Keys;
    EXPECT_TRUE(beside.IsShared());
    EXPECT_EQ(beside.GetCapacity(), 2);
    EXPECT_FALSE(frames.Frames.GetAt(1).Keys.IsShared());
    EXPECT_EQ(frames.Frames.GetAt(1).Keys.GetCapacity(), 8);
    EXPECT_TRUE(frames.Frames.GetAt(2).Keys.IsShared());
    EXPECT_EQ(frames.Frames.GetAt(2).Keys.GetCapacity(), 0);
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(frames.Frames.GetAt(f).Keys.GetAt(k).Rotation, source.Frames.GetAt(f).Keys.GetAt(k).Rotation);
    EXPECT_EQ(frames.Frames.GetAt(0).FindKey(bones.GetAt(5))->Rotation, Turn(0, 5));
    EXPECT_EQ(frames.Frames.GetAt(0).Keys.IndexOfBone(bones.GetAt(7)), 7);
    EXPECT_TRUE(beside.IsShared());

    // An edit of frame 2 (sharing the rest keys with frame 0) leaves frame 0.
    read->Frames.GetAt(2).Keys.GetAt(3).Rotation = Turn(2, 3);
    EXPECT_FALSE(frames.Frames.GetAt(2).Keys.IsShared());
    EXPECT_EQ(frames.Frames.GetAt(0).Keys.GetAt(3).Rotation, CQuaternion());
    EXPECT_EQ(frames.Frames.GetAt(0).Keys.GetAt(5).Rotation, Turn(0, 5));
    // A copy shares as the frame did; the copy's edit stays in the copy.
    CAnimation::Frame copy(frames.Frames.GetAt(0));
    EXPECT_TRUE(copy.Keys.IsShared());
    copy.Keys.GetAt(5).Rotation = CQuaternion();
    EXPECT_FALSE(copy.Keys.IsShared());
    EXPECT_EQ(frames.Frames.GetAt(0).Keys.GetAt(5).Rotation, Turn(0, 5));
    EXPECT_TRUE(beside.IsShared());
}

// --- the editor's Import and Export commands ----------------------------------------------------

class AnimationFileCommandsTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        doctest::AddSquare(doc, "square");
        for (int i = 0; i < 3; ++i) {
            auto* bone = new CBone;
            bone->x = static_cast<float>(i);
            bone->parentIndex = i - 1;
            doc.AddBone(bone);
        }
        editor = std::make_unique<CAnimationEditor>(doc);
        editor->OpenCopy();
    }
    void AddWalk() {
        editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("walk"); });
        editor->CurrentAnimation->Frames.GetAt(3).Keys.GetAt(2).Rotation = CQuaternion(0, 0, 0.6f, 0.8f);
    }
    std::unique_ptr<CAnimationEditor> editor;
};

TEST_F(AnimationFileCommandsTest, NothingToExport) {
    RunAnimationExportCommand();
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Nothing to export.");
    EXPECT_EQ(host->messages[0].caption, "Animation Editor");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Information);
    EXPECT_TRUE(host->fileRequests.empty());
}

TEST_F(AnimationFileCommandsTest, ExportThenImportBringsThePoseBack) {
    AddWalk();
    host->scriptedFiles = {TempPath("out/walk.anim")};
    std::filesystem::create_directories(TempPath("out"));
    RunAnimationExportCommand();
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_TRUE(host->fileRequests[0].save);
    EXPECT_EQ(host->fileRequests[0].initialName, "walk");
    EXPECT_EQ(host->fileRequests[0].filters.size(), 3u);
    EXPECT_EQ(host->GetRememberedFolder("DirExport"), TempPath("out"));
    ASSERT_TRUE(std::filesystem::exists(TempPath("out/walk.anim")));

    // Delete the animation, then import the file.
    host->scriptedAnswers = {EMsgAnswer::Yes};
    editor->AnimationsPanel.OnDelete();
    ASSERT_EQ(editor->GetAnimationCount(), 0);
    const int states = editor->UndoStates.GetSize();
    editor->Modified = false;
    host->scriptedFiles = {TempPath("out/walk.anim")};
    RunAnimationImportCommand();
    ASSERT_EQ(editor->GetAnimationCount(), 1);
    EXPECT_EQ(editor->CurrentAnimation, editor->GetAnimation(0));
    EXPECT_EQ(editor->CurrentAnimation->Name, "walk");
    EXPECT_EQ(editor->CurrentAnimation->Frames.GetAt(3).Keys.GetAt(2).Rotation, CQuaternion(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(editor->UndoStates.GetSize(), states + 1);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->AnimationsPanel.selection, 0);
    EXPECT_EQ(host->GetRememberedFolder("DirImport"), TempPath("out"));
}

TEST_F(AnimationFileCommandsTest, FailedReadRestoresTheEditor) {
    AddWalk();
    std::vector<uint8_t> bytes = EncodeAnimFile(*editor->CurrentAnimation, editor->Bones());
    bytes.resize(bytes.size() - 3);
    doctest::WriteFileBytes(TempPath("cut.anim"), bytes);
    const int states = editor->UndoStates.GetSize();
    host->scriptedFiles = {TempPath("cut.anim")};
    RunAnimationImportCommand();
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Error reading Animation file.");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
    ASSERT_EQ(editor->GetAnimationCount(), 1);
    EXPECT_EQ(editor->CurrentAnimation, editor->GetAnimation(0));
    EXPECT_EQ(editor->CurrentAnimation->Name, "walk");
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
}

TEST_F(AnimationFileCommandsTest, UpperCaseExtensionIsNeitherReadNorWritten) {
    AddWalk();
    host->scriptedFiles = {TempPath("x.ANIM")};
    RunAnimationExportCommand();
    EXPECT_FALSE(std::filesystem::exists(TempPath("x.ANIM")));
    EXPECT_FALSE(std::filesystem::exists(TempPath("x.ANIM.anim")));
    doctest::WriteFileBytes(TempPath("x.ANIM"), EncodeAnimFile(*editor->CurrentAnimation, editor->Bones()));
    const int states = editor->UndoStates.GetSize();
    host->scriptedFiles = {TempPath("x.ANIM")};
    RunAnimationImportCommand();
    EXPECT_EQ(editor->GetAnimationCount(), 1);
    // The command still makes the last animation current and records a step.
    EXPECT_EQ(editor->UndoStates.GetSize(), states + 1);
}

TEST_F(AnimationFileCommandsTest, AMissingFileLeavesTheHistoryAndTheModifiedMark) {
    AddWalk();
    const int states = editor->UndoStates.GetSize();
    const int index = editor->UndoIndex;
    editor->Modified = false;
    host->scriptedFiles = {TempPath("none.anim")};
    RunAnimationImportCommand();
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not open file " + TempPath("none.anim"));
    EXPECT_EQ(editor->GetAnimationCount(), 1);
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
    EXPECT_EQ(editor->UndoIndex, index);
    EXPECT_FALSE(editor->Modified);
}

TEST_F(AnimationFileCommandsTest, AFifoOrAFileOverTheLimitIsNotRead) {
    const std::string fifo = TempPath("fifo.anim"), sparse = TempPath("sparse.anim");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(doctest::FinishesWithoutAWriter(fifo, [&] {
        host->scriptedFiles = {fifo};
        RunAnimationImportCommand();
    })) << "the read waited for a writer";
    std::ofstream(sparse).put('\0');
    std::filesystem::resize_file(sparse, kMaxImportFileBytes + 1);
    host->scriptedFiles = {sparse};
    RunAnimationImportCommand();
    ASSERT_EQ(host->messages.size(), 2u);
    EXPECT_EQ(host->messages[0].text, "Could not open file " + fifo);
    EXPECT_EQ(host->messages[1].text, "The file " + sparse + " is too large to import (more than 1024 MB).");
    EXPECT_EQ(editor->GetAnimationCount(), 0);
}

// What importing a file of empty frames asks for grows with the file, and
// stays a few bytes per byte of it: the read animation, and neither a copy
// for the undo step the import records nor one for the backup the next
// import takes (they share the frames until one of them is changed).
TEST_F(AnimationFileCommandsTest, ImportingEmptyFramesAsksForAFewBytesPerByteOfTheFile) {
    uint64_t perSize[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
        const int frames = size == 0 ? 20000 : 80000;
        std::vector<uint8_t> bytes = {0x07, 0x04, 0, 0, 5, 0, 0, 0, 'a', 'n', 'i', 'm', '3', 1, 0, 0, 0,
                                      6, 0, 0, 0, 'f', 'r', 'a', 'm', 'e', 's', 0, 0, 0, 0};
        PutInt(bytes, kHeader, frames);
        bytes.resize(bytes.size() + 16u * frames, 0);  // no keys, offset (0, 0, 0)
        const std::string path = TempPath("still" + std::to_string(size) + ".anim");
        doctest::WriteFileBytes(path, bytes);
        // Twice: the second import's backup holds the first animation.
        for (int again = 0; again < 2; ++again) {
            host->scriptedFiles = {path};
            uint64_t asked = 0;
            {
                const CAllocationMeter meter;
                RunAnimationImportCommand();
                asked = meter.Bytes();
            }
            ASSERT_EQ(editor->GetAnimationCount(), 2 * size + again + 1);
            ASSERT_EQ(editor->CurrentAnimation->Frames.GetCount(), frames);
            EXPECT_LE(asked, 8 * bytes.size()) << asked << " bytes for a file of " << bytes.size();
            perSize[size] = asked;
        }
    }
    EXPECT_LE(perSize[1], 5 * perSize[0]);
    // Undo and redo bring the animations back whole.
    ASSERT_TRUE(editor->OnUndo());
    EXPECT_EQ(editor->GetAnimationCount(), 3);
    ASSERT_TRUE(editor->OnRedo());
    ASSERT_EQ(editor->GetAnimationCount(), 4);
    EXPECT_EQ(editor->GetAnimation(3)->Frames.GetCount(), 80000);
}

// An edit of the imported animation after the import changes the working
// copy alone: the undo step taken at the import keeps the frames as read.
TEST_F(AnimationFileCommandsTest, AnEditAfterTheImportLeavesTheUndoStepAsRead) {
    AddWalk();
    doctest::WriteFileBytes(TempPath("walk.anim"), EncodeAnimFile(*editor->CurrentAnimation, editor->Bones()));
    host->scriptedFiles = {TempPath("walk.anim")};
    RunAnimationImportCommand();
    ASSERT_EQ(editor->GetAnimationCount(), 2);
    editor->CurrentAnimation->Frames.GetAt(3).Keys.GetAt(2).Rotation = CQuaternion(0.6f, 0, 0, 0.8f);
    editor->PushState(true);
    ASSERT_TRUE(editor->OnUndo());
    EXPECT_EQ(editor->GetAnimation(1)->Frames.GetAt(3).Keys.GetAt(2).Rotation, CQuaternion(0, 0, 0.6f, 0.8f));
    ASSERT_TRUE(editor->OnRedo());
    EXPECT_EQ(editor->GetAnimation(1)->Frames.GetAt(3).Keys.GetAt(2).Rotation, CQuaternion(0.6f, 0, 0, 0.8f));
}

TEST_F(AnimationFileCommandsTest, MissingFileAndUnwritableFolder) {
    host->scriptedFiles = {TempPath("none.anim")};
    RunAnimationImportCommand();
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not open file " + TempPath("none.anim"));
    EXPECT_EQ(editor->GetAnimationCount(), 0);
    EXPECT_EQ(editor->UndoStates.GetSize(), 1);

    AddWalk();
    host->scriptedFiles = {TempPath("no/such/folder/walk.anim")};
    RunAnimationExportCommand();
    EXPECT_EQ(host->messages.back().text, "Could not save file");
}

}  // namespace
