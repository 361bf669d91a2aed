#pragma once
// 3D Studio, Blender, Filmbox and Collada import through the Assimp library.
//
// ReadWithAssimp reads a file with the library (post-processing 0x804B:
// tangent space, joined identical vertices, triangulation, smooth normals,
// sorting by primitive type) in a bounded child process (AssimpChildRead.h)
// and hands what it sends back (AssimpScene.h) to ImportAssimpScene, which
// adds it to the open model:
//   - nodes are walked depth first; a node's matrix is A x P x N, with N its
//     own transform, P its parent's matrix without A (for Collada, "dae",
//     the parent's matrix is not applied: A x N), and A the axis matrix of
//     the scene's metadata (AssimpAxisMatrix), applied once;
//   - in a complete scene every mesh a node refers to becomes a new group
//     named after the mesh: its vertices (exact duplicates inside the mesh
//     merged, then transformed), its triangles with corner normals (the
//     matrix's 3 x 3 part) and texture coordinates of set 0, and a material
//     made from the mesh material's first diffuse texture (cached per scene
//     material; none when there is no texture or it does not load);
//   - mesh-less nodes become bones, mesh bone weights bind vertices, and the
//     scene's animations become the model's (AssimpBones.h);
//   - in a complete scene every group of the model is then split into
//     smoothing groups by connected elements (its old smoothing groups let
//     go), and coincident vertices are welded: the imported ones with each
//     other and into a vertex the model had at their position; the model's
//     own vertices stay as they were, in their places, so its animations'
//     per-vertex data still lines up with them.
//
// Failures throw, leaving a half-built model that the import frame replaces
// by its backup: CExchangeMessage with the library's error text when it
// returns no scene, or with the limit the read ran into (time, memory);
// CExchangeError when the library crashes, for a scene whose indices (node meshes,
// materials, faces, weights) are out of range or whose arrays are missing,
// and for animations in a model without any bone.

#include <string>

#include <assimp/matrix4x4.h>

struct aiMetadata;
struct aiScene;
struct SAssimpScene;
class CZelkDoc;

// The library's post-processing steps the import asks for.
constexpr unsigned kAssimpImportFlags = 0x804B;

// The axis matrix of the metadata's "UpAxis", "FrontAxis" and "CoordAxis"
// with their signs (32-bit integers): rows R, U, F, (0, 0, 0, 1), where an
// axis a with sign s gives s along a (0 x, 1 y, anything else z). A missing
// pair takes its default (up 1/+1, front 2/+1, coord 0/+1), so metadata
// without the keys, or none at all, gives the identity.
aiMatrix4x4 AssimpAxisMatrix(const aiMetadata* metadata);

// Converts the scene into the document's working model (see above). folder
// is the folder texture paths are resolved against; extension the command's
// word ("3ds", "blend", "fbx", "dae"), which decides the Collada matrix rule.
void ImportAssimpScene(CZelkDoc& doc, const SAssimpScene& scene, const std::string& extension,
                       const std::string& folder);
// The same for a scene of the library's own (flattened first).
void ImportAssimpScene(CZelkDoc& doc, const aiScene& scene, const std::string& extension,
                       const std::string& folder);

// Reads the file at path with the library, in a bounded child, and converts it.
void ReadWithAssimp(CZelkDoc& doc, const std::string& path, const std::string& extension,
                    const std::string& folder);
