// Normals of the working model and the smoothing-group commands.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/NormalsAround.h"
#include "document/SmoothingNormals.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "model/ShownNormal.h"
#include "platform/FlatPointerMap.h"
#include "platform/HostServices.h"

namespace {
// Names "Smoothing group %i": starts at 1, never reset, not saved.
int g_smoothingGroupCounter = 1;

// Clears the smoothing-group link of the selected triangles of visible groups
// and returns them in group order. Their old smoothing groups are pruned
// afterwards by PruneMovedTriangles, one pass per group instead of one list
// search and erase per triangle (quadratic on a large selection).
std::vector<CTriangle*> DetachSelectedFromSmoothing(CState& state,
                                                    std::unordered_set<CSmoothingGroup*>& touched) {
    std::vector<CTriangle*> detached;
    for (CGroup* group : state.groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            if (triangle->smoothingGroup != nullptr) touched.insert(triangle->smoothingGroup);
            triangle->smoothingGroup = nullptr;
            detached.push_back(triangle);
        }
    }
    return detached;
}

// Drops from each touched group the entries whose link now points elsewhere.
void PruneMovedTriangles(const std::unordered_set<CSmoothingGroup*>& touched) {
    for (CSmoothingGroup* smoothingGroup : touched)
        std::erase_if(smoothingGroup->triangles.Items(),
                      [smoothingGroup](const CTriangle* t) { return t->smoothingGroup != smoothingGroup; });
}
constexpr size_t kTriangleAhead = 32;
constexpr size_t kCornerAhead = 12;

// Face normals of every triangle but those of the groups in current, and
// the face normal as corner normal of each triangle in no smoothing group.
void UpdateFaceNormals(CState& state, const std::vector<CGroup*>& current) {
    for (CGroup* group : state.groups) {
        if (std::find(current.begin(), current.end(), group) != current.end()) continue;
        const std::vector<CTriangle*>& triangles = group->triangles.Items();
        for (size_t i = 0; i < triangles.size(); ++i) {
            // A large model lies spread over more memory than the caches
            // hold: the triangles are fetched well ahead, their corners a
            // little ahead.
            if (i + kTriangleAhead < triangles.size()) PrefetchAddress(triangles[i + kTriangleAhead]->vertices);
            if (i + kCornerAhead < triangles.size())
                for (const CVertex* corner : triangles[i + kCornerAhead]->vertices)
                    if (corner != nullptr) PrefetchAddress(corner);
            CTriangle* triangle = triangles[i];
            triangle->ComputeFaceNormal();
            if (triangle->smoothingGroup == nullptr) SetFlatNormals(*triangle);
        }
    }
}

// The smoothing groups of the state in list order, but the one given (none: all).
std::vector<CSmoothingGroup*> SmoothingGroupsBut(const CState& state, const CSmoothingGroup* left) {
    std::vector<CSmoothingGroup*> groups;
    groups.reserve(static_cast<size_t>(state.smoothingGroups.GetSize()));
    for (CSmoothingGroup* group : state.smoothingGroups)
        if (group != left) groups.push_back(group);
    return groups;
}

// The next name of the series "Smoothing group %i".
std::string NextSmoothingGroupName() {
    char name[64];
    std::snprintf(name, sizeof(name), "Smoothing group %i", g_smoothingGroupCounter++);
    return name;
}
}  // namespace

void CZelkDoc::CalculateNormals() { CalculateNormalsExcept(nullptr); }

void CZelkDoc::CalculateNormalsExcept(const CSmoothingGroup* notAveraged) {
    UpdateFaceNormals(*workingState, {});
    AverageSmoothingGroupsNormals(SmoothingGroupsBut(*workingState, notAveraged));
}

void CZelkDoc::AverageSmoothingGroupNormals(CSmoothingGroup* smoothingGroup) {
    AverageSmoothingGroupsNormals({smoothingGroup});
}

void CZelkDoc::CalculateSmoothingGroupNormals(int n) {
    const int count = workingState->smoothingGroups.GetSize();
    const int first = n < count ? count - n : 0;
    std::vector<CSmoothingGroup*> last;
    for (int i = first; i < count; ++i) last.push_back(workingState->smoothingGroups.GetAt(i));
    AverageSmoothingGroupsNormals(last);
}

