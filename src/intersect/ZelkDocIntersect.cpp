// Edit > Intersect: cuts the selected triangles of two groups where the two
// surfaces cross. The crossed triangles are rebuilt patch by flat patch so
// that both surfaces share the vertices along the cut; then each group's
// pieces inside the other group's closed surface go to an inside group and
// its new pieces outside to an outside group. One undo step "Intersection".

#include <string>

#include "document/ZelkDoc.h"
#include "intersect/CutPatches.h"
#include "intersect/CutSegments.h"
#include "intersect/IntersectLoops.h"
#include "intersect/IntersectOutput.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

constexpr char kCaption[] = "Intersection";
constexpr float kFallbackSplitAngle = 45.0f;

void ClearTags(CGrowArray<CTriangle*>& triangles) {
    for (int i = 0; i < triangles.GetCount(); ++i) triangles.GetAt(i)->tag = 0;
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
