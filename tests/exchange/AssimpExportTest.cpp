// 3D Studio, Filmbox and Collada export through Assimp: the scene built from
// the model (checked without a file), round trips through the library's
// own readers, the binary Filmbox header, and a path that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <assimp/scene.h>

#include "../document/DocFixtures.h"
#include "exchange/AssimpExport.h"
#include "exchange/AssimpImport.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

namespace {

// Each test builds a model with BuildModel, adds animations as needed, and then either inspects
// the scene from BuildExportScene directly or writes a file with Export and reads it back into a
// second document.
class AssimpExportTest : public DocTest {
protected:
    // Groups "Head" (a cube, default material), "Empty" (no triangles) and
    // "Body" (a mapped square with the material "Skin", whose picture is
    // missing); with bones, a chain of three along y: the cube bound to
    // bone 1, the square to bone 0, bone 2 to nothing.
    void BuildModel(bool withBones) {
        CGroup* head = doctest::AddCube(doc, "Head");
        // This group gets no triangles, so the scene must still carry it as a mesh with zero
        // vertices and faces ("Empty1").
        doc.CreateGroup("Empty");
        CGroup* body = doctest::AddSquare(doc, "Body", 5, 0);
        auto* skin = new CMaterial();
        skin->SetName("Skin");
        // The picture at this path is never written; the scene test still expects this exact path
        // as the diffuse texture file.
        skin->LoadTexture(TempPath("skin.png"));
        doc.materials.Add(skin);
        body->material = skin;
        // Every triangle of the square gets these same three corner coordinates, so UVSet holds
        // each pair once per triangle, and v never goes above 0.5.
        const CTexCoord uvs[3] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}};
        for (CTriangle* t : body->triangles)
            for (int c = 0; c < 3; ++c) t->texCoords[c] = uvs[c];
        // Without bones, the model has no bone nodes, so an exported scene keeps all meshes on the
        // root and has no animations.
        if (!withBones) return;
        for (int i = 0; i < 3; ++i) {
            auto* bone = new CBone();
            // Parents -1, 0 and 1 make a chain. Heights y = 0, 1 and 2 give each bone a rest
            // translation of (0,1,0) relative to its parent, which the rigged-scene test checks.
            bone->parentIndex = i - 1;
            bone->y = static_cast<float>(i);
            // The bones start selected so that the tests can see export clear the selection.
            bone->selected = true;
            doc.AddBone(bone);
        }
        // All 36 unshared cube corners (12 triangles × 3) are bound to bone 1, which is why the
        // rigged scene expects 36 weights.
        for (CTriangle* t : head->triangles)
            for (CVertex* v : t->vertices) v->boneIndex = 1;
        for (CTriangle* t : body->triangles)
            for (CVertex* v : t->vertices) v->boneIndex = 0;
    }

    // An animation of frames frames: bone 1 turned a little more each frame,
    // the skeleton moved along x by the frame number.
    CAnimation* AddTurningAnimation(const std::string& name, int frames) {
        auto* animation = new CAnimation();
        animation->SetName(name);
        // CreateFrames fills each frame with keys from the current bones, so this must run after
        // BuildModel; with no bones, the key loops below do nothing.
        animation->CreateFrames(frames, doc.workingState->bones, doc.workingState->vertices);
        for (int f = 0; f < frames; ++f) {
            CAnimation::Frame& frame = animation->Frames.GetAt(f);
            frame.Offset = CVector3(static_cast<float>(f), 0, 0);
            const float half = 0.2f * static_cast<float>(f);
            // Bone 1 turns about z by twice half. For f = 2, half = 0.4, giving z = sin 0.4 ≈
            // 0.389 and w = cos 0.4 ≈ 0.921. The guard skips models with fewer than two keys.
            if (frame.Keys.GetCount() > 1) frame.Keys.GetAt(1).Rotation = CQuaternion(0, 0, std::sin(half), std::cos(half));
            for (int j = 0; j < frame.Keys.GetCount(); ++j) {
                const CBone* bone = doc.workingState->bones.GetAt(j);
                // Each key holds its bone's absolute rest position. The exported Bone_2 channel is
                // expected to carry (0,1,0), its offset from Bone_1.
                frame.Keys.GetAt(j).Position = CVector3(bone->x, bone->y, bone->z);
            }
        }
        doc.AddAnimation(animation);
        return animation;
    }

    // Corner positions of every triangle, sorted: the geometry as a set.
    static std::vector<std::tuple<float, float, float>> CornerSet(const CZelkDoc& d) {
        std::vector<std::tuple<float, float, float>> corners;
        for (const CGroup* g : d.workingState->groups)
            for (const CTriangle* t : g->triangles)
                for (int c = 0; c < 3; ++c) {
                    const CVector3 p = t->CornerPosition(c);
                    // Rounding to 1e-4 lets small float drift from a round trip compare equal. For
                    // example, 0.99996 becomes round(9999.6) / 1e4 = 1.
                    corners.emplace_back(std::round(p.x * 1e4f) / 1e4f, std::round(p.y * 1e4f) / 1e4f,
                                         std::round(p.z * 1e4f) / 1e4f);
                }
        // Sorting makes the comparison ignore the order of triangles and groups, which a reader
        // may change.
        std::sort(corners.begin(), corners.end());
        return corners;
    }

    static std::vector<std::pair<float, float>> UVSet(const CZelkDoc& d) {
        // Unlike CornerSet, the coordinates are compared exactly, without rounding.
        std::vector<std::pair<float, float>> uvs;
        for (const CGroup* g : d.workingState->groups)
            for (const CTriangle* t : g->triangles)
                for (const CTexCoord& uv : t->texCoords) uvs.emplace_back(uv.u, uv.v);
        std::sort(uvs.begin(), uvs.end());
        return uvs;
    }

    std::string Export(const std::string& extension, const std::string& formatId) {
        const std::string path = TempPath("model." + extension);
        std::string error;
        // EXPECT rather than ASSERT: a failed export is reported with the exporter's text, and the
        // path is still returned to the caller.
        EXPECT_TRUE(ExportWithAssimpTo(doc, path, extension, formatId, error)) << error;
        return path;
    }
};

