/*
 * Holds one model document: it owns the working and backup states, the undo history, the material
 * list and the axis-label material. It builds empty or restored documents, adds and removes
 * groups, smoothing groups, vertices and materials, and answers queries on counts, bounds and
 * picking. Removals delete the objects they drop and then refresh panels, vertex visibility, the
 * selection, normals and isEmpty as each case needs. Material 0 is the default slot and the
 * fallback for out-of-range indices. Most members read workingState, so they require one to exist.
 */
#include "document/ZelkDoc.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "document/Settings.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"

// Set by StartEmptyModel; the destructor clears it only while it still points at the document
// being destroyed.
CZelkDoc* g_pDoc = nullptr;
// Checked by OnNewDocument and cleared there before the restore question, so the offer comes at
// most once per run.
bool g_bCrashed = false;

CZelkDoc::CZelkDoc() = default;

// Unlike ResetContents, this also deletes backupState and the axis-label material.
CZelkDoc::~CZelkDoc() {
    delete workingState;
    delete backupState;
    history.DeleteAll();
    materials.DeleteAll();
    delete axisLabelMaterial;
    if (g_pDoc == this) g_pDoc = nullptr;
}

// Keeps the text after the last slash or backslash, so both separator styles work; "a/b\\cube.zlk"
// gives "cube.zlk".
std::string CZelkDoc::GetTitle() const {
    if (m_pathName.empty()) return "Untitled";
    size_t cut = m_pathName.find_last_of("/\\");
    return cut == std::string::npos ? m_pathName : m_pathName.substr(cut + 1);
}

// Leaves workingState null while keeping backupState and axisLabelMaterial, so a new state must be
// created before members that read workingState are used.
void CZelkDoc::ResetContents() {
    delete workingState;
    workingState = nullptr;
    history.DeleteAll();
    materials.DeleteAll();
    selectedVertices.RemoveAll();
    lastSmoothingGroup = nullptr;
}

// Afterwards the working state is a fresh empty CState with history index 0, and materials and
// history are empty. OnNewDocument therefore adds the first history entry and the default material
// itself.
void CZelkDoc::StartEmptyModel() {
    delete backupState;
    backupState = nullptr;
    ResetContents();
    // The axis-label texture is made once and kept across new documents.
    if (axisLabelMaterial == nullptr) {
        axisLabelMaterial = new CMaterial();
        axisLabelMaterial->CreateAxisLabelTexture();
    }
    g_pDoc = this;
    historyIndex = 0;
    workingState = new CState();
}

// --- new document and crash restore ------------------------------------------

namespace {
// Whether this editor's autosave is a regular file that could be restored.
bool AutosaveExists() {
    // An empty path counts as no autosave; the error_code overload reports a filesystem failure as
    // false instead of throwing.
    const std::string path = GetAutosavePath();
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Only a Yes answer returns true.
bool AskToRestoreAutosave() {
    return Host().MessageBox("It seems that Zelk wasn't properly terminated last time.\n"
                             "Do you want to restore your work from the last autosave?",
                             "Automatic restore", EMsgIcon::Information, EMsgButtons::YesNo) == EMsgAnswer::Yes;
}
}  // namespace

bool CZelkDoc::OnNewDocument() {
    // A non-empty folder remembered under "DirOpenSave" becomes the current directory, so relative
    // paths start there.
    std::string folder = Host().GetRememberedFolder("DirOpenSave");
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // A remembered folder that is gone leaves the current directory as is.
    }
    autosaveCounter = 0;

    // Clearing the flag before asking means that declining, or a failed restore, is not offered
    // again in this run.
    if (g_bCrashed && g_settings.IsOn(AUTO_RESTORE)) {
        g_bCrashed = false;
        // A run killed before its first autosave left nothing to restore:
        // the offer would only end in "Could not open file".
        if (AutosaveExists() && AskToRestoreAutosave()) {
            if (RestoreAutosave()) return true;
            // An autosave that cannot be read (damaged, or gone since the
            // look) has been reported; the run goes on with an empty
            // document rather than ending.
        }
    }

