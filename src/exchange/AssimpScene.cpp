/*
 * Converts the library's scene into SAssimpScene, a flat copy with the node tree as a list and
 * broken arrays recorded as flags, and moves that copy through a byte buffer both ways. Transfer
 * names every value once, in one order, and runs over three streams: CSceneSizer counts the bytes,
 * CSceneWriter writes them into a buffer of that size, and CSceneReader reads them back, checking
 * counts, flags, alignment gaps and the end before it makes anything. Decoding ends with
 * CheckDecoded, which holds the scene to the node order and list sizes ImportAssimpScene relies
 * on.
 */
#include "exchange/AssimpScene.h"

#include <cstring>
#include <type_traits>

#include <assimp/material.h>
#include <assimp/scene.h>

#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"

namespace {

// Uses the stored length, so the text ends where the aiString says, not at the first zero byte.
std::string Text(const aiString& text) { return std::string(text.data, text.length); }

// count entries of the library's array, or none when it is null.
template <class T, class Source>
std::vector<T> Copied(const Source* values, unsigned count) {
    // A null array gives an empty list whatever the count; callers record that case themselves, as
    // positionsMissing does.
    if (values == nullptr) return {};
    return std::vector<T>(values, values + count);
}

SAssimpMesh FlattenMesh(const aiMesh& mesh) {
    SAssimpMesh flat;
    flat.name = Text(mesh.mName);
    flat.materialIndex = mesh.mMaterialIndex;
    flat.vertexCount = mesh.mNumVertices;
    // Only a mesh with vertices can miss its positions; zero vertices with a null array is no
    // fault.
    flat.positionsMissing = mesh.mNumVertices > 0 && mesh.mVertices == nullptr;
    flat.positions = Copied<aiVector3D>(mesh.mVertices, mesh.mNumVertices);
    flat.normals = Copied<aiVector3D>(mesh.mNormals, mesh.mNumVertices);
    // Set 0 only, keeping x and y as (u, v) and dropping z.
    if (const aiVector3D* uvs = mesh.mTextureCoords[0]) {
        std::vector<aiVector2D> texCoords(mesh.mNumVertices);
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) texCoords[i] = aiVector2D(uvs[i].x, uvs[i].y);
        flat.texCoords = std::move(texCoords);
    }
    flat.facesMissing = mesh.mNumFaces > 0 && mesh.mFaces == nullptr;
    if (!flat.facesMissing) {
        std::vector<uint32_t> triangles;
        triangles.reserve(3 * static_cast<size_t>(mesh.mNumFaces));
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // Faces of any other index count are dropped, not imported.
            if (face.mNumIndices != 3) continue;
            // The triangles before this face are kept, the rest are not read; ImportFaces adds the
            // kept ones and then throws.
            if (face.mIndices == nullptr) {
                flat.faceIndicesMissing = true;
                break;
            }
            triangles.insert(triangles.end(), face.mIndices, face.mIndices + 3);
        }
        flat.triangles = std::move(triangles);
    }
    // Unlike positions or faces, a missing bone list throws at once instead of being flagged.
    if (mesh.mNumBones > 0 && mesh.mBones == nullptr) throw CExchangeError("mesh without bone list");
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        if (bone == nullptr) throw CExchangeError("missing mesh bone");
        SAssimpBone& flatBone = flat.bones.emplace_back();
        flatBone.name = Text(bone->mName);
        flatBone.offset = bone->mOffsetMatrix;
        flatBone.weightsMissing = bone->mNumWeights > 0 && bone->mWeights == nullptr;
        if (!flatBone.weightsMissing) {
            flatBone.vertices.resize(bone->mNumWeights);
            // Only vertex ids are kept; the weight values are not copied.
            for (unsigned w = 0; w < bone->mNumWeights; ++w) flatBone.vertices[w] = bone->mWeights[w].mVertexId;
        }
    }
    return flat;
}

