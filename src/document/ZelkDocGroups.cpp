// The Edit menu's group commands (delete, regroup, isolate, rename to the
// overlay names) and the group-list operations of the groups and materials
// panels (sort, move, replace a material).
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {
// Name counters of Regroup and Isolate ("Group %i"): each starts at 1, is
// never reset and is not saved, so the two number independently.
int g_regroupCounter = 1;
int g_isolateCounter = 1;

std::string NextGroupName(int& counter) {
    char name[32];
    std::snprintf(name, sizeof(name), "Group %i", counter++);
    return name;
}

// Moves every selected triangle of the visible groups, in group and list
// order, into target. The target takes the first real (not "[default]")
// material and the first resource other than "none" among the source groups.
void MoveSelectedTrianglesInto(CState& state, CGroup& target) {
    CMaterial* chosenMaterial = nullptr;
    std::string chosenResource = "none";
    std::vector<CTriangle*> moving;
    for (CGroup* group : state.groups) {
        if (!group->visible || &target == group) continue;
        moving.clear();
        for (CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            moving.push_back(triangle);
            if (chosenMaterial == nullptr || chosenMaterial->GetName() == "[default]")
                chosenMaterial = group->material;
            if (chosenResource == "none") chosenResource = group->resource;
        }
        for (CTriangle* triangle : moving) {
            group->RemoveTriangle(triangle);
            target.AddTriangle(triangle);
        }
    }
    target.material = chosenMaterial;
    target.resource = chosenResource;
}

// Gives the isolated group vertices of its own: every selected vertex that
// also serves triangles outside the group is copied, and the group's
// triangles move onto the copy.
void SplitSharedVertices(CZelkDoc& doc, CGroup& isolated) {
    // The list changes below (AddVertex does not touch it, but be safe).
    std::vector<CVertex*> selected(doc.selectedVertices.begin(), doc.selectedVertices.end());
    for (CVertex* vertex : selected) {
        bool usedOutside = std::any_of(vertex->triangles.begin(), vertex->triangles.end(),
                                       [&](const CTriangle* t) { return t->group != &isolated; });
        if (!usedOutside) continue;
        CVertex* copy = vertex->NewTwin(true);
        doc.AddVertex(copy);
        std::vector<CTriangle*> users(vertex->triangles.begin(), vertex->triangles.end());
        for (CTriangle* triangle : users)
            if (triangle->group == &isolated) triangle->ReplaceVertex(vertex, copy);
    }
}
}  // namespace

void CZelkDoc::OnEditDeleteSelected() {
    if (IsSelectionEmpty(false)) return;
    DeleteSelection();
    SaveState("Delete Selection");
}

void CZelkDoc::OnEditRegroup() {
    if (IsSelectionEmpty(false)) return;
    auto* group = new CGroup();
    MoveSelectedTrianglesInto(*workingState, *group);
    AddGroup(group);
    group->name = NextGroupName(g_regroupCounter);
    // Emptied source groups go, and so does the new one when only vertices
    // were selected.
    DeleteEmptyGroups();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Regroup");
}

void CZelkDoc::OnEditIsolate() {
    if (IsSelectionEmpty(false)) return;
    auto* group = new CGroup();
    MoveSelectedTrianglesInto(*workingState, *group);
    SplitSharedVertices(*this, *group);
    AddGroup(group);
    SelectNone();
    group->SelectAll(true);
    CalculateNormals();
    group->name = NextGroupName(g_isolateCounter);
    DeleteEmptyGroups();
    Host().RefreshPanels(PANEL_GROUPS);
    UpdateVertexVisibility();
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Isolate");
}

void CZelkDoc::RenameSelectedGroups(const std::string& name, const std::string& label) {
    for (CGroup* group : workingState->groups) {
        bool holdsSelection = std::any_of(group->triangles.begin(), group->triangles.end(),
                                          [](const CTriangle* t) { return t->selected; });
        if (holdsSelection) group->name = name;
    }
    SaveState(label);
}

void CZelkDoc::OnEditRenameToOccupied() { RenameSelectedGroups("_occupied", "Rename selected to _occupied"); }

void CZelkDoc::OnEditRenameToEmpty() { RenameSelectedGroups("_empty", "Rename selected to _empty"); }

void CZelkDoc::SortGroupsByName() {
    std::vector<CGroup*>& groups = workingState->groups.Items();
    if (groups.size() < 2) return;
    // std::string compares as unsigned bytes: a prefix sorts first and
    // upper case comes before lower case. Stable, so groups of the same
    // name keep their order (and every group stays in the list once).
    std::stable_sort(groups.begin(), groups.end(),
                     [](const CGroup* a, const CGroup* b) { return a->name < b->name; });
}

void CZelkDoc::MoveGroup(int index, bool down) {
    CObjArray<CGroup>& groups = workingState->groups;
    const int target = down ? index + 1 : index - 1;
    // Both places are checked before the group leaves the list, so a bad
    // index cannot drop it.
    if (index < 0 || index >= groups.GetSize() || target < 0 || target >= groups.GetSize())
        throw CInvalidArgException();
    CGroup* group = groups.GetAt(index);
    groups.RemoveAt(index);
    groups.InsertAt(target, group);
}

void CZelkDoc::ReplaceMaterial(int index, CMaterial* newMaterial) {
    // Checked first: a bad index must not free the old material.
    if (index < 0 || index >= materials.GetSize()) throw CInvalidArgException();
    CMaterial* old = GetMaterial(index);
    if (old == newMaterial) return;
    for (CGroup* group : workingState->groups)
        if (group->material == old) group->material = newMaterial;
    materials.SetAt(index, newMaterial);
    delete old;
}