    // The empty-document path: the path is cleared first, and StartEmptyModel then replaces
    // workingState, so everything after it works on the new state.
    m_pathName.clear();
    SetModifiedFlag(false);
    isEmpty = true;
    lastSmoothingGroup = nullptr;
    StartEmptyModel();
    // The first history entry is captured before the default material is created.
    history.Add(CreateUndoState());
    CreateDefaultMaterial();
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS);
    Host().UpdateModelCounts();
    return true;
}

// On failure it returns false and leaves the document as OpenDocumentFile left it; on success the
// title is refreshed because the path was cleared.
bool CZelkDoc::RestoreAutosave() {
    const std::string path = GetAutosavePath();
    if (!OpenDocumentFile(path)) return false;
    // A restored model has no file of its own, so Save asks for one; it is
    // marked modified so that closing asks before the restored work is lost.
    m_pathName.clear();
    SetModifiedFlag(true);
    Host().DocumentTitleChanged();
    return true;
}

// --- adding ------------------------------------------------------------------

void CZelkDoc::UpdateIsEmpty() {
    // Only groups and vertices count: a state holding just smoothing groups, bones or animations
    // is still empty.
    isEmpty = workingState == nullptr ||
              (workingState->groups.IsEmpty() && workingState->vertices.IsEmpty());
}

// Unlike AddGroup, this neither updates isEmpty nor refreshes anything.
int CZelkDoc::AddVertex(CVertex* vertex) { return workingState->vertices.Add(vertex); }

// The list keeps the group; RemoveGroupAt and RemoveGroups later delete it.
int CZelkDoc::AddGroup(CGroup* group) {
    int index = workingState->groups.Add(group);
    UpdateIsEmpty();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    return index;
}

int CZelkDoc::CreateGroup(const std::string& name) {
    auto* group = new CGroup();
    group->name = name;
    return AddGroup(group);
}

// Smoothing groups do not affect isEmpty, so only their panel and the views are refreshed.
int CZelkDoc::CreateSmoothingGroup(const std::string& name) {
    auto* smoothingGroup = new CSmoothingGroup();
    smoothingGroup->name = name;
    int index = workingState->smoothingGroups.Add(smoothingGroup);
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
    Host().RedrawViews();
    return index;
}

void CZelkDoc::AddBone(CBone* bone) { workingState->bones.Add(bone); }

int CZelkDoc::AddAnimation(CAnimation* animation) {
    int index = workingState->animations.Add(animation);
    Host().RedrawViews();
    return index;
}

// When a default exists, the new material takes slot 0, every group using the old default or no
// material is repointed to it, and the old one is deleted. Otherwise the new material is appended
// as slot 0. Groups are repointed only when a working state exists.
CMaterial* CZelkDoc::CreateDefaultMaterial() {
    auto* material = new CMaterial();
    if (!materials.IsEmpty()) {
        CMaterial* old = materials.GetAt(0);
        if (workingState != nullptr)
            for (CGroup* group : workingState->groups)
                if (group->material == old || group->material == nullptr) group->material = material;
        materials.SetAt(0, material);
        delete old;
    } else {
        materials.Add(material);
    }
    material->CreateDefaultTexture();
    material->SetName("[default]");
    Host().RefreshPanels(PANEL_MATERIALS);
    return material;
}

// --- removing ----------------------------------------------------------------

void CZelkDoc::RemoveGroupAt(int index) {
    // index must be valid; the group is deleted, so pointers to it held elsewhere must not be used
    // afterwards.
    CGroup* group = workingState->groups.GetAt(index);
    workingState->groups.RemoveAt(index);
    delete group;
    Host().RefreshPanels(PANEL_GROUPS);
    UpdateIsEmpty();
    Host().RedrawViews();
}

void CZelkDoc::RemoveGroup(CGroup* group) {
    int index = GetGroupIndex(group);
    // A group that is not in the list is ignored.
    if (index >= 0) RemoveGroupAt(index);
}

// Deletes every vertex whose tag is set, with the triangles it still has.
void CZelkDoc::DeleteTaggedVertices() {
    CVertexArray& vertices = workingState->vertices;
    // i advances only when the vertex stays, because RemoveAt shifts the next vertex into slot i.
    // With tags on slots 0 and 1, both are removed while i stays 0.
    for (int i = 0; i < vertices.GetSize();) {
        CVertex* vertex = vertices.GetAt(i);
        if (vertex->tag != 0) {
            vertex->DeleteAllTriangles();
            vertices.RemoveAt(i);
            delete vertex;
        } else {
            ++i;
        }
    }
}

