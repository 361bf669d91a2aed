// The View menu's commands that hide and show whole groups, and the two
// display switches (ghost mode, texture filtering) the drawing code reads.
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {
bool HasSelectedTriangle(const CGroup* group) {
    for (const CTriangle* triangle : group->triangles)
        if (triangle->selected) return true;
    return false;
}
}  // namespace

void CZelkDoc::OnViewHideSelection() {
    // A hidden group with selected triangles (selection by material can do
    // that) is deselected too and simply stays hidden.
    for (CGroup* group : workingState->groups) {
        if (!HasSelectedTriangle(group)) continue;
        group->SelectAll(false);
        group->SetVisible(false);
    }
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Hide Selection");
}

void CZelkDoc::OnViewHideAll() {
    for (CGroup* group : workingState->groups) group->SetVisible(false);
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Hide All");
}

void CZelkDoc::OnViewSwapHidden() {
    for (CGroup* group : workingState->groups) {
        group->SelectAll(false);
        group->SetVisible(!group->visible);
    }
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Swap Hidden");
}

void CZelkDoc::OnViewUnhideAll() {
    // Selection flags stay as they are: showing selects nothing.
    for (CGroup* group : workingState->groups) group->SetVisible(true);
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Unhide All");
}

void CZelkDoc::UpdateVertexVisibility() {
    for (CVertex* vertex : workingState->vertices) {
        if (vertex->triangles.IsEmpty()) continue;
        bool usedByVisibleGroup = false;
        for (const CTriangle* triangle : vertex->triangles)
            if (triangle->group != nullptr && triangle->group->visible) {
                usedByVisibleGroup = true;
                break;
            }
        if (vertex->visible && !usedByVisibleGroup) vertex->selected = false;
        vertex->visible = usedByVisibleGroup;
    }
}

void CZelkDoc::OnViewGhostMode() {
    ghostMode = !ghostMode;
    Host().RedrawViews();
}

void CZelkDoc::OnViewFilterTextures() {
    filterTextures = !filterTextures;
    Host().RedrawViews();
}

void CZelkDoc::OnUpdateViewGhostMode(SCommandUI& ui) const { ui.SetCheck(ghostMode); }

void CZelkDoc::OnUpdateViewFilterTextures(SCommandUI& ui) const { ui.SetCheck(filterTextures); }
