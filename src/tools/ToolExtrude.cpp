#include "tools/ToolExtrude.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "document/NormalsAround.h"
#include "document/Settings.h"
#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ToolColours.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kExtrudeDialogTemplate = 170;
constexpr float kNoHit = 9999.0f;
constexpr uint32_t kBorderColour = 0x000064FA;  // (250, 100, 0)
const char* const kSidesName = "Extrude sides";
// The Linear axis cross: its square in pixels and, in its own units, the
// arrow tips, the arrows' bases and half widths, and the x centre line's ends.
constexpr int kCrossPixels = 100;
constexpr float kCrossReach = 100.0f;
constexpr float kCrossDepth = 10.0f;
constexpr float kArrowBase = 60.0f;
constexpr float kArrowHalfWidth = 7.0f;
constexpr float kCentreLineX = 65.0f;

bool Shift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool Ctrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }

// The patches of the selected triangles, group by group (only visible
// groups when asked), each as CTriangle::CollectSelectedPatch gathers it.
// Tags left by an earlier operation are ignored, since they would keep a
// triangle out of its patch, and cleared, since they would move a triangle
// with the patch later: every triangle's tag is 0 afterwards.
std::vector<std::unique_ptr<CPolygon>> CollectSelectedPatches(CState& state, bool visibleOnly) {
    std::vector<std::unique_ptr<CPolygon>> patches;
    for (CGroup* group : state.groups) {
        if (visibleOnly && !group->visible) {
            for (CTriangle* triangle : group->triangles)
                if (triangle->tag != 0) triangle->tag = 0;
            continue;
        }
        CTriangle::CollectSelectedPatches(*group, patches, true, true);
    }
    return patches;
}

CVertex* CopyVertex(const CVertex* of) {
    auto* copy = new CVertex(of->x, of->y, of->z, true);
    g_pDoc->AddVertex(copy);
    return copy;
}

// Calls work for each vertex of the list in order, with the vertex objects,
// their triangle lists and those triangles asked for a few vertices ahead:
// on a large model these walks wait on memory, not on arithmetic.
template <class Work>
void ForEachVertexFetchedAhead(const std::vector<CVertex*>& vertices, Work work) {
    constexpr size_t kVertexAhead = 12, kListAhead = 8, kTrianglesAhead = 4;
    const size_t count = vertices.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kVertexAhead < count) {
            const char* vertex = reinterpret_cast<const char*>(vertices[i + kVertexAhead]);
            __builtin_prefetch(vertex);
            __builtin_prefetch(vertex + sizeof(CVertex) - 1);
        }
        if (i + kListAhead < count) __builtin_prefetch(vertices[i + kListAhead]->triangles.begin());
        if (i + kTrianglesAhead < count)
            for (const CTriangle* triangle : vertices[i + kTrianglesAhead]->triangles) {
                __builtin_prefetch(&triangle->faceNormal);
                __builtin_prefetch(&triangle->selected);
            }
        work(vertices[i]);
    }
}

void DeselectIfVisible(CVertex* vertex) {
    if (vertex->visible) vertex->selected = false;
}

