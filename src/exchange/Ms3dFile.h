#pragma once
// MilkShape3D binary files ("*.ms3d", identifier "MS3D000000", version 4):
// vertices, triangles with texture coordinates and smoothing groups, groups
// and materials. Bones, joints and animation are neither read nor written
// (the writer ends with an empty keyframer section).
//
// Every field is little-endian. The reader checks every read against the
// bytes left (a section of fixed-size records at once, before decoding it)
// and every index against its list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZelkDoc;
struct SImportSource;
struct SPackedMesh;

// The file's records up to and including the materials.
class CMs3dModel {
public:
    struct SVertex {
        uint8_t flags = 0;
        float position[3] = {0, 0, 0};
        int8_t boneId = 0;
        uint8_t referenceCount = 0;
    };
    struct STriangle {
        uint16_t flags = 0;
        uint16_t vertexIndices[3] = {0, 0, 0};
        float normals[9] = {};
        float s[3] = {0, 0, 0};
        float t[3] = {0, 0, 0};
        uint8_t smoothingGroup = 0;
        uint8_t groupIndex = 0;
    };
    struct SGroup {
        uint8_t flags = 0;
        std::string name;  // up to 32 characters
        std::vector<uint16_t> triangleIndices;
        int8_t materialIndex = -1;
    };
    struct SMaterial {
        std::string name;  // up to 32 characters
        float ambient[4] = {}, diffuse[4] = {}, specular[4] = {}, emissive[4] = {};
        float shininess = 0, transparency = 0;
        uint8_t mode = 0;
        std::string texture;   // up to 128 characters
        std::string alphaMap;  // up to 128 characters
    };

    virtual ~CMs3dModel() = default;

    // Fills the four lists from the bytes of a file. false (lists empty) when
    // the identifier or the version is not MilkShape's "MS3D000000" 4.
    // Throws CExchangeError when the bytes end inside a record.
    bool Load(const uint8_t* data, size_t size);
    void Clear();

    int VertexCount() const { return static_cast<int>(m_vertices.size()); }
    const SVertex& VertexAt(int i) const { return m_vertices[static_cast<size_t>(i)]; }
    int TriangleCount() const { return static_cast<int>(m_triangles.size()); }
    const STriangle& TriangleAt(int i) const { return m_triangles[static_cast<size_t>(i)]; }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    const SGroup& GroupAt(int i) const { return m_groups[static_cast<size_t>(i)]; }
    int MaterialCount() const { return static_cast<int>(m_materials.size()); }
    const SMaterial& MaterialAt(int i) const { return m_materials[static_cast<size_t>(i)]; }

private:
    std::vector<SVertex> m_vertices;
    std::vector<STriangle> m_triangles;
    std::vector<SGroup> m_groups;
    std::vector<SMaterial> m_materials;
};

// Adds an MS3D file's contents to the open model: one vertex per vertex
// record, one material per material record (its texture loaded from
// ResolveTexturePath(folder, text)), one group per group record with the
// triangles it names, each in the smoothing group named after its smoothing
// byte ("0" to "31"; none for 32 and above). A triangle that uses one vertex
// at two corners is dropped. Throws CExchangeMessage "Could not open file
// <path>" for another identifier or version, CExchangeError for a file that
// ends early or names a vertex or triangle that does not exist; every record
// and index is checked before anything is added, so these leave the model
// as it was. The imported triangles and vertices get their normals as
// CZelkDoc::CalculateNormals gives them; returns true when the model held no
// triangle before, so that every normal of it is now current. With
// undoMesh, a model that held no vertex and no triangle before also gets
// the records of its undo step there: what CZelkDoc::CreateUndoState packs
// once the import's closing steps have deleted the empty groups.
bool ReadMs3d(CZelkDoc& doc, const uint8_t* data, size_t size, const std::string& path, const std::string& folder,
              std::shared_ptr<SPackedMesh>* undoMesh = nullptr);

// The import command's reader: ReadMs3d of the source, which it marks
// normalsCurrent when ReadMs3d says so and gives the undo records.
void ImportMs3d(CZelkDoc& doc, SImportSource& source);

// Why a model cannot be written in the format's 16-bit counts and 8-bit
// material indices: "Model too large for the MS3D format", or empty.
std::string Ms3dRefusal(const CZelkDoc& doc);

// The path an export writes: ".ms3d" appended unless it ends so (any case).
std::string Ms3dExportPath(const std::string& chosen);

// Writes the model at path under the wait cursor: the refusal (nothing
// created) for a model too large, "Could not save file" when the file cannot
// be created or written. Changes only the triangles' corner-index slots.
bool WriteMs3dFile(CZelkDoc& doc, const std::string& path);