std::string MaterialString(const aiMaterial* material, const char* key, unsigned type) {
    // The value is preset to "<missing>", so a test that expects "" is not satisfied by the
    // preset.
    aiString value("<missing>");
    material->Get(key, type, 0, value);
    return value.C_Str();
}

// This checks the translation column (a4, b4, c4), the diagonal and a2 only, not the whole
// rotation part.
void ExpectTranslation(const aiMatrix4x4& m, float x, float y, float z) {
    EXPECT_FLOAT_EQ(m.a4, x);
    EXPECT_FLOAT_EQ(m.b4, y);
    EXPECT_FLOAT_EQ(m.c4, z);
    EXPECT_FLOAT_EQ(m.a1, 1.0f);
    EXPECT_FLOAT_EQ(m.b2, 1.0f);
    EXPECT_FLOAT_EQ(m.c3, 1.0f);
    EXPECT_FLOAT_EQ(m.a2, 0.0f);
}

// --- the scene ---------------------------------------------------------------------------

TEST_F(AssimpExportTest, SceneOfAModelWithoutBones) {
    BuildModel(false);
    // An animation on a model without bones is dropped: the scene below expects zero animations.
    AddTurningAnimation("ignored", 2);
    ExportScenePtr scene = BuildExportScene(doc, "dae");
    EXPECT_EQ(scene->mFlags, unsigned(AI_SCENE_FLAGS_NON_VERBOSE_FORMAT));
    // The default material comes first at index 0, and Skin at index 1.
    ASSERT_EQ(scene->mNumMaterials, 2u);
    EXPECT_EQ(MaterialString(scene->mMaterials[0], "?mat.name", 0), "[default]");
    EXPECT_EQ(MaterialString(scene->mMaterials[0], "$tex.file", aiTextureType_DIFFUSE), "");
    EXPECT_EQ(MaterialString(scene->mMaterials[1], "?mat.name", 0), "Skin");
    EXPECT_EQ(MaterialString(scene->mMaterials[1], "$tex.file", aiTextureType_DIFFUSE), TempPath("skin.png"));

    ASSERT_EQ(scene->mNumMeshes, 3u);
    // Mesh names are the group name followed by the group's index.
    EXPECT_STREQ(scene->mMeshes[0]->mName.C_Str(), "Head0");
    EXPECT_STREQ(scene->mMeshes[1]->mName.C_Str(), "Empty1");
    EXPECT_STREQ(scene->mMeshes[2]->mName.C_Str(), "Body2");
    EXPECT_EQ(scene->mMeshes[0]->mMaterialIndex, 0u);
    EXPECT_EQ(scene->mMeshes[2]->mMaterialIndex, 1u);
    EXPECT_EQ(scene->mMeshes[1]->mNumVertices, 0u);
    EXPECT_EQ(scene->mMeshes[1]->mNumFaces, 0u);
    const aiMesh* body = scene->mMeshes[2];
    ASSERT_EQ(body->mNumFaces, 2u);
    // Corners are not shared: each face gets its own three vertices, so face 1 uses indices 3, 4
    // and 5.
    ASSERT_EQ(body->mNumVertices, 6u);
    EXPECT_EQ(body->mPrimitiveTypes, unsigned(aiPrimitiveType_TRIANGLE));
    const CTriangle* second = doc.FindGroupByName("Body")->triangles.GetAt(1);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_EQ(body->mFaces[1].mIndices[c], 3 + c);
        const CVector3 p = second->CornerPosition(static_cast<int>(c));
        EXPECT_EQ(body->mVertices[3 + c], aiVector3D(p.x, p.y, p.z));
        const CVector3& n = second->cornerNormals[c];
        EXPECT_EQ(body->mNormals[3 + c], aiVector3D(n.x, n.y, n.z));
        EXPECT_EQ(body->mTextureCoords[0][3 + c], aiVector3D(second->texCoords[c].u, second->texCoords[c].v, 0));
    }
    EXPECT_EQ(body->mNumUVComponents[0], 2u);
    EXPECT_EQ(body->mNumBones, 0u);

    const aiNode* root = scene->mRootNode;
    // Without bones, the root is unnamed, has an identity transform, and holds every mesh itself.
    EXPECT_EQ(root->mName.length, 0u);
    EXPECT_TRUE(root->mTransformation.IsIdentity());
    EXPECT_EQ(root->mNumMeshes, 3u);
    EXPECT_EQ(root->mNumChildren, 0u);
    EXPECT_EQ(scene->mNumAnimations, 0u);
}