struct SEdgeKeyHash {
    size_t operator()(const std::pair<const CVertex*, const CVertex*>& key) const {
        const auto a = reinterpret_cast<uintptr_t>(key.first), b = reinterpret_cast<uintptr_t>(key.second);
        return std::hash<uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

std::pair<const CVertex*, const CVertex*> EdgeKey(const CEdge* edge) {
    return std::minmax<const CVertex*>(edge->vertexA, edge->vertexB);
}

// Patches of different groups meet along edges that each of them has on its
// border. Such an edge lies inside the selection, as it would in one group:
// it is dropped from both borders, so it gets no wall and is not pushed.
// Returns for each patch the number of its set of patches joined that way
// (its own index when it meets none).
std::vector<size_t> DropSharedBorderEdges(std::vector<std::unique_ptr<CPolygon>>& patches) {
    std::vector<size_t> joined(patches.size());
    for (size_t i = 0; i < patches.size(); ++i) joined[i] = i;
    if (patches.size() < 2) return joined;
    auto root = [&joined](size_t i) {
        while (joined[i] != i) i = joined[i] = joined[joined[i]];
        return i;
    };
    // Each patch lists an edge once: the first patch on each edge, and
    // whether a second one has it too.
    std::unordered_map<std::pair<const CVertex*, const CVertex*>, size_t, SEdgeKeyHash> firstOwner;
    std::unordered_set<std::pair<const CVertex*, const CVertex*>, SEdgeKeyHash> shared;
    for (size_t i = 0; i < patches.size(); ++i)
        for (const CEdge* edge : patches[i]->edges) {
            const auto [found, fresh] = firstOwner.emplace(EdgeKey(edge), i);
            if (fresh || found->second == i) continue;
            shared.insert(found->first);
            joined[root(i)] = root(found->second);
        }
    if (shared.empty()) return joined;
    for (auto& patch : patches) {
        std::vector<CEdge*>& edges = patch->edges.Items();
        size_t kept = 0;
        for (CEdge* edge : edges) {
            if (shared.count(EdgeKey(edge)) != 0) delete edge;
            else edges[kept++] = edge;
        }
        edges.resize(kept);
    }
    for (size_t i = 0; i < joined.size(); ++i) joined[i] = root(i);
    return joined;
}

// One polygon for the pushes of each set of patches that meet along edges:
// pushed apart, the shared edges' ends would be pushed by neither (no border
// goes on through them), while the whole border pushed at once moves them as
// one group's patch would. The polygon holds the patches' triangles and
// copies of their border edges.
std::vector<std::unique_ptr<CPolygon>> JoinedForPushing(const std::vector<std::unique_ptr<CPolygon>>& patches,
                                                        const std::vector<size_t>& joined) {
    std::vector<std::unique_ptr<CPolygon>> polygons;
    std::vector<size_t> members(patches.size(), 0);
    for (size_t set : joined) ++members[set];
    std::unordered_map<size_t, CPolygon*> ofSet;
    for (size_t i = 0; i < patches.size(); ++i) {
        if (members[joined[i]] < 2) continue;
        CPolygon*& polygon = ofSet[joined[i]];
        if (polygon == nullptr) {
            polygons.push_back(std::make_unique<CPolygon>());
            polygon = polygons.back().get();
        }
        for (CTriangle* triangle : patches[i]->triangles) polygon->triangles.Add(triangle);
        for (const CEdge* edge : patches[i]->edges) {
            auto* copy = new CEdge(edge->vertexA, edge->vertexB);
            copy->posA = edge->posA;
            copy->posB = edge->posB;
            polygon->edges.Add(copy);
        }
    }
    return polygons;
}

// Every triangle holding one vertex at two corners goes, hidden groups' too.
void DropTrianglesOnOneVertexTwice(CState& state) {
    for (CGroup* group : state.groups) group->RemoveTrianglesWithRepeatedVertex();
}
}  // namespace

CToolExtrude::CToolExtrude() : CToolBaseShape(kExtrudeDialogTemplate, "Extrude") {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_EXTRUDE, EControlKind::Radio, "Extrude"},
        {ID_BEVEL, EControlKind::Radio, "Bevel"},
        {ID_INSET, EControlKind::Radio, "Inset"},
        {ID_LEAVE_ORIGINAL, EControlKind::Check, "Leave Original"},
        {ID_DIRECTION_LABEL, EControlKind::Label, "Direction:"},
        {ID_BY_NORMALS, EControlKind::Radio, "By Normals"},
        {ID_LINEAR, EControlKind::Radio, "Linear"},
        {ID_SEGMENTS_LABEL, EControlKind::Label, "Segs:"},
        {ID_SEGMENTS, EControlKind::IntEdit, ""},
        {ID_DISTANCE_LABEL, EControlKind::Label, "Dist:"},
        {ID_DISTANCE, EControlKind::NumberEdit, "", 0, true},
        {ID_APPLY, EControlKind::Button, "Extrude"},
        {ID_X_LABEL, EControlKind::Label, "X:"},
        {ID_OFFSET_X, EControlKind::NumberEdit, "", 0, true},
        {ID_Y_LABEL, EControlKind::Label, "Y:"},
        {ID_OFFSET_Y, EControlKind::NumberEdit, "", 0, true},
        {ID_Z_LABEL, EControlKind::Label, "Z:"},
        {ID_OFFSET_Z, EControlKind::NumberEdit, "", 0, true},
        {ID_APPLY_OFFSET, EControlKind::Button, "Extrude"},
        {ID_AUTO_SMOOTH, EControlKind::Check, "Auto Smooth"},
        {ID_BY_ANGLE, EControlKind::Radio, "By Angle"},
        {ID_SINGLE_GROUP, EControlKind::Radio, "Single Group"},
        {ID_ANGLE, EControlKind::IntEdit, "Angle:"},
    });
    dialog.BindRadio(ID_EXTRUDE, Mode);
    dialog.BindCheck(ID_LEAVE_ORIGINAL, LeaveOriginal);
    dialog.BindRadio(ID_BY_NORMALS, Direction);
    dialog.BindInt(ID_SEGMENTS, Segments, 1, 32767);
    dialog.BindFloat(ID_DISTANCE, Distance);
    dialog.BindFloat(ID_OFFSET_X, OffsetX);
    dialog.BindFloat(ID_OFFSET_Y, OffsetY);
    dialog.BindFloat(ID_OFFSET_Z, OffsetZ);
    dialog.BindCheck(ID_AUTO_SMOOTH, AutoSmooth);
    dialog.BindRadio(ID_BY_ANGLE, SmoothKind);
    dialog.BindInt(ID_ANGLE, Angle, 0, 180);
    for (int id : {ID_EXTRUDE, ID_BEVEL, ID_INSET, ID_LEAVE_ORIGINAL, ID_BY_NORMALS, ID_LINEAR, ID_AUTO_SMOOTH,
                   ID_BY_ANGLE, ID_SINGLE_GROUP})
        dialog.On(id, CONTROL_CLICKED, [this] { OnOptionClicked(); });
    dialog.On(ID_APPLY, CONTROL_CLICKED, [this] { ApplyTyped(); });
    dialog.On(ID_APPLY_OFFSET, CONTROL_CLICKED, [this] { ApplyTyped(); });
    dialog.Show(ID_SEGMENTS, false);
    dialog.Show(ID_SEGMENTS_LABEL, false);
    dialog.WriteControls();
    UpdateControlStates();
}

