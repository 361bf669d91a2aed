#include "exchange/AssimpExport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "animation/Animation.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpMemoryIO.h"
#include "exchange/ColladaAnimationIds.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/FbxNodeRecords.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "platform/FileBytes.h"

namespace {

// Names of the library hold at most 1023 characters.
constexpr size_t kMaxNameLength = 1023;

std::string BoneName(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "Bone_%i", index);
    return text;
}

aiMatrix4x4 Translation(float x, float y, float z) {
    aiMatrix4x4 m;
    m.a4 = x;
    m.b4 = y;
    m.c4 = z;
    return m;
}

// The mesh name of a group: its name, cut to what the library holds, with
// the group's index appended while the whole stays below 1024 characters.
std::string MeshName(const std::string& groupName, int index) {
    std::string name = groupName.substr(0, kMaxNameLength);
    const std::string number = std::to_string(index);
    if (name.size() + number.size() <= kMaxNameLength) name += number;
    return name;
}

// Each bone's parent as exported: its own parent when following the parent
// links from it reaches a root, else -1 (a stray index or a cycle makes
// the bone a root of its own).
std::vector<int> ExportParents(const CObjArray<CBone>& bones) {
    const int count = bones.GetSize();
    std::vector<int> parents(static_cast<size_t>(count), -1);
    for (int j = 0; j < count; ++j) {
        const CBone* bone = bones.GetAt(j);
        if (!bone->HasParentIn(count)) continue;
        int current = j;
        bool reachesRoot = false;
        for (int steps = 0; steps <= count; ++steps) {
            const CBone* link = bones.GetAt(current);
            if (!link->HasParentIn(count)) {
                reachesRoot = true;
                break;
            }
            current = link->parentIndex;
        }
        if (reachesRoot) parents[static_cast<size_t>(j)] = bone->parentIndex;
    }
    return parents;
}

// Owns the scene while it is built: every array is allocated with its
// count set at once and zero entries, so the scene's own destructor frees
// whatever was made should building stop half-way.
class CExportSceneBuilder {
public:
    CExportSceneBuilder(CZelkDoc& doc, const std::string& extension)
        : m_doc(doc), m_state(*doc.workingState), m_collada(extension == "dae"), m_scene(new aiScene()) {}