SAssimpMaterial FlattenMaterial(const aiMaterial& material) {
    SAssimpMaterial flat;
    flat.name = Text(material.GetName());
    aiString path;
    // Only the first diffuse texture, with its path as the material stores it.
    if (aiGetMaterialTexture(&material, aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) flat.diffuseTexture = Text(path);
    return flat;
}

SAssimpAnimation FlattenAnimation(const aiAnimation& animation) {
    SAssimpAnimation flat;
    flat.name = Text(animation.mName);
    if (animation.mNumChannels > 0 && animation.mChannels == nullptr) throw CExchangeError("animation without channels");
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim* channel = animation.mChannels[c];
        if (channel == nullptr) throw CExchangeError("missing channel");
        SAssimpChannel& flatChannel = flat.channels.emplace_back();
        flatChannel.nodeName = Text(channel->mNodeName);
        // Null position or rotation keys mark the channel and leave it with no keys; scaling keys
        // are never copied, only their count.
        flatChannel.keysMissing = (channel->mNumPositionKeys > 0 && channel->mPositionKeys == nullptr) ||
                                  (channel->mNumRotationKeys > 0 && channel->mRotationKeys == nullptr);
        flatChannel.scalingKeyCount = channel->mNumScalingKeys;
        if (flatChannel.keysMissing) continue;
        flatChannel.positions.resize(channel->mNumPositionKeys);
        for (unsigned i = 0; i < channel->mNumPositionKeys; ++i)
            flatChannel.positions[i] = channel->mPositionKeys[i].mValue;
        flatChannel.rotations.resize(channel->mNumRotationKeys);
        for (unsigned i = 0; i < channel->mNumRotationKeys; ++i)
            flatChannel.rotations[i] = channel->mRotationKeys[i].mValue;
    }
    return flat;
}

// The node tree depth first, children in order.
void FlattenNodes(const aiNode& root, std::vector<SAssimpNode>& nodes) {
    // A stack of (node, parent index); children are pushed last to first so they come off in
    // order. Example: root with A and B, A with C gives root, A, C, B with parents -1, 0, 1, 0,
    // each parent before its node.
    std::vector<std::pair<const aiNode*, int>> pending{{&root, -1}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const int index = static_cast<int>(nodes.size());
        SAssimpNode& flat = nodes.emplace_back();
        flat.name = Text(node->mName);
        flat.transform = node->mTransformation;
        flat.parent = parent;
        flat.meshListMissing = node->mNumMeshes > 0 && node->mMeshes == nullptr;
        flat.meshes = Copied<uint32_t>(node->mMeshes, node->mNumMeshes);
        if (node->mNumChildren > 0 && node->mChildren == nullptr) throw CExchangeError("node without child list");
        for (unsigned i = node->mNumChildren; i-- > 0;) {
            if (node->mChildren[i] == nullptr) throw CExchangeError("missing child node");
            pending.emplace_back(node->mChildren[i], index);
        }
    }
}

// The zero bytes that bring offset to a multiple of alignment.
size_t GapBefore(size_t offset, size_t alignment) { return (alignment - offset % alignment) % alignment; }

