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
#include <vector>

#include "document/NormalsAround.h"
#include "document/ZelkDoc.h"
#include "model/DistinctNormalSum.h"
#include "model/Triangle.h"
#include "model/ShownNormal.h"
#include "platform/FlatPointerMap.h"
#include "platform/HostServices.h"

namespace {

// Smoothed normals count face normals equal within this once, as the
// vertices' own normals and the whole model's do.
constexpr float kSameSmoothedNormalTolerance = 0.0001f;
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

// The little-endian field at a byte offset the caller has checked.
uint32_t FieldAt(const std::vector<uint8_t>& bytes, size_t offset) {
    const uint8_t* at = bytes.data() + offset;
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int32_t>(FieldAt(bytes, offset));
}
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return std::bit_cast<float>(FieldAt(bytes, offset));
}

// Where one block's records lie in the clipboard bytes.
struct SPastedBlock {
    size_t vertexRecords = 0;  // byte offset of the first vertex record
    size_t vertexCount = 0;
    size_t triangleRecords = 0;  // byte offset of the first triangle record
    size_t triangleCount = 0;
};

// Walks the block's count fields and reports running past its end instead
// of reading there.
class CBlockReader {
public:
    explicit CBlockReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t Position() const { return m_position; }
    // A count field; one that claims more records than the bytes left can
    // hold is refused before anything is reserved for it.
    bool Count(size_t recordSize, size_t& count) {
        if (m_bytes.size() - m_position < kFieldSize) return false;
        const int32_t value = IntAt(m_bytes, m_position);
        m_position += kFieldSize;
        if (value < 0 || static_cast<size_t>(value) > (m_bytes.size() - m_position) / recordSize) return false;
        count = static_cast<size_t>(value);
        return true;
    }
    // Passes over records that Count has found room for.
    void Skip(size_t count, size_t recordSize) { m_position += count * recordSize; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

// Every block's place in the bytes, or false when any count, size or corner
// index does not fit. Bytes after the last block are ignored (a clipboard
// may hand back a rounded-up size). Of the records Paste uses the
// positions, the corner indices and the texture coordinates: pasted
// vertices have no bone, and corner normals are recomputed after pasting.
bool ParseClipboardBlock(const std::vector<uint8_t>& bytes, std::vector<SPastedBlock>& blocks) {
    CBlockReader reader(bytes);
    size_t blockCount = 0;
    // Every block needs at least its two count fields.
    if (!reader.Count(2 * kFieldSize, blockCount)) return false;
    blocks.resize(blockCount);
    for (SPastedBlock& block : blocks) {
        if (!reader.Count(kVertexRecordSize, block.vertexCount)) return false;
        block.vertexRecords = reader.Position();
        reader.Skip(block.vertexCount, kVertexRecordSize);
        if (!reader.Count(kTriangleRecordSize, block.triangleCount)) return false;
        block.triangleRecords = reader.Position();
        reader.Skip(block.triangleCount, kTriangleRecordSize);
        for (size_t t = 0; t < block.triangleCount; ++t)
            for (size_t c = 0; c < 3; ++c) {
                const int32_t corner = IntAt(bytes, block.triangleRecords + t * kTriangleRecordSize + c * kFieldSize);
                if (corner < 0 || static_cast<size_t>(corner) >= block.vertexCount) return false;
            }
    }
    return true;
}

// The pasted triangles in the order made, with each corner's place in the
// list of pasted vertices that carry triangles.
struct SPastedTriangles {
    std::vector<CTriangle*> triangles;
    std::vector<uint32_t> cornerSlots;  // three per triangle
};

// ComputeNormals on every pasted vertex that carries triangles, when
// every pasted triangle is smoothed; false, with nothing written, when one is
// not. A pasted vertex's triangle list holds the pasted triangles that use
// it, in the order made, once per corner: a vertex whose triangles all lie
// in one smoothing group gets the sum of their distinct face normals (near
// repeats counted once, CDistinctNormalSum), normalized, as the one pass
// over its list would give; only a vertex in several
// smoothing groups takes the passes over its list. The face normals are
// read in one sweep over the triangles instead of once per corner through
// each vertex's list.
bool ComputePastedNormals(const SPastedTriangles& pasted, const std::vector<CVertex*>& corners) {
    std::vector<const CSmoothingGroup*> groupOf(corners.size(), nullptr);
    std::vector<uint8_t> mixed(corners.size(), 0);
    // Each vertex's face normals, in the pasted order, one run per vertex.
    std::vector<uint32_t> start(corners.size() + 1, 0);
    for (size_t t = 0; t < pasted.triangles.size(); ++t) {
        const CTriangle* triangle = pasted.triangles[t];
        if (triangle->smoothingGroup == nullptr) return false;
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t slot = pasted.cornerSlots[3 * t + c];
            if (groupOf[slot] == nullptr) groupOf[slot] = triangle->smoothingGroup;
            else if (groupOf[slot] != triangle->smoothingGroup) mixed[slot] = 1;
            ++start[slot + 1];
        }
    }
    for (size_t slot = 0; slot < corners.size(); ++slot) start[slot + 1] += start[slot];
    std::vector<CVector3> faces(start.back());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t t = 0; t < pasted.triangles.size(); ++t)
        for (size_t c = 0; c < 3; ++c) faces[next[pasted.cornerSlots[3 * t + c]]++] = pasted.triangles[t]->faceNormal;
    std::vector<CVector3> sums(corners.size());
    CDistinctNormalSum distinct(kSameSmoothedNormalTolerance);
    for (size_t slot = 0; slot < corners.size(); ++slot) {
        if (mixed[slot] != 0) {
            corners[slot]->ComputeNormals();
            continue;
        }
        distinct.Clear();
        for (uint32_t at = start[slot]; at < start[slot + 1]; ++at) distinct.Add(faces[at]);
        sums[slot] = AverageDirection(distinct.Sum());
        corners[slot]->normal = sums[slot];
    }
    for (size_t t = 0; t < pasted.triangles.size(); ++t) {
        CTriangle* triangle = pasted.triangles[t];
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t slot = pasted.cornerSlots[3 * t + c];
            if (mixed[slot] == 0) triangle->cornerNormals[c] = CornerNormalOf(sums[slot], triangle->faceNormal);
        }
    }
    return true;
}

}  // namespace