CToolExtrude::~CToolExtrude() = default;

// --- dialog ------------------------------------------------------------------------------

const char* CToolExtrude::Label() const {
    switch (Mode) {
        case MODE_BEVEL: return "Bevel";
        case MODE_INSET: return "Inset";
        default: return "Extrude";
    }
}

void CToolExtrude::OnOptionClicked() {
    Dialog().ReadControls();
    UpdateControlStates();
    RedrawViews();
}

void CToolExtrude::UpdateControlStates() {
    CToolDialog& dialog = Dialog();
    const bool linear = IsLinearExtrude();
    for (int id : {ID_X_LABEL, ID_Y_LABEL, ID_Z_LABEL, ID_OFFSET_X, ID_OFFSET_Y, ID_OFFSET_Z, ID_APPLY_OFFSET})
        dialog.Show(id, linear);
    for (int id : {ID_DISTANCE, ID_APPLY, ID_DISTANCE_LABEL}) dialog.Show(id, !linear);
    dialog.SetText(ID_APPLY, Label());
    const bool extrude = Mode == MODE_EXTRUDE;
    for (int id : {ID_LEAVE_ORIGINAL, ID_BY_NORMALS, ID_LINEAR, ID_DIRECTION_LABEL, ID_AUTO_SMOOTH})
        dialog.Enable(id, extrude);
    for (int id : {ID_SEGMENTS, ID_SEGMENTS_LABEL}) dialog.Enable(id, Mode != MODE_BEVEL);
    for (int id : {ID_BY_ANGLE, ID_SINGLE_GROUP, ID_ANGLE}) dialog.Enable(id, extrude && AutoSmooth);
}

