// The Edit commands that merge and split vertices: Weld Vertices, Weld By
// Distance (its core; the dialog is in ZelkDocWeldUi.cpp), Snap Vertices
// Together and Unweld Vertices, and the weld the shape tools finish with.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/NormalsAround.h"
#include "document/PositionKey.h"
#include "document/WeldClusters.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

// --- exact coincidence -----------------------------------------------------------

bool HasNaN(const CVertex* vertex) { return !IsKeyablePosition(vertex->x, vertex->y, vertex->z); }

SPositionKey ExactKey(const CVertex* vertex) { return ExactPositionKey(vertex->x, vertex->y, vertex->z); }

}  // namespace

void CZelkDoc::WeldCoincidentVertices(bool markedOnly) {
    Host().SetStatusText("Welding vertices...", 0);
    Host().ProgressBegin(selectedVertices.GetSize());

    CVertexArray& vertices = workingState->vertices;
    const int count = vertices.GetSize();
    auto isCandidate = [markedOnly](const CVertex* v) { return markedOnly ? v->tag != 0 : v->selected; };

    // The candidates grouped by exact position, each group in list order:
    // its first member survives and takes in the others. The groups come
    // from an open-addressing table of positions (one probe sequence per
    // candidate), so grouping costs about one pass over the list.
    std::vector<int> members;       // list index of each keyed candidate, in list order
    std::vector<SPositionKey> keys;  // its position
    for (int i = 0; i < count; ++i) {
        const CVertex* vertex = vertices.GetAt(i);
        if (isCandidate(vertex) && !HasNaN(vertex)) {
            members.push_back(i);
            keys.push_back(ExactKey(vertex));
        }
    }
    const size_t keyed = members.size();
    size_t capacity = 16;
    while (capacity < keyed * 2) capacity *= 2;
    std::vector<int> table(capacity, -1);  // member number of the group's first member, -1 for empty
    std::vector<int> nextInGroup(keyed, -1), lastInGroup(keyed, -1);
    // The member number of the group each vertex heads, -1 for none.
    std::vector<int> groupOf(static_cast<size_t>(count), -1);
    const SPositionKeyHash hash;
    for (size_t m = 0; m < keyed; ++m) {
        for (size_t slot = hash(keys[m]) & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
            const int first = table[slot];
            if (first < 0) {
                table[slot] = static_cast<int>(m);
                lastInGroup[m] = static_cast<int>(m);
                groupOf[static_cast<size_t>(members[m])] = static_cast<int>(m);
                break;
            }
            if (keys[static_cast<size_t>(first)] == keys[m]) {
                nextInGroup[static_cast<size_t>(lastInGroup[static_cast<size_t>(first)])] = static_cast<int>(m);
                lastInGroup[static_cast<size_t>(first)] = static_cast<int>(m);
                break;
            }
        }
    }

    std::vector<char> removed(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        CVertex* survivor = vertices.GetAt(i);
        if (removed[static_cast<size_t>(i)] != 0 || !isCandidate(survivor)) continue;
        const int first = groupOf[static_cast<size_t>(i)];
        if (first >= 0) {
            for (int m = nextInGroup[static_cast<size_t>(first)]; m >= 0; m = nextInGroup[static_cast<size_t>(m)]) {
                const int q = members[static_cast<size_t>(m)];
                CVertex* twin = vertices.GetAt(q);
                twin->tag = 0;
                twin->MoveAllTrianglesTo(survivor);
                delete twin;
                removed[static_cast<size_t>(q)] = 1;
            }
        }
        survivor->tag = 0;
        Host().ProgressStep();
    }

    // Drop the welded vertices from the list in one pass; the survivors keep their order.
    std::vector<CVertex*>& items = vertices.Items();
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (removed[i] == 0) items[kept++] = items[i];
    items.resize(kept);

    RebuildSelection();
    Host().SetStatusText("Ready", 0);
    Host().ProgressReset();
}

namespace {
// Drops the triangles that the merge or move collapsed. In a visible group
// that is every triangle with two corners at one position. A hidden group is
// not the user's to trim while it cannot be seen: it keeps every triangle of
// three distinct vertices, even one squeezed flat (it opens again when its
// corners move apart), and loses only those a weld put one vertex twice in,
// which cover nothing and no longer make a triangle. A hidden group that
// this empties stays, empty and hidden, as an emptied visible group does.
void RemoveCollapsedTriangles(CState& state) {
    for (CGroup* group : state.groups) {
        if (group->visible) group->RemoveDegenerateTriangles();
        else group->RemoveTrianglesWithRepeatedVertex();
    }
}

// Welding and dropping collapsed triangles change which groups use a
// vertex: the vertex visibility and the selection list follow.
void FinishVertexEdit(CZelkDoc& doc) {
    doc.UpdateVertexVisibility();
    doc.RebuildSelection();
}
}  // namespace

void CZelkDoc::OnEditWeld() {
    if (IsSelectionEmpty(true)) return;
    WeldCoincidentVertices(false);
    RecomputeNormalsAroundVertices(selectedVertices.Items());
    RemoveCollapsedTriangles(*workingState);
    FinishVertexEdit(*this);
    Host().RedrawViews();
    SaveState("Weld Vertices");
}

void CZelkDoc::WeldByDistance(float distance) {
    if (IsSelectionEmpty(true)) return;
    PullClustersTogether(selectedVertices, distance);
    WeldCoincidentVertices(false);
    RecomputeNormalsAroundVertices(selectedVertices.Items());
    RemoveCollapsedTriangles(*workingState);
    FinishVertexEdit(*this);
    Host().RedrawViews();
    SaveState("Weld By Distance");
}

void CZelkDoc::OnEditSnapTogether() {
    if (IsSelectionEmpty(true)) return;
    CVector3 sum;
    for (const CVertex* vertex : selectedVertices) sum += vertex->GetPosition();
    const CVector3 centre = sum / static_cast<float>(selectedVertices.GetSize());
    for (CVertex* vertex : selectedVertices) vertex->SetPosition(centre);
    RecomputeNormalsAroundVertices(selectedVertices.Items());
    RemoveCollapsedTriangles(*workingState);
    FinishVertexEdit(*this);
    Host().RedrawViews();
    SaveState("Snap Together");
}

void CZelkDoc::OnEditUnweld() {
    if (IsSelectionEmpty(true)) return;
    // Each selected vertex gives every triangle its own copy and goes; the
    // list is compacted once at the end rather than searched per vertex.
    std::vector<CVertex*> unwelded(selectedVertices.begin(), selectedVertices.end());
    std::vector<CVertex*> copies;
    for (CVertex* vertex : unwelded) {
        std::vector<CTriangle*> users(vertex->triangles.begin(), vertex->triangles.end());
        for (CTriangle* triangle : users) {
            CVertex* copy = vertex->NewTwin(triangle->selected);
            triangle->ReplaceVertex(vertex, copy);
            AddVertex(copy);
            copies.push_back(copy);
        }
    }
    std::vector<CVertex*>& items = workingState->vertices.Items();
    std::vector<CVertex*> doomed = unwelded;
    std::sort(doomed.begin(), doomed.end());
    std::erase_if(items, [&](CVertex* v) { return std::binary_search(doomed.begin(), doomed.end(), v); });
    selectedVertices.RemoveAll();
    for (CVertex* vertex : unwelded) delete vertex;  // no triangle uses it any more

    UpdateVertexVisibility();
    RebuildSelection();
    // Every copy, also those of unselected triangles, stands alone now.
    RecomputeNormalsAroundVertices(copies);
    Host().RedrawViews();
    SaveState("Unweld Vertices");
}
