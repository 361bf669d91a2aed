#include "exchange/AssimpBones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <assimp/anim.h>
#include <assimp/scene.h>

#include "animation/Animation.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "model/Bone.h"

namespace {

std::string Text(const aiString& text) { return std::string(text.data, text.length); }

// The identity with the node's own translation.
aiMatrix4x4 TranslationOf(const aiNode& node) {
    aiMatrix4x4 t;
    t.a4 = node.mTransformation.a4;
    t.b4 = node.mTransformation.b4;
    t.c4 = node.mTransformation.c4;
    return t;
}

bool IsFinite(const aiMatrix4x4& m) {
    const float* values = &m.a1;
    return std::all_of(values, values + 16, [](float v) { return std::isfinite(v); });
}

// The rest transform of a bone from its offset matrix: the inverse, or the
// node's translation when the offset cannot be inverted.
aiMatrix4x4 BindFromOffset(const aiMatrix4x4& offset, const aiNode& node) {
    if (offset.Determinant() != 0.0f) {
        aiMatrix4x4 inverse = offset;
        inverse.Inverse();
        if (IsFinite(inverse)) return inverse;
    }
    return TranslationOf(node);
}

// Key i of a channel's list of count keys: the only one when there is one,
// key i while there are that many, else none.
template <class Key>
const Key* ChannelKey(const Key* keys, unsigned count, unsigned i) {
    if (count == 1) return &keys[0];
    if (i < count) return &keys[i];
    return nullptr;
}

// A list's entry i, or its last entry when it is shorter.
template <class T>
const T& EntryOrLast(const std::vector<T>& list, size_t i) {
    return list[std::min(i, list.size() - 1)];
}

}  // namespace

CAssimpBoneImport::CAssimpBoneImport(CZelkDoc& doc, const aiScene& scene)
    : m_doc(doc), m_scene(scene), m_earlierBones(doc.workingState->bones.GetSize()) {
    if (scene.mNumMeshes > 0 && scene.mMeshes == nullptr) throw CExchangeError("scene without mesh list");
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (mesh == nullptr || mesh->mNumBones == 0) continue;
        if (mesh->mBones == nullptr) throw CExchangeError("mesh without bone list");
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            if (bone == nullptr) throw CExchangeError("missing mesh bone");
            m_offsetOfName[Text(bone->mName)] = bone->mOffsetMatrix;
        }
    }
}

int CAssimpBoneImport::BoneOfName(const std::string& name) const {
    auto it = m_recordOfName.find(name);
    return it == m_recordOfName.end() ? -1 : m_earlierBones + it->second;
}

void CAssimpBoneImport::OfferNode(const aiNode& node, const aiNode* parent) {
    if (node.mNumMeshes > 0 || parent == nullptr) return;
    if (parent == m_scene.mRootNode && !m_records.empty()) return;

    SImportBoneRecord record;
    record.nodeName = Text(node.mName);
    record.parentName = Text(parent->mName);
    auto offset = m_offsetOfName.find(record.nodeName);
    if (offset != m_offsetOfName.end()) record.offsetMatrix = offset->second;
    const bool complete = (m_scene.mFlags & AI_SCENE_FLAGS_INCOMPLETE) == 0;
    record.bindMatrix = complete ? BindFromOffset(record.offsetMatrix, node) : TranslationOf(node);

    auto* bone = new CBone();
    bone->parentIndex = -1;
    auto parentRecord = m_recordOfName.find(record.parentName);
    if (parentRecord != m_recordOfName.end()) {
        record.bindMatrix = m_records[static_cast<size_t>(parentRecord->second)].bindMatrix * TranslationOf(node);
        bone->parentIndex = m_earlierBones + parentRecord->second;
    }
    bone->x = record.bindMatrix.a4;
    bone->y = record.bindMatrix.b4;
    bone->z = record.bindMatrix.c4;
    m_doc.AddBone(bone);
    record.bone = bone;
    m_recordOfName[record.nodeName] = static_cast<int>(m_records.size());
    m_records.push_back(std::move(record));
}

