// Edit > Intersect: cuts the selected triangles of two groups where the two
// surfaces cross. The crossed triangles are rebuilt patch by flat patch so
// that both surfaces share the vertices along the cut; then each group's
// pieces inside the other group's closed surface go to an inside group and
// its new pieces outside to an outside group. One undo step "Intersection".

#include <cmath>
#include <string>

#include "document/ZelkDoc.h"
#include "intersect/CutPatches.h"
#include "intersect/CutSegments.h"
#include "intersect/IntersectLoops.h"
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

void ClearTags(CGrowArray<CTriangle*>& triangles) {
    for (int i = 0; i < triangles.GetCount(); ++i) triangles.GetAt(i)->tag = 0;
}

// Some triangle of a group that takes part (one holding a selected triangle)
// has a corner that is not a finite number: no cut or inside test can use it.
bool HasNonFiniteCorner(const CZelkDoc& doc) {
    for (const CGroup* group : doc.workingState->groups) {
        bool takesPart = false;
        for (const CTriangle* t : group->triangles) takesPart = takesPart || t->selected;
        if (!takesPart) continue;
        for (const CTriangle* t : group->triangles)
            for (const CVertex* v : t->vertices)
                if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return true;
    }
    return false;
}

}  // namespace

void CZelkDoc::OnEditIntersect() {
    int groupCount = 0;
    if (GetSelectedTriangleCount(&groupCount) < 2) {
        Host().MessageBox("Select at least 2 triangles", kCaption, EMsgIcon::Information, EMsgButtons::Ok);
        return;
    }
    if (groupCount != 2) {
        Host().MessageBox("Select exactly 2 groups", kCaption, EMsgIcon::Information, EMsgButtons::Ok);
        return;
    }
    if (HasNonFiniteCorner(*this)) {
        Host().MessageBox("A selected group has a corner whose position is not a finite number", kCaption,
                          EMsgIcon::Warning, EMsgButtons::Ok);
        return;
    }
    CWorkingFrame frame(*this);
    SIntersectRun run;
    CollectCutSegments(*this, run);
    if (run.newVertices.IsEmpty()) return;

    SelectNone();
    SplitIntoLoops(run.cutSegments, run.loops);
    for (int l = 0; l < run.loops.GetCount(); ++l) {
        CEdgeList edges;
        if (SimplifyLoop(run.loops.GetAt(l), run.newVertices, edges)) run.loopEdgeLists.Add(edges);
    }
    CSmoothingGroup* fallback = AssignFallbackSmoothingGroup(*this);
    COutputTable outputs;
    const int firstNewGroup = CreateOutputGroups(*this, run.cutTriangles, outputs);

    // Marks left on the cut triangles would drop them from the patches.
    ClearTags(run.cutTriangles);
    RebuildCutPatches(run.cutTriangles, run.loopEdgeLists, outputs);
    ClearTags(run.cutTriangles);

    SortCutPieces(outputs);
    TidyUpCut(*this, firstNewGroup, run.cutTriangles, run.cutSegments, run.newVertices, outputs);
    frame.Restore();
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
