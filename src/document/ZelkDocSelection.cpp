// The Edit menu's selection commands and the selected-vertex list.
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "model/TriangleWalk.h"
#include "platform/HostServices.h"

// Any entry in selectedVertices counts as a selection. Otherwise, unless verticesOnly, only a
// selected triangle in a visible group counts, so selected triangles of hidden groups leave the
// selection empty.
bool CZelkDoc::IsSelectionEmpty(bool verticesOnly) const {
    if (!selectedVertices.IsEmpty()) return false;
    if (verticesOnly) return true;
    for (const CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        for (const CTriangle* triangle : group->triangles)
            if (triangle->selected) return false;
    }
    return true;
}

void CZelkDoc::SelectAll() {
    selectedVertices.RemoveAll();
    for (CVertex* vertex : workingState->vertices)
        if (vertex->visible) vertex->selected = true;
    // The list is rebuilt from the vertex flags just set; the triangle flags set below do not feed
    // it.
    RebuildSelection();
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles) triangle->SetSelected(true, false);
    }
    Host().RedrawViews();
}

void CZelkDoc::InvertSelection() {
    for (CVertex* vertex : workingState->vertices)
        if (vertex->visible) vertex->selected = !vertex->selected;
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles) triangle->SetSelected(!triangle->selected, false);
    }
    // Hidden vertices keep their flags but are left out of the rebuilt list.
    RebuildSelection();
    Host().RedrawViews();
}

void CZelkDoc::SelectNone() {
    // When nothing is selected, this returns before any flag is written and without a redraw.
    if (IsSelectionEmpty(false)) return;
    // Only the selected triangles are written: on a large model the pass is
    // bound by memory, and a line left clean need not be written back.
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        ForEachTriangleFlagsFetchingAhead(group->triangles.Items(), [](CTriangle* triangle) {
            if (triangle->selected) triangle->selected = false;
        });
    }
    // selectedVertices holds only visible selected vertices, so the flag of a selected hidden
    // vertex stays set.
    for (CVertex* vertex : selectedVertices)
        if (vertex->visible) vertex->selected = false;
    selectedVertices.RemoveAll();
    RebuildSelection();
    Host().RedrawViews();
}

// The list is derived from the vertex flags, so every change to those flags must be followed by
// this call. With no working state, the list is left empty.
void CZelkDoc::RebuildSelection() {
    selectedVertices.RemoveAll();
    if (workingState == nullptr) return;
    for (CVertex* vertex : workingState->vertices)
        if (vertex->selected && vertex->visible) selectedVertices.Add(vertex);
    if (g_settings.IsOn(RAS_AUTO_UPDATE)) Host().UpdateRotationPivots();
    Host().RefreshPanels(PANEL_GROUPS);
}

void CZelkDoc::OnEditSelectAll() {
    SelectAll();
    SaveState("Select All");
}

void CZelkDoc::OnEditInvertSelection() {
    InvertSelection();
    SaveState("Invert Selection");
}

void CZelkDoc::OnEditInvertLocalSelection() {
    for (CGroup* group : workingState->groups) {
        if (!group->visible) continue;
        bool touched = false;
        // A visible group with no selected triangle is left alone. In a group with 1 of 4
        // triangles selected, the other 3 become selected.
        for (const CTriangle* triangle : group->triangles)
            if (triangle->selected) { touched = true; break; }
        if (!touched) continue;
        for (CTriangle* triangle : group->triangles) triangle->SetSelected(!triangle->selected, true);
    }
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Invert Local Selection");
}

void CZelkDoc::OnEditSelectNone() {
    SelectNone();
    // Each command saves the state under its own name, after the change.
    SaveState("Select None");
}