// --- patches -------------------------------------------------------------------------------

void CToolExtrude::Activate() {
    Host().SetStatusText("Building triangle list...", 0);
    RebuildPatches();
    Host().SetStatusText("Ready", 0);
}

void CToolExtrude::Cancel() {
    ClearPatches();
    m_dragging = false;
    BusyState = 0;
}

void CToolExtrude::ClearPatches() {
    m_pushed.clear();
    m_joinedPatches.clear();
    m_patches.clear();
    m_segments.clear();
    m_modelKey = SModelKey();
}

void CToolExtrude::RebuildPatches() {
    ClearPatches();
    m_patchesStale = false;
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return;
    // Each patch comes with its border edges.
    m_patches = CollectSelectedPatches(*g_pDoc->workingState, false);
    const std::vector<size_t> joined = DropSharedBorderEdges(m_patches);
    m_joinedPatches = JoinedForPushing(m_patches, joined);
    std::vector<size_t> members(m_patches.size(), 0);
    for (size_t set : joined) ++members[set];
    for (size_t i = 0; i < m_patches.size(); ++i)
        if (members[joined[i]] < 2) m_pushed.push_back(m_patches[i].get());
    for (const auto& polygon : m_joinedPatches) m_pushed.push_back(polygon.get());
    UpdateSegments();
    RememberModel();
}

void CToolExtrude::UpdateSegments() {
    m_segments.clear();
    for (const auto& patch : m_patches)
        for (const CEdge* edge : patch->edges)
            m_segments.emplace_back(edge->vertexA->GetPosition(), edge->vertexB->GetPosition());
}

CToolExtrude::SModelKey CToolExtrude::CurrentModelKey() const {
    SModelKey key;
    if (g_pDoc == nullptr) return key;
    key.state = g_pDoc->workingState;
    key.historyIndex = g_pDoc->historyIndex;
    key.historySize = g_pDoc->history.GetSize();
    if (g_pDoc->historyIndex >= 0 && g_pDoc->historyIndex < g_pDoc->history.GetSize())
        key.top = g_pDoc->history.GetAt(g_pDoc->historyIndex);
    key.vertices = g_pDoc->workingState != nullptr ? g_pDoc->workingState->vertices.GetSize() : -1;
    key.selected = g_pDoc->selectedVertices.GetSize();
    return key;
}

void CToolExtrude::RememberModel() { m_modelKey = CurrentModelKey(); }

bool CToolExtrude::ModelChangedSinceRebuild() const { return !(m_modelKey == CurrentModelKey()); }

// --- the extrusion builder -------------------------------------------------------------------