    ExportScenePtr Build() {
        m_scene->mFlags = AI_SCENE_FLAGS_NON_VERBOSE_FORMAT;
        AddMaterials();
        m_scene->mRootNode = new aiNode();
        const bool rigged = !m_state.bones.IsEmpty();
        if (rigged) {
            m_parents = ExportParents(m_state.bones);
            m_bind.assign(static_cast<size_t>(m_state.bones.GetSize()), aiMatrix4x4());
            AddBoneNodes(m_scene->mRootNode, -1);
            m_offset = m_bind;
            for (aiMatrix4x4& m : m_offset) m.Inverse();
        }
        // The Collada node of the meshes stands in for the root's own list:
        // the library writes both, and every reader would place each mesh twice.
        if (!(rigged && m_collada)) ReferAllMeshes(m_scene->mRootNode);
        AddMeshes(rigged);
        if (rigged) {
            AddAnimations();
            for (CBone* bone : m_state.bones) bone->selected = false;
        }
        return std::move(m_scene);
    }

private:
    void AddMaterials() {
        const int count = m_doc.materials.GetSize();
        m_scene->mMaterials = new aiMaterial*[count]();
        m_scene->mNumMaterials = static_cast<unsigned>(count);
        for (int i = 0; i < count; ++i) {
            const CMaterial* source = m_doc.materials.GetAt(i);
            auto* material = new aiMaterial();
            m_scene->mMaterials[i] = material;
            const aiString name(source->GetName().substr(0, kMaxNameLength));
            const aiString path(source->GetTexturePath().substr(0, kMaxNameLength));
            material->AddProperty(&name, AI_MATKEY_NAME);
            material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
    }

    void ReferAllMeshes(aiNode* node) const {
        const int count = m_state.groups.GetSize();
        if (count == 0) return;
        node->mMeshes = new unsigned[count];
        node->mNumMeshes = static_cast<unsigned>(count);
        for (int i = 0; i < count; ++i) node->mMeshes[i] = static_cast<unsigned>(i);
    }

    // The nodes of the bones whose exported parent is parentIndex, under node.
    void AddBoneNodes(aiNode* node, int parentIndex) {
        std::vector<int> children;
        for (int j = 0; j < static_cast<int>(m_parents.size()); ++j)
            if (m_parents[static_cast<size_t>(j)] == parentIndex) children.push_back(j);
        const bool meshNode = parentIndex == -1 && m_collada;
        const size_t count = children.size() + (meshNode ? 1 : 0);
        if (count == 0) return;
        node->mChildren = new aiNode*[count]();
        node->mNumChildren = static_cast<unsigned>(count);
        for (size_t k = 0; k < children.size(); ++k) {
            const int j = children[k];
            const CBone* bone = m_state.bones.GetAt(j);
            auto* child = new aiNode(BoneName(j));
            node->mChildren[k] = child;
            child->mParent = node;
            if (parentIndex == -1) {
                child->mTransformation = Translation(bone->x, bone->y, bone->z);
                m_bind[static_cast<size_t>(j)] = child->mTransformation;
            } else {
                const CBone* parent = m_state.bones.GetAt(parentIndex);
                child->mTransformation = Translation(bone->x - parent->x, bone->y - parent->y, bone->z - parent->z);
                m_bind[static_cast<size_t>(j)] = m_bind[static_cast<size_t>(parentIndex)] * child->mTransformation;
            }
            AddBoneNodes(child, j);
        }
        if (meshNode) {
            auto* child = new aiNode();
            node->mChildren[count - 1] = child;
            child->mParent = node;
            ReferAllMeshes(child);
        }
    }

    void AddMeshes(bool rigged) {
        const int count = m_state.groups.GetSize();
        m_scene->mMeshes = new aiMesh*[count]();
        m_scene->mNumMeshes = static_cast<unsigned>(count);
        for (int i = 0; i < count; ++i) {
            auto* mesh = new aiMesh();
            m_scene->mMeshes[i] = mesh;
            FillMesh(*mesh, *m_state.groups.GetAt(i), i, rigged);
        }
    }

    void FillMesh(aiMesh& mesh, const CGroup& group, int index, bool rigged) {
        mesh.mName = aiString(MeshName(group.name, index));
        const int materialIndex = group.material != nullptr ? m_doc.GetMaterialIndex(group.material) : 0;
        mesh.mMaterialIndex = static_cast<unsigned>(materialIndex < 0 ? 0 : materialIndex);
        mesh.mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        const int triangles = group.triangles.GetSize();
        if (triangles == 0) return;
        const unsigned vertices = static_cast<unsigned>(triangles) * 3;
        mesh.mVertices = new aiVector3D[vertices];
        mesh.mNormals = new aiVector3D[vertices];
        mesh.mTextureCoords[0] = new aiVector3D[vertices];
        mesh.mNumUVComponents[0] = 2;
        mesh.mNumVertices = vertices;
        mesh.mFaces = new aiFace[triangles];
        mesh.mNumFaces = static_cast<unsigned>(triangles);
        for (int t = 0; t < triangles; ++t) {
            const CTriangle* triangle = group.triangles.GetAt(t);
            aiFace& face = mesh.mFaces[t];
            face.mIndices = new unsigned[3];
            face.mNumIndices = 3;
            for (int c = 0; c < 3; ++c) {
                const unsigned v = static_cast<unsigned>(3 * t + c);
                const CVector3 p = triangle->CornerPosition(c);
                const CVector3& n = triangle->cornerNormals[c];
                mesh.mVertices[v] = aiVector3D(p.x, p.y, p.z);
                mesh.mNormals[v] = aiVector3D(n.x, n.y, n.z);
                mesh.mTextureCoords[0][v] = aiVector3D(triangle->texCoords[c].u, triangle->texCoords[c].v, 0);
                face.mIndices[c] = v;
            }
        }
        if (rigged) AddMeshBones(mesh, group);
    }

    // One mesh bone per bone some corner of the group is bound to.
    void AddMeshBones(aiMesh& mesh, const CGroup& group) const {
        const int boneCount = m_state.bones.GetSize();
        std::vector<std::vector<unsigned>> cornersOfBone(static_cast<size_t>(boneCount));
        for (int t = 0; t < group.triangles.GetSize(); ++t) {
            const CTriangle* triangle = group.triangles.GetAt(t);
            for (int c = 0; c < 3; ++c) {
                const CVertex* vertex = triangle->vertices[c];
                const int bone = vertex != nullptr ? vertex->BoneIndexIn(boneCount) : -1;
                if (bone >= 0) cornersOfBone[static_cast<size_t>(bone)].push_back(static_cast<unsigned>(3 * t + c));
            }
        }
        unsigned used = 0;
        for (const auto& corners : cornersOfBone) used += corners.empty() ? 0 : 1;
        if (used == 0) return;
        mesh.mBones = new aiBone*[used]();
        mesh.mNumBones = used;
        unsigned next = 0;
        for (int k = 0; k < boneCount; ++k) {
            const auto& corners = cornersOfBone[static_cast<size_t>(k)];
            if (corners.empty()) continue;
            auto* bone = new aiBone();
            mesh.mBones[next++] = bone;
            bone->mName = aiString(BoneName(k));
            bone->mOffsetMatrix = m_offset[static_cast<size_t>(k)];
            bone->mWeights = new aiVertexWeight[corners.size()];
            bone->mNumWeights = static_cast<unsigned>(corners.size());
            for (size_t w = 0; w < corners.size(); ++w) bone->mWeights[w] = aiVertexWeight(corners[w], 1.0f);
        }
    }

    void AddAnimations() {
        const int count = m_state.animations.GetSize();
        if (count == 0) return;
        m_scene->mAnimations = new aiAnimation*[count]();
        m_scene->mNumAnimations = static_cast<unsigned>(count);
        for (int a = 0; a < count; ++a) {
            auto* animation = new aiAnimation();
            m_scene->mAnimations[a] = animation;
            FillAnimation(*animation, *m_state.animations.GetAt(a));
        }
    }

    // The key of bone j in a frame, a rest key when the frame lacks it.
    CAnimation::Frame::Key KeyOf(const CAnimation::Frame& frame, int j) const {
        if (j < frame.Keys.GetCount()) return frame.Keys.GetAt(j);
        const CBone* bone = m_state.bones.GetAt(j);
        CAnimation::Frame::Key rest;
        rest.Position = CVector3(bone->x, bone->y, bone->z);
        return rest;
    }

    void FillAnimation(aiAnimation& animation, const CAnimation& source) {
        if (source.Name.size() <= kMaxNameLength) animation.mName = aiString(source.Name);
        const int frames = source.Frames.GetCount();
        animation.mDuration = frames > 0 ? frames - 1 : 0;
        animation.mTicksPerSecond = 30;
        const int boneCount = m_state.bones.GetSize();
        animation.mChannels = new aiNodeAnim*[boneCount]();
        animation.mNumChannels = static_cast<unsigned>(boneCount);
        for (int j = 0; j < boneCount; ++j) {
            auto* channel = new aiNodeAnim();
            animation.mChannels[j] = channel;
            channel->mNodeName = aiString(BoneName(j));
            if (frames == 0) continue;
            channel->mPositionKeys = new aiVectorKey[frames];
            channel->mNumPositionKeys = static_cast<unsigned>(frames);
            channel->mRotationKeys = new aiQuatKey[frames];
            channel->mNumRotationKeys = static_cast<unsigned>(frames);
            channel->mScalingKeys = new aiVectorKey[frames];
            channel->mNumScalingKeys = static_cast<unsigned>(frames);
            const int parent = m_parents[static_cast<size_t>(j)];
            for (int m = 0; m < frames; ++m) {
                const CAnimation::Frame& frame = source.Frames.GetAt(m);
                const CAnimation::Frame::Key key = KeyOf(frame, j);
                CVector3 position = key.Position;
                if (parent == -1) {
                    position = frame.Offset + key.Position;
                } else {
                    const CVector3 parentPosition = KeyOf(frame, parent).Position;
                    position = key.Position - parentPosition;
                }
                const double time = m;
                channel->mPositionKeys[m] = aiVectorKey(time, aiVector3D(position.x, position.y, position.z));
                const CQuaternion& r = key.Rotation;
                channel->mRotationKeys[m] = aiQuatKey(time, aiQuaternion(r.w, -r.x, -r.y, -r.z));
                channel->mScalingKeys[m] = aiVectorKey(time, aiVector3D(1, 1, 1));
            }
        }
    }

    CZelkDoc& m_doc;
    CState& m_state;
    const bool m_collada;
    ExportScenePtr m_scene;
    std::vector<int> m_parents;
    std::vector<aiMatrix4x4> m_bind;
    std::vector<aiMatrix4x4> m_offset;
};

}  // namespace

