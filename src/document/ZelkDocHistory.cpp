// Snapshots of the whole model, the undo history and the periodic autosave.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/FileBytes.h"
#include "platform/HostServices.h"
#include "platform/ProgramPaths.h"

void ReportCreateStateFailure() {
    Host().MessageBox("Exception in CreateState", "", EMsgIcon::Error, EMsgButtons::Ok);
    std::exit(EXIT_FAILURE);
}

namespace {

// Every list of the copy is reserved at its final size up front: growing
// them one element at a time costs the copy most of its time and leaves
// every vertex's triangle list with unused room.
void CopyVertices(CState& source, CState& copy) {
    copy.vertices.Items().reserve(source.vertices.Items().size());
    for (int j = 0; j < source.vertices.GetSize(); ++j) {
        CVertex* from = source.vertices.GetAt(j);
        from->StoreIndexInTriangles(j);
        auto* vertex = new CVertex(from->x, from->y, from->z, from->selected);
        vertex->visible = from->visible;
        vertex->boneIndex = from->boneIndex;
        vertex->triangles.Items().reserve(from->triangles.Items().size());
        copy.vertices.Add(vertex);
    }
}

void CopySmoothingGroups(CState& source, CState& copy) {
    for (int j = 0; j < source.smoothingGroups.GetSize(); ++j) {
        CSmoothingGroup* from = source.smoothingGroups.GetAt(j);
        auto* smoothingGroup = new CSmoothingGroup();
        smoothingGroup->name = from->name;
        smoothingGroup->triangles.Items().reserve(from->triangles.Items().size());
        copy.smoothingGroups.Add(smoothingGroup);
        for (CTriangle* triangle : from->triangles) triangle->smoothingGroupIndex = j;
    }
}

void CopyTriangle(const CTriangle& from, CGroup& group, CState& copy) {
    auto* triangle = new CTriangle();
    for (int c = 0; c < 3; ++c) {
        triangle->cornerNormals[c] = from.cornerNormals[c];
        triangle->texCoords[c].u = from.texCoords[c].u;
        triangle->texCoords[c].v = from.texCoords[c].v;
    }
    triangle->faceNormal = from.faceNormal;
    triangle->selected = from.selected;
    triangle->visible = from.visible;
    group.AddTriangle(triangle);
    for (int c = 0; c < 3; ++c) {
        CVertex* corner = copy.vertices.GetAt(from.cornerIndices[c]);
        triangle->vertices[c] = corner;
        corner->AddTriangle(triangle);
    }
    if (from.smoothingGroup != nullptr)
        copy.smoothingGroups.GetAt(from.smoothingGroupIndex)->AddTriangle(triangle);
}

void CopyGroups(CState& source, CState& copy) {
    for (CGroup* from : source.groups) {
        auto* group = new CGroup();
        group->materialIndex = from->materialIndex;
        group->name = from->name;
        group->SetVisible(from->visible);
        group->milestone = from->milestone;
        group->resource = from->resource;
        group->triangles.Items().reserve(from->triangles.Items().size());
        copy.groups.Add(group);
        for (CTriangle* triangle : from->triangles) CopyTriangle(*triangle, *group, copy);
    }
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
    // Keys of the copied animations point at the copy's own bones.
    for (CAnimation* from : source.animations)
        copy.animations.Add(from->CreateStateCopy(source.bones, copy.bones).release());
}

}  // namespace

CState* CZelkDoc::CreateState(CState* source) {
    try {
        auto copy = std::make_unique<CState>();
        if (source == nullptr) {
            source = workingState;
            for (CGroup* group : source->groups) group->materialIndex = GetMaterialIndex(group->material);
        }
        CopyVertices(*source, *copy);
        CopySmoothingGroups(*source, *copy);
        CopyGroups(*source, *copy);
        CopyGameData(*source, *copy);
        return copy.release();
    } catch (const std::exception&) {
        ReportCreateStateFailure();
    }
}

void CZelkDoc::SaveState(const std::string& label) {
    CState* snapshot = CreateState();
    snapshot->name = label;
    while (history.GetSize() > historyIndex + 1) history.DeleteAt(history.GetSize() - 1);
    if (g_settings.GetInt(MAX_UNDO_LEVELS) < history.GetSize()) {
        history.DeleteAt(0);
        --historyIndex;
    }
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
    std::vector<uint8_t> bytes;
    // No data folder to write into is reported like a failed write.
    // The previous autosave survives a crash while the new one is written.
    if (!path.empty() && SerializeToBytes(bytes) && WriteFileReplacing(path, bytes)) return true;
    Host().MessageBox("Could not save file", "", EMsgIcon::Error, EMsgButtons::Ok);
    return false;
}

void CZelkDoc::RestoreState(CState* entry) {
    delete workingState;
    workingState = nullptr;
    selectedVertices.RemoveAll();
    lastSmoothingGroup = nullptr;
    workingState = CreateState(entry);
    for (CGroup* group : workingState->groups) group->material = GetMaterial(group->materialIndex);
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
