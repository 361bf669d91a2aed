// Snapshots of the whole model, the undo history and the periodic autosave.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unordered_map>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/FileBytes.h"
#include "platform/FlatPointerMap.h"
#include "platform/HostServices.h"
#include "platform/ProgramPaths.h"

void ReportCreateStateFailure() {
    Host().MessageBox("Exception in CreateState", "", EMsgIcon::Error, EMsgButtons::Ok);
    std::exit(EXIT_FAILURE);
}

namespace {

// --- vertices and triangles as flat records ------------------------------------
// Both forms of a snapshot copy go through the records: a working-model copy
// packs each vertex and triangle and builds it again at once, an undo step
// keeps the records and builds from them on undo. Every list of a copy is
// reserved at its final size up front: growing them one element at a time
// costs the copy much of its time and leaves every list with unused room.

SPackedVertex PackVertex(const CVertex& from) {
    return {from.x, from.y, from.z, from.boneIndex, from.selected, from.visible};
}

// Packs triangles with their links as list positions. Each vertex is
// numbered in one pass over the vertex list, so a triangle finds its corners'
// positions in the corners themselves instead of every vertex writing into
// every triangle it lists (a walk through memory in no order), and the
// source triangles are only read. A link to an object outside the lists
// keeps the position stored in the triangle's cornerIndices or
// smoothingGroupIndex.
class CTrianglePacker {
public:
    // numbered: the caller has already written each vertex's list position
    // into its listIndex (in a pass over the vertices of its own).
    explicit CTrianglePacker(CState& source, bool numbered = false) : m_vertices(source.vertices.Items()) {
        if (!numbered)
            for (size_t j = 0; j < m_vertices.size(); ++j) m_vertices[j]->listIndex = static_cast<int32_t>(j);
        const std::vector<CSmoothingGroup*>& smoothing = source.smoothingGroups.Items();
        // A group listed twice answers with its later position.
        for (size_t j = 0; j < smoothing.size(); ++j) m_smoothing[smoothing[j]] = static_cast<int32_t>(j);
    }

    SPackedTriangle Pack(const CTriangle& from) {
        SPackedTriangle packed{};
        for (int c = 0; c < 3; ++c) {
            packed.corners[c] = CornerIndex(from, c);
            packed.cornerNormals[c] = from.cornerNormals[c];
            packed.texCoords[2 * c] = from.texCoords[c].u;
            packed.texCoords[2 * c + 1] = from.texCoords[c].v;
        }
        packed.smoothingGroup = from.smoothingGroup != nullptr ? SmoothingIndex(from) : -1;
        packed.faceNormal = from.faceNormal;
        packed.selected = from.selected;
        packed.visible = from.visible;
        return packed;
    }

    int32_t CornerIndex(const CTriangle& triangle, int c) const {
        const CVertex* corner = triangle.vertices[c];
        if (corner == nullptr) return triangle.cornerIndices[c];
        const int32_t index = corner->listIndex;
        if (index >= 0 && static_cast<size_t>(index) < m_vertices.size() &&
            m_vertices[static_cast<size_t>(index)] == corner)
            return index;
        return triangle.cornerIndices[c];
    }

