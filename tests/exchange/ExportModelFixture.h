#pragma once
// The model every export round trip and failure case writes, and what the
// round trips compare: three groups apart from each other, two textured
// materials, a smoothing group per group, a chain of three bones with each
// group's vertices bound to one of them, and two animations, "walk" (three
// frames) and "run" (two).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "../document/DocFixtures.h"
#include "animation/Animation.h"
#include "model/Bone.h"
#include "model/Material.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"

namespace exporttest {

// A 2 x 2 uncompressed 24-bit TGA picture, enough for a texture to load.
inline void WriteTinyTexture(const std::string& path) {
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    tga.insert(tga.end(), 12, 0x40);
    doctest::WriteFileBytes(path, tga);
}

// The rotation of bone j at frame f of an animation: a turn about z for
// "walk" and about x for "run", growing with the frame and the bone.
inline CQuaternion KeyRotation(int animation, int f, int j) {
    const float half = 0.05f * static_cast<float>((f + 1) * (j + 1));
    return animation == 0 ? CQuaternion(0, 0, std::sin(half), std::cos(half))
                          : CQuaternion(std::sin(half), 0, 0, std::cos(half));
}

// The offset of the skeleton at frame f of an animation.
inline CVector3 FrameOffset(int animation, int f) {
    return CVector3(0.5f * static_cast<float>(f), animation == 0 ? 0.0f : 0.25f * static_cast<float>(f), 0.0f);
}

struct SAnimationShape {
    const char* name;
    int frames;
};
inline constexpr SAnimationShape kAnimations[2] = {{"walk", 3}, {"run", 2}};
inline const char* const kGroupNames[3] = {"Head", "Body", "Tail"};

// Builds the model in doc; its textures are written into folder.
inline void BuildExportModel(CZelkDoc& doc, const std::string& folder) {
    WriteTinyTexture(folder + "/bark.tga");
    WriteTinyTexture(folder + "/leaf.tga");
    CMaterial* materials[2] = {new CMaterial(), new CMaterial()};
    materials[0]->SetName("Bark");
    materials[0]->LoadTexture(folder + "/bark.tga");
    materials[1]->SetName("Leaf");
    materials[1]->LoadTexture(folder + "/leaf.tga");
    for (CMaterial* material : materials) doc.materials.Add(material);

    CGroup* groups[3] = {doctest::AddCube(doc, kGroupNames[0], 0, 4, 0), doctest::AddCube(doc, kGroupNames[1], 0, 0, 0),
                         doctest::AddSquare(doc, kGroupNames[2], 3, 0)};
    for (int j = 0; j < 3; ++j) {
        auto* bone = new CBone();
        bone->parentIndex = j - 1;
        bone->y = 2.0f * static_cast<float>(j);
        doc.AddBone(bone);
    }
    for (int g = 0; g < 3; ++g) {
        CGroup* group = groups[g];
        group->material = materials[g == 1 ? 1 : 0];
        CSmoothingGroup* smoothing = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup(group->name));
        int n = 0;
        for (CTriangle* t : group->triangles) {
            smoothing->AddTriangle(t);
            // Values that six decimals hold exactly, different per corner.
            for (int c = 0; c < 3; ++c, ++n)
                t->texCoords[c] = CTexCoord(0.125f * static_cast<float>(n % 8), 0.0625f * static_cast<float>(n % 16));
            for (CVertex* v : t->vertices) v->boneIndex = g;
        }
    }
    for (int a = 0; a < 2; ++a) {
        auto* animation = new CAnimation();
        animation->SetName(kAnimations[a].name);
        animation->CreateFrames(kAnimations[a].frames, doc.workingState->bones, doc.workingState->vertices);
        for (int f = 0; f < kAnimations[a].frames; ++f) {
            CAnimation::Frame& frame = animation->Frames.GetAt(f);
            frame.Offset = FrameOffset(a, f);
            for (int j = 0; j < frame.Keys.GetCount(); ++j) {
                const CBone* bone = doc.workingState->bones.GetAt(j);
                frame.Keys.GetAt(j).Position = CVector3(bone->x, bone->y, bone->z);
                frame.Keys.GetAt(j).Rotation = KeyRotation(a, f, j);
            }
        }
        doc.AddAnimation(animation);
    }
    doc.CalculateNormals();
}

// Every corner as (position, texture coordinate), rounded to 1e-4 and
// sorted: the geometry and its mapping, whatever the order and the vertex
// sharing a format gives.
using Corner = std::tuple<float, float, float, float, float>;
inline std::vector<Corner> Corners(const CZelkDoc& doc) {
    auto round = [](float value) { return std::round(value * 1e4f) / 1e4f + 0.0f; };
    std::vector<Corner> corners;
    for (const CGroup* g : doc.workingState->groups)
        for (const CTriangle* t : g->triangles)
            for (int c = 0; c < 3; ++c) {
                const CVector3 p = t->CornerPosition(c);
                corners.emplace_back(round(p.x), round(p.y), round(p.z), round(t->texCoords[c].u),
                                     round(t->texCoords[c].v));
            }
    std::sort(corners.begin(), corners.end());
    return corners;
}

}  // namespace exporttest
