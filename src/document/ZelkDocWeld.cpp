// The Edit commands that merge and split vertices: Weld Vertices, Weld By
// Distance (its core; the dialog is in ZelkDocWeldUi.cpp), Snap Vertices
// Together and Unweld Vertices, and the weld the shape tools finish with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "document/NormalsAround.h"
#include "document/PositionKey.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/FlatPointerMap.h"
#include "platform/HostServices.h"

namespace {

// --- exact coincidence -----------------------------------------------------------

bool HasNaN(const CVertex* vertex) { return !IsKeyablePosition(vertex->x, vertex->y, vertex->z); }

SPositionKey ExactKey(const CVertex* vertex) { return ExactPositionKey(vertex->x, vertex->y, vertex->z); }

// --- clusters of Weld By Distance ------------------------------------------------

// A uniform grid over the selected vertices, so that a cluster looks only at
// the vertices of the 8 cells around its centre instead of the whole list.
// Cells are a little more than twice the distance wide: whatever the
// distance test accepts (after float rounding) lies in the cell of the
// centre or in the neighbour on the side of the cell's half the centre is
// in, along each axis. The cells sit in one open-addressed table, each
// heading a chain of its vertices (linked through their indices), so that
// a look-up is about one access to one flat array. The grid is kept current
// as cluster members move.
class CClusterGrid {
public:
    CClusterGrid(float distance, int count)
        : m_cell(static_cast<double>(distance) * 2.02),
          m_next(static_cast<size_t>(count), -1),
          m_slotOf(static_cast<size_t>(count), -1) {
        size_t capacity = 16;
        while (capacity < static_cast<size_t>(count) * 2) capacity *= 2;
        m_slots.resize(capacity);
    }

    void Insert(int index, const CVector3& p) {
        if (IsUnkeyed(p)) return;
        Link(index, SlotFor(CellOf(p)));
    }

    // Files the vertex under its new position.
    void Move(int index, const CVector3& to) {
        const bool hasCell = !IsUnkeyed(to);
        const int slot = m_slotOf[static_cast<size_t>(index)];
        if (slot >= 0 && hasCell && m_slots[static_cast<size_t>(slot)].key == CellOf(to)) return;
        if (slot >= 0) Unlink(index, slot);
        if (hasCell) Link(index, SlotFor(CellOf(to)));
    }

    // Fetches the table's memory that a Gather at p will look at.
    void Prefetch(const CVector3& p) const {
        if (IsUnkeyed(p)) return;
        SCell cells[8];
        size_t homes[8];
        NeighbourCells(p, cells, homes);
    }

    // Every index filed in the cells around p.
    void Gather(const CVector3& p, std::vector<int>& out) const {
        if (IsUnkeyed(p)) return;
        SCell cells[8];
        size_t homes[8];
        NeighbourCells(p, cells, homes);
        for (int i = 0; i < 8; ++i) {
            const int slot = FindSlot(cells[i], homes[i]);
            if (slot < 0) continue;
            for (int m = m_slots[static_cast<size_t>(slot)].head; m >= 0; m = m_next[static_cast<size_t>(m)])
                out.push_back(m);
        }
    }

private:
    struct SCell {
        int64_t c[3];
        bool operator==(const SCell& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
    };
    struct SSlot {
        SCell key{};
        int head = -1;
        bool used = false;
    };

    // The eight cells around p and where their probes start, whose memory
    // is fetched side by side (the look-ups land anywhere in the table)
    // rather than one miss after another.
    void NeighbourCells(const CVector3& p, SCell cells[8], size_t homes[8]) const {
        int side[3];
        const SCell centre = CellOf(p, side);
        const size_t mask = m_slots.size() - 1;
        for (int i = 0; i < 8; ++i) {
            cells[i] = SCell{{centre.c[0] + ((i & 1) != 0 ? side[0] : 0), centre.c[1] + ((i & 2) != 0 ? side[1] : 0),
                              centre.c[2] + ((i & 4) != 0 ? side[2] : 0)}};
            homes[i] = Hash(cells[i]) & mask;
            PrefetchAddress(&m_slots[homes[i]]);
        }
    }