// Writes or reads the scene's values in one order, so the two sides cannot
// disagree. The writer only reads what it is given.
class CSceneWriter {
public:
    template <class T>
    void Value(T& value) {
        // Values are copied as raw bytes, so only trivially copyable types may pass.
        static_assert(std::is_trivially_copyable_v<T>);
        Append(&value, sizeof(T));
    }
    void Flag(bool& flag) {
        uint8_t byte = flag ? 1 : 0;
        Value(byte);
    }
    void Text(std::string& text) {
        // A 32-bit length, then the characters with no terminator and no gap. Example: "Body"
        // takes 4 + 4 = 8 bytes.
        uint32_t length = static_cast<uint32_t>(text.size());
        Value(length);
        Append(text.data(), text.size());
    }
    template <class List>
    void Values(List& values) {
        static_assert(std::is_trivially_copyable_v<std::remove_reference_t<decltype(*values.data())>>);
        using T = std::remove_const_t<std::remove_reference_t<decltype(*values.data())>>;
        uint32_t count = static_cast<uint32_t>(values.size());
        Value(count);
        // The gap is measured from the buffer's start, as CSceneSizer measures it from zero, so
        // both place the values at the same offset; it is zeroed because the reader rejects any
        // other gap byte. Example: a count ending at offset 10 before aiVector3D values gives a
        // gap of 2.
        const size_t gap = GapBefore(static_cast<size_t>(m_at - m_first), alignof(T));
        std::memset(m_at, 0, gap);
        m_at += gap;
        Append(values.data(), values.size() * sizeof(T));
    }
    template <class T, class Each>
    void List(std::vector<T>& items, Each each) {
        uint32_t count = static_cast<uint32_t>(items.size());
        Value(count);
        for (T& item : items) each(item);
    }

    // Writes into the buffer at, which holds the size CSceneSizer counted.
    explicit CSceneWriter(uint8_t* at) : m_first(at), m_at(at) {}

private:
    void Append(const void* data, size_t size) {
        // Skips memcpy for an empty list, whose data() may be null.
        if (size > 0) std::memcpy(m_at, data, size);
        m_at += size;
    }

    uint8_t* m_first;
    uint8_t* m_at;
};

// Counts the bytes the writer will write, so its buffer is made once.
class CSceneSizer {
public:
    template <class T>
    void Value(T&) {
        size += sizeof(T);
    }
    void Flag(bool&) { size += 1; }
    void Text(std::string& text) { size += sizeof(uint32_t) + text.size(); }
    template <class List>
    void Values(List& values) {
        using T = std::remove_const_t<std::remove_reference_t<decltype(*values.data())>>;
        size += sizeof(uint32_t);
        // size at this point equals the writer's offset, so the gap comes out the same.
        size += GapBefore(size, alignof(T)) + values.size() * sizeof(T);
    }
    template <class T, class Each>
    void List(std::vector<T>& items, Each each) {
        size += sizeof(uint32_t);
        for (T& item : items) each(item);
    }

    size_t size = 0;
};

class CSceneReader {
public:
    CSceneReader(const uint8_t* bytes, size_t size) : m_first(bytes), m_at(bytes), m_end(bytes + size) {}

    template <class T>
    void Value(T& value) {
        Take(&value, sizeof(T));
    }
    void Flag(bool& flag) {
        uint8_t byte = 0;
        Value(byte);
        // Only 0 and 1 are accepted, so a stray byte is caught here, not read as true.
        if (byte > 1) throw CExchangeError("scene bytes: bad flag");
        flag = byte == 1;
    }
    void Text(std::string& text) {
        // One byte per character, so a length beyond what is left fails before the string grows.
        text.resize(Count(1));
        Take(text.data(), text.size());
    }
    template <class T>
    void Values(std::vector<T>& values) {
        const size_t count = Count(sizeof(T));
        SkipGap(alignof(T));
        values.resize(count);
        Take(values.data(), values.size() * sizeof(T));
    }
    // Views the values where they lie when they are aligned in memory.
    template <class T>
    void Values(CSceneValues<T>& values) {
        const size_t count = Count(sizeof(T));
        SkipGap(alignof(T));
        // The gap aligns the offset from the start, not the address; a buffer that starts
        // misaligned would leave these values misaligned, so they are copied instead.
        if (reinterpret_cast<uintptr_t>(m_at) % alignof(T) != 0) {
            std::vector<T> copied(count);
            Take(copied.data(), count * sizeof(T));
            values = std::move(copied);
            return;
        }
        // Checked here because this branch does not go through Take.
        if (static_cast<size_t>(m_end - m_at) < count * sizeof(T)) throw CExchangeError("scene bytes: cut short");
        values.View(reinterpret_cast<const T*>(m_at), count);
        m_at += count * sizeof(T);
    }
    // Every item takes at least one byte, so a count is checked against
    // what is left before anything is made for it.
    template <class T, class Each>
    void List(std::vector<T>& items, Each each) {
        // Count(1) keeps a huge count from making that many items before the bytes run out.
        items.resize(Count(1));
        for (T& item : items) each(item);
    }

