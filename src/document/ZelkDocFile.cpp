// The native ".zlm" file: layout, open, save, save as and merge.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "document/LargeBlockAllocator.h"
#include "document/PackedMesh.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/DistinctNormalSum.h"
#include "model/ModelArchiveContext.h"
#include "model/ModelRecords.h"
#include "model/PictureDecoder.h"
#include "model/Triangle.h"
#include "model/ShownNormal.h"
#include "platform/Archive.h"
#include "platform/FileBytes.h"
#include "platform/HostServices.h"
#include "platform/ProgramPaths.h"

namespace {

constexpr int32_t kVersionOldest = 0x0027E319;
constexpr int32_t kVersionViewports = 0x018EDEFC;
constexpr int32_t kVersionNodesAndWalls = 0x018EDEFD;
constexpr int32_t kVersionFences = 0x018EDEFE;
constexpr int32_t kVersionBones = 0x018EDEFF;
constexpr int32_t kVersionDoors = 0x018EDF00;
constexpr int32_t kVersionAnimations = 0x018EDF01;
constexpr int32_t kVersionWritten = kVersionAnimations;

const char* const kWrongVersion = "Wrong file version or file corrupted";

bool IsAcceptedVersion(int32_t version) {
    return version == kVersionOldest || (version >= kVersionViewports && version <= kVersionAnimations);
}

std::vector<SFileFilter> NativeFileFilters() {
    return {{"Zelk Files (*.zlm)", "*.zlm"}, {"All files(*.*)", "*.*"}};
}

// True when the file (whose bytes are given) reads as a picture. A native
// file, or one whose leading bytes match no picture format, is never handed
// to the image library; the rest is decoded in a child process.
bool LoadsAsImage(const std::string& path, const uint8_t* data, size_t size) {
    int32_t version = 0;
    if (size >= 4) std::memcpy(&version, data, 4);
    if (IsAcceptedVersion(version) || !LooksLikePicture(data, size)) return false;
    SDecodedPicture picture;
    return DecodePictureFile(path, picture);
}

// Enough of a file's start to tell a picture (whose mark may lie a couple
// of kilobytes in) or a native file's version.
constexpr size_t kFileHeadBytes = 4096;

std::string TooLargeToOpenText(const std::string& path) {
    return "The file " + path + " is too large to open (more than " + std::to_string(kMaxModelFileBytes >> 20) +
           " MB).";
}

// The bytes of a file being opened. A large file is read into a block of
// the allocator of the undo steps' large arrays, which keeps a block given
// back for the next one of its size: opening the file again, or another
// of about its size, then reads into memory whose pages are there already,
// instead of into a new buffer whose every page faults in on the way.
// Smaller files, and a file that grows while it is read, go into a vector.
class COpenedFileBytes {
public:
    COpenedFileBytes() = default;
    ~COpenedFileBytes() { ReleaseBlock(); }
    COpenedFileBytes(const COpenedFileBytes&) = delete;
    COpenedFileBytes& operator=(const COpenedFileBytes&) = delete;

