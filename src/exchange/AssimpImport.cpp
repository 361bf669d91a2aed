#include "exchange/AssimpImport.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

#include "animation/Animation.h"
#include "document/CoincidentWeld.h"
#include "document/ElementSplitter.h"
#include "document/PositionKey.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpBones.h"
#include "exchange/ExchangeFrame.h"
#include "model/Triangle.h"

namespace {

// The library's string as text (it may hold zero bytes).
std::string Text(const aiString& text) { return std::string(text.data, text.length); }

// The same transform in the model's column-major matrix.
CMatrix4 ToMatrix4(const aiMatrix4x4& m) {
    return CMatrix4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// One axis of the metadata: the pair's values, or the defaults when either
// key is missing.
aiVector3D AxisVector(const aiMetadata* metadata, const char* axisKey, const char* signKey, int32_t defaultAxis) {
    int32_t axis = defaultAxis;
    int32_t sign = 1;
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
CVector3 TransformMeshNormal(const aiMesh& mesh, unsigned index, const CMatrix4& g) {
    if (mesh.mNormals == nullptr) return CVector3();
    const aiVector3D& n = mesh.mNormals[index];
    return CVector3(g[0] * n.x + g[4] * n.y + g[8] * n.z, g[1] * n.x + g[5] * n.y + g[9] * n.z,
                    g[2] * n.x + g[6] * n.y + g[10] * n.z);
}

// A pending node of the depth-first walk: the node, its parent, and the
// parent's matrix without the axis matrix.
struct SPendingNode {
    const aiNode* node;
    const aiNode* parent;
    CMatrix4 parentMatrix;
};

class CSceneImport {
public:
    CSceneImport(CZelkDoc& doc, const aiScene& scene, const std::string& extension, const std::string& folder)
        : m_doc(doc), m_scene(scene), m_collada(extension == "dae"), m_folder(folder),
          m_complete((scene.mFlags & AI_SCENE_FLAGS_INCOMPLETE) == 0), m_bones(doc, scene) {
        m_axis = ToMatrix4(AssimpAxisMatrix(scene.mMetaData));
        m_axisIsIdentity = m_axis == CMatrix4();
    }

    void Run() {
        if (m_scene.mRootNode == nullptr) throw CExchangeError("scene without root node");
        WalkNodes();
        if (m_complete) {
            m_bones.BindVertices(m_converted);
            SplitIntoElements();
            WeldAllCoincidentVertices(m_doc);
        }
        if (m_scene.mAnimations != nullptr && m_scene.mNumAnimations > 0) m_bones.ImportAnimations();
    }

private:
    // Every node, parents before children, children in order.
    void WalkNodes() {
        std::vector<SPendingNode> pending{{m_scene.mRootNode, nullptr, CMatrix4()}};
        while (!pending.empty()) {
            const SPendingNode current = pending.back();
            pending.pop_back();
            const aiNode& node = *current.node;
            const CMatrix4 own = ToMatrix4(node.mTransformation);
            const CMatrix4 withoutAxis = m_collada ? own : current.parentMatrix * own;
            const CMatrix4 matrix = m_axisIsIdentity ? withoutAxis : m_axis * withoutAxis;
            if (m_complete) ImportNodeMeshes(node, matrix);
            m_bones.OfferNode(node, current.parent);
            if (node.mNumChildren > 0 && node.mChildren == nullptr) throw CExchangeError("node without child list");
            for (unsigned i = node.mNumChildren; i-- > 0;) {
                if (node.mChildren[i] == nullptr) throw CExchangeError("missing child node");
                pending.push_back({node.mChildren[i], &node, withoutAxis});
            }
        }
    }

    void ImportNodeMeshes(const aiNode& node, const CMatrix4& matrix) {
        if (node.mNumMeshes > 0 && node.mMeshes == nullptr) throw CExchangeError("node without mesh list");
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const unsigned meshIndex = node.mMeshes[i];
            if (meshIndex >= m_scene.mNumMeshes || m_scene.mMeshes == nullptr || m_scene.mMeshes[meshIndex] == nullptr)
                throw CExchangeError("node refers to a missing mesh");
            ImportMesh(meshIndex, *m_scene.mMeshes[meshIndex], matrix);
        }
    }

    void ImportMesh(unsigned meshIndex, const aiMesh& mesh, const CMatrix4& matrix) {
        auto* group = new CGroup();
        group->name = Text(mesh.mName);
        m_doc.AddGroup(group);
        ImportMaterial(*group, mesh.mMaterialIndex);
        SConvertedMesh converted;
        converted.meshIndex = meshIndex;
        converted.base = m_doc.workingState->vertices.GetSize();
        ImportVertices(mesh, converted.map, matrix);
        ImportFaces(mesh, converted.base, converted.map, matrix, *group);
        m_converted.push_back(std::move(converted));
    }

    // Each mesh vertex's document vertex; exact duplicates within the mesh
    // share the first one's.
    void ImportVertices(const aiMesh& mesh, std::vector<int>& map, const CMatrix4& matrix) {
        if (mesh.mNumVertices > 0 && mesh.mVertices == nullptr) throw CExchangeError("mesh without positions");
        map.resize(mesh.mNumVertices);
        std::unordered_map<SPositionKey, int, SPositionKeyHash> firstOfPosition;
        firstOfPosition.reserve(mesh.mNumVertices);
        int added = 0;
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            const aiVector3D& p = mesh.mVertices[i];
            if (IsKeyablePosition(p.x, p.y, p.z)) {
                auto [it, inserted] = firstOfPosition.emplace(ExactPositionKey(p.x, p.y, p.z), added);
                if (!inserted) {
                    map[i] = it->second;
                    continue;
                }
            }
            const CVector3 q = TransformPoint(matrix, CVector3(p.x, p.y, p.z));
            m_doc.AddVertex(new CVertex(q.x, q.y, q.z, false));
            map[i] = added++;
        }
    }

    void ImportFaces(const aiMesh& mesh, int base, const std::vector<int>& map, const CMatrix4& matrix,
                     CGroup& group) {
        if (mesh.mNumFaces > 0 && mesh.mFaces == nullptr) throw CExchangeError("mesh without faces");
        const CVertexArray& vertices = m_doc.workingState->vertices;
        const aiVector3D* uvs = mesh.mTextureCoords[0];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            if (face.mIndices == nullptr) throw CExchangeError("face without indices");
            unsigned index[3];
            CVertex* corner[3];
            for (int c = 0; c < 3; ++c) {
                index[c] = face.mIndices[c];
                if (index[c] >= mesh.mNumVertices) throw CExchangeError("face index outside the mesh");
                corner[c] = vertices.GetAt(base + map[index[c]]);
            }
            auto* triangle = new CTriangle(corner[0], corner[1], corner[2], TransformMeshNormal(mesh, index[0], matrix),
                                           TransformMeshNormal(mesh, index[1], matrix),
                                           TransformMeshNormal(mesh, index[2], matrix));
            if (uvs != nullptr)
                for (int c = 0; c < 3; ++c) triangle->texCoords[c] = CTexCoord(uvs[index[c]].x, uvs[index[c]].y);
            group.AddTriangle(triangle);
        }
        group.ComputeFaceNormals();
    }