// A corner vertex is tagged for deletion only when all its triangles belong to the group being
// removed, so vertices shared with other groups survive. Each slot is nulled and the group deleted
// inside the loop, and the list is compacted only afterwards by RemoveAtEach, so later indices
// stay valid. Indices must therefore be valid and distinct, since a repeated index would read a
// nulled slot. The return value is RemoveAtEach's count.
size_t CZelkDoc::RemoveGroups(const int* indices, int count) {
    // Stale tags from an earlier operation must not delete unrelated vertices.
    workingState->vertices.SetTags(0);
    for (int n = 0; n < count; ++n) {
        CGroup* group = workingState->groups.GetAt(indices[n]);
        for (CTriangle* triangle : group->triangles) {
            for (CVertex* corner : triangle->vertices) {
                // Triangle corners may be null and are skipped.
                if (corner == nullptr) continue;
                corner->tag = 1;
                for (CTriangle* other : corner->triangles) {
                    if (other->group != group) {
                        corner->tag = 0;
                        break;
                    }
                }
            }
        }
        workingState->groups.SetAt(indices[n], nullptr);
        delete group;
    }
    // Tagged vertices are deleted only after every listed group is gone.
    DeleteTaggedVertices();
    const size_t moved = workingState->groups.RemoveAtEach(indices, count);
    Host().RefreshPanels(PANEL_GROUPS);
    // Visibility, selection and normals are refreshed because vertices and triangles were removed.
    UpdateVertexVisibility();
    RebuildSelection();
    UpdateIsEmpty();
    CalculateNormals();
    Host().RedrawViews();
    return moved;
}

void CZelkDoc::RemoveSmoothingGroup(CSmoothingGroup* smoothingGroup) {
    int index = GetSmoothingGroupIndex(smoothingGroup);
    if (index < 0) return;
    // Cleared before deletion so lastSmoothingGroup never refers to the freed group.
    if (lastSmoothingGroup == smoothingGroup) lastSmoothingGroup = nullptr;
    workingState->smoothingGroups.RemoveAt(index);
    delete smoothingGroup;
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
}

// Follows the same null-then-compact scheme as RemoveGroups, so indices must be valid and
// distinct. It touches no vertices and does not update isEmpty.
size_t CZelkDoc::RemoveSmoothingGroups(const int* indices, int count) {
    for (int n = 0; n < count; ++n) {
        CSmoothingGroup* smoothingGroup = workingState->smoothingGroups.GetAt(indices[n]);
        if (lastSmoothingGroup == smoothingGroup) lastSmoothingGroup = nullptr;
        workingState->smoothingGroups.SetAt(indices[n], nullptr);
        delete smoothingGroup;
    }
    const size_t moved = workingState->smoothingGroups.RemoveAtEach(indices, count);
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
    Host().RedrawViews();
    return moved;
}

// The vertex leaves both the vertex list and the selection before it is deleted. When
// keepTriangles is true, its triangles are left in place.
void CZelkDoc::RemoveVertex(CVertex* vertex, bool keepTriangles) {
    workingState->vertices.Remove(vertex);
    selectedVertices.Remove(vertex);
    if (!keepTriangles) vertex->DeleteAllTriangles();
    delete vertex;
}

// GetMaterial maps an out-of-range index to material 0, and groups using the material fall back to
// material 0. Only a position above 0 is deleted, so material 0 never is: RemoveMaterial(0) or
// RemoveMaterial(99) only repoints material 0's groups onto material 0.
void CZelkDoc::RemoveMaterial(int index) {
    CMaterial* material = GetMaterial(index);
    CMaterial* fallback = materials.GetAt(0);
    for (CGroup* group : workingState->groups)
        if (group->material == material) group->material = fallback;
    int position = materials.Find(material);
    if (position > 0) {
        materials.RemoveAt(position);
        delete material;
    }
}

