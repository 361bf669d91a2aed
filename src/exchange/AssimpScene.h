#pragma once
// What the Assimp import takes from a library scene, as plain values: the
// node tree depth first, the meshes' positions, normals, texture coordinates
// of set 0, triangles and bone weights, the materials' names and diffuse
// textures, the animations' channels, the scene flags and the axis matrix of
// the metadata. The library reads a file in a child process
// (AssimpChildRead.h), flattens its scene into this and sends it to the
// editor as bytes (EncodeAssimpScene), where DecodeAssimpScene checks every
// count against the bytes it has.
//
// Pointers the library may leave null are kept as flags, so that the import
// fails exactly where it would on the library's own scene.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector2.h>
#include <assimp/vector3.h>

struct aiScene;

// A mesh's list of values: held here (a scene flattened in this process, or
// bytes that could not be viewed in place), or a view of the bytes the
// scene was decoded from, which then must outlive it.
template <class T>
class CSceneValues {
public:
    CSceneValues() = default;
    CSceneValues(std::vector<T> values) : m_own(std::move(values)), m_data(m_own.data()), m_size(m_own.size()) {}
    CSceneValues(const CSceneValues& other) { *this = other; }
    CSceneValues(CSceneValues&& other) noexcept { *this = std::move(other); }
    CSceneValues& operator=(const CSceneValues& other) {
        if (this == &other) return *this;
        m_owned = other.m_owned;
        m_own = other.m_own;
        m_data = m_owned ? m_own.data() : other.m_data;
        m_size = other.m_size;
        return *this;
    }
    CSceneValues& operator=(CSceneValues&& other) noexcept {
        if (this == &other) return *this;
        m_owned = other.m_owned;
        m_own = std::move(other.m_own);
        m_data = m_owned ? m_own.data() : other.m_data;
        m_size = other.m_size;
        other.m_own.clear();
        other.m_owned = true;
        other.m_data = nullptr;
        other.m_size = 0;
        return *this;
    }

    // Views size values at data instead of holding any.
    void View(const T* data, size_t size) {
        std::vector<T>().swap(m_own);
        m_owned = false;
        m_data = data;
        m_size = size;
    }

    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](size_t i) const { return m_data[i]; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    bool m_owned = true;
    std::vector<T> m_own;
    const T* m_data = nullptr;
    size_t m_size = 0;
};

struct SAssimpNode {
    std::string name;
    aiMatrix4x4 transform;
    int parent = -1;                // index of the parent node, -1 for the root
    std::vector<uint32_t> meshes;   // indices into the scene's meshes
    bool meshListMissing = false;   // the node names meshes but has no list of them
};

struct SAssimpBone {
    std::string name;
    aiMatrix4x4 offset;
    std::vector<uint32_t> vertices;  // the vertex index of each weight
    bool weightsMissing = false;
};

struct SAssimpMesh {
    bool missing = false;  // a null entry of the library's mesh list
    std::string name;
    uint32_t materialIndex = 0;
    uint32_t vertexCount = 0;
    bool positionsMissing = false;
    bool facesMissing = false;
    bool faceIndicesMissing = false;  // a face of three indices without its index list
    CSceneValues<aiVector3D> positions;
    CSceneValues<aiVector3D> normals;    // empty when the mesh has none
    CSceneValues<aiVector2D> texCoords;  // set 0, x and y; empty when the mesh has none
    CSceneValues<uint32_t> triangles;    // three indices per face of exactly three
    std::vector<SAssimpBone> bones;
};

struct SAssimpMaterial {
    bool missing = false;        // a null entry of the library's material list
    std::string name;
    std::string diffuseTexture;  // the first diffuse texture's path; empty when none
};

struct SAssimpChannel {
    std::string nodeName;
    std::vector<aiVector3D> positions;
    std::vector<aiQuaternion> rotations;  // w, x, y, z as the library keeps them
    uint32_t scalingKeyCount = 0;
    bool keysMissing = false;  // position or rotation keys counted but not there
};

struct SAssimpAnimation {
    std::string name;
    std::vector<SAssimpChannel> channels;
};

struct SAssimpScene {
    uint32_t flags = 0;                 // the library's scene flags
    aiMatrix4x4 axis;                   // AssimpAxisMatrix of the metadata
    std::vector<SAssimpNode> nodes;     // depth first, parents before children, children in order
    std::vector<SAssimpMesh> meshes;
    std::vector<SAssimpMaterial> materials;
    std::vector<SAssimpAnimation> animations;
};

// The scene as plain values. Throws CExchangeError for a scene the import
// could never convert: no root node, a node whose child list or a child is
// missing, a mesh list or a mesh's bone list that is missing, a missing
// bone, animation or channel.
SAssimpScene FlattenAssimpScene(const aiScene& scene);

// The scene as bytes, and back. Each list's values start at a multiple of
// their alignment from the first byte (zero bytes fill the gap), so that a
// decoded mesh views its lists in the bytes, without a copy, when they lie
// aligned in memory: the bytes must then outlive the decoded scene.
// DecodeAssimpScene throws CExchangeError for bytes that do not hold a whole
// scene (a count past the end, a gap that is not zero, bytes left over, a
// parent index that does not come before its node).
std::vector<uint8_t> EncodeAssimpScene(const SAssimpScene& scene);
// The same in two steps, for a buffer of the caller's: the size of the
// bytes, and writing them (EncodedAssimpSceneSize bytes at bytes).
size_t EncodedAssimpSceneSize(const SAssimpScene& scene);
void EncodeAssimpSceneInto(const SAssimpScene& scene, uint8_t* bytes);
SAssimpScene DecodeAssimpScene(const uint8_t* bytes, size_t size);
