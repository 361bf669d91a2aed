/*
 * Builds the byte images of the three Pelmar exports and writes each one with WriteExportBytes.
 * The skeleton and floor images are written straight from the bones or from every corner of every
 * group. The model image first merges equal corner records through CRecordTable and stores each
 * corner's record index in its triangle's corner-index slot. It then writes the triangles as those
 * indices, followed by groups, nodes, walls, fences, bones, doors, the floor and the outlines. In
 * the model file, groups named "_floor", "_occupied" and "_empty" are kept out of the records and
 * triangle lists and appear only in their own sections.
 */
#include "exchange/PelmarFiles.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "document/ZelkDoc.h"
#include "exchange/BinaryData.h"
#include "exchange/ConvexHullXZ.h"
#include "exchange/ExchangeFrame.h"
#include "model/Bone.h"
#include "model/Node.h"
#include "model/Triangle.h"
#include "model/Wall.h"

namespace {

const char* const kFloorName = "_floor";
const char* const kOccupiedName = "_occupied";
const char* const kEmptyName = "_empty";

// Names are compared exactly, so "_Floor" or "_floor " counts as an ordinary group.
bool IsSpecial(const CGroup* group) {
    return group->name == kFloorName || group->name == kOccupiedName || group->name == kEmptyName;
}

// The comma operator evaluates left to right, so the order is always x, y, z.
void Position(CBinaryWriter& out, float x, float y, float z) { out.F32(x), out.F32(y), out.F32(z); }

// The bits of a float for exact comparison: -0 is 0; false for NaN, which
// equals nothing.
bool FloatKey(float value, uint32_t& bits) {
    if (std::isnan(value)) return false;
    const float v = value == 0.0f ? 0.0f : value;
    std::memcpy(&bits, &v, sizeof(bits));
    return true;
}

// One corner of the model file: position, corner normal, uv and bone.
struct SVertexRecord {
    // Holds x, y, z, then the corner normal's x, y, z, then u and v, in the order they are
    // written.
    float fields[8];
    int32_t bone;
};

struct SRecordKey {
    uint32_t bits[8];
    int32_t bone;
    // Comparing bits is exact only because FloatKey has already folded -0 into 0 and refused NaN.
    bool operator==(const SRecordKey& o) const { return std::memcmp(bits, o.bits, sizeof(bits)) == 0 && bone == o.bone; }
};

bool MakeKey(const SVertexRecord& record, SRecordKey& key) {
    for (int i = 0; i < 8; ++i)
        if (!FloatKey(record.fields[i], key.bits[i])) return false;
    key.bone = record.bone;
    return true;
}

// The first record of each key: a flat open-addressed table (linear
// probing) of record indices, kept at most half full and compared against
// the records themselves, so a lookup touches one short run of slots and
// one record, and the export stays near linear on large models.
class CRecordTable {
public:
    // The slot count starts as a power of two, and Grow only doubles it, so masking with size - 1
    // is a valid modulo.
    explicit CRecordTable(const std::vector<SVertexRecord>& records) : m_records(records), m_slots(1024, -1) {}