// Indices are collected in ascending order, so they are distinct as RemoveGroups and
// RemoveSmoothingGroups need. Groups without triangles tag no vertices, so no vertex is deleted.
// Returns the sum of both counts.
size_t CZelkDoc::DeleteEmptyGroups() {
    size_t moved = 0;
    std::vector<int> emptyGroups;
    for (int i = 0; i < workingState->groups.GetSize(); ++i)
        if (workingState->groups.GetAt(i)->triangles.IsEmpty()) emptyGroups.push_back(i);
    if (!emptyGroups.empty()) moved += RemoveGroups(emptyGroups.data(), static_cast<int>(emptyGroups.size()));

    std::vector<int> emptySmoothingGroups;
    for (int i = 0; i < workingState->smoothingGroups.GetSize(); ++i)
        if (workingState->smoothingGroups.GetAt(i)->triangles.IsEmpty()) emptySmoothingGroups.push_back(i);
    if (!emptySmoothingGroups.empty())
        moved += RemoveSmoothingGroups(emptySmoothingGroups.data(), static_cast<int>(emptySmoothingGroups.size()));
    return moved;
}

// Removes only listed groups that are still in the document and have no triangles. Nulls and
// groups no longer in the list give -1, and because of the && their triangles are never read.
// Sorting and unique make the indices distinct, so a group listed twice becomes one index.
void CZelkDoc::DeleteEmptyGroupsAmong(const std::vector<CGroup*>& groups,
                                      const std::vector<CSmoothingGroup*>& smoothingGroups) {
    std::vector<int> emptyGroups;
    for (const CGroup* group : groups) {
        const int index = group != nullptr ? GetGroupIndex(group) : -1;
        if (index >= 0 && group->triangles.IsEmpty()) emptyGroups.push_back(index);
    }
    std::sort(emptyGroups.begin(), emptyGroups.end());
    emptyGroups.erase(std::unique(emptyGroups.begin(), emptyGroups.end()), emptyGroups.end());
    if (!emptyGroups.empty()) RemoveGroups(emptyGroups.data(), static_cast<int>(emptyGroups.size()));

    std::vector<int> emptySmoothingGroups;
    for (const CSmoothingGroup* smoothingGroup : smoothingGroups) {
        const int index = smoothingGroup != nullptr ? GetSmoothingGroupIndex(smoothingGroup) : -1;
        if (index >= 0 && smoothingGroup->triangles.IsEmpty()) emptySmoothingGroups.push_back(index);
    }
    std::sort(emptySmoothingGroups.begin(), emptySmoothingGroups.end());
    emptySmoothingGroups.erase(std::unique(emptySmoothingGroups.begin(), emptySmoothingGroups.end()),
                               emptySmoothingGroups.end());
    if (!emptySmoothingGroups.empty())
        RemoveSmoothingGroups(emptySmoothingGroups.data(), static_cast<int>(emptySmoothingGroups.size()));
}

namespace {
// Whether a triangle of a hidden group uses the vertex.
bool ServesHiddenGroup(const CVertex* vertex) {
    // Triangles without a group do not count.
    return std::any_of(vertex->triangles.begin(), vertex->triangles.end(),
                       [](const CTriangle* t) { return t->group != nullptr && !t->group->visible; });
}
}  // namespace

void CZelkDoc::DeleteSelection() {
    Host().SetStatusText("Deleting...", 0);
    CWaitCursor wait;

    // A visible vertex on the border between selected and unselected triangles is deselected so
    // the unselected triangles keep it. Selected vertices without triangles stay selected and are
    // deleted.
    for (CVertex* vertex : selectedVertices) {
        if (vertex->triangles.IsEmpty()) continue;
        if (vertex->AnyTriangleSelected() && vertex->AnyTriangleUnselected() && vertex->visible)
            vertex->selected = false;
    }
    RebuildSelection();
    // Tags are cleared so only the vertices chosen in this loop are deleted.
    workingState->vertices.SetTags(0);
    for (CVertex* vertex : selectedVertices) {
        if (!vertex->visible) continue;
        if (!ServesHiddenGroup(vertex)) {
            vertex->tag = 1;
            continue;
        }
        // The hidden triangles keep their corner: only the vertex's visible
        // triangles go, with the selected ones below, and the vertex stays
        // (hidden, once no visible group uses it).
        vertex->selected = false;
        for (CTriangle* triangle : vertex->triangles)
            if (triangle->group != nullptr && triangle->group->visible) triangle->selected = true;
    }
    // The selection is emptied before the deletion so it holds no freed vertices.
    selectedVertices.RemoveAll();
    DeleteTaggedVertices();

    // Selected triangles are collected first and deleted afterwards, so the group's triangle list
    // is not changed while it is being iterated. Hidden groups keep all their triangles.
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        std::vector<CTriangle*> doomed;
        for (CTriangle* triangle : group->triangles)
            if (triangle->selected) doomed.push_back(triangle);
        for (CTriangle* triangle : doomed) group->DeleteTriangle(triangle);
    }

    // Removes groups and smoothing groups that the deletions left without triangles.
    DeleteEmptyGroups();
    // A vertex whose visible triangles went may now serve hidden groups only.
    UpdateVertexVisibility();
    RebuildSelection();
    CalculateNormals();
    UpdateIsEmpty();
    Host().RedrawViews();
    Host().SetStatusText("Ready", 0);
}

