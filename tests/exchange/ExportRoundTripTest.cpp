// Every model export read back through the editor's own import: the same
// corners with their texture coordinates and, where the format carries
// them, the same bones, bindings and animations. The Filmbox and Collada
// files are also read by the library's importer directly.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "ExportModelFixture.h"
#include "resources/CommandIds.h"

namespace {

using namespace exporttest;

struct SFormat {
    const char* extension;
    int exportCommand;
    int importCommand;
    bool bones;       // bones and bindings
    bool animations;  // animations with their names, frames and keys
};

const SFormat kFormats[] = {
    {"obj", ID_EXPORT_OBJ, ID_IMPORT_OBJ, false, false},
    {"3ds", ID_EXPORT_3DS, ID_IMPORT_3DS, false, false},
    {"fbx", ID_EXPORT_FBX, ID_IMPORT_FBX, true, true},
    {"dae", ID_EXPORT_COLLADA, ID_IMPORT_COLLADA, true, true},
    {"smd", ID_EXPORT_SMD, ID_IMPORT_SMD, true, false},
    {"ms3d", ID_EXPORT_MS3D, ID_IMPORT_MS3D, false, false},
};

class ExportRoundTripTest : public DocTest {
protected:
    // The bone of each corner position of the model.
    std::map<std::tuple<float, float, float>, int> BoneOfPosition() const {
        std::map<std::tuple<float, float, float>, int> bones;
        for (const CVertex* v : doc.workingState->vertices) bones[{v->x, v->y, v->z}] = v->boneIndex;
        return bones;
    }
};

// A rotation and its negation are the same turn.
void ExpectSameTurn(const CQuaternion& a, const CQuaternion& b) {
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * a.x, b.x, 1e-4f);
    EXPECT_NEAR(sign * a.y, b.y, 1e-4f);
    EXPECT_NEAR(sign * a.z, b.z, 1e-4f);
    EXPECT_NEAR(sign * a.w, b.w, 1e-4f);
}

TEST_F(ExportRoundTripTest, EveryFormatReadsBackThroughTheEditorsImport) {
    BuildExportModel(doc, tempDir);
    for (const SFormat& format : kFormats) {
        SCOPED_TRACE(format.extension);
        const std::string path = TempPath(std::string("model.") + format.extension);
        host->messages.clear();
        host->scriptedFiles.push_back(path);
        doc.OnCommand(format.exportCommand);
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;

        CZelkDoc back;
        ASSERT_TRUE(back.OnNewDocument());
        host->scriptedFiles.push_back(path);
        back.OnCommand(format.importCommand);
        g_pDoc = &doc;
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
        EXPECT_EQ(Corners(back), Corners(doc));

        const CState& state = *back.workingState;
        if (format.bones) {
            ASSERT_EQ(state.bones.GetSize(), 3);
            for (int j = 0; j < 3; ++j) {
                const CBone* bone = state.bones.GetAt(j);
                EXPECT_EQ(bone->parentIndex, j - 1);
                EXPECT_NEAR(bone->x, 0.0f, 1e-4f);
                EXPECT_NEAR(bone->y, 2.0f * static_cast<float>(j), 1e-4f);
                EXPECT_NEAR(bone->z, 0.0f, 1e-4f);
            }
            const auto bones = BoneOfPosition();
            for (const CVertex* v : state.vertices) {
                const auto key = std::make_tuple(std::round(v->x), std::round(v->y), std::round(v->z));
                ASSERT_EQ(bones.count(key), 1u);
                EXPECT_EQ(v->boneIndex, bones.at(key));
            }
        }
        if (!format.animations) continue;
        ASSERT_EQ(state.animations.GetSize(), 2);
        for (int a = 0; a < 2; ++a) {
            SCOPED_TRACE(kAnimations[a].name);
            const CAnimation* animation = state.animations.GetAt(a);
            EXPECT_EQ(animation->Name, kAnimations[a].name);
            ASSERT_EQ(animation->Frames.GetCount(), kAnimations[a].frames);
            for (int f = 0; f < kAnimations[a].frames; ++f) {
                SCOPED_TRACE(f);
                const CAnimation::Frame& frame = animation->Frames.GetAt(f);
                const CVector3 offset = FrameOffset(a, f);
                EXPECT_NEAR(frame.Offset.x, offset.x, 1e-4f);
                EXPECT_NEAR(frame.Offset.y, offset.y, 1e-4f);
                EXPECT_NEAR(frame.Offset.z, offset.z, 1e-4f);
                ASSERT_EQ(frame.Keys.GetCount(), 3);
                for (int j = 0; j < 3; ++j) ExpectSameTurn(frame.Keys.GetAt(j).Rotation, KeyRotation(a, f, j));
            }
        }
    }
}