void SExportSceneDeleter::operator()(aiScene* scene) const { delete scene; }

ExportScenePtr BuildExportScene(CZelkDoc& doc, const std::string& extension) {
    return CExportSceneBuilder(doc, extension).Build();
}

namespace {

// The library's Collada and Filmbox writers take the key times for seconds
// whatever the animation's ticks per second: the scene's ticks become
// seconds first, so the file plays at the model's speed. The duration and
// the ticks per second go with them (a tick is then a second).
void KeyTimesInSeconds(aiScene& scene) {
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        aiAnimation& animation = *scene.mAnimations[a];
        const double tick = animation.mTicksPerSecond > 0 ? 1.0 / animation.mTicksPerSecond : 1.0;
        animation.mDuration *= tick;
        animation.mTicksPerSecond = 1;
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            aiNodeAnim& channel = *animation.mChannels[c];
            for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) channel.mPositionKeys[k].mTime *= tick;
            for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) channel.mRotationKeys[k].mTime *= tick;
            for (unsigned k = 0; k < channel.mNumScalingKeys; ++k) channel.mScalingKeys[k].mTime *= tick;
        }
    }
}

// One Filmbox second in the file's time unit.
constexpr int64_t kFbxSecond = 46186158000;

// Each animation's end as a Filmbox time: its last key's time (in seconds,
// after KeyTimesInSeconds) as the writer turns key times into file times.
std::vector<int64_t> FbxAnimationStops(const aiScene& scene) {
    std::vector<int64_t> stops;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene.mAnimations[a];
        double last = 0;
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            if (channel.mNumPositionKeys > 0) last = std::max(last, channel.mPositionKeys[channel.mNumPositionKeys - 1].mTime);
            if (channel.mNumRotationKeys > 0) last = std::max(last, channel.mRotationKeys[channel.mNumRotationKeys - 1].mTime);
            if (channel.mNumScalingKeys > 0) last = std::max(last, channel.mScalingKeys[channel.mNumScalingKeys - 1].mTime);
        }
        stops.push_back(static_cast<int64_t>(last * static_cast<double>(kFbxSecond)));
    }
    return stops;
}