// Uses RemoveAll where ResetContents uses DeleteAll, and keeps workingState itself in place.
void CZelkDoc::DetachContents() {
    workingState->RemoveAll();
    materials.RemoveAll();
    selectedVertices.RemoveAll();
    lastSmoothingGroup = nullptr;
}

// --- queries -----------------------------------------------------------------

CGroup* CZelkDoc::GetGroup(int index) const { return workingState->groups.GetAt(index); }

int CZelkDoc::GetGroupIndex(const CGroup* group) const { return workingState->groups.Find(group); }

CGroup* CZelkDoc::FindGroupByName(const std::string& name) const {
    for (CGroup* group : workingState->groups)
        if (group->name == name) return group;
    return nullptr;
}

// Throws CInvalidArgException when there are no materials. Index 0, a negative index or one past
// the end returns material 0; with 3 materials, index 5 gives material 0.
CMaterial* CZelkDoc::GetMaterial(int index) const {
    if (materials.IsEmpty()) throw CInvalidArgException();
    if (index > 0 && index < materials.GetSize()) return materials.GetAt(index);
    return materials.GetAt(0);
}

// A material that is not in the list reports slot 0, the default.
int CZelkDoc::GetMaterialIndex(const CMaterial* material) const {
    int index = materials.Find(material);
    return index < 0 ? 0 : index;
}

CMaterial* CZelkDoc::FindMaterialByName(const std::string& name) const {
    for (CMaterial* material : materials)
        if (material->GetName() == name) return material;
    return nullptr;
}

CSmoothingGroup* CZelkDoc::GetSmoothingGroup(int index) const {
    return workingState->smoothingGroups.GetAt(index);
}

int CZelkDoc::GetSmoothingGroupIndex(const CSmoothingGroup* smoothingGroup) const {
    return workingState->smoothingGroups.Find(smoothingGroup);
}

CSmoothingGroup* CZelkDoc::FindSmoothingGroupByName(const std::string& name) const {
    for (CSmoothingGroup* smoothingGroup : workingState->smoothingGroups)
        if (smoothingGroup->name == name) return smoothingGroup;
    return nullptr;
}

int CZelkDoc::GetVertexIndex(const CVertex* vertex) const { return workingState->vertices.Find(vertex); }

int CZelkDoc::GetSelectedVertexIndex(const CVertex* vertex) const { return selectedVertices.Find(vertex); }

int CZelkDoc::GetVertexCount(bool visibleOnly) const {
    if (!visibleOnly) return workingState->vertices.GetSize();
    return static_cast<int>(std::count_if(workingState->vertices.begin(), workingState->vertices.end(),
                                          [](const CVertex* v) { return v->visible; }));
}

// visibleOnly skips hidden groups as a whole; it does not test single triangles.
int CZelkDoc::GetTriangleCount(bool visibleOnly) const {
    int count = 0;
    for (const CGroup* group : workingState->groups)
        if (!visibleOnly || group->visible) count += group->triangles.GetSize();
    return count;
}

// Only visible groups are counted. When groupCount is non-null, it receives how many visible
// groups have at least one selected triangle.
int CZelkDoc::GetSelectedTriangleCount(int* groupCount) const {
    int count = 0;
    int groups = 0;
    for (const CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        int inGroup = 0;
        for (const CTriangle* triangle : group->triangles)
            if (triangle->selected) ++inGroup;
        count += inGroup;
        if (inGroup > 0) ++groups;
    }
    if (groupCount != nullptr) *groupCount = groups;
    return count;
}

