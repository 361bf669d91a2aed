// The Edit commands that merge and split vertices: Weld Vertices, Weld By
// Distance (its core; the dialog is in ZelkDocWeldUi.cpp), Snap Vertices
// Together and Unweld Vertices, and the weld the shape tools finish with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/NormalsAround.h"
#include "document/PositionKey.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

// --- exact coincidence -----------------------------------------------------------

bool HasNaN(const CVertex* vertex) { return !IsKeyablePosition(vertex->x, vertex->y, vertex->z); }

SPositionKey ExactKey(const CVertex* vertex) { return ExactPositionKey(vertex->x, vertex->y, vertex->z); }

// --- clusters of Weld By Distance ------------------------------------------------

// A uniform grid over the selected vertices, so that a cluster looks only at
// the vertices of the 27 cells around its centre instead of the whole list.
// Cells are a little wider than the distance: whatever the distance test
// accepts (after float rounding) lies in a neighbouring cell. The grid is
// kept current as cluster members move.
class CClusterGrid {
public:
    explicit CClusterGrid(float distance) : m_cell(static_cast<double>(distance) * 1.01) {}

    void Insert(int index, const CVector3& p) {
        if (IsUnkeyed(p)) return;
        m_cells[CellOf(p)].push_back(index);
    }

    void Move(int index, const CVector3& from, const CVector3& to) {
        const bool hadCell = !IsUnkeyed(from);
        const bool hasCell = !IsUnkeyed(to);
        if (hadCell && hasCell && CellOf(from) == CellOf(to)) return;
        if (hadCell) {
            auto it = m_cells.find(CellOf(from));
            if (it != m_cells.end()) {
                std::vector<int>& members = it->second;
                auto at = std::find(members.begin(), members.end(), index);
                if (at != members.end()) members.erase(at);
                if (members.empty()) m_cells.erase(it);
            }
        }
        if (hasCell) m_cells[CellOf(to)].push_back(index);
    }

    // Every index filed in the cells around p (possibly with repeats when
    // two neighbour keys coincide; the caller sorts and drops them).
    void Gather(const CVector3& p, std::vector<int>& out) const {
        if (IsUnkeyed(p)) return;
        const SCell centre = CellOf(p);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = m_cells.find(SCell{{centre.c[0] + dx, centre.c[1] + dy, centre.c[2] + dz}});
                    if (it != m_cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
                }
    }

private:
    struct SCell {
        int64_t c[3];
        bool operator==(const SCell& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
    };
    struct SCellHash {
        size_t operator()(const SCell& cell) const {
            uint64_t h = 1469598103934665603ull;
            for (int64_t v : cell.c) h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };

    // A NaN coordinate is never within any distance: such a vertex neither
    // joins nor gathers a cluster.
    static bool IsUnkeyed(const CVector3& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

    // The cell index along one axis. Far from the origin, relative to the
    // cell size, neighbouring floats lie many cells apart and only equal
    // coordinates can be within the distance, so the coordinate's own bits
    // serve as the index there (in a range the small indices never reach).
    int64_t AxisIndex(float value) const {
        const double scaled = std::floor(static_cast<double>(value) / m_cell);
        if (std::fabs(scaled) < 4503599627370496.0)  // 2^52
            return static_cast<int64_t>(scaled);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return (int64_t{1} << 60) + static_cast<int64_t>(bits);
    }

    SCell CellOf(const CVector3& p) const { return SCell{{AxisIndex(p.x), AxisIndex(p.y), AxisIndex(p.z)}}; }

    double m_cell;
    std::unordered_map<SCell, std::vector<int>, SCellHash> m_cells;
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
    CClusterGrid grid(distance);
    for (int i = 0; i < count; ++i) grid.Insert(i, list.GetAt(i)->GetPosition());

    std::vector<int> nearby;
    std::vector<int> members;
    for (int e = 0; e < count; ++e) {
        const CVector3 centre = list.GetAt(e)->GetPosition();
        nearby.clear();
        grid.Gather(centre, nearby);
        std::sort(nearby.begin(), nearby.end());
        nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());
        members.assign(1, e);
        CVector3 sum = centre;
        for (int l : nearby) {
            if (l == e) continue;
            const CVector3 p = list.GetAt(l)->GetPosition();
            if (distance > ClusterDistance(p, centre)) {
                members.push_back(l);
                sum += p;
            }
        }
        // A cluster of one would move its vertex onto itself.
        if (members.size() == 1) continue;
        const CVector3 mean = sum / static_cast<float>(members.size());
        for (int m : members) {
            CVertex* vertex = list.GetAt(m);
            const CVector3 from = vertex->GetPosition();
            vertex->SetPosition(mean);
            grid.Move(m, from, mean);
        }
    }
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
void RemoveDegenerateTrianglesEverywhere(CState& state) {
    for (CGroup* group : state.groups) group->RemoveDegenerateTriangles();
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
    RemoveDegenerateTrianglesEverywhere(*workingState);
    FinishVertexEdit(*this);
    Host().RedrawViews();
    SaveState("Weld Vertices");
}

void CZelkDoc::WeldByDistance(float distance) {
    if (IsSelectionEmpty(true)) return;
    PullClustersTogether(selectedVertices, distance);
    WeldCoincidentVertices(false);
    RecomputeNormalsAroundVertices(selectedVertices.Items());
    RemoveDegenerateTrianglesEverywhere(*workingState);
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
    RemoveDegenerateTrianglesEverywhere(*workingState);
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