    int32_t SmoothingIndex(const CTriangle& triangle) {
        // Neighbouring triangles mostly share their smoothing group.
        if (triangle.smoothingGroup != m_lastGroup) {
            auto found = m_smoothing.find(triangle.smoothingGroup);
            if (found == m_smoothing.end()) return triangle.smoothingGroupIndex;
            m_lastGroup = triangle.smoothingGroup;
            m_lastIndex = found->second;
        }
        return m_lastIndex;
    }

private:
    const std::vector<CVertex*>& m_vertices;
    std::unordered_map<const CSmoothingGroup*, int32_t> m_smoothing;
    const CSmoothingGroup* m_lastGroup = nullptr;
    int32_t m_lastIndex = -1;
};

// A vertex with from's position, bone, selection and visibility (from is a
// vertex or its record), its triangle list reserved for triangleCount.
template <class Source>
CVertex* NewVertexLike(const Source& from, size_t triangleCount) {
    auto* vertex = new CVertex(from.x, from.y, from.z, from.selected);
    vertex->visible = from.visible;
    vertex->boneIndex = from.boneIndex;
    vertex->triangles.Reserve(triangleCount);
    return vertex;
}

void AddVertex(const SPackedVertex& from, size_t triangleCount, CState& copy) {
    copy.vertices.Add(NewVertexLike(from, triangleCount));
}

void AddTriangle(const SPackedTriangle& from, CGroup& group, CState& copy) {
    CVertex* corners[3];
    for (int c = 0; c < 3; ++c) corners[c] = copy.vertices.GetAt(from.corners[c]);
    CSmoothingGroup* smoothing = from.smoothingGroup >= 0 ? copy.smoothingGroups.GetAt(from.smoothingGroup) : nullptr;
    const CTexCoord coords[3] = {{from.texCoords[0], from.texCoords[1]},
                                 {from.texCoords[2], from.texCoords[3]},
                                 {from.texCoords[4], from.texCoords[5]}};
    auto* triangle = new CTriangle(corners[0], corners[1], corners[2], &group, smoothing, from.cornerNormals,
                                   from.faceNormal, coords, from.selected, from.visible);
    group.triangles.Add(triangle);
    for (CVertex* corner : corners) corner->triangles.Add(triangle);
    if (smoothing != nullptr) smoothing->triangles.Add(triangle);
}

// The groups and smoothing groups of source without their triangles.
void CopyGroupRecords(const CState& source, CState& copy) {
    copy.smoothingGroups.Items().reserve(source.smoothingGroups.Items().size());
    for (const CSmoothingGroup* from : source.smoothingGroups) {
        auto* smoothingGroup = new CSmoothingGroup();
        smoothingGroup->name = from->name;
        copy.smoothingGroups.Add(smoothingGroup);
    }
    copy.groups.Items().reserve(source.groups.Items().size());
    for (const CGroup* from : source.groups) {
        auto* group = new CGroup();
        group->materialIndex = from->materialIndex;
        group->name = from->name;
        group->SetVisible(from->visible);
        group->milestone = from->milestone;
        group->resource = from->resource;
        copy.groups.Add(group);
    }
}

// Reserves each copied smoothing group's list at its final size.
void ReserveSmoothingLists(const std::vector<size_t>& sizes, CState& copy) {
    for (size_t j = 0; j < sizes.size(); ++j)
        copy.smoothingGroups.GetAt(static_cast<int>(j))->triangles.Items().reserve(sizes[j]);
}

// How many triangles ahead the copy asks for the source triangles and
// their corners: the copy's time goes into waiting for memory, and the
// source's triangles lie in the order the groups list them.
constexpr size_t kTriangleLead = 16;
constexpr size_t kCornerLead = 8;

// A copy sizes its lists up front and fills them in place. When it fails
// part way, each list being filled keeps only the objects made: the
// half-made copy is deleted on the way to the report and must not meet an
// empty entry.
template <class T>
void DropUnmade(std::vector<T*>& list, size_t made) {
    if (made < list.size()) list.resize(made);
}

// A working model from a working model: objects to objects, each triangle
// copied straight into its new object (the same links, in the same order,
// as building it from its record). Each list's items and size are read once
// into locals: the objects' one-byte fields may alias anything, so a list
// read through its vector would be read again after every object made.
void CopyMesh(CState& source, CState& copy) {
    // One pass over the source vertices numbers them and makes their copies.
    const std::vector<CVertex*>& sourceVertexList = source.vertices.Items();
    CVertex* const* sourceVertices = sourceVertexList.data();
    const size_t vertexCount = sourceVertexList.size();
    std::vector<CVertex*>& vertexList = copy.vertices.Items();
    vertexList.resize(vertexCount);
    CVertex** vertices = vertexList.data();
    size_t j = 0;
    try {
        for (; j < vertexCount; ++j) {
            if (j + kTriangleLead < vertexCount) PrefetchAddress(sourceVertices[j + kTriangleLead]);
            CVertex& from = *sourceVertices[j];
            from.listIndex = static_cast<int32_t>(j);
            vertices[j] = NewVertexLike(from, static_cast<size_t>(from.triangles.GetSize()));
        }
    } catch (...) {
        DropUnmade(vertexList, j);
        throw;
    }
    CTrianglePacker packer(source, true);
    std::vector<size_t> smoothingSizes;
    for (const CSmoothingGroup* from : source.smoothingGroups) smoothingSizes.push_back(from->triangles.Items().size());
    ReserveSmoothingLists(smoothingSizes, copy);
    CSmoothingGroup* const* smoothing = copy.smoothingGroups.Items().data();
    const size_t smoothingCount = copy.smoothingGroups.Items().size();
    for (int g = 0; g < source.groups.GetSize(); ++g) {
        CGroup& group = *copy.groups.GetAt(g);
        const std::vector<CTriangle*>& fromList = source.groups.GetAt(g)->triangles.Items();
        CTriangle* const* from = fromList.data();
        const size_t count = fromList.size();
        std::vector<CTriangle*>& made = group.triangles.Items();
        made.resize(count);
        CTriangle** out = made.data();
        size_t k = 0;
        try {
            for (; k < count; ++k) {
                if (k + kTriangleLead < count) {
                    const char* ahead = reinterpret_cast<const char*>(from[k + kTriangleLead]);
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);
                    __builtin_prefetch(ahead + 128);
                }
                if (k + kCornerLead < count)
                    for (const CVertex* corner : from[k + kCornerLead]->vertices) __builtin_prefetch(corner);
                const CTriangle& original = *from[k];
                CVertex* corners[3];
                for (int c = 0; c < 3; ++c) {
                    // A corner outside the list keeps the position its triangle stores.
                    const CVertex* corner = original.vertices[c];
                    int32_t index = original.cornerIndices[c];
                    if (corner != nullptr) {
                        const int32_t listed = corner->listIndex;
                        if (listed >= 0 && static_cast<size_t>(listed) < vertexCount &&
                            sourceVertices[static_cast<size_t>(listed)] == corner)
                            index = listed;
                    }
                    if (index < 0 || static_cast<size_t>(index) >= vertexCount) throw CInvalidArgException();
                    corners[c] = vertices[static_cast<size_t>(index)];
                }
                CSmoothingGroup* target = nullptr;
                if (original.smoothingGroup != nullptr) {
                    const int32_t smoothingIndex = packer.SmoothingIndex(original);
                    if (smoothingIndex >= 0) {
                        if (static_cast<size_t>(smoothingIndex) >= smoothingCount) throw CInvalidArgException();
                        target = smoothing[static_cast<size_t>(smoothingIndex)];
                    }
                }
                auto* triangle = new CTriangle(original, corners[0], corners[1], corners[2], &group, target);
                out[k] = triangle;
                corners[0]->triangles.Add(triangle);
                corners[1]->triangles.Add(triangle);
                corners[2]->triangles.Add(triangle);
                if (target != nullptr) target->triangles.Add(triangle);
            }
        } catch (...) {
            DropUnmade(made, k);
            throw;
        }
    }
}