    // The index of the record equal to key; when there is none, index (the
    // record about to be appended with this key) is entered and returned.
    int FindOrAdd(const SRecordKey& key, int index) {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
            const int found = m_slots[slot];
            // Nothing is ever removed, so an empty slot ends the probe run: the key is absent.
            if (found < 0) break;
            SRecordKey other;
            // The key is rebuilt from the stored record; entered records never hold NaN, so
            // MakeKey succeeds here.
            MakeKey(m_records[static_cast<size_t>(found)], other);
            if (other == key) return found;
        }
        // The table grows before the table would pass half full; with 1024 slots, entering the
        // 513th key gives 2 * 513 = 1026 > 1024 and doubles it to 2048. Grow runs before the new
        // index is entered, so it reads only records that were already appended.
        if (2 * (m_count + 1) > m_slots.size()) Grow();
        // The table probes afresh, because the slot reached above is stale once Grow has rehashed.
        Enter(key, index);
        ++m_count;
        return index;
    }

private:
    static size_t Hash(const SRecordKey& k) {
        uint64_t h = static_cast<uint32_t>(k.bone);
        // The bone and each of the eight bit patterns are mixed in turn; the final shift folds
        // high bits down, since the mask keeps only the low ones.
        for (uint32_t b : k.bits) h = (h ^ b) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    void Enter(const SRecordKey& key, int index) {
        const size_t mask = m_slots.size() - 1;
        size_t slot = Hash(key) & mask;
        while (m_slots[slot] >= 0) slot = (slot + 1) & mask;
        m_slots[slot] = index;
    }
    void Grow() {
        // The doubled, empty vector is swapped in, so old holds the previous slots to re-enter.
        std::vector<int> old(2 * m_slots.size(), -1);
        old.swap(m_slots);
        for (int index : old)
            if (index >= 0) {
                SRecordKey key;
                MakeKey(m_records[static_cast<size_t>(index)], key);
                Enter(key, index);
            }
    }

    // This holds a reference to the vector itself, so appends made after construction are seen by
    // later lookups.
    const std::vector<SVertexRecord>& m_records;
    std::vector<int> m_slots;  // record index, -1 for an empty slot
    size_t m_count = 0;
};

// The merged vertex records of the ordinary groups; each corner's record
// index goes into its triangle's corner-index slot. Records equal in all
// nine fields are one (the first kept).
std::vector<SVertexRecord> BuildVertexRecords(CZelkDoc& doc) {
    std::vector<SVertexRecord> records;
    size_t corners = 0;
    for (const CGroup* group : doc.workingState->groups)
        if (!IsSpecial(group)) corners += 3 * static_cast<size_t>(group->triangles.GetSize());
    // The reserve covers the case where no corners merge.
    records.reserve(corners);
    CRecordTable first(records);
    const int boneCount = doc.workingState->bones.GetSize();
    for (CGroup* group : doc.workingState->groups) {
        if (IsSpecial(group)) continue;
        for (CTriangle* t : group->triangles)
            for (int c = 0; c < 3; ++c) {
                const CVertex* v = t->vertices[c];
                const CVector3& n = t->cornerNormals[c];
                const SVertexRecord record = {{v->x, v->y, v->z, n.x, n.y, n.z, t->texCoords[c].u, t->texCoords[c].v},
                                              v->BoneIndexIn(boneCount)};
                const int next = static_cast<int>(records.size());
                SRecordKey key;
                // A record with a NaN equals none: it is always new.
                const int index = MakeKey(record, key) ? first.FindOrAdd(key, next) : next;
                // FindOrAdd returns next only for a key it has not seen, so only then is the
                // record appended.
                if (index == next) records.push_back(record);
                // PelmarModelBytes writes these slots as the triangle list, so they must be filled
                // before that list is written.
                t->cornerIndices[c] = index;
            }
    }
    return records;
}

// The outline of a group: its corners without exact duplicates (the first
// kept), reduced to their hull in the x-z plane. Points without a finite x
// and z have no place on a ground plan and are left out.
CGrowArray<CVector3> Outline(const CGroup& group) {
    CGrowArray<CVector3> points;
    struct SPointHash {
        // The hash mixes the three bit patterns; equality of the arrays decides membership.
        size_t operator()(const std::array<uint32_t, 3>& k) const { return k[0] * 73856093u ^ k[1] * 19349663u ^ k[2] * 83492791u; }
    };
    std::unordered_map<std::array<uint32_t, 3>, int, SPointHash> seen;
    for (const CTriangle* t : group.triangles)
        for (const CVertex* v : t->vertices) {
            if (!std::isfinite(v->x) || !std::isfinite(v->z)) continue;
            std::array<uint32_t, 3> key;
            // A NaN y gives no key, so such a point skips the duplicate check and is always added.
            if (FloatKey(v->x, key[0]) && FloatKey(v->y, key[1]) && FloatKey(v->z, key[2])) {
                if (!seen.emplace(key, 0).second) continue;
            }
            points.Add(v->GetPosition());
        }
    ComputeConvexHullXZ(points);
    return points;
}

void WriteOutlines(CBinaryWriter& out, const CZelkDoc& doc, const char* name) {
    std::vector<const CGroup*> groups;
    for (const CGroup* group : doc.workingState->groups)
        if (group->name == name) groups.push_back(group);
    // The output is the number of groups with that name, then, for each group, its point count and
    // points.
    out.I32(static_cast<int32_t>(groups.size()));
    for (const CGroup* group : groups) {
        const CGrowArray<CVector3> outline = Outline(*group);
        out.I32(outline.GetCount());
        for (int i = 0; i < outline.GetCount(); ++i) Position(out, outline.GetAt(i).x, outline.GetAt(i).y, outline.GetAt(i).z);
    }
}

}  // namespace

