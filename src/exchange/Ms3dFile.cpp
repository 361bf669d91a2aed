#include "exchange/Ms3dFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "document/PackedMesh.h"
#include "document/SmoothingNormals.h"
#include "document/ZelkDoc.h"
#include "exchange/BinaryData.h"
#include "exchange/ExchangeFrame.h"
#include "model/DistinctNormalSum.h"
#include "model/ShownNormal.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

const char kIdentifier[] = "MS3D000000";
constexpr int kVersion = 4;
// Bytes of a vertex record (flags, position, bone, reference count) and of a
// triangle record (flags, three indices, nine normal components, three s,
// three t, smoothing group, group).
constexpr size_t kVertexSize = 1 + 12 + 1 + 1;
constexpr size_t kTriangleSize = 2 + 6 + 36 + 12 + 12 + 1 + 1;

void ReadColour(CBinaryReader& in, float* colour) {
    for (int i = 0; i < 4; ++i) colour[i] = in.F32();
}

// The smoothing groups "0" .. "31" of one import, made when first used.
// Each is made with room for the triangles it will hold (sizes[value]).
class CSmoothingTable {
public:
    CSmoothingTable(CZelkDoc& doc, const size_t* sizes) : m_doc(doc), m_sizes(sizes) {}
    CSmoothingGroup* Get(uint8_t value) {
        if (value >= 32) return nullptr;
        if (m_groups[value] == nullptr) {
            m_groups[value] = m_doc.workingState->smoothingGroups.GetAt(m_doc.CreateSmoothingGroup(std::to_string(value)));
            m_groups[value]->triangles.Items().reserve(m_sizes[value]);
        }
        return m_groups[value];
    }

private:
    CZelkDoc& m_doc;
    const size_t* m_sizes;
    CSmoothingGroup* m_groups[32] = {};
};

// A section's record count, refused when that many records of at least
// recordSize bytes cannot fit in what is left: a damaged count then costs
// no memory for records the file cannot hold.
uint16_t Count(CBinaryReader& in, size_t recordSize) {
    const uint16_t count = in.U16();
    if (count * recordSize > in.Left()) throw CExchangeError("MS3D file ends inside a section");
    return count;
}

// Where the vertex and triangle records of a file lie: checked against the
// file's size, decoded only when used.
struct SRecordSections {
    const uint8_t* vertices = nullptr;
    uint16_t vertexCount = 0;
    const uint8_t* triangles = nullptr;
    uint16_t triangleCount = 0;
};

void DecodeVertex(const uint8_t* r, CMs3dModel::SVertex& v) {
    v.flags = r[0];
    for (int k = 0; k < 3; ++k) v.position[k] = LoadF32(r + 1 + 4 * k);
    v.boneId = static_cast<int8_t>(r[13]);
    v.referenceCount = r[14];
}

void DecodeTriangle(const uint8_t* r, CMs3dModel::STriangle& t) {
    t.flags = LoadU16(r);
    for (int k = 0; k < 3; ++k) t.vertexIndices[k] = LoadU16(r + 2 + 2 * k);
    for (int k = 0; k < 9; ++k) t.normals[k] = LoadF32(r + 8 + 4 * k);
    for (int k = 0; k < 3; ++k) t.s[k] = LoadF32(r + 44 + 4 * k);
    for (int k = 0; k < 3; ++k) t.t[k] = LoadF32(r + 56 + 4 * k);
    t.smoothingGroup = r[68];
    t.groupIndex = r[69];
}