void CToolExtrude::BuildExtrusion() {
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return;
    CZelkDoc& doc = *g_pDoc;
    CState& state = *doc.workingState;

    // 1. The patches of the visible groups; where two meet, inside the selection, no wall.
    std::vector<std::unique_ptr<CPolygon>> patches = CollectSelectedPatches(state, true);
    if (patches.empty()) return;
    DropSharedBorderEdges(patches);

    // 2. The border stays with the surrounding mesh: its vertices leave the selection.
    ForEachVertexFetchedAhead(doc.selectedVertices.Items(), [](CVertex* vertex) {
        if (vertex->AnyTriangleUnselected()) DeselectIfVisible(vertex);
    });
    doc.RebuildSelection();

    // 3. The walls' smoothing group becomes the builders' current one.
    CSmoothingGroup* sides = doc.CreateSmoothingGroupEx(kSidesName, false);
    const bool leaveOriginal = LeaveOriginal && Mode == MODE_EXTRUDE;
    const int segments = std::max(Segments, 1);

    // 4. Every patch's triangles are marked at once: where patches of two
    // groups meet, a vertex leaves the old place for both of them.
    for (auto& patch : patches) patch->SetTagOfTriangles(1);
    if (leaveOriginal) LeaveReversedCopies(patches, sides);
    // 4.4 Side walls: each border edge joined to its copy. A border vertex
    // hands its tagged triangles to the copy of the first edge that reaches
    // it; the walls it gets are untagged, so it has none to hand on later and
    // is not searched again (a vertex on thousands of border edges gets
    // thousands of walls).
    std::unordered_set<const CVertex*> handedOn;
    auto moveTagged = [&handedOn](CVertex* from, CVertex* to, bool original) {
        if (!original || handedOn.insert(from).second) from->MoveTaggedTrianglesTo(to, false);
    };
    for (auto& patch : patches) {
        if (!patch->triangles.IsEmpty()) CurrentGroup = patch->triangles[0]->group;
        for (const CEdge* edge : patch->edges) {
            CVertex* p = edge->vertexA;
            CVertex* q = edge->vertexB;
            for (int s = 0; s < segments; ++s) {
                CVertex* a = CopyVertex(edge->vertexA);
                CVertex* b = CopyVertex(edge->vertexB);
                moveTagged(p, a, s == 0);
                moveTagged(q, b, s == 0);
                AddQuad(p, q, a, b, false, false);
                p = a;
                q = b;
            }
            DeselectIfVisible(edge->vertexA);
            DeselectIfVisible(edge->vertexB);
        }
    }
    // 4.5
    for (auto& patch : patches) patch->SetTagOfTriangles(0);
    patches.clear();

    // 5. The copies that neighbouring border edges made of one vertex become one.
    doc.RebuildSelection();
    doc.WeldCoincidentVertices(false);
    // Copies of two vertices at one place weld too (a patch squashed by
    // Flatten or Snap Together, or after Unweld): a triangle that then holds
    // one vertex twice covers nothing and goes, as after the Weld commands.
    DropTrianglesOnOneVertexTwice(state);
    doc.UpdateVertexVisibility();
    doc.RebuildSelection();

    // 6. The walls get height while their normals are computed.
    std::vector<std::pair<CVertex*, CVector3>> saved;
    saved.reserve(static_cast<size_t>(doc.selectedVertices.GetSize()));
    for (CVertex* vertex : doc.selectedVertices) saved.emplace_back(vertex, vertex->GetPosition());
    MoveSelectedAlongNormals(1.0f);
    sides->ComputeFaceNormals();

    // 7. Smoothing of the walls.
    if (Mode == MODE_EXTRUDE) {
        if (AutoSmooth && SmoothKind == 1) {
            doc.CalculateSmoothingGroupNormals(1);
        } else {
            if (AutoSmooth) {
                const int made = sides->AutoSplit(static_cast<float>(Angle), [&doc](const std::string& name) {
                    return doc.CreateSmoothingGroupEx(name, false);
                });
                doc.CalculateSmoothingGroupNormals(made);
            }
            sides->Dissolve();
            doc.RemoveSmoothingGroup(sides);
        }
    }

    // 8. Back in place: exactly where the vertices were.
    for (const auto& [vertex, position] : saved) vertex->SetPosition(position);

    // 9. The patches of the new selection.
    Activate();
}