namespace {
// Per-axis minimum (or maximum) of the positions of vertices, starting from start.
CVector3 ExtremeCorner(const CObjArray<CVertex>& vertices, CVector3 start, bool maximum) {
    // start is the first vertex's position, so no sentinel value is needed.
    for (const CVertex* v : vertices) {
        if (maximum) {
            start.x = std::max(start.x, v->x);
            start.y = std::max(start.y, v->y);
            start.z = std::max(start.z, v->z);
        } else {
            start.x = std::min(start.x, v->x);
            start.y = std::min(start.y, v->y);
            start.z = std::min(start.z, v->z);
        }
    }
    return start;
}

// An empty vertex list or empty selection returns a default-constructed CVector3.
CVector3 BoundsCorner(const CZelkDoc& doc, bool selectedOnly, bool maximum) {
    const CVertexArray& all = doc.workingState->vertices;
    if (selectedOnly) {
        if (doc.IsSelectionEmpty(true)) return CVector3();
        return ExtremeCorner(doc.selectedVertices, doc.selectedVertices.GetAt(0)->GetPosition(), maximum);
    }
    if (all.IsEmpty()) return CVector3();
    return ExtremeCorner(all, all.GetAt(0)->GetPosition(), maximum);
}
}  // namespace

CVector3 CZelkDoc::GetBoundsMin(bool selectedOnly) const { return BoundsCorner(*this, selectedOnly, false); }

CVector3 CZelkDoc::GetBoundsMax(bool selectedOnly) const { return BoundsCorner(*this, selectedOnly, true); }

// The guard checks all vertices rather than the selection. Selected points at (0,0,0) and (2,4,-2)
// give (1,2,-1).
CVector3 CZelkDoc::GetSelectionBoundsCenter() const {
    if (workingState->vertices.IsEmpty()) return CVector3();
    CVector3 low = GetBoundsMin(true);
    CVector3 high = GetBoundsMax(true);
    return CVector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
}

// This is the mean position, not the box midpoint: selected x values 0, 0 and 3 give 1 here but
// 1.5 from GetSelectionBoundsCenter.
CVector3 CZelkDoc::GetSelectionCentroid() const {
    CVector3 sum;
    if (selectedVertices.IsEmpty()) return sum;
    for (const CVertex* v : selectedVertices) sum = sum + v->GetPosition();
    return sum / static_cast<float>(selectedVertices.GetSize());
}

// The largest absolute coordinate of the whole model's box, and never below 0. A box from (-5,1,0)
// to (2,3,4) gives 5.
float CZelkDoc::GetMaxExtent() const {
    CVector3 low = GetBoundsMin(false);
    CVector3 high = GetBoundsMax(false);
    float extent = 0.0f;
    for (float value : {low.x, low.y, low.z, high.x, high.y, high.z}) extent = std::max(extent, std::fabs(value));
    return extent;
}

// Both the point and each visible vertex are projected onto the plane across axis. Vertices within
// radius count, and a distance equal to radius counts too. Among several, sign > 0 picks the
// smallest coordinate along axis and any other sign the largest. On a tie, the vertex found first
// stays.
CVertex* CZelkDoc::PickVertex(const CVector3& point, float radius, int axis, float sign) const {
    if (isEmpty) return nullptr;
    CVector2 target = point.ProjectToAxisPlane(axis);
    CVertex* result = nullptr;
    for (CVertex* vertex : workingState->vertices) {
        if (!vertex->visible) continue;
        CVector2 projected = vertex->GetPosition().ProjectToAxisPlane(axis);
        float dx = projected.x - target.x;
        float dy = projected.y - target.y;
        if (std::sqrt(dx * dx + dy * dy) > radius) continue;
        if (result == nullptr) {
            result = vertex;
            continue;
        }
        float candidate = vertex->GetPosition()[axis];
        float current = result->GetPosition()[axis];
        if (sign > 0 ? candidate < current : candidate > current) result = vertex;
    }
    return result;
}

void CZelkDoc::RebuildNodeLinks() { CNode::RebuildLinks(workingState->nodes, workingState->walls); }