    static size_t Hash(const SCell& cell) {
        uint64_t h = static_cast<uint64_t>(cell.c[0]) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(cell.c[1]) * 0xC2B2AE3D27D4EB4Full ^
                     static_cast<uint64_t>(cell.c[2]) * 0x165667B19E3779F9ull;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }

    // The slot holding cell, or -1; home is where its probe starts.
    int FindSlot(const SCell& cell) const { return FindSlot(cell, Hash(cell) & (m_slots.size() - 1)); }
    int FindSlot(const SCell& cell, size_t home) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = home;; slot = (slot + 1) & mask) {
            const SSlot& entry = m_slots[slot];
            if (!entry.used) return -1;
            if (entry.key == cell) return static_cast<int>(slot);
        }
    }

    // The slot holding cell, made when missing (the table doubles past half full).
    int SlotFor(const SCell& cell) {
        if (const int found = FindSlot(cell); found >= 0) return found;
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        const size_t mask = m_slots.size() - 1;
        size_t slot = Hash(cell) & mask;
        while (m_slots[slot].used) slot = (slot + 1) & mask;
        m_slots[slot].key = cell;
        m_slots[slot].used = true;
        ++m_used;
        return static_cast<int>(slot);
    }

    void Grow() {
        std::vector<SSlot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const SSlot& entry : old) {
            if (!entry.used) continue;
            size_t slot = Hash(entry.key) & mask;
            while (m_slots[slot].used) slot = (slot + 1) & mask;
            m_slots[slot] = entry;
            for (int m = entry.head; m >= 0; m = m_next[static_cast<size_t>(m)])
                m_slotOf[static_cast<size_t>(m)] = static_cast<int>(slot);
        }
    }

    void Link(int index, int slot) {
        SSlot& entry = m_slots[static_cast<size_t>(slot)];
        m_next[static_cast<size_t>(index)] = entry.head;
        entry.head = index;
        m_slotOf[static_cast<size_t>(index)] = slot;
    }

    void Unlink(int index, int slot) {
        int* link = &m_slots[static_cast<size_t>(slot)].head;
        while (*link != index) link = &m_next[static_cast<size_t>(*link)];
        *link = m_next[static_cast<size_t>(index)];
        m_slotOf[static_cast<size_t>(index)] = -1;
    }

    // A NaN coordinate is never within any distance: such a vertex neither
    // joins nor gathers a cluster.
    static bool IsUnkeyed(const CVector3& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

    // The cell index along one axis, and the neighbour (-1 or +1) on the
    // side of the cell's half that value lies in. Far from the origin,
    // relative to the cell size, neighbouring floats lie many cells apart and
    // only equal coordinates can be within the distance, so the coordinate's
    // own bits serve as the index there (in a range the small indices never
    // reach).
    int64_t AxisIndex(float value, int& side) const {
        const double scaled = static_cast<double>(value) / m_cell;
        const double index = std::floor(scaled);
        side = scaled - index < 0.5 ? -1 : 1;
        if (std::fabs(index) < 4503599627370496.0)  // 2^52
            return static_cast<int64_t>(index);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return (int64_t{1} << 60) + static_cast<int64_t>(bits);
    }

    SCell CellOf(const CVector3& p, int side[3]) const {
        return SCell{{AxisIndex(p.x, side[0]), AxisIndex(p.y, side[1]), AxisIndex(p.z, side[2])}};
    }
    SCell CellOf(const CVector3& p) const {
        int side[3];
        return CellOf(p, side);
    }

    double m_cell;
    std::vector<SSlot> m_slots;
    size_t m_used = 0;
    std::vector<int> m_next;    // the next vertex in the same cell, -1 at the end
    std::vector<int> m_slotOf;  // the slot of each vertex's cell, -1 for none
};

// The distance between two points as the clustering measures it: squared
// differences summed in single precision, square root rounded to single.
float ClusterDistance(const CVector3& a, const CVector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float sum = dx * dx + dy * dy + dz * dz;
    return std::sqrt(sum);
}