// Reads a file up to and including the materials: the vertex and triangle
// sections as places in data (the bulk of a file, each checked against the
// bytes left once), the groups and materials decoded. false for another
// identifier or version; CExchangeError when the bytes end inside a record.
bool ScanMs3d(const uint8_t* data, size_t size, SRecordSections& records, std::vector<CMs3dModel::SGroup>& groups,
              std::vector<CMs3dModel::SMaterial>& materials) {
    CBinaryReader in(data, size);
    // Another file is refused; the start of an MS3D file cut short is one
    // that ends early.
    const size_t present = std::min<size_t>(size, 10);
    if (present > 0 && std::memcmp(data, kIdentifier, present) != 0) return false;
    in.Skip(10);
    if (in.I32() != kVersion) return false;
    records.vertexCount = Count(in, kVertexSize);
    records.vertices = in.Records(records.vertexCount, kVertexSize);
    records.triangleCount = Count(in, kTriangleSize);
    records.triangles = in.Records(records.triangleCount, kTriangleSize);
    groups.resize(Count(in, 1 + 32 + 2 + 1));
    for (CMs3dModel::SGroup& g : groups) {
        g.flags = in.U8();
        g.name = in.FixedText(32);
        g.triangleIndices.resize(Count(in, 2));
        for (uint16_t& index : g.triangleIndices) index = in.U16();
        g.materialIndex = in.I8();
    }
    materials.resize(Count(in, 361));
    for (CMs3dModel::SMaterial& m : materials) {
        m.name = in.FixedText(32);
        ReadColour(in, m.ambient);
        ReadColour(in, m.diffuse);
        ReadColour(in, m.specular);
        ReadColour(in, m.emissive);
        m.shininess = in.F32();
        m.transparency = in.F32();
        m.mode = in.U8();
        m.texture = in.FixedText(128);
        m.alphaMap = in.FixedText(128);
        for (float* colour : {m.ambient, m.diffuse, m.specular, m.emissive}) colour[3] = m.transparency;
    }
    return true;
}

}  // namespace

void CMs3dModel::Clear() {
    m_vertices.clear();
    m_triangles.clear();
    m_groups.clear();
    m_materials.clear();
}

bool CMs3dModel::Load(const uint8_t* data, size_t size) {
    Clear();
    SRecordSections records;
    try {
        if (!ScanMs3d(data, size, records, m_groups, m_materials)) {
            Clear();
            return false;
        }
    } catch (...) {
        Clear();
        throw;
    }
    m_vertices.resize(records.vertexCount);
    for (size_t i = 0; i < m_vertices.size(); ++i) DecodeVertex(records.vertices + i * kVertexSize, m_vertices[i]);
    m_triangles.resize(records.triangleCount);
    for (size_t i = 0; i < m_triangles.size(); ++i)
        DecodeTriangle(records.triangles + i * kTriangleSize, m_triangles[i]);
    return true;
}

namespace {

// The corner indices of the triangle record r.
void CornersOf(const uint8_t* r, uint16_t* corners) {
    for (int c = 0; c < 3; ++c) corners[c] = LoadU16(r + 2 + 2 * c);
}

bool SharesACorner(const uint16_t* corners) {
    return corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2];
}

// The triangles each vertex, group and smoothing group will hold, so every
// list is made at its final size instead of grown one triangle at a time.
struct SImportSizes {
    std::vector<uint32_t> vertexUses;
    std::vector<size_t> groupSizes;
    size_t smoothingSizes[32] = {};
};

// What the import will make, worked out from the file's records in one pass
// before anything is made: every triangle and vertex index checked, so a
// file that names one that does not exist is refused before the model is
// touched; the sizes of the lists; and the normals of the triangles and
// vertices, so that each object is written once, when made. The normals are
// worked out in arrays (positions, corners, smoothing groups and face
// normals; each vertex's triangles one run of an index array; per vertex
// its normal in each smoothing group around it), with the sums of
// CZelkDoc::CalculateNormals, term for term in the same order (a vertex's
// triangles in the order it will list them, its smoothing groups in list
// order), so the results are the same bits. The imported vertices and
// smoothing groups are new, so nothing outside the import takes part in them.
class CImportPlan {
public:
    // The triangles in the order the import makes them: group after group,
    // those on one vertex twice left out. Throws CExchangeError for an index
    // that names nothing.
    CImportPlan(const SRecordSections& records, const std::vector<CMs3dModel::SGroup>& groups) {
        const size_t vertexCount = records.vertexCount;
        ReadPositions(records.vertices, vertexCount);
        PlanTriangles(records, groups);
        m_first.resize(vertexCount + 1);
        m_first[0] = 0;
        for (size_t i = 0; i < vertexCount; ++i) m_first[i + 1] = m_first[i] + m_sizes.vertexUses[i];
        m_around.resize(m_first.back());
        m_ranksAround.assign(vertexCount, 0);
        std::vector<uint32_t> next(m_first.begin(), m_first.end() - 1);
        for (size_t k = 0; k < m_triangles.size(); ++k) {
            const STriangle& t = m_triangles[k];
            for (uint16_t corner : t.corners) {
                m_around[next[corner]++] = static_cast<uint32_t>(k);
                if (t.rank >= 0) m_ranksAround[corner] |= uint32_t{1} << t.rank;
            }
        }
        m_runStart.resize(vertexCount + 1);
        m_runStart[0] = 0;
        m_runs.reserve(vertexCount);
        for (size_t v = 0; v < vertexCount; ++v) {
            AverageAround(v);
            m_runStart[v + 1] = static_cast<uint32_t>(m_runs.size());
        }
    }