std::vector<uint8_t> PelmarSkeletonBytes(const CZelkDoc& doc) {
    CBinaryWriter out;
    const CObjArray<CBone>& bones = doc.workingState->bones;
    // Each bone's parent index comes before its position here; the model file writes the reverse
    // order.
    out.I32(bones.GetSize());
    for (const CBone* bone : bones) {
        out.I32(bone->parentIndex);
        Position(out, bone->x, bone->y, bone->z);
    }
    return out.Data();
}

std::vector<uint8_t> PelmarFloorBytes(const CZelkDoc& doc) {
    CBinaryWriter out;
    // Each triangle takes 36 bytes: three corners of three float32s.
    out.Reserve(4 + 36 * static_cast<size_t>(doc.GetTriangleCount(false)));
    out.I32(3 * doc.GetTriangleCount(false));
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (const CVertex* v : t->vertices) Position(out, v->x, v->y, v->z);
    return out.Data();
}

std::vector<uint8_t> PelmarModelBytes(CZelkDoc& doc, bool buildVariant) {
    const CState& state = *doc.workingState;
    CBinaryWriter out;
    out.LengthText("version9");
    // Without a group, or a material on the first, the path is empty.
    const CGroup* firstGroup = state.groups.IsEmpty() ? nullptr : state.groups.GetAt(0);
    out.LengthText(firstGroup != nullptr && firstGroup->material != nullptr ? firstGroup->material->GetTexturePath() : "");

    const std::vector<SVertexRecord> records = BuildVertexRecords(doc);
    // Each record is 36 bytes: eight floats and the bone.
    out.Reserve(4 + 36 * records.size() + 4 + 36 * static_cast<size_t>(doc.GetTriangleCount(false)));
    out.I32(static_cast<int32_t>(records.size()));
    for (const SVertexRecord& record : records) {
        for (float field : record.fields) out.F32(field);
        out.I32(record.bone);
    }
    // Ordinary groups are walked in document order, the same order BuildVertexRecords used. That
    // way the triangle list lines up with the record indices already stored.
    std::vector<const CGroup*> ordinary;
    int triangleCount = 0;
    for (const CGroup* group : state.groups)
        if (!IsSpecial(group)) {
            ordinary.push_back(group);
            triangleCount += group->triangles.GetSize();
        }
    out.I32(triangleCount);
    for (const CGroup* group : ordinary)
        for (const CTriangle* t : group->triangles)
            for (int c = 0; c < 3; ++c) out.I32(t->cornerIndices[c]);
    out.I32(static_cast<int32_t>(ordinary.size()));
    // This is a running offset into the triangle list; groups of 4 and 6 triangles write (4, 0)
    // and (6, 4).
    int firstTriangle = 0;
    for (const CGroup* group : ordinary) {
        out.I32(group->triangles.GetSize());
        out.I32(firstTriangle);
        firstTriangle += group->triangles.GetSize();
        CVector3 centre;
        // An empty group has no bounds and writes a default-constructed centre.
        if (!group->triangles.IsEmpty()) {
            const CVector3 max = group->GetBoundsMax(false), min = group->GetBoundsMin(false);
            centre = CVector3((max.x + min.x) * 0.5f, (max.y + min.y) * 0.5f, (max.z + min.z) * 0.5f);
        }
        Position(out, centre.x, centre.y, centre.z);
        if (buildVariant) {
            out.LengthText(group->resource);
            out.U8(group->milestone ? 1 : 0);
        }
    }
    out.I32(state.nodes.GetSize());
    for (const CNode* node : state.nodes) Position(out, node->x, node->y, node->z);
    int walls = 0;
    // The count uses the same test as the loop below, so it matches the number of wall records
    // written.
    for (const CWall* wall : state.walls) walls += wall->buildPart != -2 && wall->buildPart != -3 ? 1 : 0;
    out.I32(walls);
    for (const CWall* wall : state.walls) {
        if (wall->buildPart == -2 || wall->buildPart == -3) continue;
        Position(out, wall->x1, wall->y1, wall->z1);
        Position(out, wall->x2, wall->y2, wall->z2);
        out.I32(wall->buildPart);
    }
    out.I32(state.fences.GetSize());
    for (const CWall* fence : state.fences) {
        Position(out, fence->x1, fence->y1, fence->z1);
        Position(out, fence->x2, fence->y2, fence->z2);
    }
    out.I32(state.bones.GetSize());
    for (const CBone* bone : state.bones) {
        Position(out, bone->x, bone->y, bone->z);
        out.I32(bone->parentIndex);
    }
    out.I32(state.doors.GetSize());
    for (const CBone* door : state.doors) {
        Position(out, door->x, door->y, door->z);
        out.U8(door->reversed ? 1 : 0);
        out.F32(door->angle);
        out.I32(door->reserved);
        out.U8(door->paired ? 1 : 0);
    }
    // The last group named "_floor" is the floor.
    const CGroup* floor = nullptr;
    for (const CGroup* group : state.groups)
        if (group->name == kFloorName) floor = group;
    // Without a "_floor" group, only a zero count is written.
    out.I32(floor == nullptr ? 0 : floor->triangles.GetSize());
    if (floor != nullptr)
        for (const CTriangle* t : floor->triangles)
            for (const CVertex* v : t->vertices) Position(out, v->x, v->y, v->z);
    WriteOutlines(out, doc, kOccupiedName);
    WriteOutlines(out, doc, kEmptyName);
    return out.Data();
}

bool IsPelmarBuildPath(const std::string& path) {
    // A path shorter than six characters cannot equal ".build", so this branch is false for such
    // paths.
    return path.size() >= 6 ? path.compare(path.size() - 6, 6, ".build") == 0 : path == ".build";
}

bool WritePelmarSkeleton(const CZelkDoc& doc, const std::string& path) { return WriteExportBytes(path, PelmarSkeletonBytes(doc)); }

bool WritePelmarFloor(const CZelkDoc& doc, const std::string& path) { return WriteExportBytes(path, PelmarFloorBytes(doc)); }

bool WritePelmarModel(CZelkDoc& doc, const std::string& path) {
    // The build variant follows from the chosen path alone, as in "city.build".
    return WriteExportBytes(path, PelmarModelBytes(doc, IsPelmarBuildPath(path)));
}

std::string PelmarProposedName(const CZelkDoc& doc) {
    std::string title = doc.GetTitle();
    // ".zlm" is matched ignoring case, so "House.ZLM" proposes "House". A title of fewer than four
    // characters is kept as it is.
    if (title.size() >= 4) {
        std::string ending = title.substr(title.size() - 4);
        for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".zlm") title.erase(title.size() - 4);
    }
    return title;
}