// Pulls the vertices together cluster by cluster: each vertex in list order
// gathers every other vertex closer than distance (strictly) and all of
// them move to their mean, summed in list order with the gathering vertex
// first. Later clusters see the moved positions.
void PullClustersTogether(const CVertexArray& list, float distance) {
    // No distance is below 0 (or below a NaN): nothing would move.
    if (!(distance > 0.0f)) return;
    const int count = list.GetSize();
    // The positions side by side: the walk reads its neighbours' positions
    // from one array, not from vertex objects spread over the heap.
    std::vector<CVector3> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) positions[static_cast<size_t>(i)] = list.GetAt(i)->GetPosition();
    // How far ahead the table's memory is fetched for coming vertices.
    constexpr int kAhead = 4;
    CClusterGrid grid(distance, count);
    for (int i = 0; i < count; ++i) grid.Insert(i, positions[static_cast<size_t>(i)]);

    std::vector<char> moved(static_cast<size_t>(count), 0);
    std::vector<int> nearby;
    std::vector<int> members;
    for (int e = 0; e < count; ++e) {
        if (e + kAhead < count) grid.Prefetch(positions[static_cast<size_t>(e + kAhead)]);
        const CVector3 centre = positions[static_cast<size_t>(e)];
        nearby.clear();
        grid.Gather(centre, nearby);
        std::sort(nearby.begin(), nearby.end());
        nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());
        members.assign(1, e);
        CVector3 sum = centre;
        for (int l : nearby) {
            if (l == e) continue;
            const CVector3 p = positions[static_cast<size_t>(l)];
            if (distance > ClusterDistance(p, centre)) {
                members.push_back(l);
                sum += p;
            }
        }
        // A cluster of one would move its vertex onto itself.
        if (members.size() == 1) continue;
        const CVector3 mean = sum / static_cast<float>(members.size());
        for (int m : members) {
            positions[static_cast<size_t>(m)] = mean;
            moved[static_cast<size_t>(m)] = 1;
            grid.Move(m, mean);
        }
    }
    for (int i = 0; i < count; ++i)
        if (moved[static_cast<size_t>(i)] != 0) list.GetAt(i)->SetPosition(positions[static_cast<size_t>(i)]);
}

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
// Drops the triangles that the merge or move collapsed, in the visible
// groups only. A hidden group's triangle collapses too when two of its
// corners are shared with the edited visible model, but it is not the
// user's to delete while it cannot be seen: it stays as it is, and goes by
// a later weld once its group is shown again.
void RemoveDegenerateTrianglesOfVisibleGroups(CState& state) {
    for (CGroup* group : state.groups)
        if (group->visible) group->RemoveDegenerateTriangles();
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
    RemoveDegenerateTrianglesOfVisibleGroups(*workingState);
    FinishVertexEdit(*this);
    Host().RedrawViews();
    SaveState("Weld Vertices");
}

void CZelkDoc::WeldByDistance(float distance) {
    if (IsSelectionEmpty(true)) return;
    PullClustersTogether(selectedVertices, distance);
    WeldCoincidentVertices(false);
    RecomputeNormalsAroundVertices(selectedVertices.Items());
    RemoveDegenerateTrianglesOfVisibleGroups(*workingState);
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
    for (CVertex* vertex : selectedVertices) vertex->RecomputeNormalsAround();
    RemoveDegenerateTrianglesOfVisibleGroups(*workingState);
    FinishVertexEdit(*this);
    Host().RedrawViews();
    SaveState("Snap Together");
}

void CZelkDoc::OnEditUnweld() {
    if (IsSelectionEmpty(true)) return;
    // Each selected vertex gives every triangle its own copy and goes; the
    // list is compacted once at the end rather than searched per vertex.
    std::vector<CVertex*> unwelded(selectedVertices.begin(), selectedVertices.end());
    for (CVertex* vertex : unwelded) {
        std::vector<CTriangle*> users(vertex->triangles.begin(), vertex->triangles.end());
        for (CTriangle* triangle : users) {
            CVertex* copy = vertex->NewTwin(triangle->selected);
            triangle->ReplaceVertex(vertex, copy);
            AddVertex(copy);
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
    for (CVertex* vertex : selectedVertices) vertex->RecomputeNormalsAround();
    Host().RedrawViews();
    SaveState("Unweld Vertices");
}