    // The group's material from the scene material's first diffuse texture.
    void ImportMaterial(CGroup& group, unsigned materialIndex) {
        if (materialIndex >= m_scene.mNumMaterials || m_scene.mMaterials == nullptr ||
            m_scene.mMaterials[materialIndex] == nullptr)
            throw CExchangeError("mesh refers to a missing material");
        const aiMaterial* source = m_scene.mMaterials[materialIndex];
        auto cached = m_materials.find(source);
        if (cached != m_materials.end()) {
            group.material = cached->second;
            return;
        }
        aiString path;
        if (aiGetMaterialTexture(source, aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS || path.length == 0) return;
        auto material = std::make_unique<CMaterial>();
        if (!material->LoadTexture(ResolveTexturePath(m_folder, Text(path)))) return;
        material->SetName(Text(source->GetName()));
        group.material = material.get();
        m_materials.emplace(source, material.get());
        m_doc.materials.Add(material.release());
    }

    // Every group of the model in smoothing groups of its connected
    // elements. The triangles first leave their old smoothing groups, which
    // are left empty.
    void SplitIntoElements() {
        CState& state = *m_doc.workingState;
        for (CSmoothingGroup* smoothingGroup : state.smoothingGroups) {
            for (CTriangle* triangle : smoothingGroup->triangles) triangle->smoothingGroup = nullptr;
            smoothingGroup->triangles.RemoveAll();
        }
        const int groupCount = state.groups.GetSize();
        for (int i = 0; i < groupCount; ++i) CElementSplitter(state.groups.GetAt(i), state);
    }

    CZelkDoc& m_doc;
    const aiScene& m_scene;
    const bool m_collada;
    const std::string m_folder;
    const bool m_complete;
    CMatrix4 m_axis;
    bool m_axisIsIdentity = true;
    CAssimpBoneImport m_bones;
    std::vector<SConvertedMesh> m_converted;
    std::unordered_map<const aiMaterial*, CMaterial*> m_materials;
};

}  // namespace

aiMatrix4x4 AssimpAxisMatrix(const aiMetadata* metadata) {
    const aiVector3D up = AxisVector(metadata, "UpAxis", "UpAxisSign", 1);
    const aiVector3D front = AxisVector(metadata, "FrontAxis", "FrontAxisSign", 2);
    const aiVector3D coord = AxisVector(metadata, "CoordAxis", "CoordAxisSign", 0);
    return aiMatrix4x4(coord.x, coord.y, coord.z, 0, up.x, up.y, up.z, 0, front.x, front.y, front.z, 0, 0, 0, 0, 1);
}

void ImportAssimpScene(CZelkDoc& doc, const aiScene& scene, const std::string& extension,
                       const std::string& folder) {
    CSceneImport(doc, scene, extension, folder).Run();
}

void ReadWithAssimp(CZelkDoc& doc, const std::string& path, const std::string& extension,
                    const std::string& folder) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, kAssimpImportFlags);
    if (scene == nullptr) throw CExchangeMessage(importer.GetErrorString());
    ImportAssimpScene(doc, *scene, extension, folder);
}