void CAssimpBoneImport::BindVertices(const std::vector<SConvertedMesh>& converted) {
    CVertexArray& vertices = m_doc.workingState->vertices;
    for (unsigned m = 0; m < m_scene.mNumMeshes; ++m) {
        const aiMesh* mesh = m_scene.mMeshes[m];
        if (mesh == nullptr || mesh->mNumBones == 0) continue;
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone& meshBone = *mesh->mBones[b];
            const int boneIndex = BoneOfName(Text(meshBone.mName));
            if (boneIndex < 0) continue;
            if (meshBone.mNumWeights > 0 && meshBone.mWeights == nullptr) throw CExchangeError("bone without weights");
            for (unsigned w = 0; w < meshBone.mNumWeights; ++w) {
                const unsigned vertex = meshBone.mWeights[w].mVertexId;
                if (vertex >= mesh->mNumVertices) throw CExchangeError("weight outside its mesh");
                for (const SConvertedMesh& copy : converted)
                    if (copy.meshIndex == m)
                        vertices.GetAt(copy.base + copy.map[vertex])->boneIndex = boneIndex;
            }
        }
    }
}

void CAssimpBoneImport::ImportAnimations() {
    CState& state = *m_doc.workingState;
    for (unsigned a = 0; a < m_scene.mNumAnimations; ++a) {
        const aiAnimation* source = m_scene.mAnimations[a];
        if (source == nullptr) throw CExchangeError("missing animation");
        auto* animation = new CAnimation();
        std::string name = Text(source->mName);
        if (name.empty()) {
            char text[32];
            std::snprintf(text, sizeof text, "anim%u", a);
            name = text;
        }
        animation->SetName(name);
        m_doc.AddAnimation(animation);
        if (state.bones.IsEmpty()) throw CExchangeError("animations without bones");

        // Each bone's keys from its channels, and the root's offsets.
        const int boneCount = state.bones.GetSize();
        std::vector<std::vector<CAnimation::Frame::Key>> keysOfBone(static_cast<size_t>(boneCount));
        std::vector<CVector3> rootOffsets;
        unsigned frameCount = 1;
        if (source->mNumChannels > 0 && source->mChannels == nullptr) throw CExchangeError("animation without channels");
        for (unsigned c = 0; c < source->mNumChannels; ++c) {
            const aiNodeAnim* channel = source->mChannels[c];
            if (channel == nullptr) throw CExchangeError("missing channel");
            const int boneIndex = BoneOfName(Text(channel->mNodeName));
            if (boneIndex < 0) continue;  // the node is no bone: nothing to animate
            if ((channel->mNumPositionKeys > 0 && channel->mPositionKeys == nullptr) ||
                (channel->mNumRotationKeys > 0 && channel->mRotationKeys == nullptr))
                throw CExchangeError("channel without keys");
            CBone* bone = state.bones.GetAt(boneIndex);
            const unsigned n = std::max({channel->mNumPositionKeys, channel->mNumRotationKeys, channel->mNumScalingKeys});
            for (unsigned i = 0; i < n; ++i) {
                const aiVectorKey* position = ChannelKey(channel->mPositionKeys, channel->mNumPositionKeys, i);
                const aiQuatKey* rotation = ChannelKey(channel->mRotationKeys, channel->mNumRotationKeys, i);
                const aiVector3D p = position != nullptr ? position->mValue : aiVector3D(0, 0, 0);
                const aiQuaternion q = rotation != nullptr ? rotation->mValue : aiQuaternion();
                if (bone->parentIndex == -1) rootOffsets.emplace_back(p.x - bone->x, p.y - bone->y, p.z - bone->z);
                CAnimation::Frame::Key key;
                key.Rotation = CQuaternion(-q.x, -q.y, -q.z, q.w);
                key.Bone = bone;
                keysOfBone[static_cast<size_t>(boneIndex)].push_back(key);
            }
            frameCount = std::max(n, 1u);
        }

        for (unsigned i = 0; i < frameCount; ++i) {
            CAnimation::Frame frame;
            for (int b = 0; b < boneCount; ++b) {
                CBone* bone = state.bones.GetAt(b);
                const auto& keys = keysOfBone[static_cast<size_t>(b)];
                CAnimation::Frame::Key key = keys.empty() ? CAnimation::Frame::Key() : EntryOrLast(keys, i);
                key.Position = CVector3(bone->x, bone->y, bone->z);
                key.Bone = bone;
                frame.Keys.Add(key);
            }
            if (!rootOffsets.empty()) frame.Offset = EntryOrLast(rootOffsets, i);
            animation->Frames.Add(frame);
        }
        animation->UpdateFrameTimes();
        for (const CVertex* vertex : state.vertices) animation->SkinPositions.Add(vertex->GetPosition());
    }
}