// The offsets of the time values of every property record named name (a
// KTime property: its four texts, then the value as an 'L' int64), in file
// order.
std::vector<size_t> FbxTimePropertyValues(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::vector<uint8_t> pattern;
    auto text = [&](const std::string& value) {
        pattern.push_back('S');
        const uint32_t length = static_cast<uint32_t>(value.size());
        for (int i = 0; i < 4; ++i) pattern.push_back(static_cast<uint8_t>(length >> (8 * i)));
        pattern.insert(pattern.end(), value.begin(), value.end());
    };
    text(name);
    text("KTime");
    text("Time");
    text("");
    pattern.push_back('L');
    std::vector<size_t> values;
    auto at = bytes.begin();
    for (;;) {
        at = std::search(at, bytes.end(), pattern.begin(), pattern.end());
        if (at == bytes.end()) break;
        const size_t value = static_cast<size_t>(at - bytes.begin()) + pattern.size();
        if (bytes.size() - value < sizeof(int64_t)) break;
        values.push_back(value);
        at += static_cast<std::ptrdiff_t>(pattern.size());
    }
    return values;
}

// The library's Filmbox writer ends each animation stack at its duration
// cut to whole seconds (and divided by the ticks per second once more), so
// every key past that would be dropped by the readers: the stacks' local
// and reference stops become the animations' true ends. The property
// template comes first, then one stack per animation in order; a file laid
// out otherwise is left as it is.
void SetFbxAnimationStops(std::vector<uint8_t>& bytes, const std::vector<int64_t>& stops) {
    for (const char* name : {"LocalStop", "ReferenceStop"}) {
        const std::vector<size_t> values = FbxTimePropertyValues(bytes, name);
        if (values.size() != stops.size() + 1) continue;
        for (size_t a = 0; a < stops.size(); ++a) {
            const int64_t stop = stops[a];
            std::memcpy(bytes.data() + values[a + 1], &stop, sizeof stop);
        }
    }
}