    // ReadFileBytesUpTo, into the block or the vector.
    EFileRead Read(const std::string& path, uint64_t maxSize) {
        auto room = [this, maxSize](size_t capacity) -> uint8_t* {
            // A file over the limit goes to the vector's read, which refuses it.
            if (capacity < kLargeBlockBytes || capacity - 1 > maxSize) return nullptr;
            try {
                m_block = AllocateLargeBlock(capacity);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            m_capacity = capacity;
            return static_cast<uint8_t*>(m_block);
        };
        if (ReadFileBytesInto(path, room, m_size)) {
            m_data = static_cast<const uint8_t*>(m_block);
            return EFileRead::Read;
        }
        ReleaseBlock();
        const EFileRead read = ReadFileBytesUpTo(path, maxSize, m_bytes);
        m_data = m_bytes.data();
        m_size = m_bytes.size();
        return read;
    }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void ReleaseBlock() {
        ReleaseLargeBlock(m_block, m_capacity);
        m_block = nullptr;
    }

    void* m_block = nullptr;
    size_t m_capacity = 0;
    std::vector<uint8_t> m_bytes;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// A rest-pose key for a bone that an animation had no key for.
CAnimation::Frame::Key RestKey(CBone* bone) {
    CAnimation::Frame::Key key;
    key.Bone = bone;
    key.Position = CVector3(bone->x, bone->y, bone->z);
    return key;
}

bool SameKey(const CAnimation::Frame::Key& a, const CAnimation::Frame::Key& b) {
    return a.Bone == b.Bone && a.Matrix == b.Matrix && a.Rotation.x == b.Rotation.x && a.Rotation.y == b.Rotation.y &&
           a.Rotation.z == b.Rotation.z && a.Rotation.w == b.Rotation.w && a.Position.x == b.Position.x &&
           a.Position.y == b.Position.y && a.Position.z == b.Position.z;
}

// The frame's keys moved to start at key at of the joined skeleton: the
// joined skeleton's rest keys, shared, with the frame's own keys set beside
// them where they differ. A frame then costs about what it held, not a key
// per bone of the other model.
void JoinFrameKeys(CAnimationKeys& keys, int at, const std::shared_ptr<const CAnimationKeys::Block>& joinedRest) {
    const CAnimationKeys old = keys;
    keys.Clear();
    keys.Share(joinedRest);
    for (int k = 0; k < old.GetCount(); ++k) {
        const CAnimation::Frame::Key& key = old.GetAt(k);
        if (!SameKey(key, joinedRest->GetAt(at + k))) keys.SetKey(at + k, key);
    }
}

// The skin positions of the joined vertex list for an animation whose own
// are skin: before and after them the plain positions of the other model's
// vertices. Animations sharing one list share the joined one too.
class CJoinedSkins {
public:
    CJoinedSkins(const CObjArray<CVertex>& before, const CObjArray<CVertex>& after) : m_before(before), m_after(after) {}

    CSkinPositions Join(const CSkinPositions& skin) {
        for (const auto& [source, joined] : m_joined)
            if (source.SharesBlockWith(skin) || (source.GetCount() == 0 && skin.GetCount() == 0)) return joined;
        CGrowArray<CVector3> positions;
        positions.Reserve(m_before.GetSize() + skin.GetCount() + m_after.GetSize());
        for (const CVertex* vertex : m_before) positions.Add(vertex->GetPosition());
        for (int i = 0; i < skin.GetCount(); ++i) positions.Add(skin.GetAt(i));
        for (const CVertex* vertex : m_after) positions.Add(vertex->GetPosition());
        CSkinPositions joined;
        joined = positions;
        m_joined.emplace_back(skin, joined);
        return joined;
    }

private:
    const CObjArray<CVertex>& m_before;
    const CObjArray<CVertex>& m_after;
    std::vector<std::pair<CSkinPositions, CSkinPositions>> m_joined;
};

// Key k of every frame animates bone k, and skin positions follow the vertex
// list. After a merge appends bones and vertices, this document's animations
// get rest keys and positions for the merged ones, and the merged animations
// get them for this document's, in front, so every animation matches the
// joined lists (in memory and after a save and reopen).
void JoinAnimationsForMerge(CObjArray<CAnimation>& ownAnimations, CObjArray<CAnimation>& mergedAnimations,
                            const CObjArray<CBone>& ownBones, const CObjArray<CBone>& mergedBones,
                            const CObjArray<CVertex>& ownVertices, const CObjArray<CVertex>& mergedVertices) {
    if (ownAnimations.IsEmpty() && mergedAnimations.IsEmpty()) return;
    auto joinedRest = std::make_shared<CAnimationKeys::Block>();
    joinedRest->Reserve(ownBones.GetSize() + mergedBones.GetSize());
    for (CBone* bone : ownBones) joinedRest->Add(RestKey(bone));
    for (CBone* bone : mergedBones) joinedRest->Add(RestKey(bone));
    const COwnedObjArray<CVertex> none;
    CJoinedSkins ownSkins(none, mergedVertices), mergedSkins(ownVertices, none);
    for (CAnimation* animation : ownAnimations) {
        for (int f = 0; f < animation->Frames.GetCount(); ++f) {
            CAnimationKeys& keys = animation->Frames.GetAt(f).Keys;
            if (keys.GetCount() > ownBones.GetSize()) continue;
            JoinFrameKeys(keys, 0, joinedRest);
        }
        animation->SkinPositions = ownSkins.Join(animation->SkinPositions);
    }
    for (CAnimation* animation : mergedAnimations) {
        for (int f = 0; f < animation->Frames.GetCount(); ++f) {
            CAnimationKeys& keys = animation->Frames.GetAt(f).Keys;
            if (keys.GetCount() == mergedBones.GetSize()) {
                JoinFrameKeys(keys, ownBones.GetSize(), joinedRest);
                continue;
            }
            // Another count of keys: the own rest keys in front, every key kept.
            CGrowArray<CAnimation::Frame::Key> joined;
            for (CBone* bone : ownBones) joined.Add(RestKey(bone));
            for (int k = 0; k < keys.GetCount(); ++k) joined.Add(keys.GetAt(k));
            keys = joined;
        }
        animation->SkinPositions = mergedSkins.Join(animation->SkinPositions);
    }
}

// Reads the vertex list as records (what CVertex::Serialize reads: x, y, z,
// the selection and, but in schema 1, the bone index), makes the vertices
// into the state's list and keeps their records, as an undo step packs
// them, in mesh.
void ReadVertexRecords(CArchive& ar, CState& state, SPackedMesh& mesh) {
    const uint32_t count = ar.ReadRecordListCount();
    // A vertex takes at least 15 bytes: room for as many as the data holds.
    const size_t room = std::min<size_t>(count, ar.BytesLeft() / 15);
    std::vector<CVertex*>& listed = state.vertices.Items();
    listed.reserve(listed.size() + room);
    mesh.vertices.reserve(room);
    for (uint32_t i = 0; i < count; ++i) {
        const bool withBone = ar.ReadRecordTag(&CVertex::classInfo) != 1;
        const SVertexRecord record =
            DecodeVertexRecord(ar.ReadRecord(withBone ? kVertexRecordSize : kVertexRecordSizeNoBone), withBone);
        const SPackedVertex packed{record.x, record.y, record.z, record.boneIndex, record.selected, true};
        auto vertex = std::make_unique<CVertex>(packed.x, packed.y, packed.z, packed.selected);
        vertex->boneIndex = packed.boneIndex;
        listed.push_back(vertex.get());
        vertex.release();
        mesh.vertices.push_back(packed);
    }
}

// The groups' triangles of a model being read, kept as records until every
// group is read: then their normals are computed on the records, the
// triangles are made from them, and the records go on to be the first undo
// step's.
struct STriangleRecords {
    std::unique_ptr<SPackedMesh> mesh = std::make_unique<SPackedMesh>();
    std::vector<CGroup*> groups;           // the group of each entry of mesh->groupSizes
    std::vector<uint32_t> cornerUses;      // corners on each vertex (its list's size)
    std::vector<uint32_t> smoothingSizes;  // triangles of each smoothing group
};

// Reads a group's triangle list as records: what CTriangle::Serialize
// reads, refused where it refuses.
void ReadTriangleRecords(CArchive& ar, CGroup& group, STriangleRecords& records) {
    SPackedMesh& mesh = *records.mesh;
    const size_t before = mesh.triangles.size();
    const size_t vertexCount = records.cornerUses.size();
    const size_t smoothingCount = records.smoothingSizes.size();
    const uint32_t count = ar.ReadRecordListCount();
    for (uint32_t i = 0; i < count; ++i) {
        ar.ReadRecordTag(&CTriangle::classInfo);
        const STriangleRecord record = DecodeTriangleRecord(ar.ReadRecord(kTriangleRecordSize));
        SPackedTriangle triangle{};
        std::memcpy(triangle.corners, record.corners, sizeof(triangle.corners));
        for (int32_t corner : triangle.corners)
            if (corner < 0 || static_cast<size_t>(corner) >= vertexCount)
                throw CArchiveException("triangle corner index out of range");
        triangle.selected = record.selected;
        const int32_t smoothingIndex = record.smoothingGroup;
        if (smoothingIndex >= 0 && static_cast<size_t>(smoothingIndex) >= smoothingCount)
            throw CArchiveException("triangle smoothing-group index out of range");
        triangle.smoothingGroup = smoothingIndex >= 0 ? smoothingIndex : -1;
        std::memcpy(triangle.texCoords, record.texCoords, sizeof(triangle.texCoords));
        triangle.visible = true;
        mesh.triangles.push_back(triangle);
        for (int32_t corner : triangle.corners) ++records.cornerUses[static_cast<size_t>(corner)];
        if (smoothingIndex >= 0) ++records.smoothingSizes[static_cast<size_t>(smoothingIndex)];
    }
    mesh.groupSizes.push_back(static_cast<uint32_t>(mesh.triangles.size() - before));
    records.groups.push_back(&group);
}

// The face and corner normals that CZelkDoc::CalculateNormals gives the
// triangles made from the records, computed on the records. A smoothed
// corner gets its vertex's average over the smoothing group: the distinct
// face normals of the vertex's triangles in the group (CDistinctNormalSum,
// whatever their order), summed and normalised, or where they cancel out
// the triangle's face normal (CornerNormalOf). Each vertex in
// a smoothing group keeps (in its scratch normal) its average over the last
// of them in the list, as the pass per smoothing group leaves it.
void ComputeRecordNormals(SPackedMesh& mesh, const std::vector<CVertex*>& vertices) {
    auto& triangles = mesh.triangles;
    const auto& positions = mesh.vertices;  // the vertices' records, in list order
    auto position = [&positions](int32_t corner) {
        const SPackedVertex& vertex = positions[static_cast<size_t>(corner)];
        return CVector3(vertex.x, vertex.y, vertex.z);
    };
    bool anySmoothed = false;
    for (SPackedTriangle& triangle : triangles) {
        // CTriangle::ComputeFaceNormal, step for step.
        const CVector3 p0 = position(triangle.corners[0]);
        const CVector3 p1 = position(triangle.corners[1]);
        const CVector3 p2 = position(triangle.corners[2]);
        triangle.faceNormal = (p0 - p1).Cross(p0 - p2).Normalized();
        if (triangle.smoothingGroup < 0) {
            const CVector3 shown = CornerNormalOf(CVector3(), triangle.faceNormal);
            for (CVector3& normal : triangle.cornerNormals) normal = shown;
        } else {
            anySmoothed = true;
        }
    }
    if (!anySmoothed) return;
    // The smoothed triangles around each vertex, in the order read: those
    // around vertex v are around[first[v]] to around[first[v + 1] - 1].
    std::vector<uint32_t> first(vertices.size() + 1, 0);
    for (const SPackedTriangle& triangle : triangles)
        if (triangle.smoothingGroup >= 0)
            for (int32_t corner : triangle.corners) ++first[static_cast<size_t>(corner) + 1];
    for (size_t v = 0; v < vertices.size(); ++v) first[v + 1] += first[v];
    std::vector<uint32_t> around(first.back());
    std::vector<uint32_t> filled(first.begin(), first.end() - 1);
    for (size_t k = 0; k < triangles.size(); ++k)
        if (triangles[k].smoothingGroup >= 0)
            for (int32_t corner : triangles[k].corners) around[filled[static_cast<size_t>(corner)]++] = static_cast<uint32_t>(k);

    CDistinctNormalSum distinct(0.0001f);
    std::vector<int32_t> averaged;  // the vertex's smoothing groups done so far
    for (size_t v = 0; v < vertices.size(); ++v) {
        const uint32_t begin = first[v];
        const uint32_t end = first[v + 1];
        averaged.clear();
        int32_t lastGroup = -1;
        for (uint32_t i = begin; i < end; ++i) {
            const int32_t smoothingGroup = triangles[around[i]].smoothingGroup;
            if (std::find(averaged.begin(), averaged.end(), smoothingGroup) != averaged.end()) continue;
            averaged.push_back(smoothingGroup);
            // No triangle before i is in this group: it would have been averaged there.
            distinct.Clear();
            for (uint32_t j = i; j < end; ++j) {
                const SPackedTriangle& triangle = triangles[around[j]];
                if (triangle.smoothingGroup == smoothingGroup) distinct.Add(triangle.faceNormal);
            }
            const CVector3 sum = AverageDirection(distinct.Sum());
            for (uint32_t j = i; j < end; ++j) {
                SPackedTriangle& triangle = triangles[around[j]];
                if (triangle.smoothingGroup != smoothingGroup) continue;
                for (int c = 0; c < 3; ++c)
                    if (static_cast<size_t>(triangle.corners[c]) == v)
                        triangle.cornerNormals[c] = CornerNormalOf(sum, triangle.faceNormal);
            }
            if (smoothingGroup > lastGroup) {
                lastGroup = smoothingGroup;
                vertices[v]->normal = sum;
            }
        }
    }
}

// Makes the groups' triangles from the records, with the links and lists
// (in the same order) that reading each triangle as an object and
// registering it with its corners and smoothing group gives; every list is
// made at its final size.
void MakeTriangles(const STriangleRecords& records, CState& state) {
    const std::vector<CVertex*>& vertices = state.vertices.Items();
    const std::vector<CSmoothingGroup*>& smoothing = state.smoothingGroups.Items();
    for (size_t v = 0; v < vertices.size(); ++v)
        if (records.cornerUses[v] > 0) vertices[v]->triangles.Reserve(records.cornerUses[v]);
    for (size_t j = 0; j < smoothing.size(); ++j)
        if (records.smoothingSizes[j] > 0) smoothing[j]->triangles.Items().reserve(records.smoothingSizes[j]);
    const SPackedMesh& mesh = *records.mesh;
    size_t next = 0;
    for (size_t g = 0; g < records.groups.size(); ++g) {
        CGroup& group = *records.groups[g];
        const size_t size = mesh.groupSizes[g];
        std::vector<CTriangle*>& made = group.triangles.Items();
        made.reserve(size);
        for (size_t k = 0; k < size; ++k) {
            const SPackedTriangle& from = mesh.triangles[next++];
            CVertex* a = vertices[static_cast<size_t>(from.corners[0])];
            CVertex* b = vertices[static_cast<size_t>(from.corners[1])];
            CVertex* c = vertices[static_cast<size_t>(from.corners[2])];
            CSmoothingGroup* target =
                from.smoothingGroup >= 0 ? smoothing[static_cast<size_t>(from.smoothingGroup)] : nullptr;
            const CTexCoord coords[3] = {{from.texCoords[0], from.texCoords[1]},
                                         {from.texCoords[2], from.texCoords[3]},
                                         {from.texCoords[4], from.texCoords[5]}};
            auto* triangle = new CTriangle(a, b, c, &group, target, from.cornerNormals, from.faceNormal, coords,
                                           from.selected, from.visible);
            made.push_back(triangle);
            a->triangles.Add(triangle);
            b->triangles.Add(triangle);
            c->triangles.Add(triangle);
            if (target != nullptr) target->triangles.Add(triangle);
        }
    }
}

}  // namespace

// --- layout ------------------------------------------------------------------

void CZelkDoc::Serialize(CArchive& ar) {
    CModelArchiveContext context;
    context.vertices = &workingState->vertices;
    context.smoothingGroups = &workingState->smoothingGroups;
    context.materialIndexOf = [this](const CMaterial* material) { return GetMaterialIndex(material); };
    context.materialAt = [this](int index) { return GetMaterial(index); };
    CModelArchiveContext::Scope scope(ar, context);
    CAnimation::ModelScope animationScope(ar, workingState->bones, workingState->vertices);

    if (ar.IsStoring()) {
        ar << kVersionWritten;
        for (int pane = 0; pane < 4; ++pane) {
            SViewportBackground background;
            if (!Host().GetViewportBackground(pane, background)) background = SViewportBackground();
            ar << background.path;
            for (float corner : background.corners) ar << corner;
        }
        ar.WriteObjectList(workingState->vertices);
        ar.WriteObjectList(workingState->smoothingGroups);
        ar.WriteObjectList(materials);
        ar.WriteObjectList(workingState->groups);
        ar.WriteObjectList(workingState->nodes);
        ar.WriteObjectList(workingState->walls);
        ar.WriteObjectList(workingState->fences);
        ar.WriteObjectList(workingState->bones);
        ar.WriteObjectList(workingState->doors);
        ar.WriteObjectList(workingState->animations);
        return;
    }

    m_readMesh.reset();
    int32_t version = 0;
    ar >> version;
    if (!IsAcceptedVersion(version)) throw CArchiveException(kWrongVersion);
    if (version >= kVersionViewports) {
        for (int pane = 0; pane < 4; ++pane) {
            SViewportBackground background;
            ar >> background.path;
            for (float& corner : background.corners) ar >> corner;
            if (!background.path.empty()) Host().SetViewportBackground(pane, background);
        }
    }
    // The vertices and the groups' triangles are read as records; the
    // triangles are made once all are read, with their normals.
    STriangleRecords records;
    ReadVertexRecords(ar, *workingState, *records.mesh);
    ar.ReadObjectList(workingState->smoothingGroups);
    ar.ReadObjectList(materials);
    isEmpty = true;
    records.cornerUses.assign(workingState->vertices.Items().size(), 0);
    records.smoothingSizes.assign(workingState->smoothingGroups.Items().size(), 0);
    // (A triangle takes 43 bytes: no more can follow than the bytes left hold.)
    records.mesh->triangles.reserve(ar.BytesLeft() / (kTriangleRecordSize + 2));
    context.readTriangleList = [&records](CArchive& archive, CGroup& group) {
        ReadTriangleRecords(archive, group, records);
    };
    ar.ReadObjectList(workingState->groups);
    context.readTriangleList = nullptr;
    ComputeRecordNormals(*records.mesh, workingState->vertices.Items());
    MakeTriangles(records, *workingState);
    // The records are the first undo step's, which packs the same values.
    if (records.groups == workingState->groups.Items()) m_readMesh = std::move(records.mesh);
    UpdateIsEmpty();
    Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS);
    if (version >= kVersionNodesAndWalls) {
        ar.ReadObjectList(workingState->nodes);
        ar.ReadObjectList(workingState->walls);
    }
    if (version >= kVersionFences) ar.ReadObjectList(workingState->fences);
    if (version >= kVersionBones) ar.ReadObjectList(workingState->bones);
    if (version >= kVersionDoors) ar.ReadObjectList(workingState->doors);
    if (version >= kVersionAnimations) ar.ReadObjectList(workingState->animations);
}

bool CZelkDoc::SerializeToBytes(std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Room for the usual records (a vertex takes 19 bytes, a triangle 43) and
    // some slack, so the buffer is not copied again and again as it grows; a
    // model with large animations still grows it.
    const size_t vertexCount = static_cast<size_t>(GetVertexCount(false));
    const size_t triangleCount = static_cast<size_t>(GetTriangleCount(false));
    bytes.reserve(vertexCount * 24 + triangleCount * 48 + (64u << 10));
    try {
        CArchive ar(bytes);
        ar.ReserveObjects(vertexCount + triangleCount + 1024);
        Serialize(ar);
        return true;
    } catch (const std::exception&) {
        // A model the archive refuses to store (an object listed twice)
        // is reported by the caller as a failed save.
        bytes.clear();
        return false;
    }
}

bool CZelkDoc::WriteNativeFile(const std::string& path) {
    // The file is written in blocks on the writer's thread while the rest of
    // the model is encoded, and the writer starts what it has on its way to
    // the disk meanwhile: the flush before the file replaces the old one has
    // less to wait for, and the encoded bytes stay in a few small, warm
    // buffers.
    constexpr size_t kBlockSize = 128u << 10;
    CReplacingFileWriter file(path);
    if (!file.IsOpen()) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(kBlockSize + (64u << 10));
    try {
        CArchive ar(bytes);
        ar.ReserveObjects(static_cast<size_t>(GetVertexCount(false)) +
                          static_cast<size_t>(GetTriangleCount(false)) + 1024);
        ar.DrainOutputEvery(kBlockSize, [&file](std::vector<uint8_t>& block) {
            file.Write(block);
            if (file.FailureKnown()) throw CArchiveException("file not written");
        });
        Serialize(ar);
    } catch (const std::exception&) {
        // A model the archive refuses to store (an object listed twice), or
        // a failed write: the writer removes its file, the old one stays.
        return false;
    }
    file.Write(bytes);
    return file.Commit();
}

bool CZelkDoc::LoadFromBytes(const uint8_t* data, size_t size) {
    try {
        CArchive ar(data, size);
        Serialize(ar);
        return true;
    } catch (const std::exception&) {
        // Format errors, bad indices and allocation failures alike: the
        // caller drops whatever was read.
        m_readMesh.reset();
        return false;
    }
}

void CZelkDoc::ResetToEmptyModel() {
    StartEmptyModel();
    isEmpty = true;
    history.Add(CreateUndoState());
    CreateDefaultMaterial();
    RebuildSelection();
    m_pathName.clear();
    SetModifiedFlag(false);
    Host().RefreshPanels(PANEL_ALL);
    Host().UpdateModelCounts();
    Host().DocumentTitleChanged();
}

// --- open and save ---------------------------------------------------------------

bool CZelkDoc::OnOpenDocument(const std::string& path) { return OpenDocument(path) == EOpenResult::Opened; }

bool CZelkDoc::OpenDocumentFile(const std::string& path) {
    const EOpenResult result = OpenDocument(path);
    if (result == EOpenResult::Unreadable) ReportUnreadable(path);
    return result == EOpenResult::Opened;
}

void CZelkDoc::ReportUnreadable(const std::string& path) {
    Host().MessageBox("Could not open file " + path, "", EMsgIcon::None, EMsgButtons::Ok);
}

CZelkDoc::EOpenResult CZelkDoc::OpenDocument(const std::string& path) {
    // The head first: a path that is no readable file (a folder, a FIFO, no
    // permission, gone) leaves everything as it was, the image library never
    // gets to block on a FIFO or trip over a folder, and a file that is
    // neither a picture nor of a known version is refused before the rest
    // of it is read, however large it is.
    std::vector<uint8_t> head;
    if (!ReadFileHead(path, kFileHeadBytes, head)) return EOpenResult::Unreadable;
    if (LoadsAsImage(path, head.data(), head.size()) && Host().ShowImageInActiveView(path)) {
        // The picture went behind the active view; the model stays as it was.
        return EOpenResult::Image;
    }
    autosaveCounter = 0;
    int32_t version = 0;
    if (head.size() >= 4) std::memcpy(&version, head.data(), 4);
    if (!IsAcceptedVersion(version)) {
        Host().MessageBox(kWrongVersion, "", EMsgIcon::Error, EMsgButtons::Ok);
        return EOpenResult::Refused;
    }
    COpenedFileBytes bytes;
    const EFileRead read = bytes.Read(path, kMaxModelFileBytes);
    if (read == EFileRead::CouldNotOpen) return EOpenResult::Unreadable;
    if (read == EFileRead::TooLarge) {
        Host().MessageBox(TooLargeToOpenText(path), "", EMsgIcon::Error, EMsgButtons::Ok);
        return EOpenResult::Refused;
    }

    Host().CancelCurrentTool();
    Host().ActivateCurrentTool();
    StartEmptyModel();

    if (!LoadFromBytes(bytes.Data(), bytes.Size())) {
        // What was read so far is dropped; the user gets an empty model
        // that works, and the message says which file failed.
        Host().MessageBox(std::string(kWrongVersion) + "\n" + path, "", EMsgIcon::Error, EMsgButtons::Ok);
        ResetToEmptyModel();
        return EOpenResult::Refused;
    }

    // The normals were computed as the model was read.
    RebuildSelection();
    for (int i = 1; i < materials.GetSize(); ++i) materials.GetAt(i)->ReloadTexture();
    CreateDefaultMaterial();
    Host().RefreshPanels(PANEL_MATERIALS);
    RebuildNodeLinks();
    history.Add(FirstUndoState());
    Host().UpdateModelCounts();
    m_pathName = path;
    SetModifiedFlag(false);
    Host().DocumentTitleChanged();
    return EOpenResult::Opened;
}

CState* CZelkDoc::FirstUndoState() {
    // The vertices and triangles as read: what CreateUndoState would pack.
    if (!m_readMesh || m_readMesh->vertices.size() != workingState->vertices.Items().size()) {
        m_readMesh.reset();
        return CreateUndoState();
    }
    return CreateUndoState(std::move(m_readMesh));
}

bool CZelkDoc::OnSaveDocument(const std::string& path) {
    if (!WriteNativeFile(path)) {
        Host().MessageBox("Could not save file", "", EMsgIcon::Error, EMsgButtons::Ok);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CZelkDoc::OnFileSave() {
    if (m_pathName.empty()) {
        OnFileSaveAs();
        return;
    }
    OnSaveDocument(m_pathName);
    Host().DocumentTitleChanged();
}

SFileDialogRequest CZelkDoc::NativeFileRequest(bool save) const {
    SFileDialogRequest request;
    request.save = save;
    request.title = save ? "Save As" : "Open";
    request.filters = NativeFileFilters();
    request.defaultExtension = "zlm";
    request.overwritePrompt = true;
    const std::string remembered = Host().GetRememberedFolder("DirOpenSave");
    if (g_settings.IsOn(REMEMBER_SEPARATE_DIRS) && !remembered.empty()) request.initialFolder = remembered;
    if (save) {
        // Save As starts from the document itself: its folder and file name.
        if (!m_pathName.empty() && !FolderOfPath(m_pathName).empty()) request.initialFolder = FolderOfPath(m_pathName);
        request.initialName = GetTitle();
    }
    return request;
}

void CZelkDoc::OnFileSaveAs() {
    std::optional<std::string> path = Host().ChooseFile(NativeFileRequest(true));
    if (!path) return;
    if (OnSaveDocument(*path)) {
        m_pathName = *path;
        Host().AddRecentFile(*path);
        Host().DocumentTitleChanged();
    }
    Host().SetRememberedFolder("DirOpenSave", FolderOfPath(*path));
}

// --- merge -------------------------------------------------------------------

void CZelkDoc::OnFileMerge() {
    std::optional<std::string> path = Host().ChooseFile(NativeFileRequest(false));
    if (!path) return;
    MergeFile(*path);
}

bool CZelkDoc::MergeFile(const std::string& path) {
    CWaitCursor wait;
    auto other = std::make_unique<CZelkDoc>();
    const EOpenResult result = other->OpenDocument(path);
    g_pDoc = this;
    if (result != EOpenResult::Opened) {
        if (result == EOpenResult::Unreadable) ReportUnreadable(path);
        // A failed load refreshed the panels from the temporary document.
        Host().RefreshPanels(PANEL_ALL);
        Host().UpdateModelCounts();
        Host().DocumentTitleChanged();
        return false;
    }

    CState& from = *other->workingState;
    // Bone references inside the merged model are positions in its own bone
    // list, which now follows this document's bones.
    // Files carry the indices unchecked: one outside the file's own bone list
    // means no bone, before the offset can overflow on it.
    const int boneOffset = workingState->bones.GetSize();
    const int mergedBones = from.bones.GetSize();
    auto shifted = [&](int32_t index) { return index >= 0 && index < mergedBones ? index + boneOffset : -1; };
    for (CVertex* vertex : from.vertices) vertex->boneIndex = shifted(vertex->boneIndex);
    for (CBone* bone : from.bones) bone->parentIndex = shifted(bone->parentIndex);

    JoinAnimationsForMerge(workingState->animations, from.animations, workingState->bones, from.bones,
                           workingState->vertices, from.vertices);

    for (CVertex* vertex : from.vertices) workingState->vertices.Add(vertex);
    for (CSmoothingGroup* smoothingGroup : from.smoothingGroups) workingState->smoothingGroups.Add(smoothingGroup);
    CMaterial* mergedDefault = other->materials.GetAt(0);
    for (CGroup* group : from.groups) {
        if (group->material == mergedDefault || group->material == nullptr) group->material = materials.GetAt(0);
        workingState->groups.Add(group);
    }
    for (CBone* bone : from.bones) workingState->bones.Add(bone);
    for (CAnimation* animation : from.animations) workingState->animations.Add(animation);
    for (int i = 1; i < other->materials.GetSize(); ++i) materials.Add(other->materials.GetAt(i));
    // The merged file's default material goes with the temporary document.
    other->materials.RemoveAll();
    other->materials.Add(mergedDefault);
    from.vertices.RemoveAll();
    from.smoothingGroups.RemoveAll();
    from.groups.RemoveAll();
    from.bones.RemoveAll();
    from.animations.RemoveAll();
    other->selectedVertices.RemoveAll();

    UpdateIsEmpty();
    CalculateNormals();
    RebuildSelection();
    SaveState("Merge");
    Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS | PANEL_MATERIALS);
    Host().SetRememberedFolder("DirOpenSave", FolderOfPath(path));
    other.reset();
    g_pDoc = this;
    Host().UpdateModelCounts();
    Host().DocumentTitleChanged();
    return true;
}