TEST_F(AssimpExportTest, SceneOfARiggedModel) {
    BuildModel(true);
    AddTurningAnimation("still", 1);
    for (const char* extension : {"3ds", "dae"}) {
        SCOPED_TRACE(extension);
        // Export clears bone selection, so the bones are selected again before the second format's
        // pass.
        for (CBone* bone : doc.workingState->bones) bone->selected = true;
        ExportScenePtr scene = BuildExportScene(doc, extension);
        const aiNode* root = scene->mRootNode;
        const bool collada = std::string(extension) == "dae";
        // Collada gets a second root child that holds the meshes; 3ds keeps them on the root.
        ASSERT_EQ(root->mNumChildren, collada ? 2u : 1u);
        const aiNode* bone0 = root->mChildren[0];
        EXPECT_STREQ(bone0->mName.C_Str(), "Bone_0");
        ExpectTranslation(bone0->mTransformation, 0, 0, 0);
        ASSERT_EQ(bone0->mNumChildren, 1u);
        const aiNode* bone1 = bone0->mChildren[0];
        EXPECT_STREQ(bone1->mName.C_Str(), "Bone_1");
        ExpectTranslation(bone1->mTransformation, 0, 1, 0);
        ASSERT_EQ(bone1->mNumChildren, 1u);
        EXPECT_STREQ(bone1->mChildren[0]->mName.C_Str(), "Bone_2");
        // The Collada mesh node refers to the meshes in the root's place.
        EXPECT_EQ(root->mNumMeshes, collada ? 0u : 3u);
        if (collada) {
            const aiNode* meshes = root->mChildren[1];
            EXPECT_EQ(meshes->mName.length, 0u);
            ASSERT_EQ(meshes->mNumMeshes, 3u);
            for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(meshes->mMeshes[i], i);
        }

        // Mesh bones only where corners are bound; offsets undo the rest translation.
        const aiMesh* head = scene->mMeshes[0];
        ASSERT_EQ(head->mNumBones, 1u);
        EXPECT_STREQ(head->mBones[0]->mName.C_Str(), "Bone_1");
        // The offset undoes bone 1's absolute rest height of 1, hence the translation of -1 in y.
        ExpectTranslation(head->mBones[0]->mOffsetMatrix, 0, -1, 0);
        ASSERT_EQ(head->mBones[0]->mNumWeights, 36u);
        EXPECT_EQ(head->mBones[0]->mWeights[35].mVertexId, 35u);
        EXPECT_EQ(head->mBones[0]->mWeights[35].mWeight, 1.0f);
        ASSERT_EQ(scene->mMeshes[2]->mNumBones, 1u);
        EXPECT_STREQ(scene->mMeshes[2]->mBones[0]->mName.C_Str(), "Bone_0");
        EXPECT_EQ(scene->mMeshes[1]->mNumBones, 0u);

        // A one-frame animation: duration 0, one key of each kind at time 0.
        ASSERT_EQ(scene->mNumAnimations, 1u);
        const aiAnimation* still = scene->mAnimations[0];
        EXPECT_STREQ(still->mName.C_Str(), "still");
        // A single frame gives a duration of 0 at 30 ticks per second.
        EXPECT_EQ(still->mDuration, 0.0);
        EXPECT_EQ(still->mTicksPerSecond, 30.0);
        // There is one channel per bone, in bone order, so channel 2 belongs to Bone_2.
        ASSERT_EQ(still->mNumChannels, 3u);
        const aiNodeAnim* channel = still->mChannels[2];
        EXPECT_STREQ(channel->mNodeName.C_Str(), "Bone_2");
        ASSERT_EQ(channel->mNumPositionKeys, 1u);
        ASSERT_EQ(channel->mNumRotationKeys, 1u);
        ASSERT_EQ(channel->mNumScalingKeys, 1u);
        EXPECT_EQ(channel->mPositionKeys[0].mTime, 0.0);
        EXPECT_EQ(channel->mPositionKeys[0].mValue, aiVector3D(0, 1, 0));
        EXPECT_EQ(channel->mScalingKeys[0].mValue, aiVector3D(1, 1, 1));

        // The model keeps its bones; only their selection is cleared.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(doc.workingState->bones.GetAt(i)->selected);
            EXPECT_EQ(doc.workingState->bones.GetAt(i)->y, static_cast<float>(i));
        }
    }
}

