// Copy, Paste and Duplicate of the Edit menu. Copy and Paste exchange the
// selected triangles with their vertices through the host's private
// clipboard format: one byte block of little-endian 32-bit fields,
//   block count, then per block: n, n vertex records (x, y, z float, bone
//   int32), m, m triangle records (3 corner indices int32, 3 x 3 corner
//   normal floats, 3 x 2 texture coordinate floats).
// Paste checks the whole block before it builds anything: the block may
// come from any program.
#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/NormalsAround.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

constexpr size_t kFieldSize = 4;
constexpr size_t kVertexRecordSize = 16;
constexpr size_t kTriangleRecordSize = 72;

// --- writing ---------------------------------------------------------------

class CBlockWriter {
public:
    explicit CBlockWriter(size_t size) { m_bytes.reserve(size); }
    void Int(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    void Float(float value) { Int(std::bit_cast<int32_t>(value)); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// --- reading ---------------------------------------------------------------

// Reads fields off the block and reports running past its end instead of
// reading there.
class CBlockReader {
public:
    explicit CBlockReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t Remaining() const { return m_bytes.size() - m_position; }
    bool Int(int32_t& value) {
        if (Remaining() < kFieldSize) return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(m_bytes[m_position + i]) << (8 * i);
        m_position += kFieldSize;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool Float(float& value) {
        int32_t bits = 0;
        if (!Int(bits)) return false;
        value = std::bit_cast<float>(bits);
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

struct SPastedTriangle {
    int32_t corners[3];
    CTexCoord texCoords[3];
};

struct SPastedBlock {
    std::vector<CVector3> positions;
    std::vector<SPastedTriangle> triangles;
};

// A count field that claims more records than the bytes left can hold is
// refused before anything is reserved for it.
bool ReadCount(CBlockReader& reader, size_t recordSize, int32_t& count) {
    if (!reader.Int(count) || count < 0) return false;
    return static_cast<size_t>(count) <= reader.Remaining() / recordSize;
}

bool ReadTriangle(CBlockReader& reader, int32_t vertexCount, SPastedTriangle& triangle) {
    for (int32_t& corner : triangle.corners)
        if (!reader.Int(corner) || corner < 0 || corner >= vertexCount) return false;
    float unusedNormal = 0.0f;  // corner normals are recomputed after pasting
    for (int i = 0; i < 9; ++i)
        if (!reader.Float(unusedNormal)) return false;
    for (CTexCoord& coord : triangle.texCoords)
        if (!reader.Float(coord.u) || !reader.Float(coord.v)) return false;
    return true;
}

bool ReadBlock(CBlockReader& reader, SPastedBlock& block) {
    int32_t vertexCount = 0;
    if (!ReadCount(reader, kVertexRecordSize, vertexCount)) return false;
    block.positions.resize(static_cast<size_t>(vertexCount));
    for (CVector3& position : block.positions) {
        int32_t unusedBone = 0;  // pasted vertices have no bone
        if (!reader.Float(position.x) || !reader.Float(position.y) || !reader.Float(position.z) ||
            !reader.Int(unusedBone))
            return false;
    }
    int32_t triangleCount = 0;
    if (!ReadCount(reader, kTriangleRecordSize, triangleCount)) return false;
    block.triangles.resize(static_cast<size_t>(triangleCount));
    for (SPastedTriangle& triangle : block.triangles)
        if (!ReadTriangle(reader, vertexCount, triangle)) return false;
    return true;
}

// The whole clipboard block, or false when any count, size or corner index
// does not fit. Bytes after the last block are ignored (a clipboard may
// hand back a rounded-up size).
bool ParseClipboardBlock(const std::vector<uint8_t>& bytes, std::vector<SPastedBlock>& blocks) {
    CBlockReader reader(bytes);
    int32_t blockCount = 0;
    // Every block needs at least its two count fields.
    if (!ReadCount(reader, 2 * kFieldSize, blockCount)) return false;
    blocks.resize(static_cast<size_t>(blockCount));
    for (SPastedBlock& block : blocks)
        if (!ReadBlock(reader, block)) return false;
    return true;
}

}  // namespace

// --- Copy ----------------------------------------------------------------------

std::vector<uint8_t> CZelkDoc::BuildClipboardBlock() const {
    // Copied vertices: selected-list order, only those a selected triangle uses.
    std::vector<const CVertex*> copied;
    std::unordered_map<const CVertex*, int32_t> indexOf;
    for (const CVertex* vertex : selectedVertices) {
        if (!vertex->AnyTriangleSelected()) continue;
        indexOf.emplace(vertex, static_cast<int32_t>(copied.size()));
        copied.push_back(vertex);
    }
    // Copied triangles: selected ones of visible groups with three copied corners.
    std::vector<const CTriangle*> triangles;
    for (const CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        for (const CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            bool allCopied = true;
            for (const CVertex* corner : triangle->vertices) allCopied = allCopied && indexOf.count(corner) != 0;
            if (allCopied) triangles.push_back(triangle);
        }
    }

    CBlockWriter writer(3 * kFieldSize + kVertexRecordSize * copied.size() +
                        kTriangleRecordSize * triangles.size());
    writer.Int(1);
    writer.Int(static_cast<int32_t>(copied.size()));
    for (const CVertex* vertex : copied) {
        writer.Float(vertex->x);
        writer.Float(vertex->y);
        writer.Float(vertex->z);
        writer.Int(vertex->boneIndex);
    }
    writer.Int(static_cast<int32_t>(triangles.size()));
    for (const CTriangle* triangle : triangles) {
        for (const CVertex* corner : triangle->vertices) writer.Int(indexOf.at(corner));
        for (const CVector3& normal : triangle->cornerNormals) {
            writer.Float(normal.x);
            writer.Float(normal.y);
            writer.Float(normal.z);
        }
        for (const CTexCoord& coord : triangle->texCoords) {
            writer.Float(coord.u);
            writer.Float(coord.v);
        }
    }
    return writer.Take();
}

void CZelkDoc::OnEditCopy() {
    // The clipboard is emptied first, so copying nothing leaves it empty.
    Host().ClearClipboard();
    if (IsSelectionEmpty(false)) return;
    Host().SetClipboardBlock(BuildClipboardBlock());
}

// --- Paste ---------------------------------------------------------------------

void CZelkDoc::OnEditPaste() {
    std::optional<std::vector<uint8_t>> block = Host().GetClipboardBlock();
    if (!block) {
        // No geometry on the clipboard: the selection is dropped, nothing recorded.
        SelectNone();
        return;
    }
    PasteClipboardBlock(*block);
}

bool CZelkDoc::PasteClipboardBlock(const std::vector<uint8_t>& bytes) {
    std::vector<SPastedBlock> blocks;
    if (!ParseClipboardBlock(bytes, blocks)) return false;

    SelectNone();
    // The new triangles would pass through this group only to leave it for
    // the one below at once, and it goes as soon as it is empty: they are
    // not entered in it.
    CreateSmoothingGroup("Paste");
    // The pasted vertices that carry triangles, in list order.
    std::vector<CVertex*> corners;
    size_t pastedVertices = 0;
    for (const SPastedBlock& block : blocks) pastedVertices += block.positions.size();
    workingState->vertices.Items().reserve(workingState->vertices.Items().size() + pastedVertices);
    CTriangle* anyPasted = nullptr;
    for (const SPastedBlock& block : blocks) {
        CGroup* group = GetGroup(CreateGroup("Paste"));
        const int base = workingState->vertices.GetSize();
        // Each new vertex's triangle list is reserved at its final size.
        std::vector<size_t> uses(block.positions.size(), 0);
        for (const SPastedTriangle& record : block.triangles)
            for (int32_t corner : record.corners) ++uses[static_cast<size_t>(corner)];
        for (size_t v = 0; v < block.positions.size(); ++v) {
            const CVector3& p = block.positions[v];
            auto* vertex = new CVertex(p.x, p.y, p.z, false);
            vertex->triangles.Items().reserve(uses[v]);
            AddVertex(vertex);
            if (uses[v] != 0) corners.push_back(vertex);
        }
        group->triangles.Items().reserve(block.triangles.size());
        for (const SPastedTriangle& record : block.triangles) {
            auto* triangle = new CTriangle(workingState->vertices.GetAt(base + record.corners[0]),
                                           workingState->vertices.GetAt(base + record.corners[1]),
                                           workingState->vertices.GetAt(base + record.corners[2]));
            group->AddTriangle(triangle);
            for (int c = 0; c < 3; ++c) triangle->texCoords[c] = record.texCoords[c];
            anyPasted = triangle;
        }
        group->SelectAll(true);
    }

    // The pasted triangles move into one new smoothing group (the empty
    // "Paste" one and the empty groups go), which is then split at creases.
    // The new group's corner normals are not averaged: every pasted triangle
    // has its corners among the selected vertices, whose normals are
    // recomputed below, so nothing would see them.
    MoveSelectionToNewSmoothingGroup(false);
    if (anyPasted != nullptr && anyPasted->smoothingGroup != nullptr) {
        anyPasted->smoothingGroup->AutoSplit(
            45.0f, [this](const std::string& name) { return CreateSmoothingGroupEx(name, true); });
        DeleteEmptyGroups();
    }
    RebuildSelection();
    // Every face normal is current (positions have not changed since the
    // normals above). When the selection is exactly the pasted corners, their
    // triangles are the pasted ones, whose corners they all are: each
    // vertex's corner normals once give what recomputing around each of them
    // would, provided every one of those triangles is smoothed.
    const bool allSmoothed = std::all_of(corners.begin(), corners.end(), [](const CVertex* vertex) {
        return std::all_of(vertex->triangles.begin(), vertex->triangles.end(),
                           [](const CTriangle* triangle) { return triangle->smoothingGroup != nullptr; });
    });
    if (allSmoothed && selectedVertices.Items() == corners) {
        for (CVertex* vertex : corners) ComputeVertexNormals(vertex);
    } else {
        RecomputeNormalsAroundVertices(selectedVertices.Items());
    }
    Host().RedrawViews();
    SaveState("Paste");
    return true;
}

// --- Duplicate -----------------------------------------------------------------

void CZelkDoc::OnEditDuplicate() {
    if (IsSelectionEmpty(false)) return;

    // The k-th new vertex copies the k-th entry of the selected-vertex list.
    std::unordered_map<const CVertex*, CVertex*> copyOf;
    for (CVertex* vertex : selectedVertices) {
        auto* copy = new CVertex(vertex->x, vertex->y, vertex->z, true);
        AddVertex(copy);
        copyOf.emplace(vertex, copy);
    }
    // A triangle is duplicated when it is selected and its three corners are
    // in the selected-vertex list.
    auto duplicates = [&](const CTriangle* triangle) {
        if (!triangle->selected) return false;
        for (const CVertex* corner : triangle->vertices)
            if (copyOf.count(corner) == 0) return false;
        return true;
    };

    std::vector<CGroup*> sources;
    for (CGroup* group : workingState->groups)
        if (group->visible && std::any_of(group->triangles.begin(), group->triangles.end(), duplicates))
            sources.push_back(group);

    std::vector<CGroup*> created;
    for (CGroup* source : sources) {
        CGroup* group = GetGroup(CreateGroup(source->name + " - Duplicate"));
        group->material = source->material;
        created.push_back(group);
    }
    for (size_t s = 0; s < sources.size(); ++s) {
        for (CTriangle* from : sources[s]->triangles) {
            if (!duplicates(from)) continue;
            auto* triangle = new CTriangle(copyOf.at(from->vertices[0]), copyOf.at(from->vertices[1]),
                                           copyOf.at(from->vertices[2]));
            for (int c = 0; c < 3; ++c) triangle->texCoords[c] = from->texCoords[c];
            triangle->faceNormal = from->faceNormal;
            if (from->smoothingGroup != nullptr) {
                from->smoothingGroup->AddTriangle(triangle);
                for (int c = 0; c < 3; ++c) triangle->cornerNormals[c] = from->cornerNormals[c];
            } else {
                for (CVector3& normal : triangle->cornerNormals) normal = from->faceNormal;
            }
            created[s]->AddTriangle(triangle);
        }
    }

    // The copies are not in the old selected-vertex list, so they stay selected.
    SelectNone();
    for (CGroup* group : created) group->SelectAll(true);
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Duplicate");
}