    const SImportSizes& Sizes() const { return m_sizes; }
    size_t TriangleCount() const { return m_triangles.size(); }

    // The normal vertex v keeps: that of the last listed smoothing group it
    // is in; null when it is in none (its normal is left as it is).
    const CVector3* VertexNormal(size_t v) const {
        return m_runStart[v] == m_runStart[v + 1] ? nullptr : &m_runs[m_runStart[v + 1] - 1].normal;
    }
    // The place of the k-th triangle's smoothing group among those the
    // import makes, -1 for none.
    int32_t SmoothingRank(size_t k) const { return m_triangles[k].rank; }
    // The face normal of the k-th triangle made.
    const CVector3& FaceNormal(size_t k) const { return m_triangles[k].face; }
    // Its normal at corner c: that of the corner vertex in the triangle's
    // smoothing group, its face normal when it is in none.
    CVector3 CornerNormal(size_t k, int c) const {
        const STriangle& t = m_triangles[k];
        if (t.rank < 0) return CornerNormalOf(CVector3(), t.face);
        const size_t v = t.corners[c];
        size_t run = m_runStart[v];
        while (m_runs[run].rank != t.rank) ++run;
        return CornerNormalOf(m_runs[run].normal, t.face);
    }

private:
    struct STriangle {
        uint16_t corners[3];
        int8_t rank;  // -1 for no smoothing group
        CVector3 face;
    };
    // A vertex's normal in the smoothing group of that rank.
    struct SRun {
        int8_t rank;
        CVector3 normal;
    };