// With Leave Original: a reversed copy of every patch stays at the old
// place on the old vertices, and the patches get interior vertices of their
// own. All copies are made before any vertex moves, so a copy never stands
// on a vertex another patch has already left.
void CToolExtrude::LeaveReversedCopies(const std::vector<std::unique_ptr<CPolygon>>& patches, CSmoothingGroup* sides) {
    CZelkDoc& doc = *g_pDoc;
    // The copy smooths with its source, not with the walls (and one without
    // a smoothing group gets none).
    doc.lastSmoothingGroup = nullptr;
    for (const auto& patch : patches) {
        if (!patch->triangles.IsEmpty()) CurrentGroup = patch->triangles[0]->group;
        for (CTriangle* triangle : patch->triangles) {
            CTriangle* copy =
                AddTriangleWinding(triangle->vertices[0], triangle->vertices[1], triangle->vertices[2], true);
            for (int corner = 0; corner < 3; ++corner) {
                const int source = triangle->CornerOf(copy->vertices[corner]);
                if (source >= 0) copy->cornerNormals[corner] = -triangle->cornerNormals[source];
            }
            if (triangle->smoothingGroup != nullptr) triangle->smoothingGroup->AddTriangle(copy);
        }
    }
    doc.lastSmoothingGroup = sides;
    // The ends of the walled edges get their copies from the walls.
    std::unordered_set<const CVertex*> border;
    for (const auto& patch : patches)
        for (const CEdge* edge : patch->edges) {
            border.insert(edge->vertexA);
            border.insert(edge->vertexB);
        }
    // One copy per interior vertex; the copies themselves are not copied again.
    std::unordered_set<const CVertex*> copies;
    std::vector<CVertex*> visited;
    for (const auto& patch : patches)
        for (CTriangle* triangle : patch->triangles)
            for (int corner = 0; corner < 3; ++corner) {
                CVertex* vertex = triangle->vertices[corner];
                if (vertex == nullptr || copies.count(vertex) != 0 || border.count(vertex) != 0) continue;
                CVertex* copy = CopyVertex(vertex);
                copies.insert(copy);
                DeselectIfVisible(vertex);
                visited.push_back(vertex);
                vertex->MoveTaggedTrianglesTo(copy, false);
            }
    for (CVertex* vertex : visited) vertex->RecomputeNormalsAround();
}

// --- moving ------------------------------------------------------------------------------------

void CToolExtrude::MoveSelected(const CVector3& offset) {
    for (CVertex* vertex : g_pDoc->selectedVertices) vertex->SetPosition(vertex->GetPosition() + offset);
}

void CToolExtrude::MoveSelectedAlongNormals(float distance) {
    ForEachVertexFetchedAhead(g_pDoc->selectedVertices.Items(),
                              [distance](CVertex* vertex) { vertex->MoveAlongSelectedNormals(distance); });
}

void CToolExtrude::PushBorders(float distance) {
    for (CPolygon* polygon : m_pushed) polygon->PushBorderOutward(distance);
}

void CToolExtrude::RecomputeNormals() {
    // Every mode moved vertices, also Extrude without Auto Smooth (whose
    // walls are flat): the normals are made as opening the model makes them.
    g_pDoc->CalculateNormals();
}

void CToolExtrude::DragStep(float d) {
    if (m_patchesStale) RebuildPatches();
    if (Mode == MODE_BEVEL || Mode == MODE_INSET) PushBorders(d);
    else if (Direction == DIRECTION_NORMALS) MoveSelectedAlongNormals(d);
    else {
        MoveSelected(CursorPoint - PressPoint);
        PressPoint = CursorPoint;
    }
    UpdateSegments();
}

bool CToolExtrude::TypedAmountLeavesNoArea() const {
    if (IsLinearExtrude()) return CVector3(OffsetX, OffsetY, OffsetZ) == CVector3();
    return LeavesNoArea({Distance});
}

