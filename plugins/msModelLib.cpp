// msModelLib.so: the model that the editor and its import and export
// plug-ins pass between them (src/exchange/MsPlugIn.h). The record the host
// zeroes holds the two counts it reads and a pointer to the library's own
// storage, made on first use; the vertex and triangle records keep the byte
// layout the host reads. The library keeps no state of its own, so any copy
// of it works on any record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/MsPlugIn.h"

#pragma pack(push, 1)
// Packed to one-byte alignment so that each field sits at the byte offset the host reads directly.
// A new vertex starts at the origin with zero texture coordinates and bone -1.
struct msVertex {
    uint8_t flags = 0;
    float position[3] = {0, 0, 0};
    float u = 0;
    float v = 0;
    int8_t bone = -1;
};

// Packed like msVertex. The host reads the vertex indices and the smoothing group straight from
// these bytes, so the fields must not be reordered.
struct msTriangle {
    uint16_t flags = 0;
    uint16_t vertexIndices[3] = {0, 0, 0};
    uint16_t normalIndices[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    uint8_t smoothingGroup = 0;
};
#pragma pack(pop)

// These asserts stop the build if any field drifts from the offset that the host header names.
// Without them, the host would silently read the wrong bytes.
static_assert(offsetof(msVertex, position) == kMsVertexPositionOffset);
static_assert(offsetof(msVertex, u) == kMsVertexUOffset);
static_assert(offsetof(msVertex, v) == kMsVertexVOffset);
static_assert(offsetof(msVertex, bone) == kMsVertexBoneOffset);
static_assert(offsetof(msTriangle, vertexIndices) == kMsTriangleIndicesOffset);
static_assert(offsetof(msTriangle, smoothingGroup) == kMsTriangleSmoothingOffset);

// Vertices and triangles are allocated one by one, so a pointer returned by a getter stays valid
// while the list grows. The mesh deletes them when it is destroyed. Normals are held by value and
// reached only through the index-checked accessors.
struct msMesh {
    std::string name;
    int materialIndex = -1;
    std::vector<msVertex*> vertices;
    std::vector<msTriangle*> triangles;
    std::vector<std::array<float, 3>> normals;
    ~msMesh() {
        for (msVertex* v : vertices) delete v;
        for (msTriangle* t : triangles) delete t;
    }
};

struct msMaterial {
    std::string name;
    std::string diffuseTexture;
    float diffuse[4] = {0, 0, 0, 1};
};

namespace {

// What the library keeps for one model record.
struct SModelStore {
    // Each mesh and material is allocated by the Add functions, and the store deletes all of them
    // when msModel_Destroy deletes it.
    std::vector<msMesh*> meshes;
    std::vector<msMaterial*> materials;
    ~SModelStore() {
        for (msMesh* m : meshes) delete m;
        for (msMaterial* m : materials) delete m;
    }
};

// The record's layout: the counts the host reads, and the store.
struct SModelRecord {
    // meshCount and materialCount are rewritten after every add, so they always equal the store's
    // list sizes. The host can read them from the record without calling the library.
    int32_t meshCount;
    int32_t reserved0;
    int32_t reserved1;
    int32_t materialCount;
    SModelStore* store;
    // This padding brings the record to kMsModelRecordSize, which the static_assert below checks.
    uint8_t reserved[72];
};
static_assert(sizeof(SModelRecord) == kMsModelRecordSize);
static_assert(offsetof(SModelRecord, meshCount) == kMsModelMeshCountOffset);
static_assert(offsetof(SModelRecord, materialCount) == kMsModelMaterialCountOffset);

// The host's opaque msModel pointer is taken to be the start of a record with this layout.
SModelRecord* Record(msModel* model) { return reinterpret_cast<SModelRecord*>(model); }

// The host zeroes the record, so the first call on a model finds a null store and makes one. Later
// calls, from any copy of the library, reuse that store through the pointer in the record.
SModelStore& Store(msModel* model) {
    SModelRecord* record = Record(model);
    if (record->store == nullptr) record->store = new SModelStore();
    return *record->store;
}

// An index that is negative or at or past the end gives nullptr instead of failing. For example,
// index 3 in a list of 3 returns nullptr.
template <class T>
T* At(std::vector<T*>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

// The text is cut to size - 1 bytes and always ends with a NUL. For example, "Cube" copied into a
// buffer of size 3 gives "Cu". A null buffer or a size of zero or less writes nothing.
void CopyText(const std::string& text, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

extern "C" {

// Returns the new material's index, which is the new count minus one. The first call on a fresh
// model returns 0 and sets materialCount to 1.
int msModel_AddMaterial(msModel* model) {
    SModelStore& store = Store(model);
    store.materials.push_back(new msMaterial());
    Record(model)->materialCount = static_cast<int32_t>(store.materials.size());
    return Record(model)->materialCount - 1;
}

msMaterial* msModel_GetMaterialAt(msModel* model, int index) { return At(Store(model).materials, index); }
msMesh* msModel_GetMeshAt(msModel* model, int index) { return At(Store(model).meshes, index); }

int msModel_AddMesh(msModel* model) {
    SModelStore& store = Store(model);
    store.meshes.push_back(new msMesh());
    Record(model)->meshCount = static_cast<int32_t>(store.meshes.size());
    return Record(model)->meshCount - 1;
}

// Both counts come from the record, not the store, so a model that has never been used reports 0
// without a store being made.
int msModel_GetMeshCount(msModel* model) { return Record(model)->meshCount; }
int msModel_GetMaterialCount(msModel* model) { return Record(model)->materialCount; }

// After the store is deleted, the record is zeroed. The next call on the model then makes a fresh,
// empty store, and both counts read 0.
void msModel_Destroy(msModel* model) {
    delete Record(model)->store;
    std::memset(model, 0, kMsModelRecordSize);
}

int msMesh_GetTriangleCount(msMesh* mesh) { return static_cast<int>(mesh->triangles.size()); }
int msMesh_GetVertexCount(msMesh* mesh) { return static_cast<int>(mesh->vertices.size()); }
int msMesh_GetVertexNormalCount(msMesh* mesh) { return static_cast<int>(mesh->normals.size()); }
void msMesh_GetName(msMesh* mesh, char* name, int size) { CopyText(mesh->name, name, size); }
void msMesh_SetName(msMesh* mesh, const char* name) { mesh->name = name != nullptr ? name : ""; }

// An index outside the added normals is ignored, so msMesh_AddVertexNormal must be called first to
// make the slot.
void msMesh_SetVertexNormalAt(msMesh* mesh, int index, const float normal[3]) {
    if (index < 0 || static_cast<size_t>(index) >= mesh->normals.size()) return;
    for (int i = 0; i < 3; ++i) mesh->normals[static_cast<size_t>(index)][static_cast<size_t>(i)] = normal[i];
}

// For an out-of-range index, the caller's array is left exactly as it was.
void msMesh_GetVertexNormalAt(msMesh* mesh, int index, float normal[3]) {
    if (index < 0 || static_cast<size_t>(index) >= mesh->normals.size()) return;
    for (int i = 0; i < 3; ++i) normal[i] = mesh->normals[static_cast<size_t>(index)][static_cast<size_t>(i)];
}

// The new normal starts at zero, and its index is returned for use with the setter.
int msMesh_AddVertexNormal(msMesh* mesh) {
    mesh->normals.push_back({0, 0, 0});
    return static_cast<int>(mesh->normals.size()) - 1;
}

msTriangle* msMesh_GetTriangleAt(msMesh* mesh, int index) { return At(mesh->triangles, index); }

// Returns the new triangle's index. Its fields are all zero until they are set.
int msMesh_AddTriangle(msMesh* mesh) {
    mesh->triangles.push_back(new msTriangle());
    return static_cast<int>(mesh->triangles.size()) - 1;
}

msVertex* msMesh_GetVertexAt(msMesh* mesh, int index) { return At(mesh->vertices, index); }

int msMesh_AddVertex(msMesh* mesh) {
    mesh->vertices.push_back(new msVertex());
    return static_cast<int>(mesh->vertices.size()) - 1;
}

// The index is stored as given and is not checked against the model's materials.
void msMesh_SetMaterialIndex(msMesh* mesh, int index) { mesh->materialIndex = index; }
int msMesh_GetMaterialIndex(msMesh* mesh) { return mesh->materialIndex; }

void msMaterial_GetDiffuseTexture(msMaterial* material, char* path, int size) {
    CopyText(material->diffuseTexture, path, size);
}
void msMaterial_SetDiffuseTexture(msMaterial* material, const char* path) {
    material->diffuseTexture = path != nullptr ? path : "";
}
void msMaterial_GetName(msMaterial* material, char* name, int size) { CopyText(material->name, name, size); }
void msMaterial_SetName(msMaterial* material, const char* name) { material->name = name != nullptr ? name : ""; }
// Copies all four floats. A new material starts as {0, 0, 0, 1}.
void msMaterial_SetDiffuse(msMaterial* material, const float colour[4]) {
    std::memcpy(material->diffuse, colour, sizeof material->diffuse);
}
void msMaterial_GetDiffuse(msMaterial* material, float colour[4]) {
    std::memcpy(colour, material->diffuse, sizeof material->diffuse);
}

void msTriangle_SetSmoothingGroup(msTriangle* triangle, uint8_t group) { triangle->smoothingGroup = group; }
uint8_t msTriangle_GetSmoothingGroup(msTriangle* triangle) { return triangle->smoothingGroup; }
// The indices are 16-bit, so a triangle can refer only to the first 65,536 normals of its mesh.
void msTriangle_SetNormalIndices(msTriangle* triangle, const uint16_t indices[3]) {
    std::memcpy(triangle->normalIndices, indices, sizeof triangle->normalIndices);
}
void msTriangle_GetNormalIndices(msTriangle* triangle, uint16_t indices[3]) {
    std::memcpy(indices, triangle->normalIndices, sizeof triangle->normalIndices);
}
// Like the normal indices, these are 16-bit and refer only to the first 65,536 vertices of the
// mesh.
void msTriangle_SetVertexIndices(msTriangle* triangle, const uint16_t indices[3]) {
    std::memcpy(triangle->vertexIndices, indices, sizeof triangle->vertexIndices);
}
void msTriangle_GetVertexIndices(msTriangle* triangle, uint16_t indices[3]) {
    std::memcpy(indices, triangle->vertexIndices, sizeof triangle->vertexIndices);
}

void msVertex_SetTexCoords(msVertex* vertex, const float uv[2]) {
    vertex->u = uv[0];
    vertex->v = uv[1];
}
void msVertex_GetTexCoords(msVertex* vertex, float uv[2]) {
    uv[0] = vertex->u;
    uv[1] = vertex->v;
}
// The bone index is stored as given, with no check against any list of bones.
void msVertex_SetBoneIndex(msVertex* vertex, int8_t bone) { vertex->bone = bone; }
int8_t msVertex_GetBoneIndex(msVertex* vertex) { return vertex->bone; }
void msVertex_SetVertex(msVertex* vertex, const float position[3]) {
    std::memcpy(vertex->position, position, sizeof vertex->position);
}
void msVertex_GetVertex(msVertex* vertex, float position[3]) {
    std::memcpy(position, vertex->position, sizeof vertex->position);
}

}  // extern "C"