TEST_F(AssimpExportTest, AnimationKeysRotationsAndOffsets) {
    BuildModel(true);
    CAnimation* animation = AddTurningAnimation("turn", 3);
    // A frame without keys for the last two bones holds them at rest.
    CAnimation::Frame& short_ = animation->Frames.GetAt(2);
    // Key 0 is copied out before Clear, so that frame 2 is left holding key 0 alone.
    CGrowArray<CAnimation::Frame::Key> kept;
    kept.Add(short_.Keys.GetAt(0));
    short_.Keys.Clear();
    short_.Keys.Add(kept.GetAt(0));
    ExportScenePtr scene = BuildExportScene(doc, "fbx");
    const aiAnimation* turn = scene->mAnimations[0];
    // Three frames at one tick each give a duration of 2.
    EXPECT_EQ(turn->mDuration, 2.0);
    const aiNodeAnim* root = turn->mChannels[0];
    const aiNodeAnim* middle = turn->mChannels[1];
    for (unsigned m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(root->mPositionKeys[m].mTime, double(m));
        // The root channel adds the frame offset (m,0,0) to bone 0's rest position at the origin.
        EXPECT_EQ(root->mPositionKeys[m].mValue, aiVector3D(float(m), 0, 0));
        EXPECT_EQ(middle->mPositionKeys[m].mValue, aiVector3D(0, 1, 0));
        // The exported z is the negated model z. Frame 2 lost bone 1's key, so it is at rest (half
        // = 0). For m = 1, half = 0.2, giving z ≈ -0.199 and w ≈ 0.980.
        const float half = m < 2 ? 0.2f * float(m) : 0.0f;
        EXPECT_FLOAT_EQ(middle->mRotationKeys[m].mValue.z, -std::sin(half));
        EXPECT_FLOAT_EQ(middle->mRotationKeys[m].mValue.w, std::cos(half));
    }
}