    void ReadPositions(const uint8_t* vertexRecords, size_t count) {
        m_positions.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* r = vertexRecords + i * kVertexSize;
            m_positions[i] = CVector3(LoadF32(r + 1), LoadF32(r + 5), LoadF32(r + 9));
        }
    }

    // The kept triangles with their smoothing ranks and face normals, and
    // the sizes, checking every index. Smoothing groups are listed in the
    // order the import first uses them.
    void PlanTriangles(const SRecordSections& records, const std::vector<CMs3dModel::SGroup>& groups) {
        m_sizes.vertexUses.assign(records.vertexCount, 0);
        m_sizes.groupSizes.reserve(groups.size());
        size_t listed = 0;
        for (const CMs3dModel::SGroup& group : groups) listed += group.triangleIndices.size();
        m_triangles.reserve(listed);
        int8_t rankOf[32];
        std::fill(std::begin(rankOf), std::end(rankOf), int8_t{-1});
        int8_t ranks = 0;
        for (const CMs3dModel::SGroup& group : groups) {
            size_t kept = 0;
            for (uint16_t index : group.triangleIndices) {
                if (index >= records.triangleCount)
                    throw CExchangeError("MS3D group names a triangle that does not exist");
                const uint8_t* r = records.triangles + static_cast<size_t>(index) * kTriangleSize;
                uint16_t corners[3];
                CornersOf(r, corners);
                for (uint16_t corner : corners)
                    if (corner >= records.vertexCount)
                        throw CExchangeError("MS3D triangle names a vertex that does not exist");
                if (SharesACorner(corners)) continue;
                ++kept;
                for (uint16_t corner : corners) ++m_sizes.vertexUses[corner];
                STriangle& t = m_triangles.emplace_back();
                std::copy(corners, corners + 3, t.corners);
                t.rank = -1;
                if (r[68] < 32) {
                    ++m_sizes.smoothingSizes[r[68]];
                    if (rankOf[r[68]] < 0) rankOf[r[68]] = ranks++;
                    t.rank = rankOf[r[68]];
                }
                t.face = CTriangle::FaceNormalOf(m_positions[corners[0]], m_positions[corners[1]],
                                                 m_positions[corners[2]]);
            }
            m_sizes.groupSizes.push_back(kept);
        }
    }

    // The vertex's normal in each smoothing group around it, in rank order.
    void AverageAround(size_t v) {
        const uint32_t* first = m_around.data() + m_first[v];
        const uint32_t* last = m_around.data() + m_first[v + 1];
        uint32_t ranks = m_ranksAround[v];
        for (int8_t rank = 0; ranks != 0; ++rank, ranks >>= 1) {
            if ((ranks & 1) == 0) continue;
            m_sum.Clear();
            for (const uint32_t* k = first; k != last; ++k)
                if (m_triangles[*k].rank == rank) m_sum.Add(m_triangles[*k].face);
            m_runs.push_back({rank, AverageDirection(m_sum.Sum())});
        }
    }

    std::vector<CVector3> m_positions;
    std::vector<uint32_t> m_first;        // per vertex, its first entry of m_around; one more at the end
    std::vector<uint32_t> m_around;       // the triangles of each vertex in the order made
    std::vector<uint32_t> m_ranksAround;  // per vertex, a bit for each smoothing group around it
    std::vector<STriangle> m_triangles;
    SImportSizes m_sizes;
    std::vector<uint32_t> m_runStart;     // per vertex, its first run; one more at the end
    std::vector<SRun> m_runs;
    CDistinctNormalSum m_sum{0.0001f};
};

// Fills packed, the undo record of a triangle just made, on the vertices
// of those file indices (the model's first vertices), in the smoothing
// group at that place of the list (-1 for none).
void PackTriangle(const CTriangle& t, const uint16_t* corners, int32_t smoothingGroup, SPackedTriangle& packed) {
    for (int c = 0; c < 3; ++c) {
        packed.corners[c] = corners[c];
        packed.cornerNormals[c] = t.cornerNormals[c];
        packed.texCoords[2 * c] = t.texCoords[c].u;
        packed.texCoords[2 * c + 1] = t.texCoords[c].v;
    }
    packed.smoothingGroup = smoothingGroup;
    packed.faceNormal = t.faceNormal;
    packed.selected = t.selected;
    packed.visible = t.visible;
}

}  // namespace