    bool AtEnd() const { return m_at == m_end; }

private:
    void SkipGap(size_t alignment) {
        const size_t gap = GapBefore(static_cast<size_t>(m_at - m_first), alignment);
        if (static_cast<size_t>(m_end - m_at) < gap) throw CExchangeError("scene bytes: cut short");
        for (size_t i = 0; i < gap; ++i)
            if (m_at[i] != 0) throw CExchangeError("scene bytes: gap not zero");
        m_at += gap;
    }
    size_t Count(size_t itemSize) {
        uint32_t count = 0;
        Value(count);
        // Dividing what is left avoids overflowing count times itemSize. Example: 8 bytes left for
        // 12-byte items admit 0, so a count of 1 throws.
        if (static_cast<size_t>(m_end - m_at) / itemSize < count) throw CExchangeError("scene bytes: count past the end");
        return count;
    }
    void Take(void* data, size_t size) {
        if (static_cast<size_t>(m_end - m_at) < size) throw CExchangeError("scene bytes: cut short");
        if (size > 0) std::memcpy(data, m_at, size);
        m_at += size;
    }

    const uint8_t* m_first;
    const uint8_t* m_at;
    const uint8_t* m_end;
};

template <class Stream>
void Transfer(Stream& s, SAssimpScene& scene) {
    // The one order all three streams follow; a field left out here is neither counted, written
    // nor read, and a change of order changes every side at once.
    s.Value(scene.flags);
    s.Value(scene.axis);
    s.List(scene.nodes, [&](SAssimpNode& node) {
        s.Text(node.name);
        s.Value(node.transform);
        s.Value(node.parent);
        s.Values(node.meshes);
        s.Flag(node.meshListMissing);
    });
    s.List(scene.meshes, [&](SAssimpMesh& mesh) {
        s.Flag(mesh.missing);
        s.Text(mesh.name);
        s.Value(mesh.materialIndex);
        s.Value(mesh.vertexCount);
        s.Flag(mesh.positionsMissing);
        s.Flag(mesh.facesMissing);
        s.Flag(mesh.faceIndicesMissing);
        s.Values(mesh.positions);
        s.Values(mesh.normals);
        s.Values(mesh.texCoords);
        s.Values(mesh.triangles);
        s.List(mesh.bones, [&](SAssimpBone& bone) {
            s.Text(bone.name);
            s.Value(bone.offset);
            s.Values(bone.vertices);
            s.Flag(bone.weightsMissing);
        });
    });
    s.List(scene.materials, [&](SAssimpMaterial& material) {
        s.Flag(material.missing);
        s.Text(material.name);
        s.Text(material.diffuseTexture);
    });
    s.List(scene.animations, [&](SAssimpAnimation& animation) {
        s.Text(animation.name);
        s.List(animation.channels, [&](SAssimpChannel& channel) {
            s.Text(channel.nodeName);
            s.Values(channel.positions);
            s.Values(channel.rotations);
            s.Value(channel.scalingKeyCount);
            s.Flag(channel.keysMissing);
        });
    });
}

// A per-vertex list holds one entry per vertex, or none.
bool FitsVertices(size_t size, const SAssimpMesh& mesh, bool mayBeEmpty) {
    // Example: a 4-vertex mesh accepts normals of 4 or 0, never 3.
    return size == mesh.vertexCount || (mayBeEmpty && size == 0);
}

