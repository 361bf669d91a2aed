#include "exchange/ObjReader.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/TextScanner.h"
#include "model/PathUtil.h"
#include "model/Triangle.h"

namespace {

// Hash of string keys that also takes string views, so lookups copy nothing.
struct SNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

template <class T>
using NameMap = std::unordered_map<std::string, T*, SNameHash, std::equal_to<>>;

// The first object of each name in a list, as the document's FindXByName
// would find it; kept up to date while the import appends.
template <class T, class List, class NameOf>
NameMap<T> FirstByName(const List& list, NameOf nameOf) {
    NameMap<T> map;
    for (T* item : list) map.emplace(nameOf(item), item);
    return map;
}

template <class T>
T* Find(const NameMap<T>& map, std::string_view name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

// One corner of a face as the file gives it: vertex and texture index (the
// normal index is read and dropped).
struct SObjCorner {
    int64_t vertex = 0;
    int64_t texture = -1;
};

// The four corner forms, tried in this order on a face's first corner.
enum class EFaceForm { VertexTextureNormal, VertexTexture, VertexNormal, Vertex };

// Reads a corner in the form from the start of word; false unless every
// number of the form is there (more text after it is ignored).
bool ReadCorner(std::string_view word, EFaceForm form, SObjCorner& corner) {
    int64_t numbers[3] = {0, 0, 0};
    size_t position = 0;
    auto number = [&](int64_t& value) {
        const size_t used = ParseIntPrefix(word.substr(position), value);
        position += used;
        return used > 0;
    };
    auto literal = [&](std::string_view text) {
        if (word.substr(position, text.size()) != text) return false;
        position += text.size();
        return true;
    };
    bool ok = false;
    switch (form) {
        case EFaceForm::VertexTextureNormal:
            ok = number(numbers[0]) && literal("/") && number(numbers[1]) && literal("/") && number(numbers[2]);
            break;
        case EFaceForm::VertexTexture: ok = number(numbers[0]) && literal("/") && number(numbers[1]); break;
        case EFaceForm::VertexNormal: ok = number(numbers[0]) && literal("//") && number(numbers[2]); break;
        case EFaceForm::Vertex: ok = number(numbers[0]); break;
    }
    if (!ok) return false;
    corner.vertex = numbers[0];
    corner.texture = form == EFaceForm::VertexTextureNormal || form == EFaceForm::VertexTexture ? numbers[1] : -1;
    return true;
}

class CObjReader {
public:
    CObjReader(CZelkDoc& doc, const std::string& folder)
        : m_doc(doc),
          m_folder(folder),
          m_base(doc.workingState->vertices.GetSize()),
          m_groups(FirstByName<CGroup>(doc.workingState->groups, [](CGroup* g) { return g->name; })),
          m_smoothingGroups(FirstByName<CSmoothingGroup>(doc.workingState->smoothingGroups,
                                                         [](CSmoothingGroup* s) { return s->name; })),
          m_materials(FirstByName<CMaterial>(doc.materials, [](CMaterial* m) { return m->GetName(); })) {}

    void Read(std::string_view text) {
        CTextScanner scanner(text);
        for (;;) {
            const std::string_view keyword = scanner.NextWord();
            if (keyword.empty()) break;
            const std::string_view line = scanner.TakeLine();
            if (keyword == "v") ReadVertex(line);
            else if (keyword == "vt") ReadTexCoord(line);
            else if (keyword == "f") ReadFace(line);
            else if (keyword == "g") ReadGroup(line);
            else if (keyword == "s") ReadSmoothingGroup(line);
            else if (keyword == "usemtl") ReadUseMaterial(line);
            else if (keyword == "mtllib") ReadLibrary(line);
        }
        m_doc.UpdateIsEmpty();
    }

    void ReadLibraryText(std::string_view text, const std::string& folder) {
        CTextScanner scanner(text);
        CMaterial* current = nullptr;
        // The names this library defined: a name it defines again makes no
        // second material, and the material keeps its first definition
        // ("usemtl" always found the first of a name).
        std::unordered_set<std::string_view> defined;
        for (;;) {
            const std::string_view keyword = scanner.NextWord();
            if (keyword.empty()) break;
            const std::string_view line = scanner.TakeLine();
            if (keyword == "newmtl") {
                const std::string_view name = FirstWord(line);
                current = name.empty() || !defined.insert(name).second ? nullptr : AppendMaterial(name);
            } else if (keyword == "map_Kd") {
                const std::string_view name = FirstWord(line);
                if (current != nullptr && !name.empty()) current->LoadTexture(ResolvedTexture(folder, name));
            }
        }
    }

private:
    void ReadVertex(std::string_view line) {
        float xyz[3];
        ReadFloats(line, xyz, 3);
        m_doc.workingState->vertices.Add(new CVertex(xyz[0], xyz[1], xyz[2], false));
    }

    void ReadTexCoord(std::string_view line) {
        float uvw[3];
        ReadFloats(line, uvw, 3);
        m_texCoords.emplace_back(uvw[0], uvw[1]);
    }

    // Names come from the rest of their own line; a blank rest names nothing.
    void ReadGroup(std::string_view line) {
        const std::string_view name = FirstWord(line);
        if (name.empty()) return;
        if (CGroup* group = Find(m_groups, name)) {
            m_group = group;
            return;
        }
        m_group = AppendGroup(name);
        if (m_material != nullptr) m_group->material = m_material;
    }

    void ReadSmoothingGroup(std::string_view line) {
        const std::string_view name = FirstWord(line);
        if (name.empty()) return;
        if (CSmoothingGroup* smoothingGroup = Find(m_smoothingGroups, name)) {
            m_smoothingGroup = smoothingGroup;
            return;
        }
        auto* smoothingGroup = new CSmoothingGroup();
        smoothingGroup->name = std::string(name);
        m_doc.workingState->smoothingGroups.Add(smoothingGroup);
        m_smoothingGroups.emplace(smoothingGroup->name, smoothingGroup);
        m_smoothingGroup = smoothingGroup;
    }

    void ReadUseMaterial(std::string_view line) {
        const std::string_view name = FirstWord(line);
        if (name.empty()) return;
        m_material = Find(m_materials, name);
        if (m_material == nullptr) m_material = AppendMaterial(name);
    }

    // ResolveTexturePath once per folder and name: a name in another case
    // than the file's is matched by reading folders, which the many
    // materials of an atlas would each do again.
    const std::string& ResolvedTexture(const std::string& folder, std::string_view name) {
        std::string key = folder + '\0' + std::string(name);
        auto found = m_resolvedTextures.find(key);
        if (found == m_resolvedTextures.end())
            found = m_resolvedTextures.emplace(std::move(key), ResolveTexturePath(folder, std::string(name))).first;
        return found->second;
    }

    // Reads the library that the first word names, once per import: a
    // second "mtllib" of the same file, however its path is spelled (or
    // through a link), would only add its materials again.
    void ReadLibrary(std::string_view line) {
        const std::string_view name = FirstWord(line);
        if (name.empty()) return;
        const std::string path = ResolveTexturePath(m_folder, std::string(name));
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !m_librariesRead.emplace(info.st_dev, info.st_ino).second) return;
        std::vector<uint8_t> bytes;
        // A library that cannot be opened is skipped without a message; one
        // too large to read fails the import with a message of its own.
        const EFileRead read = ReadImportFile(path, bytes);
        if (read == EFileRead::TooLarge) throw CExchangeMessage(ImportFileReadMessage(read, path));
        if (read != EFileRead::Read) return;
        ReadLibraryText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        GetPathDirectory(path));
    }