// The model is built from the file's vertex and triangle records and the
// plan worked out from them, without a decoded copy of the records: each is
// read where it is used.
bool ReadMs3d(CZelkDoc& doc, const uint8_t* data, size_t size, const std::string& path, const std::string& folder,
              std::shared_ptr<SPackedMesh>* undoMesh) {
    SRecordSections records;
    std::vector<CMs3dModel::SGroup> groups;
    std::vector<CMs3dModel::SMaterial> materials;
    if (!ScanMs3d(data, size, records, groups, materials)) throw CExchangeMessage("Could not open file " + path);
    const CImportPlan plan(records, groups);
    const SImportSizes& sizes = plan.Sizes();
    CState& state = *doc.workingState;
    const bool noTrianglesBefore = doc.GetTriangleCount(false) == 0;
    // Into an empty model the import's records are the whole model's.
    std::unique_ptr<SPackedMesh> packed;
    if (undoMesh != nullptr && noTrianglesBefore && state.vertices.IsEmpty()) {
        packed = std::make_unique<SPackedMesh>();
        packed->vertices.reserve(records.vertexCount);
        packed->triangles.reserve(plan.TriangleCount());
    }
    const int base = state.vertices.GetSize();
    const int materialBase = doc.materials.GetSize();
    state.vertices.Items().reserve(state.vertices.Items().size() + records.vertexCount);
    for (int i = 0; i < records.vertexCount; ++i) {
        const uint8_t* r = records.vertices + static_cast<size_t>(i) * kVertexSize;
        auto* vertex = new CVertex(LoadF32(r + 1), LoadF32(r + 5), LoadF32(r + 9), false);
        if (const CVector3* normal = plan.VertexNormal(static_cast<size_t>(i))) vertex->normal = *normal;
        vertex->triangles.Reserve(sizes.vertexUses[static_cast<size_t>(i)]);
        state.vertices.Add(vertex);
        if (packed) packed->vertices.push_back({vertex->x, vertex->y, vertex->z, vertex->boneIndex, vertex->selected, vertex->visible});
    }
    for (const CMs3dModel::SMaterial& record : materials) {
        auto* material = new CMaterial();
        material->SetName(record.name);
        doc.materials.Add(material);
        // An empty text names no texture (joined to the folder it would name the folder).
        if (!record.texture.empty()) material->LoadTexture(ResolveTexturePath(folder, record.texture));
    }
    CSmoothingTable smoothing(doc, sizes.smoothingSizes);
    CVertex* const* vertexList = state.vertices.Items().data();
    size_t made = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const CMs3dModel::SGroup& record = groups[g];
        auto* group = new CGroup();
        group->name = record.name;
        if (record.materialIndex >= 0) group->material = doc.GetMaterial(record.materialIndex + materialBase);
        group->triangles.Items().reserve(sizes.groupSizes[g]);
        state.groups.Add(group);
        // The closing steps of the import delete the groups left empty.
        if (packed && sizes.groupSizes[g] > 0) packed->groupSizes.push_back(static_cast<uint32_t>(sizes.groupSizes[g]));
        // Every index was checked by the plan.
        for (uint16_t index : record.triangleIndices) {
            const uint8_t* r = records.triangles + static_cast<size_t>(index) * kTriangleSize;
            uint16_t corners[3];
            CornersOf(r, corners);
            // A triangle on one vertex twice is dropped before it links to any.
            if (SharesACorner(corners)) continue;
            CVertex* const vertices[3] = {vertexList[base + corners[0]], vertexList[base + corners[1]],
                                          vertexList[base + corners[2]]};
            const CVector3 cornerNormals[3] = {plan.CornerNormal(made, 0), plan.CornerNormal(made, 1),
                                               plan.CornerNormal(made, 2)};
            CTexCoord coords[3];
            for (int c = 0; c < 3; ++c) coords[c] = CTexCoord(LoadF32(r + 44 + 4 * c), 1.0f - LoadF32(r + 56 + 4 * c));
            CSmoothingGroup* smoothingGroup = smoothing.Get(r[68]);
            // Made unlinked, then added to each list it belongs in, in the
            // order the linking constructor and AddTriangle would add it.
            auto* triangle = new CTriangle(vertices[0], vertices[1], vertices[2], group, smoothingGroup, cornerNormals,
                                           plan.FaceNormal(made), coords, false, true);
            if (packed) PackTriangle(*triangle, corners, plan.SmoothingRank(made), packed->triangles.emplace_back());
            ++made;
            for (CVertex* corner : vertices) corner->triangles.Add(triangle);
            if (smoothingGroup != nullptr) smoothingGroup->triangles.Add(triangle);
            group->triangles.Add(triangle);
        }
    }
    doc.UpdateIsEmpty();
    if (packed) *undoMesh = std::move(packed);
    return noTrianglesBefore;
}

void ImportMs3d(CZelkDoc& doc, SImportSource& source) {
    source.normalsCurrent =
        ReadMs3d(doc, source.bytes.data(), source.bytes.size(), source.path, source.folder, &source.undoMesh);
}