// What the import relies on: the root first, every parent before its node,
// and per-vertex lists as long as the mesh's vertex count.
void CheckDecoded(const SAssimpScene& scene) {
    // Node 0 must be the root, and every other node's parent an earlier index, as WalkNodes reads
    // the parent's matrix by index.
    if (scene.nodes.empty() || scene.nodes[0].parent != -1) throw CExchangeError("scene bytes: no root node");
    for (size_t i = 1; i < scene.nodes.size(); ++i)
        if (scene.nodes[i].parent < 0 || static_cast<size_t>(scene.nodes[i].parent) >= i)
            throw CExchangeError("scene bytes: node before its parent");
    for (const SAssimpMesh& mesh : scene.meshes)
        if (!FitsVertices(mesh.positions.size(), mesh, mesh.positionsMissing) ||
            !FitsVertices(mesh.normals.size(), mesh, true) || !FitsVertices(mesh.texCoords.size(), mesh, true) ||
            mesh.triangles.size() % 3 != 0)
            throw CExchangeError("scene bytes: mesh lists do not fit");
}

}  // namespace

SAssimpScene FlattenAssimpScene(const aiScene& scene) {
    if (scene.mRootNode == nullptr) throw CExchangeError("scene without root node");
    // A null mesh list with meshes counted throws, where a null material list below only leaves
    // none.
    if (scene.mNumMeshes > 0 && scene.mMeshes == nullptr) throw CExchangeError("scene without mesh list");
    SAssimpScene flat;
    flat.flags = scene.mFlags;
    flat.axis = AssimpAxisMatrix(scene.mMetaData);
    FlattenNodes(*scene.mRootNode, flat.nodes);
    // A missing mesh keeps its slot, flagged, so node mesh indices still point at the right
    // entries.
    flat.meshes.resize(scene.mNumMeshes);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        if (scene.mMeshes[m] == nullptr)
            flat.meshes[m].missing = true;
        else
            flat.meshes[m] = FlattenMesh(*scene.mMeshes[m]);
    }
    // With a null list the count is ignored and no materials are kept, so the import rejects any
    // mesh's material index.
    if (scene.mMaterials != nullptr) {
        flat.materials.resize(scene.mNumMaterials);
        for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
            if (scene.mMaterials[m] == nullptr)
                flat.materials[m].missing = true;
            else
                flat.materials[m] = FlattenMaterial(*scene.mMaterials[m]);
        }
    }
    if (scene.mAnimations != nullptr) {
        for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
            if (scene.mAnimations[a] == nullptr) throw CExchangeError("missing animation");
            flat.animations.push_back(FlattenAnimation(*scene.mAnimations[a]));
        }
    }
    return flat;
}

size_t EncodedAssimpSceneSize(const SAssimpScene& scene) {
    CSceneSizer sizer;
    // The sizer only reads the scene, so casting away const changes nothing.
    Transfer(sizer, const_cast<SAssimpScene&>(scene));
    return sizer.size;
}

void EncodeAssimpSceneInto(const SAssimpScene& scene, uint8_t* bytes) {
    CSceneWriter writer(bytes);
    Transfer(writer, const_cast<SAssimpScene&>(scene));
}

std::vector<uint8_t> EncodeAssimpScene(const SAssimpScene& scene) {
    std::vector<uint8_t> bytes(EncodedAssimpSceneSize(scene));
    // The buffer is sized by the same Transfer, so the writer stays inside it.
    EncodeAssimpSceneInto(scene, bytes.data());
    return bytes;
}

SAssimpScene DecodeAssimpScene(const uint8_t* bytes, size_t size) {
    SAssimpScene scene;
    CSceneReader reader(bytes, size);
    Transfer(reader, scene);
    // Bytes after the last value mean the encoding does not match, so they fail the decode.
    if (!reader.AtEnd()) throw CExchangeError("scene bytes: bytes left over");
    // Checked only once everything is read, as the rules span nodes and meshes.
    CheckDecoded(scene);
    return scene;
}