CSmoothingGroup* CZelkDoc::CreateSmoothingGroupEx(const std::string& name, bool noRefresh) {
    auto* smoothingGroup = new CSmoothingGroup();
    smoothingGroup->name = name;
    workingState->smoothingGroups.Add(smoothingGroup);
    if (!noRefresh) {
        Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
        Host().RedrawViews();
    }
    lastSmoothingGroup = smoothingGroup;
    return smoothingGroup;
}

void CZelkDoc::AssignSelectionToNewSmoothingGroup() { MoveSelectionToNewSmoothingGroup(true); }

void CZelkDoc::MoveSelectionToNewSmoothingGroup(bool averageNewGroup) {
    auto* smoothingGroup = new CSmoothingGroup();
    std::unordered_set<CSmoothingGroup*> touched;
    std::vector<CTriangle*> moved = DetachSelectedFromSmoothing(*workingState, touched);
    smoothingGroup->triangles.Items().reserve(moved.size());
    for (CTriangle* triangle : moved) smoothingGroup->AddTriangle(triangle);
    PruneMovedTriangles(touched);
    workingState->smoothingGroups.Add(smoothingGroup);
    smoothingGroup->name = NextSmoothingGroupName();
    DeleteEmptyGroups();
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
    CalculateNormalsExcept(averageNewGroup ? nullptr : smoothingGroup);
    Host().RedrawViews();
}

void CZelkDoc::AddPastedSmoothingGroup(CSmoothingGroup* smoothingGroup, const std::vector<CGroup*>& pastedGroups) {
    workingState->smoothingGroups.Add(smoothingGroup);
    smoothingGroup->name = NextSmoothingGroupName();
    DeleteEmptyGroups();
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
    // CalculateNormalsExcept(smoothingGroup) without the pasted groups: their
    // face normals are current and none of their triangles is flat.
    UpdateFaceNormals(*workingState, pastedGroups);
    AverageSmoothingGroupsNormals(SmoothingGroupsBut(*workingState, smoothingGroup));
    Host().RedrawViews();
}

void CZelkDoc::OnEditNewSmoothingGroup() {
    // Selected vertices alone make no smoothing group: nothing to record.
    if (IsSelectionEmpty(false) || GetSelectedTriangleCount() == 0) return;
    AssignSelectionToNewSmoothingGroup();
    SaveState("New Smoothing Group");
}

void CZelkDoc::OnEditRemoveSmoothing() { RemoveSmoothingFromSelection(); }

void CZelkDoc::RemoveSmoothingFromSelection() {
    if (IsSelectionEmpty(false)) return;
    std::unordered_set<CSmoothingGroup*> touched;
    const std::vector<CTriangle*> flattened = DetachSelectedFromSmoothing(*workingState, touched);
    PruneMovedTriangles(touched);
    // The flattened triangles show their face normals, and the smoothing
    // groups they left average without them at their corners.
    RecomputeNormalsAtCorners(flattened);
    DeleteEmptyGroups();
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
    Host().RedrawViews();
    SaveState("Remove Smoothing");
}

void CZelkDoc::AutoSmooth(float maxAngle) {
    // Selected vertices alone give no triangle to smooth: nothing changes and
    // nothing is recorded (the clean-up of empty groups that smoothing does
    // would otherwise change the model without a step).
    if (IsSelectionEmpty(false) || GetSelectedTriangleCount() == 0) return;
    AssignSelectionToNewSmoothingGroup();
    if (workingState->smoothingGroups.IsEmpty()) return;
    CWaitCursor wait;
    Host().SetStatusText("Auto Smooth...", 0);
    CSmoothingGroup* last = workingState->smoothingGroups.GetAt(workingState->smoothingGroups.GetSize() - 1);
    // The triangles the split spreads over new groups: the normals at their
    // corners change, whether or not those corners are selected (Invert
    // Selection leaves selected triangles with unselected corners).
    const std::vector<CTriangle*> split = last->triangles.Items();
    last->AutoSplit(maxAngle, [this](const std::string& name) { return CreateSmoothingGroupEx(name, true); });
    DeleteEmptyGroups();
    Host().RefreshPanels(PANEL_SMOOTHING_GROUPS);
    RecomputeNormalsAtCorners(split);
    Host().RedrawViews();
    SaveState("Auto Smooth");
    Host().SetStatusText("Ready", 0);
}