std::string Ms3dRefusal(const CZelkDoc& doc) {
    const CState& state = *doc.workingState;
    constexpr int kMax16 = 65535;
    bool tooLarge = state.vertices.GetSize() > kMax16 || state.groups.GetSize() > kMax16 ||
                    doc.materials.GetSize() > kMax16 || doc.GetTriangleCount(false) > kMax16;
    for (const CGroup* group : state.groups) {
        if (group->triangles.GetSize() > kMax16) tooLarge = true;
        if (group->material != nullptr && doc.GetMaterialIndex(group->material) > 127) tooLarge = true;
    }
    return tooLarge ? "Model too large for the MS3D format" : "";
}

std::string Ms3dExportPath(const std::string& chosen) {
    std::string ending = chosen.size() > 5 ? chosen.substr(chosen.size() - 5) : chosen;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".ms3d" ? chosen : chosen + ".ms3d";
}

bool WriteMs3dFile(CZelkDoc& doc, const std::string& path) {
    const std::string refusal = Ms3dRefusal(doc);
    if (!refusal.empty()) {
        Host().MessageBox(refusal, "", EMsgIcon::None, EMsgButtons::Ok);
        return false;
    }
    CWaitCursor wait;
    CState& state = *doc.workingState;
    CBinaryWriter out;
    out.Bytes(kIdentifier, 10);
    out.I32(kVersion);
    out.U16(static_cast<uint16_t>(state.vertices.GetSize()));
    for (int i = 0; i < state.vertices.GetSize(); ++i) {
        CVertex* v = state.vertices.GetAt(i);
        v->StoreIndexInTriangles(i);
        out.U8(0);
        out.F32(v->x), out.F32(v->y), out.F32(v->z);
        out.I8(-1);
        out.U8(static_cast<uint8_t>(v->triangles.GetSize() & 0xFF));
    }
    std::unordered_map<const CSmoothingGroup*, int> smoothingIndex;
    for (int i = 0; i < state.smoothingGroups.GetSize(); ++i) smoothingIndex[state.smoothingGroups.GetAt(i)] = i;
    out.U16(static_cast<uint16_t>(doc.GetTriangleCount(false)));
    for (int g = 0; g < state.groups.GetSize(); ++g)
        for (const CTriangle* t : state.groups.GetAt(g)->triangles) {
            out.U16(0);
            for (int c = 0; c < 3; ++c) out.U16(static_cast<uint16_t>(t->cornerIndices[c]));
            for (const CVector3& n : t->cornerNormals) out.F32(n.x), out.F32(n.y), out.F32(n.z);
            for (int c = 0; c < 3; ++c) out.F32(t->texCoords[c].u);
            for (int c = 0; c < 3; ++c) out.F32(1.0f - t->texCoords[c].v);
            uint8_t smoothingByte = 31;
            if (t->smoothingGroup != nullptr) {
                const auto it = smoothingIndex.find(t->smoothingGroup);
                if (it != smoothingIndex.end() && it->second < 31) smoothingByte = static_cast<uint8_t>(it->second + 1);
            }
            out.U8(smoothingByte);
            out.U8(static_cast<uint8_t>(g & 0xFF));
        }
    out.U16(static_cast<uint16_t>(state.groups.GetSize()));
    int written = 0;
    for (const CGroup* group : state.groups) {
        out.U8(0);
        out.FixedText(group->name, 32);
        out.U16(static_cast<uint16_t>(group->triangles.GetSize()));
        for (int i = 0; i < group->triangles.GetSize(); ++i) out.U16(static_cast<uint16_t>(written++));
        out.I8(static_cast<int8_t>(group->material == nullptr ? 0 : std::max(0, doc.GetMaterialIndex(group->material))));
    }
    out.U16(static_cast<uint16_t>(doc.materials.GetSize()));
    for (const CMaterial* material : doc.materials) {
        out.FixedText(material->GetName(), 32);
        const float colours[4][4] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        for (const auto& colour : colours)
            for (float component : colour) out.F32(component);
        out.F32(0);  // shininess
        out.F32(1);  // transparency
        out.U8(0);   // mode
        out.FixedText(material->GetTexturePath(), 128);
        out.FixedText("", 128);
    }
    // An empty keyframer.
    out.F32(0), out.F32(0), out.I32(1), out.U16(0);
    return WriteExportBytes(path, out.Data());
}