void CToolExtrude::ApplyTyped() {
    Dialog().ReadControls();
    if (g_pDoc == nullptr || g_pDoc->IsSelectionEmpty(false)) return;
    // An amount of 0 would leave walls of no area back to back with the
    // patch, duplicate vertices and an empty step: as with the shapes, it
    // makes nothing and records nothing.
    if (TypedAmountLeavesNoArea()) return;
    // Other commands may have changed the selection since the last gesture.
    RebuildPatches();
    if (Mode == MODE_EXTRUDE || Mode == MODE_INSET) BuildExtrusion();
    if (Mode == MODE_BEVEL || Mode == MODE_INSET) PushBorders(-Distance);
    if (Mode == MODE_EXTRUDE) {
        if (Direction == DIRECTION_NORMALS) MoveSelectedAlongNormals(Distance);
        else MoveSelected(CVector3(OffsetX, OffsetY, OffsetZ));
    }
    RecomputeNormals();
    UpdateSegments();
    RedrawViews();
    g_pDoc->SaveState(Label());
    RememberModel();
}

void CToolExtrude::OnOK() { ApplyTyped(); }

// --- mouse ---------------------------------------------------------------------------------------

bool CToolExtrude::HitsSelection(const CViewServices& view, SViewPoint point) const {
    CVector3 nearPoint, farPoint;
    if (g_pDoc == nullptr || !view.GetPickSegment(point.x, point.y, nearPoint, farPoint)) return false;
    const bool backfaces = view.GetDrawBackfaces();
    float nearest = kNoHit;
    for (const CGroup* group : g_pDoc->workingState->groups) {
        if (!group->visible) continue;
        for (const CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            float distance = kNoHit;
            if (triangle->SegmentIntersect(nearPoint, farPoint, distance, backfaces, nullptr) && distance < nearest)
                nearest = distance;
        }
    }
    return nearest < kNoHit;
}

bool CToolExtrude::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr) return false;
    if (!view->IsAxisView()) {
        if (!HitsSelection(*view, point)) return false;
    } else if (Shift(flags) || Ctrl(flags)) {
        return false;
    }
    LastMouseX = point.x;
    LastMouseY = point.y;
    BusyState = 0;
    PressPoint = view->GetCursorPoint();
    m_dragging = true;
    // Other commands may have changed the selection since the last gesture:
    // the patches are built afresh by the first move (by the extrusion
    // builder, or for Bevel before its first push).
    ClearPatches();
    m_patchesStale = true;
    return true;
}

void CToolExtrude::UpdateAxisLocks(const CViewServices& view, SViewPoint point) {
    int width = 0, height = 0;
    view.GetViewSize(width, height);
    const int dx = std::abs(point.x - width / 2), dy = std::abs(point.y - height / 2);
    const bool vertical = dx < 3 && dy < 50;
    const bool horizontal = dy < 3 && dx < 50;
    switch (view.GetViewAxis()) {
        case 0: m_locks = {true, horizontal, vertical}; break;
        case 1: m_locks = {vertical, true, horizontal}; break;
        default: m_locks = {vertical, horizontal, true}; break;
    }
}

bool CToolExtrude::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || Shift(flags) || Ctrl(flags)) return false;
    if (!view->IsAxisView() && !m_dragging) return false;
    if (!m_dragging) UpdateAxisLocks(*view, point);

    CursorPoint = view->GetCursorPoint();
    if (IsLinearExtrude())
        for (int axis = 0; axis < 3; ++axis)
            if (m_locks[axis]) CursorPoint[axis] = PressPoint[axis];

    const bool endless = m_dragging && !IsLinearExtrude() && view->EndlessDrags();
    if (m_dragging) {
        if (endless) view->HoldPointer(point.x, point.y, LastMouseX, LastMouseY);
        if (BusyState == 0 && Mode != MODE_BEVEL) {
            BuildExtrusion();
            BusyState = 1;
        }
        const float zoom = view->GetZoom();
        DragStep(zoom != 0.0f ? static_cast<float>(point.x - LastMouseX) / zoom : 0.0f);
    }
    if (!endless) {
        LastMouseX = point.x;
        LastMouseY = point.y;
    }
    RedrawViews();
    UpdateCursorStatus();
    return true;
}