TEST_F(AssimpExportTest, BonesThatNeverReachARootBecomeRoots) {
    BuildModel(true);
    // Bones 0 and 1 are each other's parent; bone 2 names a bone that does
    // not exist.
    doc.workingState->bones.GetAt(0)->parentIndex = 1;
    doc.workingState->bones.GetAt(2)->parentIndex = 99;
    AddTurningAnimation("loop", 2);
    ExportScenePtr scene = BuildExportScene(doc, "fbx");
    ASSERT_EQ(scene->mRootNode->mNumChildren, 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(scene->mRootNode->mChildren[i]->mName.C_Str(), "Bone_" + std::to_string(i));
        // As roots, each bone's node takes its absolute height i rather than an offset from a
        // parent.
        ExpectTranslation(scene->mRootNode->mChildren[i]->mTransformation, 0, float(i), 0);
    }
    EXPECT_EQ(scene->mAnimations[0]->mNumChannels, 3u);
}

// --- files ---------------------------------------------------------------------------------

TEST_F(AssimpExportTest, RoundTripsThroughTheLibrary) {
    BuildModel(false);
    // Only 3ds and Collada are read back here; Filmbox is checked by its header alone.
    for (const auto& [extension, formatId] : {std::pair<std::string, std::string>{"3ds", "3ds"}, {"dae", "collada"}}) {
        SCOPED_TRACE(extension);
        const std::string path = Export(extension, formatId);
        CZelkDoc copy;
        ASSERT_TRUE(copy.OnNewDocument());
        ReadWithAssimp(copy, path, extension, tempDir);
        EXPECT_EQ(copy.GetTriangleCount(false), doc.GetTriangleCount(false));
        EXPECT_EQ(CornerSet(copy), CornerSet(doc));
        EXPECT_EQ(UVSet(copy), UVSet(doc));
        if (extension == "dae") {
            // Group names come back as the exported mesh names, with the group index appended.
            EXPECT_NE(copy.FindGroupByName("Head0"), nullptr);
            EXPECT_NE(copy.FindGroupByName("Body2"), nullptr);
        }
        // The document is reset and rebuilt so that the next format starts from the same model.
        ASSERT_TRUE(doc.OnNewDocument());
        BuildModel(false);
    }
}

TEST_F(AssimpExportTest, ColladaRoundTripOfASkeletonWithAnimations) {
    BuildModel(true);
    AddTurningAnimation("first", 3);
    AddTurningAnimation("second", 3);
    const std::string path = Export("dae", "collada");
    CZelkDoc copy;
    ASSERT_TRUE(copy.OnNewDocument());
    ReadWithAssimp(copy, path, "dae", tempDir);
    // The chain is restored on reading: parents -1, 0 and 1, at absolute heights 0, 1 and 2.
    ASSERT_EQ(copy.workingState->bones.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const CBone* bone = copy.workingState->bones.GetAt(i);
        EXPECT_EQ(bone->parentIndex, i - 1);
        EXPECT_NEAR(bone->x, 0.0f, 1e-5f);
        EXPECT_NEAR(bone->y, float(i), 1e-5f);
        EXPECT_NEAR(bone->z, 0.0f, 1e-5f);
    }
    EXPECT_EQ(CornerSet(copy), CornerSet(doc));
    ASSERT_EQ(copy.workingState->animations.GetSize(), 2);
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        const CAnimation* animation = copy.workingState->animations.GetAt(a);
        ASSERT_EQ(animation->Frames.GetCount(), 3);
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(f);
            const CAnimation::Frame& frame = animation->Frames.GetAt(f);
            // The frames come back with times f/3: 0, about 0.333 and about 0.667.
            EXPECT_FLOAT_EQ(frame.Time, float(f) / 3.0f);
            EXPECT_NEAR(frame.Offset.x, float(f), 1e-4f);
            EXPECT_NEAR(frame.Offset.y, 0.0f, 1e-4f);
            const CQuaternion& r = frame.Keys.GetAt(1).Rotation;
            // A rotation and its negation are the same turn.
            const float sign = r.w < 0 ? -1.0f : 1.0f;
            EXPECT_NEAR(sign * r.z, std::sin(0.2f * float(f)), 1e-4f);
            EXPECT_NEAR(sign * r.w, std::cos(0.2f * float(f)), 1e-4f);
            // Bone 2 is never turned, so its w² must be about 1 whichever sign comes back.
            EXPECT_NEAR(frame.Keys.GetAt(2).Rotation.w * frame.Keys.GetAt(2).Rotation.w, 1.0f, 1e-4f);
        }
    }
    // Bound vertices keep their bones.
    for (const CTriangle* t : copy.FindGroupByName("Head0")->triangles)
        for (const CVertex* v : t->vertices) EXPECT_EQ(v->boneIndex, 1);
}