// A working model from an undo step: records to objects.
void UnpackMesh(const SPackedMesh& packed, CState& copy) {
    std::vector<size_t> cornerUses(packed.vertices.size(), 0);
    std::vector<size_t> smoothingSizes(static_cast<size_t>(copy.smoothingGroups.GetSize()), 0);
    for (const SPackedTriangle& triangle : packed.triangles) {
        for (int32_t corner : triangle.corners) ++cornerUses[static_cast<size_t>(corner)];
        if (triangle.smoothingGroup >= 0) ++smoothingSizes[static_cast<size_t>(triangle.smoothingGroup)];
    }
    copy.vertices.Items().reserve(packed.vertices.size());
    for (size_t j = 0; j < packed.vertices.size(); ++j) AddVertex(packed.vertices[j], cornerUses[j], copy);
    ReserveSmoothingLists(smoothingSizes, copy);
    size_t next = 0;
    for (int g = 0; g < copy.groups.GetSize(); ++g) {
        CGroup& group = *copy.groups.GetAt(g);
        const size_t size = packed.groupSizes[static_cast<size_t>(g)];
        group.triangles.Items().reserve(size);
        for (size_t k = 0; k < size; ++k) AddTriangle(packed.triangles[next++], group, copy);
    }
}

// An undo step from a working model: objects to records.
std::unique_ptr<SPackedMesh> PackMesh(CState& source) {
    CTrianglePacker packer(source);
    auto packed = std::make_unique<SPackedMesh>();
    packed->vertices.reserve(source.vertices.Items().size());
    for (const CVertex* from : source.vertices) packed->vertices.push_back(PackVertex(*from));
    size_t triangleCount = 0;
    for (const CGroup* group : source.groups) triangleCount += group->triangles.Items().size();
    packed->triangles.reserve(triangleCount);
    packed->groupSizes.reserve(source.groups.Items().size());
    const auto vertexCount = static_cast<int32_t>(packed->vertices.size());
    const int32_t smoothingCount = source.smoothingGroups.GetSize();
    for (const CGroup* group : source.groups) {
        packed->groupSizes.push_back(static_cast<uint32_t>(group->triangles.Items().size()));
        for (const CTriangle* triangle : group->triangles) {
            // A link outside the lists fails now, as a copy into objects would.
            const SPackedTriangle record = packer.Pack(*triangle);
            for (int32_t corner : record.corners)
                if (corner < 0 || corner >= vertexCount) throw CInvalidArgException();
            if (record.smoothingGroup >= smoothingCount) throw CInvalidArgException();
            packed->triangles.push_back(record);
        }
    }
    return packed;
}

