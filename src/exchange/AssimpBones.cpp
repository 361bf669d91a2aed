#include "exchange/AssimpBones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <assimp/scene.h>

#include "animation/Animation.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpScene.h"
#include "exchange/ExchangeFrame.h"
#include "model/Bone.h"

namespace {

// The identity with the node's own translation.
aiMatrix4x4 TranslationOf(const SAssimpNode& node) {
    aiMatrix4x4 t;
    t.a4 = node.transform.a4;
    t.b4 = node.transform.b4;
    t.c4 = node.transform.c4;
    return t;
}

bool IsFinite(const aiMatrix4x4& m) {
    const float* values = &m.a1;
    return std::all_of(values, values + 16, [](float v) { return std::isfinite(v); });
}

// The rest transform of a bone from its offset matrix: the inverse, or the
// node's translation when the offset cannot be inverted.
aiMatrix4x4 BindFromOffset(const aiMatrix4x4& offset, const SAssimpNode& node) {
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
const Key* ChannelKey(const std::vector<Key>& keys, size_t i) {
    if (keys.size() == 1) return &keys[0];
    if (i < keys.size()) return &keys[i];
    return nullptr;
}

// A list's entry i, or its last entry when it is shorter.
template <class T>
const T& EntryOrLast(const std::vector<T>& list, size_t i) {
    return list[std::min(i, list.size() - 1)];
}

// The scene's own size: the values it holds (nodes, mesh positions,
// triangles and weights, materials, channels and their keys), each of which
// the scene's bytes had to carry. A key count alone (the scaling keys') is
// no value: the scene holds just the number.
uint64_t SceneValueCount(const SAssimpScene& scene) {
    uint64_t values = scene.nodes.size() + scene.materials.size();
    for (const SAssimpMesh& mesh : scene.meshes) {
        values += 1 + mesh.positions.size() + mesh.triangles.size() / 3;
        for (const SAssimpBone& bone : mesh.bones) values += 1 + bone.vertices.size();
    }
    for (const SAssimpAnimation& animation : scene.animations) {
        values += 1;
        for (const SAssimpChannel& channel : animation.channels)
            values += 1 + channel.positions.size() + channel.rotations.size();
    }
    return values;
}

// The keys the channels may hand to the import (each channel its key
// count): this many per value of the scene, and the floor below for any
// scene. A channel holding its keys stays far below that; one claiming keys
// by a bare count does not.
constexpr uint64_t kKeysPerSceneValue = 16;
constexpr uint64_t kKeysForAnyScene = uint64_t(1) << 16;

// A channel's key count: the largest of its position, rotation and scaling
// key counts.
size_t ChannelKeyCount(const SAssimpChannel& channel) {
    return std::max({channel.positions.size(), channel.rotations.size(), static_cast<size_t>(channel.scalingKeyCount)});
}

}  // namespace

CAssimpBoneImport::CAssimpBoneImport(CZelkDoc& doc, const SAssimpScene& scene)
    : m_doc(doc), m_scene(scene), m_earlierBones(doc.workingState->bones.GetSize()),
      m_framesLeft(SceneValueCount(scene)), m_keysLeft(kKeysForAnyScene + kKeysPerSceneValue * m_framesLeft),
      m_heldKeysLeft(kKeysForAnyScene + m_framesLeft) {
    for (const SAssimpMesh& mesh : scene.meshes)
        for (const SAssimpBone& bone : mesh.bones) m_offsetOfName[bone.name] = bone.offset;
}

int CAssimpBoneImport::BoneOfName(const std::string& name) const {
    auto it = m_recordOfName.find(name);
    return it == m_recordOfName.end() ? -1 : m_earlierBones + it->second;
}

void CAssimpBoneImport::OfferNode(int nodeIndex) {
    const SAssimpNode& node = m_scene.nodes[static_cast<size_t>(nodeIndex)];
    if (!node.meshes.empty() || node.meshListMissing || node.parent < 0) return;
    if (node.parent == 0 && !m_records.empty()) return;

    SImportBoneRecord record;
    record.nodeName = node.name;
    record.parentName = m_scene.nodes[static_cast<size_t>(node.parent)].name;
    auto offset = m_offsetOfName.find(record.nodeName);
    if (offset != m_offsetOfName.end()) record.offsetMatrix = offset->second;
    const bool complete = (m_scene.flags & AI_SCENE_FLAGS_INCOMPLETE) == 0;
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
    // Each mesh's own copies, so that a weight visits only those (not every
    // copy of every mesh).
    std::vector<std::vector<const SConvertedMesh*>> copiesOfMesh(m_scene.meshes.size());
    for (const SConvertedMesh& copy : converted)
        if (copy.meshIndex < copiesOfMesh.size()) copiesOfMesh[copy.meshIndex].push_back(&copy);
    for (size_t m = 0; m < m_scene.meshes.size(); ++m) {
        const SAssimpMesh& mesh = m_scene.meshes[m];
        for (const SAssimpBone& meshBone : mesh.bones) {
            const int boneIndex = BoneOfName(meshBone.name);
            if (boneIndex < 0) continue;
            if (meshBone.weightsMissing) throw CExchangeError("bone without weights");
            for (const uint32_t vertex : meshBone.vertices) {
                if (vertex >= mesh.vertexCount) throw CExchangeError("weight outside its mesh");
                for (const SConvertedMesh* copy : copiesOfMesh[m])
                    vertices.GetAt(copy->base + copy->map[vertex])->boneIndex = boneIndex;
            }
        }
    }
}

void CAssimpBoneImport::ImportAnimations() {
    CState& state = *m_doc.workingState;
    // Every animation starts from the same model: they share one list of
    // its positions.
    CSkinPositions skin;
    for (size_t a = 0; a < m_scene.animations.size(); ++a) {
        const SAssimpAnimation& source = m_scene.animations[a];
        auto* animation = new CAnimation();
        std::string name = source.name;
        if (name.empty()) {
            char text[32];
            std::snprintf(text, sizeof text, "anim%zu", a);
            name = text;
        }
        animation->SetName(name);
        m_doc.AddAnimation(animation);
        if (state.bones.IsEmpty()) throw CExchangeError("animations without bones");

        SpendOnAnimation(source);
        const int boneCount = state.bones.GetSize();
        // Each animated bone's rotations from its channels, and the root's offsets.
        std::vector<std::vector<CQuaternion>> rotationsOfBone(static_cast<size_t>(boneCount));
        std::vector<CVector3> rootOffsets;
        size_t frameCount = 1;
        for (const SAssimpChannel& channel : source.channels) {
            const int boneIndex = BoneOfName(channel.nodeName);
            if (boneIndex < 0) continue;  // the node is no bone: nothing to animate
            if (channel.keysMissing) throw CExchangeError("channel without keys");
            const CBone* bone = state.bones.GetAt(boneIndex);
            const size_t n = ChannelKeyCount(channel);
            std::vector<CQuaternion>& rotations = rotationsOfBone[static_cast<size_t>(boneIndex)];
            for (size_t i = 0; i < n; ++i) {
                const aiVector3D* position = ChannelKey(channel.positions, i);
                const aiQuaternion* rotation = ChannelKey(channel.rotations, i);
                const aiVector3D p = position != nullptr ? *position : aiVector3D(0, 0, 0);
                const aiQuaternion q = rotation != nullptr ? *rotation : aiQuaternion();
                if (bone->parentIndex == -1) rootOffsets.emplace_back(p.x - bone->x, p.y - bone->y, p.z - bone->z);
                rotations.emplace_back(-q.x, -q.y, -q.z, q.w);
            }
            // The longest channel sets the frame count; shorter ones hold their last key.
            frameCount = std::max(frameCount, n);
        }
        if (frameCount > static_cast<size_t>(std::numeric_limits<int>::max()))
            throw CExchangeError("too many frames");
        AddFrames(*animation, static_cast<int>(frameCount), rotationsOfBone, rootOffsets);
        animation->UpdateFrameTimes();
        if (skin.GetCount() == 0)
            for (const CVertex* vertex : state.vertices) skin.Add(vertex->GetPosition());
        animation->SkinPositions = skin;
    }
}

void CAssimpBoneImport::SpendOnAnimation(const SAssimpAnimation& animation) {
    uint64_t channelKeys = 0, frames = 1;
    for (const SAssimpChannel& channel : animation.channels) {
        if (BoneOfName(channel.nodeName) < 0) continue;
        const uint64_t n = ChannelKeyCount(channel);
        channelKeys += n;
        frames = std::max(frames, n);
    }
    if (frames > m_framesLeft || channelKeys > m_keysLeft) throw CExchangeError("animations larger than the scene");
    m_framesLeft -= frames;
    m_keysLeft -= channelKeys;
}

void CAssimpBoneImport::SpendHeldKeys(uint64_t keys) {
    if (keys > m_heldKeysLeft) throw CExchangeError("animations larger than the scene");
    m_heldKeysLeft -= keys;
}

std::shared_ptr<const CAnimationKeys::Block> CAssimpBoneImport::RestKeys() {
    if (!m_restKeys) m_restKeys = MakeRestKeys(m_doc.workingState->bones);
    return m_restKeys;
}

void CAssimpBoneImport::AddFrames(CAnimation& animation, int frameCount,
                                  const std::vector<std::vector<CQuaternion>>& rotationsOfBone,
                                  const std::vector<CVector3>& rootOffsets) {
    // The keys every frame shares: the model's rest keys, where a channel
    // ends in another rotation turned to its last one (which it holds to
    // the end); a frame holds beside them only the keys of its own time
    // that differ.
    std::shared_ptr<const CAnimationKeys::Block> shared = RestKeys();
    std::vector<int> animated;
    for (size_t b = 0; b < rotationsOfBone.size(); ++b)
        if (!rotationsOfBone[b].empty()) animated.push_back(static_cast<int>(b));
    auto differs = [](const CQuaternion& a, const CQuaternion& b) {
        return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
    };
    const bool endsTurned = std::any_of(animated.begin(), animated.end(), [&](int b) {
        return differs(rotationsOfBone[static_cast<size_t>(b)].back(), shared->GetAt(b).Rotation);
    });
    if (endsTurned) {
        SpendHeldKeys(static_cast<uint64_t>(shared->GetCount()));
        auto keys = std::make_shared<CAnimationKeys::Block>(*shared);
        for (int b : animated) keys->GetAt(b).Rotation = rotationsOfBone[static_cast<size_t>(b)].back();
        shared = std::move(keys);
    }
    // Empty frames first (cheap to move while the list grows), then their
    // keys in place.
    const int first = animation.Frames.GetCount();
    animation.Frames.Reserve(first + frameCount);
    for (int i = 0; i < frameCount; ++i) animation.Frames.Add(CAnimation::Frame());
    for (int i = 0; i < frameCount; ++i) {
        CAnimation::Frame& frame = animation.Frames.GetAt(first + i);
        frame.Keys.Share(shared);
        for (int b : animated) {
            const std::vector<CQuaternion>& rotations = rotationsOfBone[static_cast<size_t>(b)];
            if (static_cast<size_t>(i) + 1 >= rotations.size()) continue;  // the shared key holds its last
            if (!differs(rotations[static_cast<size_t>(i)], shared->GetAt(b).Rotation)) continue;
            CAnimation::Frame::Key key = shared->GetAt(b);
            key.Rotation = rotations[static_cast<size_t>(i)];
            const int heldBefore = frame.Keys.GetCapacity();
            frame.Keys.SetKey(b, key);
            SpendHeldKeys(static_cast<uint64_t>(frame.Keys.GetCapacity() - heldBefore));
        }
        if (!rootOffsets.empty()) frame.Offset = EntryOrLast(rootOffsets, static_cast<size_t>(i));
    }
}