TEST_F(AssimpExportTest, FilmboxIsWrittenBinary) {
    BuildModel(true);
    AddTurningAnimation("walk", 2);
    const std::string path = Export("fbx", "fbx");
    std::ifstream file(path, std::ios::binary);
    char header[21] = {};
    file.read(header, sizeof header);
    // The header is 21 bytes: the text, two spaces and a closing NUL.
    EXPECT_EQ(std::string(header, sizeof header), std::string("Kaydara FBX Binary  \0", 21));
}

TEST_F(AssimpExportTest, UnwritablePathShowsTheExportersTextAndChangesNothing) {
    BuildModel(true);
    AddTurningAnimation("walk", 2);
    // The state is saved first, so that an unchanged history size shows a failed export added no
    // undo step.
    doc.SaveState("model");
    const int steps = doc.history.GetSize();
    const int vertices = doc.workingState->vertices.GetSize();
    for (int command : {ID_EXPORT_3DS, ID_EXPORT_FBX, ID_EXPORT_COLLADA}) {
        SCOPED_TRACE(command);
        host->messages.clear();
        // The folder does not exist. The test expects the folder to be remembered anyway and the
        // wait cursor to be balanced back to depth 0.
        host->scriptedFiles.push_back("/nonexistent/folder/model.out");
        doc.OnCommand(command);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_FALSE(host->messages[0].text.empty());
        EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
        EXPECT_EQ(host->GetRememberedFolder("DirExport"), "/nonexistent/folder");
        EXPECT_EQ(host->waitCursorDepth, 0);
    }
    EXPECT_EQ(doc.history.GetSize(), steps);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), vertices);
    EXPECT_EQ(doc.workingState->bones.GetSize(), 3);
    EXPECT_EQ(doc.workingState->bones.GetAt(2)->y, 2.0f);
}

TEST_F(AssimpExportTest, CommandsOfferTheirFormats) {
    struct Case {
        int command;
        const char* label;
        const char* extension;
    };
    const Case cases[] = {
        {ID_EXPORT_3DS, "Autodesk 3ds files(*.3ds)", "3ds"},
        {ID_EXPORT_FBX, "Filmbox fbx files(*.fbx)", "fbx"},
        {ID_EXPORT_COLLADA, "Collada dae files(*.dae)", "dae"},
        {ID_IMPORT_3DS, "Autodesk 3ds files(*.3ds)", ""},
        {ID_IMPORT_BLENDER, "Blender blend files(*.blend)", ""},
        {ID_IMPORT_FBX, "Filmbox fbx files(*.fbx)", ""},
        {ID_IMPORT_COLLADA, "Collada dae files(*.dae)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host->fileRequests.clear();
        // A scripted nullopt answers the dialog as cancelled; the command still reports that it
        // was handled.
        host->scriptedFiles.push_back(std::nullopt);
        EXPECT_TRUE(doc.OnCommand(c.command));
        ASSERT_EQ(host->fileRequests.size(), 1u);
        const SFileDialogRequest& request = host->fileRequests[0];
        // Export commands open a save dialog with a default extension, and imports open a load
        // dialog with an empty extension.
        EXPECT_EQ(request.save, c.extension[0] != 0);
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[0].label, c.label);
        EXPECT_EQ(request.filters[1].label, "All files(*.*)");
        EXPECT_EQ(request.defaultExtension, c.extension);
        SCommandUI ui;
        EXPECT_TRUE(doc.OnUpdateCommand(c.command, ui));
        EXPECT_TRUE(ui.enabled);
    }
}

}  // namespace