bool CToolExtrude::OnViewLButtonUp(unsigned flags, SViewPoint) {
    if (Shift(flags) || Ctrl(flags)) return false;
    // Only the end of a drag this tool began records a step: a click the
    // view navigated with (no selected triangle under it) is not an edit.
    const bool wasDragging = m_dragging;
    m_dragging = false;
    BusyState = 0;
    if (!wasDragging || g_pDoc == nullptr || g_pDoc->IsSelectionEmpty(false)) return false;
    RecomputeNormals();
    RedrawViews();
    g_pDoc->SaveState(Label());
    if (g_settings.IsOn(RAS_AUTO_UPDATE)) Host().UpdateRotationPivots();
    RememberModel();
    return true;
}

// --- overlay ---------------------------------------------------------------------------------------

void CToolExtrude::DrawOverlay(CViewServices& view) {
    if (Mode != MODE_EXTRUDE) return;
    if (Direction == DIRECTION_LINEAR) {
        if (view.IsAxisView()) DrawAxisCross(view);
        return;
    }
    // A command since the last gesture may have deleted what the patches
    // point at: they are built afresh from the selection before drawing.
    if (!m_dragging && ModelChangedSinceRebuild()) RebuildPatches();
    if (m_segments.empty()) return;
    CPainter& painter = view.Painter();
    painter.SetColour(kBorderColour);
    painter.Begin(EPrimitive::Lines);
    for (const auto& [a, b] : m_segments) {
        painter.Vertex(a);
        painter.Vertex(b);
    }
    painter.End();
}

// The Linear drag's axis cross: a double arrow for each model axis of the
// view's plane, in a 100 x 100 pixel square at the view's centre, with the
// centre line of each axis the drag may move along in the active colour.
void CToolExtrude::DrawAxisCross(CViewServices& view) {
    const int viewAxis = view.GetViewAxis();
    const ESettingKey axisColours[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    CPainter& painter = view.Painter();
    painter.SetCentredViewport(kCrossPixels, kCrossPixels);
    painter.PushOrtho(-kCrossReach, kCrossReach, -kCrossReach, kCrossReach, -kCrossDepth, kCrossDepth);
    painter.Rotate(view.GetPitch(), 1.0f, 0.0f, 0.0f);
    painter.Rotate(view.GetYaw(), 0.0f, 1.0f, 0.0f);
    painter.SetLineWidth(2.0f);
    painter.SetPolygonFill(true);
    painter.SetCulling(false);
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == viewAxis) continue;
        const int across = 3 - axis - viewAxis;  // the other axis of the view's plane
        auto at = [axis, across](float along, float side) {
            CVector3 point;
            point[axis] = along;
            point[across] = side;
            return point;
        };
        const uint32_t arrowColour = ScaledColour(static_cast<uint32_t>(g_settings.GetInt(axisColours[axis])), 0.8f);
        painter.SetColour(arrowColour);
        painter.Begin(EPrimitive::Triangles);
        for (float sign : {1.0f, -1.0f}) {
            painter.Vertex(at(kCrossReach * sign, 0.0f));
            painter.Vertex(at(kArrowBase * sign, kArrowHalfWidth));
            painter.Vertex(at(kArrowBase * sign, -kArrowHalfWidth));
        }
        painter.End();
        const float reach = axis == 0 ? kCentreLineX : kArrowBase;
        painter.SetColour(m_locks[axis] ? arrowColour : static_cast<uint32_t>(g_settings.GetInt(COLOR_ACTIVE)));
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(at(-reach, 0.0f));
        painter.Vertex(at(reach, 0.0f));
        painter.End();
    }
    painter.SetLineWidth(1.0f);
    painter.PopOrtho();
    painter.RestoreViewport();
}
