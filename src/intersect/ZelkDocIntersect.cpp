// Edit > Intersect: cuts the selected triangles of two groups where the two
// surfaces cross. The crossed triangles are cut exactly (CExactCut) so
// that both surfaces share the vertices along the cut; then each group's
// pieces inside the other group's closed surface go to an inside group and
// its new pieces outside to an outside group. One undo step "Intersection".

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/ZelkDoc.h"
#include "intersect/ExactCut.h"
#include "intersect/CutSegments.h"
#include "intersect/IntersectOutput.h"
#include "intersect/WorkingFrame.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"

namespace {

constexpr char kCaption[] = "Intersection";
constexpr float kFallbackSplitAngle = 45.0f;

// What the preconditions ask of the selection of the visible groups: how
// many groups hold a selected triangle, and whether two triangles are
// selected. Each group is read up to its second selected triangle only.
struct SSelectionSpread {
    int groups = 0;
    bool twoTriangles = false;
};

SSelectionSpread MeasureSelectionSpread(const CZelkDoc& doc) {
    SSelectionSpread spread;
    int triangles = 0;
    for (const CGroup* group : doc.workingState->groups) {
        if (!group->visible) continue;
        int inGroup = 0;
        for (const CTriangle* t : group->triangles)
            if (t->selected && ++inGroup == 2) break;
        if (inGroup > 0) ++spread.groups;
        triangles += inGroup;
    }
    spread.twoTriangles = triangles >= 2;
    return spread;
}

}  // namespace

void CZelkDoc::OnEditIntersect() {
    const SSelectionSpread spread = MeasureSelectionSpread(*this);
    if (!spread.twoTriangles) {
        Host().MessageBox("Select at least 2 triangles", kCaption, EMsgIcon::Information, EMsgButtons::Ok);
        return;
    }
    if (spread.groups != 2) {
        Host().MessageBox("Select exactly 2 groups", kCaption, EMsgIcon::Information, EMsgButtons::Ok);
        return;
    }
    STakingPartCorners corners = MeasureTakingPartCorners(*this);
    if (corners.nonFinite) {
        Host().MessageBox("A selected group has a corner whose position is not a finite number", kCaption,
                          EMsgIcon::Warning, EMsgButtons::Ok);
        return;
    }
    CWorkingFrame frame(*this, corners);
    SIntersectRun run;
    frame.TakeIntoFrame(corners.selected);
    CExactCut exact;
    const ECutOutcome outcome = exact.Compute(std::move(corners.selected), frame, run);
    // Surfaces that do not meet, or meet only at corners they share, are left as they are.
    if (outcome == ECutOutcome::Untouched) return;
    if (outcome == ECutOutcome::Unsound || HasTooThinCutTriangle(run)) {
        Host().MessageBox("Some crossing triangles are too thin to cut at this model's size; nothing was changed",
                          kCaption, EMsgIcon::Warning, EMsgButtons::Ok);
        return;
    }

    SelectNone();
    CSmoothingGroup* fallback = AssignFallbackSmoothingGroup(*this);
    COutputTable outputs;
    const int firstNewGroup = CreateOutputGroups(*this, run.cutTriangles, outputs);
    CFacings facings;
    CCutEdges cutEdges;
    const std::vector<CVertex*> unused = exact.Write(outputs, run, facings, cutEdges);
    std::unordered_set<const CTriangle*> cut;
    for (int i = 0; i < run.cutTriangles.GetCount(); ++i) cut.insert(run.cutTriangles.GetAt(i));
    SortCutPieces(outputs, facings, cut, cutEdges);
    TidyUpCut(*this, firstNewGroup, run.cutTriangles, run.newVertices, outputs);
    frame.Restore();
    // Rounded once, from the exact points, into the model's units.
    for (const auto& [v, position] : exact.NewPositions()) v->SetPosition(position);
    // Only now: the frame puts the model's vertices back by their place in the list.
    for (CVertex* v : unused) RemoveVertex(v, true);
    if (fallback != nullptr)
        fallback->AutoSplit(kFallbackSplitAngle, [this](const std::string& name) {
            return workingState->smoothingGroups[CreateSmoothingGroup(name)];
        });
    CalculateNormals();
    DeleteEmptyGroups();
    RebuildSelection();
    Host().RedrawViews();
    SaveState("Intersection");
}
