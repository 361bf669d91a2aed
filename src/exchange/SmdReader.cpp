#include "exchange/SmdReader.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "document/ElementSplitter.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/SmdText.h"
#include "model/Bone.h"
#include "model/Triangle.h"

namespace {

// The rotation of Euler angles given in the file's axes, for model axes:
// Ry(rz) . Rz(-ry) . Rx(rx), with translation p, as a column-major matrix.
CMatrix4 LocalBoneMatrix(float rx, float ry, float rz, const CVector3& p) {
    // The angles take a trip through degrees in single precision first, as
    // the files' own tools compute them.
    auto roundTrip = [](float radians) {
        const float degrees = radians * 57.29577791868205f;
        return degrees * 0.017453293005625408f;
    };
    auto sine = [](float a) { return static_cast<float>(std::sin(static_cast<double>(a))); };
    auto cosine = [](float a) { return static_cast<float>(std::cos(static_cast<double>(a))); };
    const float ax = roundTrip(rx), ay = roundTrip(-ry), az = roundTrip(rz);
    const float sx = sine(ax), cx = cosine(ax), sz = sine(ay), cz = cosine(ay), sy = sine(az), cy = cosine(az);
    // Rows of Rx(ax), Rz(ay) and Ry(az) (column vectors).
    const float rxm[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const float rzm[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    const float rym[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    float zx[3][3], r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            zx[i][j] = 0;
            for (int k = 0; k < 3; ++k) zx[i][j] += rzm[i][k] * rxm[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = 0;
            for (int k = 0; k < 3; ++k) r[i][j] += rym[i][k] * zx[k][j];
        }
    CMatrix4 m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[col * 4 + row] = r[row][col];
    m[12] = p.x, m[13] = p.y, m[14] = p.z;
    return m;
}

// Exact position key: equal floats give equal keys (-0 is 0); NaN is never
// looked up, as it equals nothing.
struct SPositionKey {
    uint32_t bits[3];
    bool operator==(const SPositionKey& o) const { return std::memcmp(bits, o.bits, sizeof(bits)) == 0; }
};

struct SPositionHash {
    size_t operator()(const SPositionKey& k) const {
        return (static_cast<size_t>(k.bits[0]) * 73856093u) ^ (static_cast<size_t>(k.bits[1]) * 19349663u) ^
               (static_cast<size_t>(k.bits[2]) * 83492791u);
    }
};

bool SmdReaderMakeKey(const CVector3& p, SPositionKey& key) {
    const float values[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(values[i])) return false;
        const float v = values[i] == 0.0f ? 0.0f : values[i];
        std::memcpy(&key.bits[i], &v, sizeof(float));
    }
    return true;
}

class CSmdReader {
public:
    CSmdReader(CZelkDoc& doc, std::string_view text, const std::string& folder)
        : m_doc(doc), m_state(*doc.workingState), m_text(text), m_folder(folder),
          m_firstBone(m_state.bones.GetSize()) {}

    void Read() {
        ReadNodes();
        ReadSkeleton();
        ReadTriangles();
        m_doc.UpdateIsEmpty();
        // Only a file read whole leaves its bind matrices for the sequences.
        HalfLifeBindData().smdBindMatrices = m_bindMatrices;
    }

private:
    // Reads tokens until one equals keyword; the notice when the text ends first.
    void FindSection(const char* keyword, const char* notice) {
        while (m_token != keyword) {
            if (m_text.AtEnd()) throw CExchangeMessage(notice);
            m_token = m_text.NextToken();
        }
    }

    // The next token of a section; running out of text is a read error.
    void NextSectionToken() {
        m_token = m_text.NextToken();
        if (m_token.empty()) throw CExchangeError("SMD text ends inside a section");
    }

    void ReadNodes() {
        m_token = m_text.NextToken();
        FindSection("nodes", "The file doesn't contain bones");
        int64_t parent = 0;
        for (NextSectionToken(); m_token != "end"; NextSectionToken()) {
            if (IsSmdComment(m_token)) {
                m_text.SkipLine();
                continue;
            }
            ParseSmdNodeRest(m_text.RestOfLine(), parent);
            // Parents come before their children: a parent must name an
            // earlier node, whose bind matrix then exists.
            if (parent < -1 || parent >= m_nodeCount) throw CExchangeError("SMD node names no earlier parent");
            auto* bone = new CBone();
            bone->parentIndex = parent < 0 ? -1 : static_cast<int32_t>(m_firstBone + parent);
            m_doc.AddBone(bone);
            m_parents.push_back(static_cast<int>(parent));
            ++m_nodeCount;
        }
    }

    void ReadSkeleton() {
        FindSection("skeleton", "The file doesn't contain skeleton");
        bool firstBlock = true;
        for (NextSectionToken(); m_token != "end"; NextSectionToken()) {
            if (IsSmdComment(m_token)) {
                m_text.SkipLine();
                continue;
            }
            // Any other token opens a time block; the time itself is not used.
            m_text.SkipLine();
            ReadTimeBlock(firstBlock);
            firstBlock = false;
        }
    }

    void ReadTimeBlock(bool firstBlock) {
        const int blockStart = m_bindMatrices.GetCount();
        for (int node = 0; node < m_nodeCount; ++node) {
            m_text.ReadNumberLine(m_lineIndex, m_boneValues, 6);
            const float* v = m_boneValues;
            const CMatrix4 local = LocalBoneMatrix(v[3], v[4], v[5], CVector3(v[0], v[2], -v[1]));
            // The parent's entry as the file indexes it (the first block's
            // for later blocks too).
            const int parent = m_parents[static_cast<size_t>(node)];
            m_bindMatrices.Add(parent >= 0 ? m_bindMatrices.GetAt(parent) * local : local);
            if (firstBlock) {
                const CMatrix4& absolute = m_bindMatrices.GetAt(blockStart + node);
                CBone* bone = m_state.bones.GetAt(m_firstBone + node);
                bone->x = absolute[12], bone->y = absolute[13], bone->z = absolute[14];
            }
        }
    }

    void ReadTriangles() {
        FindSection("triangles", "The file doesn't contain triangles");
        bool firstTriangle = true;
        std::string previousTexture;
        for (NextSectionToken(); m_token != "end"; NextSectionToken()) {
            if (IsSmdComment(m_token)) {
                m_text.SkipLine();
                continue;
            }
            m_text.SkipLine();
            if (firstTriangle || m_token != previousTexture) StartRun(m_token);
            firstTriangle = false;
            ReadTriangle();
            previousTexture = m_token;
        }
        if (m_group != nullptr) CElementSplitter(m_group, m_state);
    }

    // A new group with a new material named after the texture.
    void StartRun(const std::string& texture) {
        if (m_group != nullptr) CElementSplitter(m_group, m_state);
        auto* material = new CMaterial();
        auto resolved = m_texturePaths.find(texture);
        if (resolved == m_texturePaths.end())
            resolved = m_texturePaths.emplace(texture, ResolveTexturePath(m_folder, texture)).first;
        material->LoadTexture(resolved->second);
        material->SetName(texture);
        m_doc.materials.Add(material);
        m_group = new CGroup();
        m_group->name = texture;
        m_group->material = material;
        m_state.groups.Add(m_group);
    }

    void ReadTriangle() {
        CVertex* corners[3];
        CVector3 positions[3], normals[3];
        CTexCoord coords[3];
        for (int c = 0; c < 3; ++c) {
            m_text.ReadNumberLine(m_cornerBone, m_cornerValues, 8);
            const float* v = m_cornerValues;
            if (m_cornerBone < -1 || m_cornerBone >= m_nodeCount)
                throw CExchangeError("SMD corner names a bone that is not in the file");
            positions[c] = CVector3(v[0], v[2], -v[1]);
            normals[c] = CVector3(v[3], v[5], -v[4]);
            coords[c] = CTexCoord(v[6], v[7]);
            const bool repeatsCorner = (c >= 1 && positions[c] == positions[0]) || (c == 2 && positions[c] == positions[1]);
            corners[c] = repeatsCorner ? nullptr : FindVertex(positions[c]);
            if (corners[c] == nullptr) corners[c] = NewVertex(positions[c]);
        }
        auto* triangle = new CTriangle(corners[0], corners[1], corners[2], normals[0], normals[1], normals[2]);
        for (int c = 0; c < 3; ++c) triangle->texCoords[c] = coords[c];
        m_group->AddTriangle(triangle);
    }

    CVertex* FindVertex(const CVector3& p) const {
        SPositionKey key;
        if (!SmdReaderMakeKey(p, key)) return nullptr;
        const auto it = m_vertexAt.find(key);
        return it == m_vertexAt.end() ? nullptr : it->second;
    }

    // A vertex of this import at p with the corner's bone; the working state
    // owns it at once, so a failed read leaves nothing unowned.
    CVertex* NewVertex(const CVector3& p) {
        auto* vertex = new CVertex(p.x, p.y, p.z, false);
        vertex->boneIndex = m_cornerBone < 0 ? -1 : static_cast<int32_t>(m_firstBone + m_cornerBone);
        m_state.vertices.Add(vertex);
        SPositionKey key;
        if (SmdReaderMakeKey(p, key)) m_vertexAt.emplace(key, vertex);  // the first at a position stays
        return vertex;
    }

    CZelkDoc& m_doc;
    CState& m_state;
    CSmdText m_text;
    std::string m_folder;
    int m_firstBone;
    int m_nodeCount = 0;
    std::vector<int> m_parents;  // per node, as the file indexes them
    std::string m_token;
    CGrowArray<CMatrix4> m_bindMatrices;
    // Numbers a line lacks keep the previous line's values.
    int64_t m_lineIndex = 0;
    float m_boneValues[6] = {0, 0, 0, 0, 0, 0};
    int64_t m_cornerBone = 0;
    float m_cornerValues[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    CGroup* m_group = nullptr;
    std::unordered_map<SPositionKey, CVertex*, SPositionHash> m_vertexAt;
    // Each texture name is looked up in the folder once per import.
    std::unordered_map<std::string, std::string> m_texturePaths;
};

}  // namespace

void ReadSmd(CZelkDoc& doc, std::string_view text, const std::string& folder) {
    CSmdReader(doc, text, folder).Read();
}