    void ReadFace(std::string_view line) {
        ChooseFaceGroup();
        if (!ReadCorners(line)) return;
        ResolveCorners();
        const bool textured = m_corners[0].texture >= 1;
        for (size_t i = 0; i + 2 < m_corners.size(); ++i) {
            const size_t corners[3] = {0, i + 1, i + 2};
            CVertex* a = m_faceVertices[corners[0]];
            CVertex* b = m_faceVertices[corners[1]];
            CVertex* c = m_faceVertices[corners[2]];
            if (a == b || b == c || a == c) continue;
            if (m_group == nullptr) {
                m_group = AppendGroup("obj_default");
                if (m_material != nullptr) m_group->material = m_material;
            }
            auto* triangle = new CTriangle(a, b, c);
            if (textured)
                for (int k = 0; k < 3; ++k)
                    triangle->texCoords[k] = m_texCoords[static_cast<size_t>(m_corners[corners[k]].texture - 1)];
            m_group->AddTriangle(triangle);
            if (m_smoothingGroup != nullptr) m_smoothingGroup->AddTriangle(triangle);
        }
    }

    // A face of another material than its group's holds goes to the group
    // named after the material. Without a current material the face stays.
    void ChooseFaceGroup() {
        if (m_group == nullptr) return;
        if (m_group->triangles.IsEmpty()) {
            if (m_material != nullptr) m_group->material = m_material;
            return;
        }
        if (m_material == nullptr || m_material == m_group->material) return;
        CGroup* named = Find(m_groups, m_material->GetName());
        m_group = named != nullptr ? named : AppendGroup(m_material->GetName());
        m_group->material = m_material;
    }