// A wall or fence with the same two end points; its build part stays -1.
CWall* CopyWallEnds(const CWall& from) {
    auto* wall = new CWall();
    wall->x1 = from.x1; wall->y1 = from.y1; wall->z1 = from.z1;
    wall->x2 = from.x2; wall->y2 = from.y2; wall->z2 = from.z2;
    return wall;
}

// A bone with the same position, parent index and selection.
CBone* CopyBone(const CBone& from) {
    auto* bone = new CBone();
    bone->x = from.x; bone->y = from.y; bone->z = from.z;
    bone->parentIndex = from.parentIndex;
    bone->selected = from.selected;
    return bone;
}

void CopyGameData(CState& source, CState& copy) {
    for (CNode* from : source.nodes) copy.nodes.Add(new CNode(*from));
    for (CWall* from : source.walls) {
        CWall* wall = CopyWallEnds(*from);
        wall->buildPart = from->buildPart;  // only walls carry build parts
        copy.walls.Add(wall);
    }
    for (CWall* from : source.fences) copy.fences.Add(CopyWallEnds(*from));
    for (CBone* from : source.bones) copy.bones.Add(CopyBone(*from));
    for (CBone* from : source.doors) {
        CBone* door = CopyBone(*from);
        door->angle = from->angle;
        door->reversed = from->reversed;
        door->paired = from->paired;
        copy.doors.Add(door);
    }
    // Keys of the copied animations point at the copy's own bones; a block
    // of keys the animations share is rebound once for them all.
    CAnimation::ReboundBlocks reboundBlocks;
    for (CAnimation* from : source.animations)
        copy.animations.Add(from->CreateStateCopy(source.bones, copy.bones, &reboundBlocks).release());
}

}  // namespace

void CZelkDoc::RecordMaterialIndices(CState& state) const {
    for (CGroup* group : state.groups)
        group->materialIndex = group->material == nullptr ? kNoMaterialIndex : GetMaterialIndex(group->material);
}

CState* CZelkDoc::CreateState(CState* source) {
    try {
        auto copy = std::make_unique<CState>();
        if (source == nullptr) {
            source = workingState;
            RecordMaterialIndices(*source);
        }
        CopyGroupRecords(*source, *copy);
        if (source->packedMesh) UnpackMesh(*source->packedMesh, *copy);
        else CopyMesh(*source, *copy);
        CopyGameData(*source, *copy);
        return copy.release();
    } catch (const std::exception&) {
        ReportCreateStateFailure();
    }
}

CState* CZelkDoc::CreateUndoState() {
    try {
        auto copy = std::make_unique<CState>();
        RecordMaterialIndices(*workingState);
        CopyGroupRecords(*workingState, *copy);
        copy->packedMesh = PackMesh(*workingState);
        CopyGameData(*workingState, *copy);
        return copy.release();
    } catch (const std::exception&) {
        ReportCreateStateFailure();
    }
}

CState* CZelkDoc::CreateUndoState(std::unique_ptr<SPackedMesh> packedMesh) {
    try {
        auto copy = std::make_unique<CState>();
        RecordMaterialIndices(*workingState);
        CopyGroupRecords(*workingState, *copy);
        copy->packedMesh = std::move(packedMesh);
        CopyGameData(*workingState, *copy);
        return copy.release();
    } catch (const std::exception&) {
        ReportCreateStateFailure();
    }
}

