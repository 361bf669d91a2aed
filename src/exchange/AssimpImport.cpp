/*
 * Turns a flattened library scene into new groups, vertices, triangles and materials of the open
 * document, and leaves bones, weights and animations to CAssimpBoneImport. CSceneImport::Run walks
 * the node list in order, where each parent comes before its children, and gives every node a
 * matrix. In a complete scene each mesh a node names is imported under that matrix and recorded as
 * a converted mesh (mesh index, first document vertex, vertex map), which the bone import later
 * uses to bind vertices. A complete scene is then split into element smoothing groups and its
 * coincident vertices welded; animations are imported whenever the scene has any.
 */
#include "exchange/AssimpImport.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <assimp/scene.h>
#include <assimp/metadata.h>

#include "animation/Animation.h"
#include "document/CoincidentWeld.h"
#include "document/ElementSplitter.h"
#include "document/PositionTable.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpBones.h"
#include "exchange/AssimpChildRead.h"
#include "exchange/AssimpScene.h"
#include "exchange/ExchangeFrame.h"
#include "model/Triangle.h"

namespace {

// The same transform in the model's column-major matrix.
CMatrix4 ToMatrix4(const aiMatrix4x4& m) {
    // aiMatrix4x4 is row-major (a1 to a4 is its first row), so its first column a1, b1, c1, d1
    // fills the first four entries here, and the translation a4, b4, c4 lands in entries 12 to 14.
    return CMatrix4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// One axis of the metadata: the pair's values, or the defaults when either
// key is missing.
aiVector3D AxisVector(const aiMetadata* metadata, const char* axisKey, const char* signKey, int32_t defaultAxis) {
    int32_t axis = defaultAxis;
    int32_t sign = 1;
    // Axis and sign fall back together: an axis key whose sign key is missing still takes the
    // default axis with sign +1. Example: axis 2 with sign -1 gives (0, 0, -1); axis 7 with sign 1
    // gives (0, 0, 1), as anything but 0 or 1 counts as z.
    if (metadata == nullptr || !metadata->Get(axisKey, axis) || !metadata->Get(signKey, sign)) {
        axis = defaultAxis;
        sign = 1;
    }
    const float s = static_cast<float>(sign);
    if (axis == 0) return aiVector3D(s, 0, 0);
    if (axis == 1) return aiVector3D(0, s, 0);
    return aiVector3D(0, 0, s);
}

// The mesh's normal at index through the matrix's 3 x 3 part; (0, 0, 0)
// when the mesh has no normals.
CVector3 TransformMeshNormal(const SAssimpMesh& mesh, unsigned index, const CMatrix4& g) {
    if (mesh.normals.empty()) return CVector3();
    const aiVector3D& n = mesh.normals[index];
    // Entries 0, 4 and 8 form the first row in column-major order, so each component is a row
    // dotted with n; the translation is left out and the result is not renormalised, so a scaling
    // matrix scales the normal too.
    return CVector3(g[0] * n.x + g[4] * n.y + g[8] * n.z, g[1] * n.x + g[5] * n.y + g[9] * n.z,
                    g[2] * n.x + g[6] * n.y + g[10] * n.z);
}

// One import's state: the scene, the axis matrix, the bone import that is offered every node, and
// the meshes and materials made so far; it is built and run once.
class CSceneImport {
public:
    // The vertex count is read before anything is added, so it marks where the imported vertices
    // begin; m_complete is false when the library flagged the scene incomplete, and such a scene
    // adds no meshes.
    CSceneImport(CZelkDoc& doc, const SAssimpScene& scene, const std::string& extension, const std::string& folder)
        : m_doc(doc), m_scene(scene), m_collada(extension == "dae"), m_folder(folder),
          m_complete((scene.flags & AI_SCENE_FLAGS_INCOMPLETE) == 0), m_bones(doc, scene),
          m_earlierVertices(doc.workingState->vertices.GetSize()) {
        m_axis = ToMatrix4(scene.axis);
        // Lets WalkNodes skip the multiplication by A when the metadata gives the identity.
        m_axisIsIdentity = m_axis == CMatrix4();
    }

    void Run() {
        if (m_scene.nodes.empty()) throw CExchangeError("scene without root node");
        WalkNodes();
        if (m_complete) {
            // Binding needs m_converted from the walk, and it runs before the split and the weld
            // so it sees every imported vertex before coincident ones are merged.
            m_bones.BindVertices(m_converted);
            SplitIntoElements();
            // The model's own vertices keep their places: its animations
            // hold per-vertex data by list position.
            WeldAllCoincidentVertices(m_doc, m_earlierVertices);
        }
        // Runs for an incomplete scene too, where the walk added no meshes.
        if (!m_scene.animations.empty()) m_bones.ImportAnimations();
    }

private:
    // Every node, parents before children, children in order (the order the
    // nodes are listed in).
    void WalkNodes() {
        // Each node's matrix before A, so a child builds on its parent's without applying A twice;
        // reading withoutAxis[parent] relies on the parent being earlier in the list. Example:
        // root R, child C gives the child A x R x C, or A x C for "dae".
        std::vector<CMatrix4> withoutAxis(m_scene.nodes.size());
        for (size_t i = 0; i < m_scene.nodes.size(); ++i) {
            const SAssimpNode& node = m_scene.nodes[i];
            const CMatrix4 own = ToMatrix4(node.transform);
            withoutAxis[i] = m_collada || node.parent < 0 ? own : withoutAxis[static_cast<size_t>(node.parent)] * own;
            const CMatrix4 matrix = m_axisIsIdentity ? withoutAxis[i] : m_axis * withoutAxis[i];
            if (m_complete) ImportNodeMeshes(node, matrix);
            // Every node is offered, with meshes or without; the bone import decides what becomes
            // a bone.
            m_bones.OfferNode(static_cast<int>(i));
        }
    }

    void ImportNodeMeshes(const SAssimpNode& node, const CMatrix4& matrix) {
        if (node.meshListMissing) throw CExchangeError("node without mesh list");
        for (const uint32_t meshIndex : node.meshes) {
            if (meshIndex >= m_scene.meshes.size() || m_scene.meshes[meshIndex].missing)
                throw CExchangeError("node refers to a missing mesh");
            // A mesh named by two nodes becomes two groups, each under its own node's matrix.
            ImportMesh(meshIndex, m_scene.meshes[meshIndex], matrix);
        }
    }

    void ImportMesh(unsigned meshIndex, const SAssimpMesh& mesh, const CMatrix4& matrix) {
        auto* group = new CGroup();
        group->name = mesh.name;
        m_doc.AddGroup(group);
        ImportMaterial(*group, mesh.materialIndex);
        SConvertedMesh converted;
        converted.meshIndex = meshIndex;
        // The first document index of this mesh's vertices; the map's entries count from it, not
        // from zero of the whole list.
        converted.base = m_doc.workingState->vertices.GetSize();
        ImportVertices(mesh, converted.map, matrix);
        ReserveTriangleLists(mesh, converted.base, converted.map, *group);
        ImportFaces(mesh, converted.base, converted.map, matrix, *group);
        m_converted.push_back(std::move(converted));
    }

    // Each mesh vertex's document vertex; exact duplicates within the mesh
    // share the first one's.
    void ImportVertices(const SAssimpMesh& mesh, std::vector<int>& map, const CMatrix4& matrix) {
        if (mesh.positionsMissing) throw CExchangeError("mesh without positions");
        map.resize(mesh.vertexCount);
        // Room for the mesh's vertices, growing by at least half so that
        // many small meshes do not move the list each time.
        std::vector<CVertex*>& vertices = m_doc.workingState->vertices.Items();
        // Example: 1000 vertices at capacity 1000 and a mesh of 10 reserve max(1010, 1500) = 1500,
        // so the next small meshes fit without moving the list.
        if (vertices.size() + mesh.vertexCount > vertices.capacity())
            vertices.reserve(std::max(vertices.size() + mesh.vertexCount, vertices.capacity() * 3 / 2));
        CPositionTable<int> firstOfPosition(mesh.vertexCount);
        int added = 0;
        for (unsigned i = 0; i < mesh.vertexCount; ++i) {
            const aiVector3D& p = mesh.positions[i];
            if (IsKeyablePosition(p.x, p.y, p.z)) {
                // Duplicates are found by their untransformed position, and only for positions
                // IsKeyablePosition accepts; others always get a vertex of their own. Example:
                // mesh vertices 0 and 3 at the same position give map[3] = map[0] = 0, and one
                // document vertex.
                auto [first, inserted] = firstOfPosition.Insert(ExactPositionKey(p.x, p.y, p.z), added);
                if (!inserted) {
                    map[i] = *first;
                    continue;
                }
            }
            const CVector3 q = TransformPoint(matrix, CVector3(p.x, p.y, p.z));
            m_doc.AddVertex(new CVertex(q.x, q.y, q.z, false));
            // added counts only vertices actually added, so map values stay dense from base.
            map[i] = added++;
        }
    }

    // The new vertices' triangle lists, and the group's, at the size the
    // mesh's faces give them (a face index outside the mesh fails later).
    void ReserveTriangleLists(const SAssimpMesh& mesh, int base, const std::vector<int>& map, CGroup& group) {
        const std::vector<CVertex*>& vertices = m_doc.workingState->vertices.Items();
        // One count per new vertex of the corners that will use it; an index outside the mesh is
        // skipped here and rejected by ImportFaces. Example: two triangles sharing an edge give
        // its two vertices 2 each and the others 1.
        std::vector<uint32_t> uses(vertices.size() - static_cast<size_t>(base), 0);
        for (const uint32_t index : mesh.triangles)
            if (index < mesh.vertexCount) ++uses[static_cast<size_t>(map[index])];
        for (size_t v = 0; v < uses.size(); ++v) vertices[static_cast<size_t>(base) + v]->triangles.Reserve(uses[v]);
        group.triangles.Items().reserve(group.triangles.Items().size() + mesh.triangles.size() / 3);
    }

    void ImportFaces(const SAssimpMesh& mesh, int base, const std::vector<int>& map, const CMatrix4& matrix,
                     CGroup& group) {
        if (mesh.facesMissing) throw CExchangeError("mesh without faces");
        const CVertexArray& vertices = m_doc.workingState->vertices;
        const bool mapped = !mesh.texCoords.empty();
        // Reads complete triples only; a decoded scene's list is a multiple of 3.
        for (size_t f = 0; f + 2 < mesh.triangles.size(); f += 3) {
            const uint32_t* index = &mesh.triangles[f];
            CVertex* corner[3];
            for (int c = 0; c < 3; ++c) {
                if (index[c] >= mesh.vertexCount) throw CExchangeError("face index outside the mesh");
                corner[c] = vertices.GetAt(base + map[index[c]]);
            }
            auto* triangle = new CTriangle(corner[0], corner[1], corner[2], TransformMeshNormal(mesh, index[0], matrix),
                                           TransformMeshNormal(mesh, index[1], matrix),
                                           TransformMeshNormal(mesh, index[2], matrix));
            // Texture set 0 as (u, v); without it the corners keep the coordinates the triangle
            // was built with.
            if (mapped)
                for (int c = 0; c < 3; ++c)
                    triangle->texCoords[c] = CTexCoord(mesh.texCoords[index[c]].x, mesh.texCoords[index[c]].y);
            group.AddTriangle(triangle);
        }
        // Flattening stops at the first face without indices, so the triangles before it are
        // already added when this throws.
        if (mesh.faceIndicesMissing) throw CExchangeError("face without indices");
        // Face normals come after every triangle of the mesh is in the group.
        group.ComputeFaceNormals();
    }

    // The group's material from the scene material's first diffuse texture.
    void ImportMaterial(CGroup& group, unsigned materialIndex) {
        // The index is checked before the cache, for every mesh that uses it.
        if (materialIndex >= m_scene.materials.size() || m_scene.materials[materialIndex].missing)
            throw CExchangeError("mesh refers to a missing material");
        const SAssimpMaterial& source = m_scene.materials[materialIndex];
        auto cached = m_materials.find(materialIndex);
        if (cached != m_materials.end()) {
            group.material = cached->second;
            return;
        }
        // No texture, or one that does not load, leaves the group without a material from here and
        // caches nothing, so each later mesh with this scene material tries again.
        if (source.diffuseTexture.empty()) return;
        auto material = std::make_unique<CMaterial>();
        if (!material->LoadTexture(ResolveTexturePath(m_folder, source.diffuseTexture))) return;
        material->SetName(source.name);
        group.material = material.get();
        m_materials.emplace(materialIndex, material.get());
        m_doc.materials.Add(material.release());
    }

    // Every group of the model in smoothing groups of its connected
    // elements. The triangles first leave their old smoothing groups, which
    // are left empty.
    void SplitIntoElements() {
        CState& state = *m_doc.workingState;
        // Every smoothing group of the model is emptied, not only the imported ones, and each
        // triangle's link is cleared first so none points into an emptied group.
        for (CSmoothingGroup* smoothingGroup : state.smoothingGroups) {
            for (CTriangle* triangle : smoothingGroup->triangles) triangle->smoothingGroup = nullptr;
            smoothingGroup->triangles.RemoveAll();
        }
        const int groupCount = state.groups.GetSize();
        // Runs over every group of the model, old ones included, as they all lost their smoothing
        // groups above; constructing the splitter is its whole use here.
        for (int i = 0; i < groupCount; ++i) CElementSplitter(state.groups.GetAt(i), state);
    }

    CZelkDoc& m_doc;
    const SAssimpScene& m_scene;
    const bool m_collada;
    const std::string m_folder;
    const bool m_complete;
    CMatrix4 m_axis;
    bool m_axisIsIdentity = true;
    CAssimpBoneImport m_bones;
    const int m_earlierVertices;  // the model's vertices before the import
    // One entry per imported mesh reference, in import order, for BindVertices.
    std::vector<SConvertedMesh> m_converted;
    // Scene material index to the document material made for it; only materials whose texture
    // loaded are here.
    std::unordered_map<unsigned, CMaterial*> m_materials;
};

}  // namespace

aiMatrix4x4 AssimpAxisMatrix(const aiMetadata* metadata) {
    const aiVector3D up = AxisVector(metadata, "UpAxis", "UpAxisSign", 1);
    const aiVector3D front = AxisVector(metadata, "FrontAxis", "FrontAxisSign", 2);
    const aiVector3D coord = AxisVector(metadata, "CoordAxis", "CoordAxisSign", 0);
    // Rows are coord, up, front. Example: up 2/+1, front 1/-1 and coord 0/+1 map (x, y, z) to (x,
    // z, -y).
    return aiMatrix4x4(coord.x, coord.y, coord.z, 0, up.x, up.y, up.z, 0, front.x, front.y, front.z, 0, 0, 0, 0, 1);
}

void ImportAssimpScene(CZelkDoc& doc, const SAssimpScene& scene, const std::string& extension,
                       const std::string& folder) {
    CSceneImport(doc, scene, extension, folder).Run();
}

void ImportAssimpScene(CZelkDoc& doc, const aiScene& scene, const std::string& extension,
                       const std::string& folder) {
    // The library's scene is flattened first, so both overloads go through the same import.
    ImportAssimpScene(doc, FlattenAssimpScene(scene), extension, folder);
}

void ReadWithAssimp(CZelkDoc& doc, const std::string& path, const std::string& extension,
                    const std::string& folder) {
    // ImportAssimpScene runs inside the callback, on the scene ReadAssimpSceneInChild hands it.
    ReadAssimpSceneInChild(path, [&](const SAssimpScene& scene) { ImportAssimpScene(doc, scene, extension, folder); });
}