    // Fills m_corners; false when the face has fewer than three corners.
    bool ReadCorners(std::string_view line) {
        m_corners.clear();
        CWordSplitter words(line);
        const std::string_view first = words.Next();
        SObjCorner corner;
        EFaceForm form = EFaceForm::Vertex;
        bool found = false;
        for (EFaceForm candidate : {EFaceForm::VertexTextureNormal, EFaceForm::VertexTexture,
                                    EFaceForm::VertexNormal, EFaceForm::Vertex}) {
            if (ReadCorner(first, candidate, corner)) {
                form = candidate;
                found = true;
                break;
            }
        }
        if (!found) return false;
        m_corners.push_back(corner);
        // Every further corner in the first one's form; the first that does
        // not fit ends the face.
        for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
            if (!ReadCorner(word, form, corner)) break;
            m_corners.push_back(corner);
        }
        return m_corners.size() >= 3;
    }

    // Document vertices of the corners, with every index checked.
    void ResolveCorners() {
        const int64_t count = m_doc.workingState->vertices.GetSize();
        const bool textured = m_corners[0].texture >= 1;
        const int64_t texCount = static_cast<int64_t>(m_texCoords.size());
        m_faceVertices.clear();
        for (const SObjCorner& corner : m_corners) {
            // 0 is no OBJ index; nothing may reach the model open before.
            const int64_t index = corner.vertex > 0 ? m_base + corner.vertex - 1 : count + corner.vertex;
            if (corner.vertex == 0 || index < m_base || index >= count)
                throw CExchangeError("OBJ face names a vertex that does not exist");
            if (textured && (corner.texture < 1 || corner.texture > texCount))
                throw CExchangeError("OBJ face names a texture coordinate that does not exist");
            m_faceVertices.push_back(m_doc.workingState->vertices.GetAt(static_cast<int>(index)));
        }
    }

    // A new group appended to the working state; found by name from now on.
    CGroup* AppendGroup(std::string_view name) {
        auto* group = new CGroup();
        group->name = std::string(name);
        m_doc.workingState->groups.Add(group);
        m_groups.emplace(group->name, group);
        return group;
    }

    CMaterial* AppendMaterial(std::string_view name) {
        auto* material = new CMaterial();
        material->SetName(std::string(name));
        m_doc.materials.Add(material);
        m_materials.emplace(material->GetName(), material);
        return material;
    }

    CZelkDoc& m_doc;
    std::string m_folder;
    int64_t m_base;
    CGroup* m_group = nullptr;
    CSmoothingGroup* m_smoothingGroup = nullptr;
    CMaterial* m_material = nullptr;
    std::vector<CTexCoord> m_texCoords;
    std::vector<SObjCorner> m_corners;
    std::vector<CVertex*> m_faceVertices;
    NameMap<CGroup> m_groups;
    NameMap<CSmoothingGroup> m_smoothingGroups;
    NameMap<CMaterial> m_materials;
    std::set<std::pair<dev_t, ino_t>> m_librariesRead;  // device and inode of each library read
    std::unordered_map<std::string, std::string> m_resolvedTextures;  // folder, NUL and name -> path
};

}  // namespace

void ReadObj(CZelkDoc& doc, std::string_view text, const std::string& folder) {
    CObjReader(doc, folder).Read(text);
}

void ReadMtl(CZelkDoc& doc, std::string_view text, const std::string& folder) {
    CObjReader(doc, folder).ReadLibraryText(text, folder);
}