namespace {
// Whether records packed by the caller hold as many vertices as the working
// state and, group after group, as many triangles.
bool CountsMatch(const SPackedMesh& packed, const CState& state) {
    if (packed.vertices.size() != state.vertices.Items().size()) return false;
    if (packed.groupSizes.size() != state.groups.Items().size()) return false;
    size_t triangles = 0;
    for (size_t g = 0; g < packed.groupSizes.size(); ++g) {
        if (packed.groupSizes[g] != state.groups.Items()[g]->triangles.Items().size()) return false;
        triangles += packed.groupSizes[g];
    }
    return triangles == packed.triangles.size();
}
}  // namespace

void CZelkDoc::SaveState(const std::string& label) { SaveState(label, nullptr); }

void CZelkDoc::SaveState(const std::string& label, std::unique_ptr<SPackedMesh> packedMesh) {
    // The steps that go (the redo steps, the oldest past the limit) go before
    // the new one is made, which can then reuse their memory.
    while (history.GetSize() > historyIndex + 1) history.DeleteAt(history.GetSize() - 1);
    if (g_settings.GetInt(MAX_UNDO_LEVELS) < history.GetSize()) {
        history.DeleteAt(0);
        --historyIndex;
    }
    CState* snapshot = packedMesh && CountsMatch(*packedMesh, *workingState) ? CreateUndoState(std::move(packedMesh))
                                                                              : CreateUndoState();
    snapshot->name = label;
    history.Add(snapshot);
    ++historyIndex;
    SetModifiedFlag(true);
    Host().RedrawViews();
    Host().UpdateModelCounts();

    if (!g_settings.IsOn(AUTO_RESTORE)) return;
    // ">=" rather than "==": lowering the interval below the current count
    // must not stop the autosave for good.
    if (autosaveCounter >= g_settings.GetInt(AUTOSAVE_INTERVAL)) {
        Host().SetStatusText("Autosave...", 0);
        WriteAutosave();
        Host().SetStatusText("Ready", 0);
        autosaveCounter = 0;
    } else {
        ++autosaveCounter;
    }
}

bool CZelkDoc::WriteAutosave() {
    std::string path = GetAutosavePath();
    // No data folder to write into is reported like a failed write.
    // The previous autosave survives a crash while the new one is written.
    if (!path.empty() && WriteNativeFile(path)) return true;
    Host().MessageBox("Could not save file", "", EMsgIcon::Error, EMsgButtons::Ok);
    return false;
}

void CZelkDoc::RestoreState(CState* entry) {
    delete workingState;
    workingState = nullptr;
    selectedVertices.RemoveAll();
    lastSmoothingGroup = nullptr;
    workingState = CreateState(entry);
    // A group recorded without a material gets none back, not the default one.
    for (CGroup* group : workingState->groups)
        group->material = group->materialIndex == kNoMaterialIndex ? nullptr : GetMaterial(group->materialIndex);
    UpdateIsEmpty();
    RebuildSelection();
    Host().UpdateModelCounts();
}

namespace {
void AfterHistoryMove(CZelkDoc& doc) {
    Host().CancelCurrentTool();
    Host().ActivateCurrentTool();
    doc.RebuildNodeLinks();
    Host().RedrawViews();
    Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS);
}
}  // namespace

void CZelkDoc::OnEditUndo() {
    if (historyIndex == 0) return;
    RestoreState(history.GetAt(historyIndex - 1));
    --historyIndex;
    AfterHistoryMove(*this);
}

void CZelkDoc::OnEditRedo() {
    if (historyIndex + 1 >= history.GetSize()) return;
    RestoreState(history.GetAt(historyIndex + 1));
    ++historyIndex;
    AfterHistoryMove(*this);
}

void CZelkDoc::OnUpdateEditUndo(SCommandUI& ui) const {
    ui.Enable(historyIndex != 0);
    if (historyIndex == 0 || historyIndex >= history.GetSize())
        ui.SetText("Undo\tCtrl+Z");
    else
        ui.SetText("Undo \"" + history.GetAt(historyIndex)->name + "\"\tCtrl+Z");
}

void CZelkDoc::OnUpdateEditRedo(SCommandUI& ui) const {
    bool canRedo = historyIndex < history.GetSize() - 1;
    ui.Enable(canRedo);
    if (!canRedo)
        ui.SetText("Redo\tCtrl+Y");
    else
        ui.SetText("Redo \"" + history.GetAt(historyIndex + 1)->name + "\"\tCtrl+Y");
}