// The Filmbox and Collada files as the library's importer reads them: the
// three meshes and both animations with a channel per bone, a key per frame
// and the model's speed of 30 frames a second. The library's Collada reader
// puts the first animation's name and "_" before each name ("walk_walk",
// "walk_run"); the editor's import takes that off again.
TEST_F(ExportRoundTripTest, TheLibraryReadsTheFilmboxAndColladaFiles) {
    BuildExportModel(doc, tempDir);
    for (const auto& [extension, command, prefix] :
         {std::tuple<std::string, int, std::string>{"fbx", ID_EXPORT_FBX, ""}, {"dae", ID_EXPORT_COLLADA, "walk_"}}) {
        SCOPED_TRACE(extension);
        const std::string path = TempPath("model." + extension);
        host->scriptedFiles.push_back(path);
        doc.OnCommand(command);
        ASSERT_TRUE(host->messages.empty());
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        std::set<std::string> meshes;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) meshes.insert(scene->mMeshes[m]->mName.C_Str());
        EXPECT_EQ(meshes, (std::set<std::string>{"Head0", "Body1", "Tail2"}));
        ASSERT_EQ(scene->mNumAnimations, 2u);
        for (unsigned a = 0; a < 2; ++a) {
            SCOPED_TRACE(a);
            const aiAnimation* animation = scene->mAnimations[a];
            const unsigned frames = static_cast<unsigned>(kAnimations[a].frames);
            EXPECT_EQ(animation->mName.C_Str(), prefix + kAnimations[a].name);
            ASSERT_GT(animation->mTicksPerSecond, 0.0);
            EXPECT_NEAR(animation->mDuration / animation->mTicksPerSecond, (frames - 1) / 30.0, 1e-4);
            ASSERT_EQ(animation->mNumChannels, 3u);
            for (unsigned c = 0; c < 3; ++c) {
                EXPECT_EQ(animation->mChannels[c]->mNumPositionKeys, frames);
                EXPECT_EQ(animation->mChannels[c]->mNumRotationKeys, frames);
            }
        }
    }
}

// Animations of any length come back whole from a Filmbox file, also when
// they do not end on a whole second (at 30 frames a second) or last longer
// than 30 seconds (the writer once ended them at a whole second): through the
// editor's import and through the library's importer, the last frame's keys
// included. (Turns stay below half a turn: the library writes Euler angle
// curves, with keys of their own where an angle wraps.)
TEST_F(ExportRoundTripTest, FilmboxKeepsEveryFrameOfAnimationsOfAnyLength) {
    BuildExportModel(doc, tempDir);
    for (const int frames : {45, 100, 31, 2, 901, 1900}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        CAnimation* walk = doc.workingState->animations.GetAt(0);
        walk->CreateFrames(frames, doc.workingState->bones, doc.workingState->vertices);
        for (int f = 0; f < frames; ++f)
            for (int j = 0; j < 3; ++j) walk->Frames.GetAt(f).Keys.GetAt(j).Rotation = KeyRotation(0, f % 5, j);
        const std::string path = TempPath("long" + std::to_string(frames) + ".fbx");
        host->messages.clear();
        host->scriptedFiles.push_back(path);
        doc.OnCommand(ID_EXPORT_FBX);
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_GE(scene->mNumAnimations, 1u);
        const aiAnimation* library = scene->mAnimations[0];
        EXPECT_STREQ(library->mName.C_Str(), "walk");
        ASSERT_GT(library->mTicksPerSecond, 0.0);
        EXPECT_NEAR(library->mDuration / library->mTicksPerSecond, (frames - 1) / 30.0, 1e-4);
        for (unsigned c = 0; c < library->mNumChannels; ++c)
            EXPECT_EQ(library->mChannels[c]->mNumRotationKeys, static_cast<unsigned>(frames));

        CZelkDoc back;
        ASSERT_TRUE(back.OnNewDocument());
        host->scriptedFiles.push_back(path);
        back.OnCommand(ID_IMPORT_FBX);
        g_pDoc = &doc;
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
        ASSERT_GE(back.workingState->animations.GetSize(), 1);
        const CAnimation* read = back.workingState->animations.GetAt(0);
        EXPECT_EQ(read->Name, "walk");
        ASSERT_EQ(read->Frames.GetCount(), frames);
        for (const int f : {frames / 2, frames - 1})
            for (int j = 0; j < 3; ++j) ExpectSameTurn(read->Frames.GetAt(f).Keys.GetAt(j).Rotation, KeyRotation(0, f % 5, j));
    }
}

}  // namespace
