// Native files and pictures made to hurt: many empty animations, bone
// indices at the integer limits in a merged file, and hostile pictures
// opened as a document or named as a texture.
#include <climits>

#include "../model/HostilePictures.h"
#include "DocFixtures.h"
#include "animation/Animation.h"
#include "model/Bone.h"
#include "model/PictureDecoder.h"

using namespace doctest;

namespace {

class HostileFileTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        m_savedLimits = GetPictureDecodeLimits();
        SPictureDecodeLimits limits = m_savedLimits;
        limits.seconds = 3.0;
        limits.addressSpaceBytes = 1ull << 30;
        SetPictureDecodeLimits(limits);
    }
    void TearDown() override {
        SetPictureDecodeLimits(m_savedLimits);
        DocTest::TearDown();
    }

    static CBone* NewBone(float x, int parent) {
        auto* bone = new CBone;
        bone->x = x;
        bone->parentIndex = parent;
        return bone;
    }

private:
    SPictureDecodeLimits m_savedLimits;
};

// Memory held by the growable arrays of every animation of the state.
int64_t AnimationCapacity(const CState& state) {
    int64_t capacity = 0;
    for (const CAnimation* a : state.animations)
        capacity += a->Frames.GetCapacity() + a->BoneMatrices.GetCapacity() + a->SkinPositions.GetCapacity();
    return capacity;
}

TEST_F(HostileFileTest, EmptyAnimationsCostNoArrayBlocksThroughOpenAndUndo) {
    for (int i = 0; i < 2000; ++i) doc.AddAnimation(new CAnimation);
    const std::string path = TempPath("animations.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_LT(ReadFileBytes(path).size(), 20000u);

    CZelkDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    ASSERT_EQ(reopened.workingState->animations.GetSize(), 2000);
    EXPECT_EQ(AnimationCapacity(*reopened.workingState), 0);
    reopened.SaveState("Step");
    reopened.OnEditUndo();
    EXPECT_EQ(AnimationCapacity(*reopened.workingState), 0);
    for (const CState* entry : reopened.history) EXPECT_EQ(AnimationCapacity(*entry), 0);
    g_pDoc = &doc;
}

TEST_F(HostileFileTest, MergedBoneIndicesOutsideTheFilesBonesMeanNoBone) {
    // The file to merge: two bones, vertices bound at the limits of int32.
    {
        CZelkDoc other;
        ASSERT_TRUE(other.OnNewDocument());
        other.AddBone(NewBone(1, -1));
        other.AddBone(NewBone(2, INT_MAX));
        const int32_t bindings[] = {INT_MAX, 1, INT_MIN, -7, 2, 0};
        for (int32_t binding : bindings) AddVertexAt(other, 0, 0, 0)->boneIndex = binding;
        ASSERT_TRUE(other.OnSaveDocument(TempPath("bones.zlm")));
    }
    g_pDoc = &doc;
    for (int i = 0; i < 3; ++i) doc.AddBone(NewBone(10.0f + static_cast<float>(i), i - 1));

    ASSERT_TRUE(doc.MergeFile(TempPath("bones.zlm")));

    ASSERT_EQ(doc.workingState->bones.GetSize(), 5);
    EXPECT_EQ(doc.workingState->bones.GetAt(3)->parentIndex, -1);
    EXPECT_EQ(doc.workingState->bones.GetAt(4)->parentIndex, -1);  // INT_MAX named no bone of the file
    const int32_t expected[] = {-1, 4, -1, -1, -1, 3};
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.workingState->vertices.GetAt(i)->boneIndex, expected[i]) << i;
    // This document's own bones keep their parents.
    EXPECT_EQ(doc.workingState->bones.GetAt(2)->parentIndex, 1);
}

TEST_F(HostileFileTest, HostilePicturesOpenedAsADocumentAreRefusedAndChangeNothing) {
    AddSquare(doc, "Kept");
    doc.SaveState("Square");
    host->hasActiveView = true;
    for (const hostile::SPicture& picture : hostile::All()) {
        SCOPED_TRACE(picture.name);
        const std::string path = TempPath(picture.name);
        WriteFileBytes(path, picture.bytes);
        host->messages.clear();
        EXPECT_FALSE(doc.OpenDocumentFile(path));
        EXPECT_TRUE(host->imagesShown.empty());
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "Wrong file version or file corrupted");
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
        EXPECT_EQ(doc.history.GetSize(), 2);
    }
}

TEST_F(HostileFileTest, HostilePicturesNamedAsTexturesInAModelLeaveThoseMaterialsUnloaded) {
    AddSquare(doc, "Square");
    for (const hostile::SPicture& picture : hostile::All()) {
        const std::string path = TempPath(picture.name);
        WriteFileBytes(path, picture.bytes);
        auto* material = new CMaterial;
        material->SetName(picture.name);
        material->LoadTexture(path);  // fails, but keeps the path for the file
        doc.materials.Add(material);
    }
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("textured.zlm")));

    CZelkDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(TempPath("textured.zlm")));
    ASSERT_EQ(reopened.materials.GetSize(), 1 + static_cast<int>(hostile::All().size()));
    for (int i = 1; i < reopened.materials.GetSize(); ++i) EXPECT_FALSE(reopened.materials.GetAt(i)->IsLoaded()) << i;
    EXPECT_EQ(reopened.workingState->vertices.GetSize(), 4);
    g_pDoc = &doc;
}

TEST_F(HostileFileTest, ANativeFileIsNeverProbedAsAPicture) {
    // The first bytes are a native version: no picture decoder runs, even
    // for a name that looks like a picture.
    AddSquare(doc, "Square");
    const std::string path = TempPath("model.png");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    host->hasActiveView = true;
    CZelkDoc reopened;
    EXPECT_TRUE(reopened.OpenDocumentFile(path));
    EXPECT_TRUE(host->imagesShown.empty());
    g_pDoc = &doc;
}

}  // namespace
