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

#include "document/SmoothingNormals.h"
#include "document/ZelkDoc.h"
#include "intersect/ExactCut.h"
#include "intersect/CutSegments.h"
#include "intersect/IntersectOutput.h"
#include "intersect/WorkingFrame.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/TriangleWalk.h"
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

// The normals CZelkDoc::CalculateNormals gives after the cut. Where the
// split of the fallback smoothing group took every triangle of the model
// (none was in a smoothing group before), all are computed from the split's
// flat arrays. Otherwise every triangle of the model still lies in a
// smoothing group, so a corner's normals are those of its group, averaged
// over the whole model; but in the groups that took part (those of the
// measured selection, nonempty in it) a face normal changes only around the
// corners that now stand for the other group's, when every face normal there
// was current before the cut. The new triangles all lie in the groups made
// since (after the measured ones), and the groups that took no part are
// computed whole, as the full pass does. Otherwise, or when some triangle
// has no smoothing group, all are computed.
void CalculateNormalsAfterCut(CZelkDoc& doc, bool faceNormalsCurrent, const CSelectedByGroup& selected,
                              const std::vector<CVertex*>& standing, const SSplitLayout& split) {
    const auto& groups = doc.workingState->groups;
    size_t inGroups = 0, inSmoothingGroups = 0;
    for (const CGroup* group : groups) inGroups += group->triangles.Items().size();
    for (const CSmoothingGroup* group : doc.workingState->smoothingGroups)
        inSmoothingGroups += group->triangles.Items().size();
    if (!split.Empty() && inGroups == split.triangles.size() && inSmoothingGroups == inGroups) {
        if (!AverageSplitNormals(split)) doc.CalculateNormals();
        return;
    }
    if (!faceNormalsCurrent || inGroups != inSmoothingGroups) {
        doc.CalculateNormals();
        return;
    }
    for (int g = 0; g < groups.GetSize(); ++g)
        if (static_cast<size_t>(g) >= selected.size() || selected[static_cast<size_t>(g)].triangles.empty())
            ForEachTriangleAndCornersFetchingAhead(groups[g]->triangles.Items(),
                                                   [](CTriangle* t) { t->ComputeFaceNormal(); });
    for (const CVertex* v : standing)
        for (CTriangle* t : v->triangles) t->ComputeFaceNormal();
    std::vector<CSmoothingGroup*> smoothingGroups(doc.workingState->smoothingGroups.begin(),
                                                  doc.workingState->smoothingGroups.end());
    AverageSmoothingGroupsNormals(smoothingGroups);
}

constexpr char kThinMessage[] = "Some crossing triangles are too thin to cut at this model's size; nothing was changed";
constexpr char kCrossesItselfMessage[] = "A selected group crosses itself where the other one meets it; nothing was changed";
// Refusals whose cause is neither a thin triangle nor a group crossing
// itself: crossings the model's floats cannot keep apart, and pieces that
// would not sort into closed inside and outside sets.
constexpr char kTooCloseMessage[] =
    "Some crossings lie closer together than this model's size can keep apart; nothing was changed";
constexpr char kWouldNotCloseMessage[] =
    "The cut pieces would not sort into a closed inside and outside; nothing was changed";

// Whether a group holding a selected triangle crosses itself (the model as
// it stands, measured and taken into a frame of its own).
bool SelectedGroupCrossesItself(CZelkDoc& doc) {
    STakingPartCorners corners = MeasureTakingPartCorners(doc);
    if (corners.nonFinite) return false;
    CWorkingFrame frame(doc, corners);
    frame.TakeIntoFrame(corners.selected);
    return CExactCut().CrossesItself(corners.selected, frame.FloatStep());
}