// --- Copy ----------------------------------------------------------------------

std::vector<uint8_t> CZelkDoc::BuildClipboardBlock() const {
    // Copied vertices: selected-list order, only those a selected triangle
    // uses. Their numbers sit in one flat table sized once for the whole
    // list: a node per vertex would cost an allocation each, slow in the
    // scattered heap of a long session.
    std::vector<const CVertex*> copied;
    copied.reserve(static_cast<size_t>(selectedVertices.GetSize()));
    CFlatPointerMap<int32_t> indexOf;
    indexOf.Reserve(static_cast<size_t>(selectedVertices.GetSize()));
    for (const CVertex* vertex : selectedVertices) {
        if (!vertex->AnyTriangleSelected()) continue;
        indexOf.Insert(vertex, static_cast<int32_t>(copied.size()));
        copied.push_back(vertex);
    }
    // Copied triangles: selected ones of visible groups with three copied
    // corners, each with its corners' numbers.
    std::vector<const CTriangle*> triangles;
    std::vector<int32_t> cornerNumbers;
    for (const CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        for (const CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            const int32_t* numbers[3];
            bool allCopied = true;
            for (size_t c = 0; c < 3 && allCopied; ++c) {
                numbers[c] = indexOf.Find(triangle->vertices[c]);
                allCopied = numbers[c] != nullptr;
            }
            if (!allCopied) continue;
            triangles.push_back(triangle);
            for (const int32_t* number : numbers) cornerNumbers.push_back(*number);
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
    for (size_t t = 0; t < triangles.size(); ++t) {
        const CTriangle* triangle = triangles[t];
        for (size_t c = 0; c < 3; ++c) writer.Int(cornerNumbers[3 * t + c]);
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
    // The empty "Paste" smoothing group goes again with the other empty
    // groups once the pasted triangles are in their own.
    CreateSmoothingGroup("Paste");
    // One group per block, all made before any triangle: the groups list
    // comes out the same, and no host call sees triangles linked to the
    // smoothing group below before it is listed.
    std::vector<CGroup*> groups;
    for (size_t b = 0; b < blocks.size(); ++b) groups.push_back(GetGroup(CreateGroup("Paste")));
    // What selecting the pasted groups and moving the selection to a new
    // smoothing group would do, done as each triangle is made: every pasted
    // triangle is selected with its corners and goes into the new smoothing
    // group in group order, as the only selected triangles of visible
    // groups (SelectNone above). Its face normal is computed while its
    // corners are at hand; nothing moves them before the normals below.
    auto* pastedSmoothing = new CSmoothingGroup();
    // The pasted vertices that carry triangles, in list order.
    std::vector<CVertex*> corners;
    SPastedTriangles pasted;
    size_t pastedVertices = 0;
    size_t pastedTriangles = 0;
    for (const SPastedBlock& block : blocks) {
        pastedVertices += block.vertexCount;
        pastedTriangles += block.triangleCount;
    }
    workingState->vertices.Items().reserve(workingState->vertices.Items().size() + pastedVertices);
    pastedSmoothing->triangles.Items().reserve(pastedTriangles);
    pasted.triangles.reserve(pastedTriangles);
    pasted.cornerSlots.reserve(3 * pastedTriangles);
    std::vector<CGroup*> filledGroups;
    CTriangle* anyPasted = nullptr;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const SPastedBlock& block = blocks[b];
        CGroup* group = groups[b];
        const size_t base = workingState->vertices.Items().size();
        // Each new vertex's triangle list is reserved at its final size.
        auto cornerAt = [&](size_t t, size_t c) {
            return static_cast<size_t>(IntAt(bytes, block.triangleRecords + t * kTriangleRecordSize + c * kFieldSize));
        };
        std::vector<size_t> uses(block.vertexCount, 0);
        for (size_t t = 0; t < block.triangleCount; ++t)
            for (size_t c = 0; c < 3; ++c) ++uses[cornerAt(t, c)];
        std::vector<uint32_t> slotOf(block.vertexCount, 0);
        for (size_t v = 0; v < block.vertexCount; ++v) {
            const size_t record = block.vertexRecords + v * kVertexRecordSize;
            // Selected when it carries a triangle (that triangle selects it).
            auto* vertex = new CVertex(FloatAt(bytes, record), FloatAt(bytes, record + kFieldSize),
                                       FloatAt(bytes, record + 2 * kFieldSize), uses[v] != 0);
            vertex->triangles.Reserve(uses[v]);
            AddVertex(vertex);
            if (uses[v] == 0) continue;
            slotOf[v] = static_cast<uint32_t>(corners.size());
            corners.push_back(vertex);
        }
        group->triangles.Items().reserve(block.triangleCount);
        const std::vector<CVertex*>& all = workingState->vertices.Items();
        for (size_t t = 0; t < block.triangleCount; ++t) {
            auto* triangle = new CTriangle(all[base + cornerAt(t, 0)], all[base + cornerAt(t, 1)],
                                           all[base + cornerAt(t, 2)]);
            pasted.triangles.push_back(triangle);
            for (size_t c = 0; c < 3; ++c) pasted.cornerSlots.push_back(slotOf[cornerAt(t, c)]);
            group->AddTriangle(triangle);
            pastedSmoothing->AddTriangle(triangle);
            triangle->selected = true;
            triangle->ComputeFaceNormal();
            // Texture coordinates follow the three corner indices and nine normal floats.
            const size_t coords = block.triangleRecords + t * kTriangleRecordSize + 12 * kFieldSize;
            for (size_t c = 0; c < 3; ++c)
                triangle->texCoords[c] =
                    CTexCoord(FloatAt(bytes, coords + 2 * c * kFieldSize), FloatAt(bytes, coords + (2 * c + 1) * kFieldSize));
            anyPasted = triangle;
        }
        if (block.triangleCount != 0) filledGroups.push_back(group);
    }

    // The new smoothing group is listed (the empty "Paste" one and the empty
    // groups go), and then split at creases. Its corner normals are not
    // averaged: every pasted triangle has its corners among the selected
    // vertices, whose normals are recomputed below, so nothing would see them.
    AddPastedSmoothingGroup(pastedSmoothing, filledGroups);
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
    if (selectedVertices.Items() != corners || !ComputePastedNormals(pasted, corners))
        RecomputeNormalsAroundVertices(selectedVertices.Items());
    Host().RedrawViews();
    SaveState("Paste");
    return true;
}

// --- Duplicate -----------------------------------------------------------------

void CZelkDoc::OnEditDuplicate() {
    if (IsSelectionEmpty(false)) return;

    // The k-th new vertex copies the k-th entry of the selected-vertex list;
    // the copies are found in one flat table, as Copy's numbers are.
    CFlatPointerMap<CVertex*> copyOf;
    copyOf.Reserve(static_cast<size_t>(selectedVertices.GetSize()));
    for (CVertex* vertex : selectedVertices) {
        auto* copy = new CVertex(vertex->x, vertex->y, vertex->z, true);
        AddVertex(copy);
        copyOf.Insert(vertex, copy);
    }
    // A triangle is duplicated when it is selected and its three corners are
    // in the selected-vertex list.
    auto duplicates = [&](const CTriangle* triangle) {
        if (!triangle->selected) return false;
        for (const CVertex* corner : triangle->vertices)
            if (!copyOf.Contains(corner)) return false;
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
            auto* triangle = new CTriangle(*copyOf.Find(from->vertices[0]), *copyOf.Find(from->vertices[1]),
                                           *copyOf.Find(from->vertices[2]));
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
    // The copies share no vertex with their sources: a smoothed copy
    // averages over the copies alone.
    RecomputeNormalsAroundVertices(selectedVertices.Items());
    Host().RedrawViews();
    SaveState("Duplicate");
}