// The library's writer fills bytes with the file for path; false with its
// error text when it fails. It writes into memory only.
bool ExportToMemory(const aiScene& scene, const std::string& formatId, const std::string& path,
                    std::vector<uint8_t>& bytes, std::string& error) {
    auto files = std::make_shared<MemoryFiles>();
    Assimp::Exporter exporter;
    exporter.SetIOHandler(new CMemoryIOSystem(files));
    if (exporter.Export(&scene, formatId, path, 0) != AI_SUCCESS) {
        error = exporter.GetErrorString();
        return false;
    }
    const auto file = files->find(path);
    if (file == files->end()) {
        error = kSaveFailureText;
        return false;
    }
    bytes = std::move(file->second);
    return true;
}

}  // namespace

bool ExportWithAssimpTo(CZelkDoc& doc, const std::string& path, const std::string& extension,
                        const std::string& formatId, std::string& error) {
    ExportScenePtr scene = BuildExportScene(doc, extension);
    // 3D Studio files are z-up, and the library's reader turns them to y-up
    // by a quarter turn about x; the writer takes the coordinates as they
    // are, so the model is turned the other way to come back upright.
    if (formatId == "3ds") scene->mRootNode->mTransformation = aiMatrix4x4(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    if (formatId == "collada" || formatId == "fbx") KeyTimesInSeconds(*scene);
    std::vector<uint8_t> bytes;
    try {
        if (!ExportToMemory(*scene, formatId, path, bytes, error)) return false;
    } catch (const std::exception& failure) {
        // Memory running out inside the library's writer.
        error = failure.what();
        return false;
    }
    if (formatId == "fbx") {
        if (!MendFbxNodeRecords(bytes)) {
            error = kSaveFailureText;
            return false;
        }
        SetFbxAnimationStops(bytes, FbxAnimationStops(*scene));
    }
    if (formatId == "collada") {
        const std::string mended = MakeColladaAnimationIdsUnique(std::string(bytes.begin(), bytes.end()));
        bytes.assign(mended.begin(), mended.end());
    }
    if (!WriteFileReplacing(path, bytes)) {
        error = kSaveFailureText;
        return false;
    }
    return true;
}
