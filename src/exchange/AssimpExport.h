#pragma once
// 3D Studio, Filmbox and Collada export through the Assimp library: the
// whole working model becomes a library scene of our own, which the
// library's exporter writes.
//
// The scene (BuildExportScene):
//   - one material per document material, in order, with its name
//     ("?mat.name") and its texture path as stored ("$tex.file", diffuse,
//     empty when it has none);
//   - an unnamed root node with the identity transform that refers to every
//     mesh; under it, when the model has bones, one node "Bone_<index>" per
//     bone, translated by its position relative to its parent bone (bones
//     whose parent chain never reaches a root count as roots); for "dae" the
//     root's last child is then one more unnamed node that refers to every
//     mesh in the root's place (the root refers to none, so that no mesh is
//     placed twice);
//   - one mesh per group (hidden ones included), named after the group with
//     its index appended ("Body" at index 2 gives "Body2"), with three
//     vertices of its own per triangle (position, corner normal, texture
//     coordinate (u, v)) and, when the model has bones, one mesh bone
//     "Bone_<index>" per bone some corner is bound to, with weight 1 and the
//     inverse of the bone's rest translation as offset;
//   - when the model has bones, one animation per CAnimation: 30 ticks a
//     second, key m at tick m, per bone its rotation (conjugated), its
//     position (a root's plus the frame's offset, others' relative to their
//     parent's key) and scale 1; a frame without a bone's key holds the
//     bone at rest.
// The export changes nothing in the model but clearing the bones' selection
// flags, and records no undo step.

#include <memory>
#include <string>

struct aiScene;
class CZelkDoc;

struct SExportSceneDeleter {
    void operator()(aiScene* scene) const;
};
using ExportScenePtr = std::unique_ptr<aiScene, SExportSceneDeleter>;

// The scene of the working model; extension is the file's ("3ds", "fbx",
// "dae"), which decides the Collada mesh node.
ExportScenePtr BuildExportScene(CZelkDoc& doc, const std::string& extension);

// Writes the model to path with the library's format id ("3ds", "fbx",
// "collada"). The library writes into memory; the bytes then replace the
// file at path as every file of the editor is written (a temporary file
// beside it, flushed and renamed over it), so a failure leaves the old file
// as it was. On failure returns false and sets error to the exporter's text,
// or to "Could not save file" when the file could not be written.
// A 3D Studio file gets the model turned z-up, as that format stands;
// Filmbox and Collada files get their key times in seconds, the library's
// writers' unit; a Filmbox file gets the null records the library's writer
// leaves out (MendFbxNodeRecords); a Collada file gets ids of its own in
// each animation (MakeColladaAnimationIdsUnique).
bool ExportWithAssimpTo(CZelkDoc& doc, const std::string& path, const std::string& extension,
                        const std::string& formatId, std::string& error);
