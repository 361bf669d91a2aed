#pragma once
// Library scenes built in tests: a root with mesh nodes and bone nodes,
// meshes from positions and faces, bones with weights, animations with
// channels. Every part is allocated the way the library frees it, so the
// scene's own destructor releases it.

#include <memory>
#include <string>
#include <vector>

#include <assimp/anim.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

namespace scenetest {

struct SSceneDeleter {
    void operator()(aiScene* scene) const { delete scene; }
};
using ScenePtr = std::unique_ptr<aiScene, SSceneDeleter>;

// An empty scene with a root node "root" and one material without texture.
inline ScenePtr NewScene() {
    ScenePtr scene(new aiScene());
    scene->mRootNode = new aiNode("root");
    scene->mMaterials = new aiMaterial*[1];
    scene->mMaterials[0] = new aiMaterial();
    scene->mNumMaterials = 1;
    return scene;
}

// Appends a child to node and returns it.
inline aiNode* AddNode(aiNode* parent, const std::string& name, const aiMatrix4x4& transform = aiMatrix4x4()) {
    auto* node = new aiNode(name);
    node->mTransformation = transform;
    aiNode* list[] = {node};
    parent->addChildren(1, list);
    return node;
}

inline aiMatrix4x4 Translation(float x, float y, float z) {
    aiMatrix4x4 m;
    m.a4 = x;
    m.b4 = y;
    m.c4 = z;
    return m;
}

// Appends a mesh of the positions and triangles (index triples) to the
// scene and returns its index.
inline unsigned AddMesh(aiScene& scene, const std::string& name, const std::vector<aiVector3D>& positions,
                        const std::vector<unsigned>& triangles) {
    auto* mesh = new aiMesh();
    mesh->mName = aiString(name);
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned>(positions.size());
    mesh->mVertices = new aiVector3D[positions.size()];
    for (size_t i = 0; i < positions.size(); ++i) mesh->mVertices[i] = positions[i];
    mesh->mNumFaces = static_cast<unsigned>(triangles.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{triangles[3 * f], triangles[3 * f + 1], triangles[3 * f + 2]};
    }
    auto** meshes = new aiMesh*[scene.mNumMeshes + 1];
    for (unsigned i = 0; i < scene.mNumMeshes; ++i) meshes[i] = scene.mMeshes[i];
    meshes[scene.mNumMeshes] = mesh;
    delete[] scene.mMeshes;
    scene.mMeshes = meshes;
    return scene.mNumMeshes++;
}

// One triangle at (0, 0, 0), (1, 0, 0), (0, 1, 0) moved by offset.
inline unsigned AddTriangleMesh(aiScene& scene, const std::string& name, const aiVector3D& offset = aiVector3D()) {
    return AddMesh(scene, name, {offset + aiVector3D(0, 0, 0), offset + aiVector3D(1, 0, 0), offset + aiVector3D(0, 1, 0)},
                   {0, 1, 2});
}

// The node refers to the mesh.
inline void ReferMesh(aiNode* node, unsigned mesh) {
    auto* list = new unsigned[node->mNumMeshes + 1];
    for (unsigned i = 0; i < node->mNumMeshes; ++i) list[i] = node->mMeshes[i];
    list[node->mNumMeshes] = mesh;
    delete[] node->mMeshes;
    node->mMeshes = list;
    ++node->mNumMeshes;
}

// Appends a bone with weight 1 on the listed vertices to the mesh.
inline aiBone* AddMeshBone(aiMesh* mesh, const std::string& name, const std::vector<unsigned>& vertices,
                           const aiMatrix4x4& offset = aiMatrix4x4()) {
    auto* bone = new aiBone();
    bone->mName = aiString(name);
    bone->mOffsetMatrix = offset;
    bone->mNumWeights = static_cast<unsigned>(vertices.size());
    bone->mWeights = new aiVertexWeight[vertices.size()];
    for (size_t i = 0; i < vertices.size(); ++i) bone->mWeights[i] = aiVertexWeight(vertices[i], 1.0f);
    auto** bones = new aiBone*[mesh->mNumBones + 1];
    for (unsigned i = 0; i < mesh->mNumBones; ++i) bones[i] = mesh->mBones[i];
    bones[mesh->mNumBones] = bone;
    delete[] mesh->mBones;
    mesh->mBones = bones;
    ++mesh->mNumBones;
    return bone;
}

// Appends an animation without channels and returns it.
inline aiAnimation* AddAnimation(aiScene& scene, const std::string& name) {
    auto* animation = new aiAnimation();
    animation->mName = aiString(name);
    auto** list = new aiAnimation*[scene.mNumAnimations + 1];
    for (unsigned i = 0; i < scene.mNumAnimations; ++i) list[i] = scene.mAnimations[i];
    list[scene.mNumAnimations] = animation;
    delete[] scene.mAnimations;
    scene.mAnimations = list;
    ++scene.mNumAnimations;
    return animation;
}

// Appends a channel for the node with the given position and rotation keys
// (at times 0, 1, ...) and returns it.
inline aiNodeAnim* AddChannel(aiAnimation* animation, const std::string& node,
                              const std::vector<aiVector3D>& positions, const std::vector<aiQuaternion>& rotations) {
    auto* channel = new aiNodeAnim();
    channel->mNodeName = aiString(node);
    channel->mNumPositionKeys = static_cast<unsigned>(positions.size());
    channel->mPositionKeys = positions.empty() ? nullptr : new aiVectorKey[positions.size()];
    for (size_t i = 0; i < positions.size(); ++i) channel->mPositionKeys[i] = aiVectorKey(double(i), positions[i]);
    channel->mNumRotationKeys = static_cast<unsigned>(rotations.size());
    channel->mRotationKeys = rotations.empty() ? nullptr : new aiQuatKey[rotations.size()];
    for (size_t i = 0; i < rotations.size(); ++i) channel->mRotationKeys[i] = aiQuatKey(double(i), rotations[i]);
    auto** list = new aiNodeAnim*[animation->mNumChannels + 1];
    for (unsigned i = 0; i < animation->mNumChannels; ++i) list[i] = animation->mChannels[i];
    list[animation->mNumChannels] = channel;
    delete[] animation->mChannels;
    animation->mChannels = list;
    ++animation->mNumChannels;
    return channel;
}

// Metadata of 32-bit integers.
inline aiMetadata* IntMetadata(const std::vector<std::pair<std::string, int32_t>>& entries) {
    aiMetadata* metadata = aiMetadata::Alloc(static_cast<unsigned>(entries.size()));
    for (unsigned i = 0; i < entries.size(); ++i) metadata->Set(i, entries[i].first, entries[i].second);
    return metadata;
}

}  // namespace scenetest