// Whether every triangle of each cut group is selected: only then does the
// cut run all the way round where the groups meet, so that what lies inside
// and what lies outside each can close. Of a group selected in part, the
// selected triangles are cut however the sets come out.
bool WholeGroupsSelected(const COutputTable& outputs, const CSelectedByGroup& selected) {
    for (const SOutputGroups& entry : outputs) {
        const size_t index = static_cast<size_t>(entry.modelIndex);
        if (index >= selected.size() || selected[index].triangles.size() != entry.cutGroup->triangles.Items().size())
            return false;
    }
    return true;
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
    // For a cut that turns out not to close: the counter as it was.
    const int countBefore = g_nIntersectCount;
    // The cut, and once more with the faces of every group's shells cut
    // along the edges of its other shells lying on them when the first
    // would not sort.
    bool wholeGroups = false;
    for (;;) {
        if (wholeGroups) corners = MeasureTakingPartCorners(*this);
        CWorkingFrame frame(*this, corners);
        SIntersectRun run;
        frame.TakeIntoFrame(corners.selected);
        // Shells turned inside out enclose what they would facing outward.
        CTurnedShells turned;
        for (size_t g = 0; g < corners.selected.size(); ++g)
            if (!corners.selected[g].triangles.empty()) turned.AddGroup(corners.selected[g].triangles.front()->group);
        CExactCut exact;
        exact.SetTurnedShells(&turned);
        exact.SetImprintWholeGroups(wholeGroups);
        const ECutOutcome outcome = exact.Compute(corners.selected, frame, run);
        // Surfaces that do not meet, or only touch, are left as they are.
        if (outcome == ECutOutcome::Untouched) return;
        if (outcome == ECutOutcome::CrossesItself) {
            // Two cuts crossing inside a triangle of one group come from two
            // triangles of the other that meet there. Where those do not pass
            // through each other (faces lying on each other, rounded a float
            // step apart), the cuts cross closer than the floats keep apart.
            const bool crossesItself = CExactCut().CrossesItself(corners.selected, frame.FloatStep());
            Host().MessageBox(crossesItself ? kCrossesItselfMessage : kTooCloseMessage, kCaption, EMsgIcon::Warning,
                              EMsgButtons::Ok);
            return;
        }
        if (HasTooThinCutTriangle(run)) {
            Host().MessageBox(kThinMessage, kCaption, EMsgIcon::Warning, EMsgButtons::Ok);
            return;
        }
        if (outcome == ECutOutcome::Unsound) {
            // Where a group crosses itself, the cuts of its crossing triangles
            // through the other group meet at points the rounding cannot keep in
            // order: that is the cause, not a thin part.
            const bool crossesItself = CExactCut().CrossesItself(corners.selected, frame.FloatStep());
            Host().MessageBox(crossesItself ? kCrossesItselfMessage : kTooCloseMessage, kCaption, EMsgIcon::Warning,
                              EMsgButtons::Ok);
            return;
        }
        CSmoothingGroup* fallback = AssignFallbackSmoothingGroup(*this);
        COutputTable outputs;
        const int firstNewGroup = CreateOutputGroups(*this, run.cutTriangles, outputs);
        CFacings facings;
        CCutEdges cutEdges;
        const std::vector<CVertex*> unused = exact.Write(outputs, run, facings, cutEdges);
        if (!exact.Joined().triangles.empty()) turned.ForgetSimple();
        const CSides sides = [&exact](const CTriangle* t, const CBoundsVolume& bounds) { return exact.SideOf(t, bounds); };
        std::unordered_set<const CTriangle*> cut;
        for (int i = 0; i < run.cutTriangles.GetCount(); ++i) cut.insert(run.cutTriangles.GetAt(i));
        const CSourceOf sourceOf = [&exact](const CTriangle* t) { return exact.SourceOf(t); };
        // Everything of a group inside the other group's surface goes inside.
        CPendingMoves moves = SortCutPieces(outputs, facings, cut, cutEdges, &corners.selected, &sides,
                                            frame.FloatStep(), &turned, &sourceOf);
        // The model as it was, the counter too.
        auto takeBack = [&] {
            TakeBackCut(*this, outputs, moves, exact.MadeTriangles(), exact.Joined(), fallback);
            g_nIntersectCount = countBefore;
            frame.Restore();
            Host().RedrawViews();
            Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS);
        };
        // Before anything is deleted or moved: would what lies inside and what
        // lies outside each close? (Only closed inputs can tell.) If not, the cut
        // is taken back and refused.
        std::vector<const CTriangle*> pieces = exact.MadeTriangles();
        for (const auto& [t, facing] : facings)
            if (cut.count(t) == 0 && t->group != nullptr && FindOutputGroups(outputs, t->group) != nullptr) pieces.push_back(t);
        bool willClose = SetsWillClose(outputs, cut, pieces, &turned);
        // Of a group selected in part, the selected triangles are cut however
        // the sets come out: no other sorting can change that.
        if (!willClose && !moves.empty() && WholeGroupsSelected(outputs, corners.selected)) {
            // Where a group's volume lies on both sides of some of its
            // triangles (walls where its shells touch face to face, a shell
            // nested in another, layers where shells overlap), those close
            // nothing: the sets are judged on the pieces that bound each
            // group's volume, as they would sort were only those inside. The
            // uncut triangles sorted one by one so count as pieces too.
            MarkPendingMoves(moves, false);
            const size_t piecesCount = pieces.size();
            auto boundingSetsClose = [&](ESortRule rule) {
                std::vector<const CTriangle*> oneByOne;
                CPendingMoves bounding = SortCutPieces(outputs, facings, cut, cutEdges, nullptr, &sides,
                                                       frame.FloatStep(), &turned, &sourceOf, rule, &oneByOne);
                pieces.resize(piecesCount);
                pieces.insert(pieces.end(), oneByOne.begin(), oneByOne.end());
                const bool closes = SetsWillClose(outputs, cut, pieces, &turned);
                MarkPendingMoves(bounding, false);
                return closes;
            };
            willClose = boundingSetsClose(ESortRule::BoundsOwn);
            // Shells of a group that pass through each other are not cut where
            // they cross: a triangle passing into another shell bounds the
            // group's volume only in part, and goes whole with its neighbours.
            // Otherwise a triangle lying partly on a face of another shell of
            // its group (touching there) and partly not bounds the group's
            // volume only in part: the walls are taken with what lies inside.
            // (Any group's pieces close so, as surfaces: not where the group
            // crosses itself, whose pieces lie on both sides of its own surface.)
            // Where crossing shells do not close so either (a group whose shells
            // cross each other away from the other group, an imported model),
            // the walls are taken with what lies inside.
            if (!willClose && CExactCut().CrossesItself(corners.selected, frame.FloatStep(), true))
                willClose = boundingSetsClose(ESortRule::CrossingShells);
            if (!willClose) willClose = boundingSetsClose(ESortRule::WallsInside);
            MarkPendingMoves(moves, true);
        }
        // Whether what would go inside is only pieces of the cut that lie on the
        // other surface as far as the floats tell (faces lying on each other a
        // float step apart), or nothing.
        const bool onlyOnSurface = std::all_of(moves.begin(), moves.end(), [&](const auto& move) {
            return exact.LiesOnOtherSurface(move.first);
        });
        const bool closedInputs = (!willClose || onlyOnSurface) && InputsWereClosed(outputs);
        // Closed groups that only touch (one resting on the other, on a face or
        // an edge, or lying on each other a float step apart) are cut along the
        // touch, yet nothing of either lies strictly inside the other: they are
        // left exactly as they were.
        if (onlyOnSurface && closedInputs) {
            takeBack();
            return;
        }
        if (!willClose && closedInputs && WholeGroupsSelected(outputs, corners.selected)) {
            takeBack();
            // A cut made again with crossings taken onto edges found them closer
            // together than the floats keep apart: that is why it would not close.
            const char* message = SelectedGroupCrossesItself(*this) ? kCrossesItselfMessage
                                  : exact.CutAgain()                ? kTooCloseMessage
                                                                    : kWouldNotCloseMessage;
            // Faces of a group's shells inside the other group, where it does
            // not meet them, were left uncut along the edges of other shells
            // of the group lying on them (sides in one plane, an edge of one
            // on a face of another): the whole cut is made again with them
            // cut so. So also where the group crosses itself away from the
            // other group (shells overlapping), which sorts as any other
            // where the sets close, shells turned inside out too (their
            // faces taken as the volume they enclose faces).
            if (message != kTooCloseMessage && !wholeGroups) {
                wholeGroups = true;
                continue;
            }
            Host().MessageBox(message, kCaption, EMsgIcon::Warning, EMsgButtons::Ok);
            return;
        }
        SelectNone();
        std::vector<CTriangle*> joined;
        for (const auto& [t, corners] : exact.Joined().triangles) joined.push_back(t);
        TidyUpCut(*this, firstNewGroup, run.cutTriangles, run.newVertices, outputs, moves, joined);
        frame.Restore();
        // Rounded once, from the exact points, into the model's units.
        for (const auto& [v, position] : exact.NewPositions()) v->SetPosition(position);
        // Only now: the frame puts the model's vertices back by their place in the list.
        for (CVertex* v : unused) RemoveVertex(v, true);
        SSplitLayout split;
        if (fallback != nullptr)
            fallback->AutoSplit(
                kFallbackSplitAngle,
                [this](const std::string& name) { return workingState->smoothingGroups[CreateSmoothingGroup(name)]; },
                &split);
        // Once every position is the float it is written as, and each vertex
        // lists its triangles as a reopened model does: the normals a reopen computes.
        ListTrianglesInModelOrder(*this, outputs, exact.StandingCorners());
        CalculateNormalsAfterCut(*this, corners.faceNormalsCurrent, corners.selected, exact.StandingCorners(), split);
        DeleteEmptyGroups();
        RebuildSelection();
        Host().RedrawViews();
        SaveState("Intersection");
        return;
    }
}
