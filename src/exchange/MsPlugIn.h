#pragma once
// The interface between the editor, MilkShape3D-style import and export
// plug-ins and their shared model library msModelLib.so.
//
// A plug-in is a shared object "ms*.so" that exports CreatePlugIn, which
// returns a new CMsPlugIn; the host asks its type and title, and runs it on a
// model record. The model record and everything in it belong to
// msModelLib.so: the host zeroes a record of kMsModelRecordSize bytes, hands
// it to the library's functions and the plug-in, and reads only its two
// counts; msModel_Destroy releases what the library allocated for it.
// Plug-ins link to msModelLib.so (RUNPATH $ORIGIN), so they share the
// host's instance of it.
//
// Records the host reads (little-endian, packed):
//   model:    int32 mesh count at 0, int32 material count at 12; 96 bytes;
//   vertex:   float x, y, z at 1, 5, 9; float u at 13, v at 17; int8 bone at 21;
//   triangle: uint16 vertex indices at 2, 4, 6; uint8 smoothing group at 26.

#include <cstdint>

struct msModel;
struct msMesh;
struct msMaterial;
struct msVertex;
struct msTriangle;

constexpr int kMsModelRecordSize = 96;
constexpr int kMsModelMeshCountOffset = 0;
constexpr int kMsModelMaterialCountOffset = 12;
constexpr int kMsVertexPositionOffset = 1;
constexpr int kMsVertexUOffset = 13;
constexpr int kMsVertexVOffset = 17;
constexpr int kMsVertexBoneOffset = 21;
constexpr int kMsTriangleIndicesOffset = 2;
constexpr int kMsTriangleSmoothingOffset = 26;
constexpr int kMsNameSize = 256;

// A plug-in object: the host asks its type and title, runs it, then deletes it.
class CMsPlugIn {
public:
    enum { eTypeImport = 1, eTypeExport = 2 };
    virtual ~CMsPlugIn() = default;
    virtual int GetType() = 0;
    virtual const char* GetTitle() = 0;
    // Exports the model or fills it (an import); the result is not used.
    virtual int Execute(msModel* model) = 0;
};

// The entry point every plug-in exports.
extern "C" {
using CreatePlugInFunction = CMsPlugIn* (*)();
}
#define MS_PLUGIN_ENTRY "CreatePlugIn"

// The functions of msModelLib.so. Three floats and the like pass as arrays.
extern "C" {
int msModel_AddMaterial(msModel* model);
msMaterial* msModel_GetMaterialAt(msModel* model, int index);
msMesh* msModel_GetMeshAt(msModel* model, int index);
int msModel_AddMesh(msModel* model);
int msModel_GetMeshCount(msModel* model);
int msModel_GetMaterialCount(msModel* model);
// Releases everything the library allocated for the record and zeroes it.
void msModel_Destroy(msModel* model);

int msMesh_GetTriangleCount(msMesh* mesh);
int msMesh_GetVertexCount(msMesh* mesh);
int msMesh_GetVertexNormalCount(msMesh* mesh);
void msMesh_GetName(msMesh* mesh, char* name, int size);
void msMesh_SetName(msMesh* mesh, const char* name);
void msMesh_SetVertexNormalAt(msMesh* mesh, int index, const float normal[3]);
void msMesh_GetVertexNormalAt(msMesh* mesh, int index, float normal[3]);
int msMesh_AddVertexNormal(msMesh* mesh);
msTriangle* msMesh_GetTriangleAt(msMesh* mesh, int index);
int msMesh_AddTriangle(msMesh* mesh);
msVertex* msMesh_GetVertexAt(msMesh* mesh, int index);
int msMesh_AddVertex(msMesh* mesh);
void msMesh_SetMaterialIndex(msMesh* mesh, int index);
int msMesh_GetMaterialIndex(msMesh* mesh);

void msMaterial_GetDiffuseTexture(msMaterial* material, char* path, int size);
void msMaterial_SetDiffuseTexture(msMaterial* material, const char* path);
void msMaterial_GetName(msMaterial* material, char* name, int size);
void msMaterial_SetName(msMaterial* material, const char* name);
void msMaterial_SetDiffuse(msMaterial* material, const float colour[4]);
void msMaterial_GetDiffuse(msMaterial* material, float colour[4]);

void msTriangle_SetSmoothingGroup(msTriangle* triangle, uint8_t group);
uint8_t msTriangle_GetSmoothingGroup(msTriangle* triangle);
void msTriangle_SetNormalIndices(msTriangle* triangle, const uint16_t indices[3]);
void msTriangle_GetNormalIndices(msTriangle* triangle, uint16_t indices[3]);
void msTriangle_SetVertexIndices(msTriangle* triangle, const uint16_t indices[3]);
void msTriangle_GetVertexIndices(msTriangle* triangle, uint16_t indices[3]);

void msVertex_SetTexCoords(msVertex* vertex, const float uv[2]);
void msVertex_GetTexCoords(msVertex* vertex, float uv[2]);
void msVertex_SetBoneIndex(msVertex* vertex, int8_t bone);
int8_t msVertex_GetBoneIndex(msVertex* vertex);
void msVertex_SetVertex(msVertex* vertex, const float position[3]);
void msVertex_GetVertex(msVertex* vertex, float position[3]);
}
