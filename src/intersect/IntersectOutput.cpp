#include "intersect/IntersectOutput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_set>

#include "document/ZelkDoc.h"
#include "intersect/BoxGrid.h"
#include "intersect/CutSegments.h"
#include "intersect/EdgeRegions.h"
#include "intersect/EdgeTable.h"
#include "intersect/ExactPredicates.h"
#include "intersect/PlaceSeams.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/TriangleWalk.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "platform/FlatPointerMap.h"

int g_nIntersectCount = 0;

namespace {

struct SVertexPairHash {
    size_t operator()(const std::pair<const CVertex*, const CVertex*>& p) const {
        return std::hash<const void*>()(p.first) * 0x9E3779B97F4A7C15ull ^ std::hash<const void*>()(p.second);
    }
};

// How often the edge u-v is used from u to v less how often from v to u, by
// the triangles around u that setOf puts in set 0 or 1.
template <class SetOf>
void EdgeBalance(const CVertex* u, const CVertex* v, const SetOf& setOf, int balance[2]) {
    balance[0] = balance[1] = 0;
    for (const CTriangle* w : u->triangles) {
        const int set = setOf(w->group);
        if (set < 0) continue;
        for (int k = 0; k < 3; ++k) {
            if (w->vertices[k] != u) continue;
            if (w->vertices[(k + 1) % 3] == v) ++balance[set];
            if (w->vertices[(k + 2) % 3] == v) --balance[set];
        }
    }
}

// The edges of the group that its triangles do not use as often one way as
// the other by the same two vertices, each once with its balance.
std::vector<SPlaceEdge> UnpairedByVertex(const CGroup* group) {
    int balance[2];
    auto setOf = [&](const CGroup* g) { return g == group ? 0 : -1; };
    std::vector<SPlaceEdge> loose;
    std::unordered_set<std::pair<const CVertex*, const CVertex*>, SVertexPairHash> seen;
    for (const CTriangle* t : group->triangles)
        for (int k = 0; k < 3; ++k) {
            const CVertex* u = t->vertices[k];
            const CVertex* v = t->vertices[(k + 1) % 3];
            EdgeBalance(u, v, setOf, balance);
            if (balance[0] != 0 && seen.insert({std::min(u, v), std::max(u, v)}).second)
                loose.push_back({u, v, 0, 0, balance[0]});
        }
    return loose;
}

// Whether the group is a closed surface: its own triangles cover every
// stretch of every edge as often one way as the other, by place
// (CPlaceSeams), whether or not they share vertices there and also where a
// vertex lies on a neighbour's edge. Edges used as often one way as the
// other by the same two vertices cancel at once; only the rest (all of them
// in a group without shared vertices, none in a welded closed one) are
// paired by place.
bool GroupIsClosed(const CGroup* group) {
    const std::vector<SPlaceEdge> loose = UnpairedByVertex(group);
    return loose.empty() || CPlaceSeams(loose).Cancel();
}

// The inside probe of CGroup::IsPointInside along x.
const CVector3 kProbe(9999.0f, 0.1f, 0.1f);
// The probe made again where kProbe grazes from every sample point of a
// triangle: kProbe lies in the planes where y - z is constant, so from a
// triangle lying in one (a wall on a diagonal) every probe can run along an
// edge in that plane (a box face's diagonal). This one lies in no plane whose
// normal has small whole components, those of shapes snapped to a grid.
const CVector3 kProbeAside(9999.0f, 0.1f, 0.0731f);

std::string Numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// CGroup::IsPointInside along x for one group as it stands. The probe runs
// almost along x, so within the group's bounds it keeps nearly the same y and
// z: only triangles whose y-z bounds meet the probe's y-z range can be
// crossed. The first probes scan all the boxes; a group probed more often is
// binned by the boxes' y-z bounds on a grid of about four triangles a cell,
// and a probe then looks only at the cells its y-z range reaches. The count
// of crossings, and so the answer, is that of testing all.
class CInsideTester {
public:
    // expectedProbes: about how many probes will be made; many get the grid
    // at once. When the pair search measured every triangle of the group (in
    // its list order), its boxes are grown in place to the test margin (the
    // search is done with them) instead of reading every corner again: they
    // hold the corners as they are (the cut margin covers a corner made one
    // with another group's).
    // Inside a closed surface is where its winding number is above zero (a
    // closed shape nested in another that faces the same way lies inside,
    // not outside as the parity would say); inside an open one, where the
    // parity of crossings is odd. closed tells which, asked only where the
    // two disagree.
    // The winding number counts a crossing of a triangle of a turned shell
    // (turned, when given) the other way round: it is that of the volume the
    // shells enclose.
    CInsideTester(const CGroup* group, size_t expectedProbes, SSelectedTriangles* measured,
                  std::function<bool()> closed, const CTurnedShells* turned = nullptr)
        : m_gridWanted(expectedProbes > kScannedProbes), m_closed(std::move(closed)), m_turned(turned) {
        if (measured != nullptr && measured->triangles == group->triangles.Items()) {
            for (SBox& box : measured->boxes) box = WithTestMargin(box);
            m_triangles = measured->triangles.data();
            m_boxes = measured->boxes.data();
            m_count = measured->triangles.size();
        } else {
            m_ownTriangles.reserve(static_cast<size_t>(group->triangles.GetSize()));
            m_ownBoxes.reserve(static_cast<size_t>(group->triangles.GetSize()));
            ForEachTriangleAndCornersFetchingAhead(group->triangles.Items(), [&](const CTriangle* t) {
                m_ownTriangles.push_back(t);
                m_ownBoxes.push_back(TriangleBox(t));
            });
            m_triangles = m_ownTriangles.data();
            m_boxes = m_ownBoxes.data();
            m_count = m_ownTriangles.size();
        }
        m_stamp.assign(m_count, 0);
        if (m_turned != nullptr && !m_turned->Empty()) {
            m_signs.resize(m_count);
            for (size_t i = 0; i < m_count; ++i) m_signs[i] = static_cast<signed char>(m_turned->Sign(m_triangles[i]));
        }
        if (m_count == 0) return;
        m_bounds = m_boxes[0];
        for (size_t i = 0; i < m_count; ++i)
            for (int axis = 0; axis < 3; ++axis) {
                m_bounds.min[axis] = std::min(m_bounds.min[axis], m_boxes[i].min[axis]);
                m_bounds.max[axis] = std::max(m_bounds.max[axis], m_boxes[i].max[axis]);
            }
    }

    // The winding number at the point of the last probe that did not graze.
    int LastWinding() const { return m_lastWinding; }
    // Whether the group is a closed surface.
    bool Closed() const { return m_closed(); }
    // -1 where the triangle (of either group, or a piece) lies in a turned
    // shell: its volume lies in front of it.
    int SignOf(const CTriangle* t) const { return m_turned != nullptr ? m_turned->Sign(t) : 1; }
    // Calls crossed(triangle index, SegmentCrossesTriangle's answer) for every
    // triangle a probe tests (null: none).
    void OnEachTest(std::function<void(int, int)> crossed) { m_crossed = std::move(crossed); }

    // 1 inside, 0 outside, -1 when the probe grazes an edge or corner of the
    // group (or runs in a face's plane) and its count of crossings says nothing.
    // The probe runs from the point to point + probe (x far beyond the
    // group, y and z rising a little).
    int IsPointInside(const CVector3& point, const CVector3& probe = kProbe) {
        m_lastWinding = 0;
        if (m_count == 0 || !(point.x <= m_bounds.max.x)) return 0;
        const CVector3 end = point + probe;
        // The probe's y and z over the x range of the bounds.
        const double from = std::max(0.0, (static_cast<double>(m_bounds.min.x) - point.x) / probe.x);
        const double to = std::min(1.0, (static_cast<double>(m_bounds.max.x) - point.x) / probe.x);
        const double y0 = point.y + probe.y * from, y1 = point.y + probe.y * to;
        const double z0 = point.z + probe.z * from, z1 = point.z + probe.z * to;
        if (y1 < m_bounds.min.y || y0 > m_bounds.max.y || z1 < m_bounds.min.z || z0 > m_bounds.max.z) return 0;
        ++m_query;
        int crossings = 0, winding = 0;
        bool grazed = false;
        const double q[3] = {point.x, point.y, point.z}, e[3] = {end.x, end.y, end.z};
        // Each crossing decided exactly from the corners as they are.
        auto test = [&](int i) {
            const CTriangle* t = m_triangles[static_cast<size_t>(i)];
            double c[3][3];
            for (int k = 0; k < 3; ++k) c[k][0] = t->vertices[k]->x, c[k][1] = t->vertices[k]->y, c[k][2] = t->vertices[k]->z;
            int side = 0;
            const int crossing = SegmentCrossesTriangle(q, e, c[0], c[1], c[2], &side);
            if (m_crossed) m_crossed(i, crossing);
            const int sign = m_signs.empty() ? 1 : m_signs[static_cast<size_t>(i)];
            if (crossing > 0) ++crossings, winding += side < 0 ? sign : -sign;
            grazed = grazed || crossing < 0;
        };
        auto answer = [&] {
            m_lastWinding = winding;
            if (grazed) return -1;
            const int parity = crossings % 2, wound = winding > 0 ? 1 : 0;
            return parity == wound || !m_closed() ? parity : wound;
        };
        if (m_cellStart.empty() && !m_gridWanted && m_query <= kScannedProbes) {
            for (size_t i = 0; i < m_count; ++i) {
                const SBox& b = m_boxes[i];
                if (b.max.y >= y0 && b.min.y <= y1 && b.max.z >= z0 && b.min.z <= z1) test(static_cast<int>(i));
            }
            return answer();
        }
        ForEachInCells(y0, y1, z0, z1, test);
        return answer();
    }

    // Calls test once for each triangle binned in the grid cells that the
    // y range y0..y1 and z range z0..z1 reach (the grid built on first need).
    template <class Test>
    void ForEachInCells(double y0, double y1, double z0, double z1, const Test& test) {
        if (m_cellStart.empty()) BuildGrid();
        for (int z = Cell(1, z0); z <= Cell(1, z1); ++z)
            for (int y = Cell(0, y0); y <= Cell(0, y1); ++y)
                for (int at = m_cellStart[static_cast<size_t>(z) * m_cells + y];
                     at < m_cellStart[static_cast<size_t>(z) * m_cells + y + 1]; ++at) {
                    const int i = m_cellItems[static_cast<size_t>(at)];
                    if (m_stamp[static_cast<size_t>(i)] == m_query) continue;
                    m_stamp[static_cast<size_t>(i)] = m_query;
                    test(i);
                }
    }

    // How far along the segment from from to to, as a fraction of its
    // length, it first meets a triangle of the group (crosses or grazes it)
    // farther than skip from its start; 1 where it meets none.
    double FirstMeeting(const CVector3& from, const CVector3& to, double skip) {
        if (m_count == 0) return 1;
        const double q[3] = {from.x, from.y, from.z}, e[3] = {to.x, to.y, to.z};
        double lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis) lo[axis] = std::min(q[axis], e[axis]), hi[axis] = std::max(q[axis], e[axis]);
        ++m_query;
        double first = 1;
        auto test = [&](int i) {
            const SBox& b = m_boxes[static_cast<size_t>(i)];
            for (int axis = 0; axis < 3; ++axis)
                if (b.max[axis] < lo[axis] || b.min[axis] > hi[axis]) return;
            const CTriangle* t = m_triangles[static_cast<size_t>(i)];
            double c[3][3];
            for (int k = 0; k < 3; ++k) c[k][0] = t->vertices[k]->x, c[k][1] = t->vertices[k]->y, c[k][2] = t->vertices[k]->z;
            if (SegmentCrossesTriangle(q, e, c[0], c[1], c[2]) == 0) return;
            // Where the segment meets the triangle's plane; none where it runs in it.
            double u[3], w[3], n[3];
            for (int axis = 0; axis < 3; ++axis) u[axis] = c[1][axis] - c[0][axis], w[axis] = c[2][axis] - c[0][axis];
            n[0] = u[1] * w[2] - u[2] * w[1], n[1] = u[2] * w[0] - u[0] * w[2], n[2] = u[0] * w[1] - u[1] * w[0];
            double along = 0, to = 0;
            for (int axis = 0; axis < 3; ++axis) along += n[axis] * (e[axis] - q[axis]), to += n[axis] * (c[0][axis] - q[axis]);
            if (along == 0) return;
            const double at = to / along;
            if (at > skip && at < first) first = at;
        };
        if (m_cellStart.empty() && !m_gridWanted && m_query <= kScannedProbes) {
            for (size_t i = 0; i < m_count; ++i) test(static_cast<int>(i));
            return first;
        }
        ForEachInCells(lo[1], hi[1], lo[2], hi[2], test);
        return first;
    }

    // Calls visit(triangle, index) for each triangle of the group that the
    // segment from from to to crosses through its inside; false where it
    // grazes one (an edge, a corner, or running in its plane), visiting the
    // rest still. The index is the triangle's place in the group's list.
    template <class Visit>
    bool ForEachCrossed(const CVector3& from, const CVector3& to, const Visit& visit) {
        if (m_count == 0) return true;
        const double q[3] = {from.x, from.y, from.z}, e[3] = {to.x, to.y, to.z};
        double lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis) lo[axis] = std::min(q[axis], e[axis]), hi[axis] = std::max(q[axis], e[axis]);
        ++m_query;
        bool clean = true;
        auto test = [&](int i) {
            const SBox& b = m_boxes[static_cast<size_t>(i)];
            for (int axis = 0; axis < 3; ++axis)
                if (b.max[axis] < lo[axis] || b.min[axis] > hi[axis]) return;
            const CTriangle* t = m_triangles[static_cast<size_t>(i)];
            double c[3][3];
            for (int k = 0; k < 3; ++k) c[k][0] = t->vertices[k]->x, c[k][1] = t->vertices[k]->y, c[k][2] = t->vertices[k]->z;
            const int crossing = SegmentCrossesTriangle(q, e, c[0], c[1], c[2]);
            if (crossing < 0) clean = false;
            if (crossing > 0) visit(t, static_cast<size_t>(i));
        };
        if (m_cellStart.empty() && !m_gridWanted && m_query <= kScannedProbes) {
            for (size_t i = 0; i < m_count; ++i) test(static_cast<int>(i));
            return clean;
        }
        ForEachInCells(lo[1], hi[1], lo[2], hi[2], test);
        return clean;
    }

private:
    static constexpr int kMaxCells = 1024;
    // Probes that scan every box before the grid pays for itself (building
    // it costs a few scans): sorting a model of two closed shapes takes a few
    // probes a region.
    static constexpr unsigned kScannedProbes = 8;

    void BuildGrid() {
        m_cells = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(m_count) / 4.0)), 1, kMaxCells);
        for (int axis = 1; axis < 3; ++axis) {
            const double extent = static_cast<double>(m_bounds.max[axis]) - m_bounds.min[axis];
            m_cellSize[axis - 1] = extent > 0 ? extent / m_cells : 1.0;
        }
        // Each cell's triangles in one array: counted, then placed.
        m_cellStart.assign(static_cast<size_t>(m_cells) * m_cells + 1, 0);
        ForEachCell([&](size_t cell, int) { ++m_cellStart[cell + 1]; });
        for (size_t c = 1; c < m_cellStart.size(); ++c) m_cellStart[c] += m_cellStart[c - 1];
        m_cellItems.resize(static_cast<size_t>(m_cellStart.back()));
        std::vector<int> filled(m_cellStart.begin(), m_cellStart.end() - 1);
        ForEachCell([&](size_t cell, int i) { m_cellItems[static_cast<size_t>(filled[cell]++)] = i; });
    }

    // Calls visit(cell, triangle index) for every cell each triangle's y-z bounds reach.
    template <class Visit>
    void ForEachCell(const Visit& visit) const {
        for (size_t i = 0; i < m_count; ++i)
            for (int z = Cell(1, m_boxes[i].min[2]); z <= Cell(1, m_boxes[i].max[2]); ++z)
                for (int y = Cell(0, m_boxes[i].min[1]); y <= Cell(0, m_boxes[i].max[1]); ++y)
                    visit(static_cast<size_t>(z) * m_cells + y, static_cast<int>(i));
    }

    // The grid column (axis 0: y, axis 1: z) of a coordinate, clamped.
    int Cell(int axis, double value) const {
        // Truncated: the floor wherever the cell is not clamped below.
        const double c = (value - m_bounds.min[axis + 1]) / m_cellSize[axis];
        if (!(c > 0)) return 0;
        return static_cast<int>(std::min(c, static_cast<double>(m_cells - 1)));
    }

    // The group's triangles and their boxes: the measured ones, or made here.
    const CTriangle* const* m_triangles = nullptr;
    const SBox* m_boxes = nullptr;
    size_t m_count = 0;
    std::vector<const CTriangle*> m_ownTriangles;
    std::vector<SBox> m_ownBoxes;
    SBox m_bounds;
    int m_cells = 1;
    double m_cellSize[2] = {1, 1};
    std::vector<int> m_cellStart;  // where each cell's triangles start in m_cellItems, and the end; empty before the grid
    std::vector<int> m_cellItems;
    std::vector<unsigned> m_stamp;
    unsigned m_query = 0;
    bool m_gridWanted = false;
    std::function<bool()> m_closed;
    const CTurnedShells* m_turned = nullptr;
    std::vector<signed char> m_signs;  // by triangle index; empty where no shell is turned
    std::function<void(int, int)> m_crossed;
    int m_lastWinding = 0;
};

// std::erase_if on a long list of triangles whose test reads each triangle's
// first fields (group, smoothing group, tag): the triangles lie spread over
// more memory than the caches hold, so each is fetched some places ahead.
template <class Erased>
void EraseTrianglesIf(std::vector<CTriangle*>& triangles, Erased erased) {
    constexpr size_t kLead = 16;
    const size_t count = triangles.size();
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k) {
        if (k + kLead < count) __builtin_prefetch(&triangles[k + kLead]->tag);
        CTriangle* t = triangles[k];
        if (!erased(t)) triangles[kept++] = t;
    }
    triangles.resize(kept);
}

// Calls visit(i) for each move in order, the moved triangle some places
// ahead asked for first: the moved triangles lie spread over the model.
template <class Visit>
void ForEachMoveFetchingAhead(const CPendingMoves& moves, Visit visit) {
    constexpr size_t kLead = 16;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (i + kLead < moves.size()) {
            const char* ahead = reinterpret_cast<const char*>(moves[i + kLead].first);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(CTriangle) - 1);
        }
        visit(i);
    }
}

// Moves of triangles between groups, recorded while sorting and made by
// TidyUpCut. A triangle recorded is tagged kMovedTag until the moves are made.
class CMoves {
public:
    static constexpr uint8_t kMovedTag = 4;

    void Add(CTriangle* t, CGroup* target) {
        if (Contains(t)) return;
        t->tag = kMovedTag;
        m_moves.emplace_back(t, target);
    }
    static bool Contains(const CTriangle* t) { return t->tag == kMovedTag; }

    CPendingMoves Take() { return std::move(m_moves); }

private:
    CPendingMoves m_moves;
};

// Tag of the triangles TidyUpCut deletes.
constexpr uint8_t kDoomedTag = 5;

// Makes the moves and deletes the triangles tagged kDoomedTag, which lie in
// groups (a moved triangle may be doomed too: it is deleted, not moved). The
// result is that of moving them one after another in the order recorded --
// each leaves its group and its smoothing group (the others keep their order)
// and is appended to the target group and again to its smoothing group -- and
// then deleting the doomed ones. Each list they leave is compacted once for
// both (the fallback smoothing group can hold every triangle of the model).
// In the same passes over the moves, a moved triangle with a corner twice is
// doomed, and each one moved is selected with its corners (CGroup::SelectAll
// of the targets: they are new, and hold the moved ones only).
void MoveAndDelete(std::unordered_set<CGroup*>& groups, CPendingMoves& moves) {
    std::unordered_set<CSmoothingGroup*> smoothingGroups;
    std::vector<CSmoothingGroup*> smoothingOf;
    smoothingOf.reserve(moves.size());
    const CGroup* lastSource = nullptr;
    ForEachMoveFetchingAhead(moves, [&](size_t i) {
        CTriangle* t = moves[i].first;
        if (t->HasRepeatedVertex()) t->tag = kDoomedTag;
        // Neighbouring moves mostly share their groups: no lookup then.
        if (t->group != lastSource) groups.insert(t->group);
        lastSource = t->group;
        if (t->smoothingGroup != nullptr && (smoothingOf.empty() || t->smoothingGroup != smoothingOf.back()))
            smoothingGroups.insert(t->smoothingGroup);
        smoothingOf.push_back(t->smoothingGroup);
    });
    std::vector<CTriangle*> found;
    for (CGroup* group : groups)
        EraseTrianglesIf(group->triangles.Items(), [&](CTriangle* t) {
            if (t->tag == kDoomedTag) {
                found.push_back(t);
                if (t->smoothingGroup != nullptr) smoothingGroups.insert(t->smoothingGroup);
                return true;
            }
            return CMoves::Contains(t);
        });
    // Out of their groups now: no triangle of the model but these is without one.
    for (CTriangle* t : found) t->group = nullptr;
    for (CSmoothingGroup* smoothingGroup : smoothingGroups)
        EraseTrianglesIf(smoothingGroup->triangles.Items(), [](CTriangle* t) {
            if (t->group == nullptr) return true;
            if (!CMoves::Contains(t)) return false;
            t->smoothingGroup = nullptr;
            return true;
        });
    // Room in each target for its moves at once: they can be many.
    // (The targets are few: the inside groups.)
    std::vector<std::pair<CGroup*, size_t>> moving;
    for (const auto& move : moves) {
        auto at = std::find_if(moving.begin(), moving.end(), [&](const auto& m) { return m.first == move.second; });
        if (at == moving.end()) at = moving.insert(moving.end(), {move.second, 0});
        ++at->second;
    }
    for (const auto& [target, count] : moving) target->triangles.Items().reserve(target->triangles.Items().size() + count);
    constexpr size_t kCornerLead = 8;
    ForEachMoveFetchingAhead(moves, [&](size_t i) {
        if (i + kCornerLead < moves.size())
            for (const CVertex* corner : moves[i + kCornerLead].first->vertices) __builtin_prefetch(corner);
        CTriangle* t = moves[i].first;
        if (t->group == nullptr) return;
        t->tag = 0;
        moves[i].second->AddTriangle(t);
        if (smoothingOf[i] != nullptr) smoothingOf[i]->AddTriangle(t);
        t->SetSelected(true, true);
    });
    moves.clear();
    for (CTriangle* t : found) {
        t->smoothingGroup = nullptr;
        delete t;
    }
}

// Tag of the cut triangles while the others are sorted: they are replaced by
// their pieces and not sorted.
constexpr int kCutTag = 3;

// A point inside the triangle: its centroid (sample 0) or one nearer a corner.
CVector3 SamplePoint(const CTriangle* t, int sample) {
    if (sample == 0) return t->GetCentroid();
    const CVector3 heavy = t->CornerPosition(sample - 1);
    const CVector3 light = t->CornerPosition(0) + t->CornerPosition(1) + t->CornerPosition(2) - heavy;
    return heavy * 0.5f + light * 0.25f;
}

// Most of three probes from the triangles' sample points that do not graze
// the surface say inside. The probe's path runs at equal slopes in y and z,
// so from a point with y equal to z it can run along a box face's diagonal
// and miss the face; points elsewhere in the triangles do not, unless the
// whole triangle lies in such a plane (a wall on a diagonal): then the probes
// are made again along kProbeAside. The third probe is made only when the
// first two do not agree.
// A probe from the triangle's sample point; one that grazes the surface is
// made again from the next point of the triangle; -1 when every one grazes.
int ProbeFromSample(const CTriangle* t, int sample, CInsideTester& tester) {
    for (const CVector3& direction : {kProbe, kProbeAside})
        for (int k = 0; k < 4; ++k) {
            const int inside = tester.IsPointInside(SamplePoint(t, (sample + k) % 4), direction);
            if (inside >= 0) return inside;
        }
    return -1;
}

bool MostProbesInside(const CTriangle* first, const CTriangle* second, const CTriangle* third,
                      CInsideTester& tester) {
    auto probe = [&](const CTriangle* t, int sample) { return ProbeFromSample(t, sample, tester); };
    const int a = probe(first, 0);
    const int b = probe(second, 1);
    if (a == b && a >= 0) return a == 1;
    const int c = probe(third, 2);
    return (a == 1) + (b == 1) + (c == 1) > (a == 0) + (b == 0) + (c == 0);
}

// The answer of tester for a point just off the triangle, in front of it
// (side 1) or behind it (side -1) as the volume it bounds faces (a turned
// triangle's front is its back), taken from its sample points in turn
// until a probe does not graze; -1 when every one grazes or the triangle has
// no area. floatStep: the gap between the model's floats where it stands,
// in the frame the pieces lie in. A piece's corners were rounded to those
// floats (and some re-rounded a float or two further), so it lies up to a
// few such steps off its triangle's plane: the point is taken farther off.
// across, when given, is a triangle in whose plane t lies and that faces its
// way (the triangle a sliver was cut from): the point is taken off along its
// normal, not along that of t's float corners. only, when given, is the one
// point of t the probe is taken from.
int ProbeOffTriangle(const CTriangle* t, int side, CInsideTester& tester, double floatStep,
                     const CTriangle* across = nullptr, const CVector3* only = nullptr) {
    // Far above the float steps of a model 2 to 4 units large near the
    // origin, far below its thin parts; farther where the model's floats lie
    // farther apart.
    constexpr float kNearOff = 1e-5f;
    constexpr double kStepsOff = 8;
    const float off = std::max(kNearOff, static_cast<float>(kStepsOff * floatStep));
    const CTriangle* plane = across != nullptr ? across : t;
    const CVector3 normal =
        (plane->CornerPosition(1) - plane->CornerPosition(0)).Cross(plane->CornerPosition(2) - plane->CornerPosition(0));
    const float length = normal.Length();
    if (!(length > 0)) return -1;
    // A turned triangle's volume lies in front of it.
    side *= tester.SignOf(t);
    // Nearer than a quarter of the offset lies the surface the piece lies on
    // (its corners rounded off it); a part of the group met farther but
    // within the offset (a face a few float steps away, far from the origin)
    // would take the point into its volume: the point is taken halfway
    // between the two.
    constexpr double kSurfaceBand = 0.25;
    for (const CVector3& direction : {kProbe, kProbeAside})
        for (int sample = 0; sample < (only != nullptr ? 1 : 4); ++sample) {
            const CVector3 from = only != nullptr ? *only : SamplePoint(t, sample);
            CVector3 to = from + normal * (static_cast<float>(side) * off / length);
            const double meets = tester.FirstMeeting(from, to, kSurfaceBand);
            if (meets < 1) to = from + (to - from) * static_cast<float>((kSurfaceBand + meets) / 2);
            const int inside = tester.IsPointInside(to, direction);
            if (inside >= 0) return inside;
        }
    return -1;
}

// Whether the segment from from to to meets the tester's group (crosses or
// grazes it) farther than the probes' offset (ProbeOffTriangle) from both
// its ends: nearer, the meeting may be the rounding of a point lying on that
// surface.
bool MeetsBetween(const CVector3& from, const CVector3& to, CInsideTester& tester, double floatStep) {
    constexpr double kNearOff = 1e-5;
    constexpr double kStepsOff = 8;
    const double off = std::max(kNearOff, kStepsOff * floatStep);
    const double length = (to - from).Length();
    if (!(length > 2 * off)) return false;
    return tester.FirstMeeting(from, to, off / length) < 1 - off / length;
}

// Of two or more faces of a group lying on each other and facing the same
// way (shells that overlap with faces in one plane: a box regrouped with
// another that shares its side), the group's volume is bounded once: by
// the face that comes first in the group's list there. Whether no face of
// the group that lies on the triangle t where it stands and faces its way
// comes before source, the triangle of the group t is or was cut from: a
// short segment through a point of t across its plane crosses those faces
// (the faces a few float steps off it too). The points are tried in turn
// until the segment grazes none and crosses source; true where every one
// does not. Asked of slivers too: they lie in their source all the same.
bool FirstOfFacesOnIt(const CTriangle* t, const CTriangle* source, CInsideTester& own, double floatStep) {
    constexpr float kNearOff = 1e-5f;
    constexpr double kStepsOff = 8;
    const float off = std::max(kNearOff, static_cast<float>(kStepsOff * floatStep));
    // Across the plane of source: a piece's float corners (a sliver's) may face anywhere.
    const CVector3 normal =
        (source->CornerPosition(1) - source->CornerPosition(0)).Cross(source->CornerPosition(2) - source->CornerPosition(0));
    const float length = normal.Length();
    if (!(length > 0)) return true;
    const int sign = own.SignOf(source);
    const CVector3 across = normal * (off / length);
    for (int sample = 0; sample < 4; ++sample) {
        const CVector3 at = SamplePoint(t, sample);
        bool sourceMet = false;
        size_t sourceIndex = 0;
        std::vector<size_t> facingSame;
        const bool clean = own.ForEachCrossed(at + across, at - across, [&](const CTriangle* w, size_t i) {
            if (w == source) {
                sourceMet = true;
                sourceIndex = i;
                return;
            }
            const CVector3 n = (w->CornerPosition(1) - w->CornerPosition(0)).Cross(w->CornerPosition(2) - w->CornerPosition(0));
            if (n.Dot(normal) * static_cast<float>(sign * own.SignOf(w)) > 0) facingSame.push_back(i);
        });
        if (!clean || !sourceMet) continue;
        for (const size_t i : facingSame)
            if (i < sourceIndex) return false;
        return true;
    }
    return true;
}

// Whether a piece of a closed group bounds the group's volume: a point just
// in front of it lies where the group's winding number is zero. One of a
// closed shape nested in another that faces the same way does not (the
// volume lies on both sides of it): inside the other group it is no part of
// what lies inside, and it stays with the rest of its shape outside.
// Of faces of the group lying on it and facing its way, only the first
// bounds the volume (source: the triangle of the group t is or was cut
// from; null: not known).
bool BoundsOwnVolume(const CTriangle* t, CInsideTester& own, double floatStep, const CTriangle* source = nullptr) {
    if (ProbeOffTriangle(t, 1, own, floatStep) < 0) return true;
    // An open group's pieces all bound it. Whether the group is closed is a
    // pass over all of it, asked only where the answer turns on it.
    if (own.LastWinding() != 0) return !own.Closed();
    if (source == nullptr || FirstOfFacesOnIt(t, source, own, floatStep)) return true;
    return !own.Closed();
}

// BoundsOwnVolume for a sliver t cut from source, whose float corners may
// face anywhere: the point is taken off it across source's plane, where it
// lies. -1 where every probe grazes.
int SliverBoundsOwnVolume(const CTriangle* t, const CTriangle* source, CInsideTester& own, double floatStep) {
    if (ProbeOffTriangle(t, 1, own, floatStep, source) < 0) return -1;
    // As BoundsOwnVolume: whether the group is closed, only where it tells.
    if (own.LastWinding() != 0 || !FirstOfFacesOnIt(t, source, own, floatStep)) return own.Closed() ? 0 : 1;
    return 1;
}

// Points of a triangle at which it is asked whether it passes into another
// shell of its group: its centroid, and points near its corners and the
// middles of its edges.
constexpr int kSpreadSamples = 7;
CVector3 SpreadSample(const CTriangle* t, int sample) {
    const CVector3 c[3] = {t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2)};
    if (sample == 0) return t->GetCentroid();
    const int k = (sample - 1) % 3;
    if (sample <= 3) return c[k] * 0.8f + (c[(k + 1) % 3] + c[(k + 2) % 3]) * 0.1f;
    return (c[k] + c[(k + 1) % 3]) * 0.45f + c[(k + 2) % 3] * 0.1f;
}

// Whether the group's winding number is zero just in front of the
// triangle's spread sample point (as the volume it bounds faces): 1 yes, 0
// no, -1 where every probe grazes. An open group's is taken as zero.
int FrontIsOutsideOwn(const CTriangle* t, int sample, CInsideTester& own, double floatStep) {
    const CVector3 from = SpreadSample(t, sample);
    if (ProbeOffTriangle(t, 1, own, floatStep, nullptr, &from) < 0) return -1;
    return own.LastWinding() == 0 || !own.Closed() ? 1 : 0;
}

// Whether a point just behind the triangle (where its own volume lies) lies
// inside the other group; false where every probe grazes.
bool BehindIsInside(const CTriangle* t, CInsideTester& other, double floatStep) {
    return ProbeOffTriangle(t, -1, other, floatStep) == 1;
}

// The triangles of one cut group to sort against the other group's surface,
// in regions that lie wholly on one side of it: its triangles that were not
// cut (tag 0; left out when withUncut is false), joined by any shared edge
// (by place, also where their vertices are split or one lies on the other's edge),
// and its new pieces (in its outside group) that are not moved yet and do not
// lie on the other surface, joined to each other and to the uncut triangles
// by edges that are not part of the cut. An uncut triangle lying on the other
// surface joins uncut triangles but no piece.
class CSortRegions {
public:
    CSortRegions(const SOutputGroups& own, const CFacings& facings, bool withUncut, const CCutEdges& cutEdges)
        : m_cutEdges(&cutEdges) {
        // Room for every triangle that may be listed: the lists are long.
        const size_t most =
            (withUncut ? own.cutGroup->triangles.Items().size() : 0) + own.outside->triangles.Items().size();
        m_triangles.reserve(most);
        m_onSurface.reserve(most);
        // Each triangle's corners are numbered for the regions as it is picked.
        CEdgeRegionsBuilder regions(most);
        if (withUncut)
            ForEachTriangleAndCornersFetchingAhead(own.cutGroup->triangles.Items(), [&](CTriangle* t) {
                if (t->tag != 0) return;
                m_triangles.push_back(t);
                m_onSurface.push_back(!facings.empty() && facings.count(t) != 0);
                regions.Add(t);
            });
        m_uncutCount = m_triangles.size();
        for (CTriangle* t : own.outside->triangles)
            if (!CMoves::Contains(t) && (facings.empty() || facings.count(t) == 0)) {
                m_triangles.push_back(t);
                m_onSurface.push_back(false);
                regions.Add(t);
            }
        // The uncut triangles (first in the list) join each other along every shared edge.
        m_regions = regions.Regions(
            [&](int a, int b, const CVertex* u, const CVertex* v) {
                if (!IsPiece(a) && !IsPiece(b)) return true;
                if (OnSurface(a) || OnSurface(b)) return false;
                // The cut's own edges, known from the re-triangulation: a thin
                // piece whose corners all lie on the seam still joins its
                // neighbour across an edge that is not part of the cut.
                return !cutEdges.Contains(u, v);
            },
            m_uncutCount, true);
    }

    size_t Count() const { return m_regions.size(); }
    size_t Size() const { return m_triangles.size(); }
    size_t UncutCount() const { return m_uncutCount; }
    CTriangle* At(size_t i) const { return m_triangles[i]; }

    // Whether each triangle lies inside: decideRegion(first, middle, last)
    // for its region (not asked for a region of triangles on the other
    // surface only; the probes come from the uncut triangles of a region that
    // has some), onSurfaceInside(triangle) for one lying on the other surface.
    // A region of pieces alone (probes from them pass a hair from the other
    // surface) goes by the sides the cut decided exactly for its pieces
    // (knownSide: 1, 0, or -1 when not known), where they agree.
    // askEach: whether the group may hold shells whose faces lie on each
    // other, so that a triangle of a region may bound no volume of its group
    // while the region's widest does (asked of each triangle then).
    // sliverBoundsOwn(sliver, regionBounds): whether a sliver bounds its
    // group's volume (its float corners face anywhere: asked across the
    // plane of the triangle it was cut from), given whether the region's
    // widest does; asked where askEach.
    // crossing (with askEach): the group's shells may pass through each
    // other; a region inside is sorted by SortCrossing, through
    // frontOutside(triangle, sample) (whether the group's winding number is
    // zero just in front of that SpreadSample of it: 1, 0, or -1 when not
    // known) and secondLayer(triangle) (whether a face of the group lying on
    // it and facing its way comes first, and bounds the volume there).
    // bounding: only what bounds the group's volume goes inside (the rest of
    // a region inside stays out); otherwise the whole region goes, and
    // boundsOwn, sliverBoundsOwn, frontOutside and secondLayer are not asked.
    template <class DecideRegion, class OnSurfaceInside, class KnownSide, class BoundsOwn, class SliverBoundsOwn,
              class FrontOutside, class SecondLayer>
    std::vector<char> Sort(const DecideRegion& decideRegion, const OnSurfaceInside& onSurfaceInside,
                           const KnownSide& knownSide, const BoundsOwn& boundsOwn, const SliverBoundsOwn& sliverBoundsOwn,
                           bool askEach, const FrontOutside& frontOutside, const SecondLayer& secondLayer,
                           bool crossing, bool bounding) const {
        std::vector<char> inside(m_triangles.size(), 0);
        std::vector<CTriangle*> probed;
        for (const std::vector<int>& region : m_regions) {
            probed.clear();
            size_t uncut = 0;
            for (const int i : region)
                if (!OnSurface(i)) {
                    probed.push_back(m_triangles[static_cast<size_t>(i)]);
                    if (!IsPiece(i)) ++uncut;
                }
            int known = -1;
            if (uncut == 0)
                for (const CTriangle* t : probed) {
                    const int side = knownSide(t);
                    if (side < 0) continue;
                    if (known >= 0 && known != side) {
                        known = -1;
                        break;
                    }
                    known = side;
                }
            const size_t count = uncut > 0 ? uncut : probed.size();
            const bool regionIn =
                known >= 0 ? known == 1 : count > 0 && decideRegion(probed[0], probed[count / 2], probed[count - 1]);
            if (!bounding) {
                for (const int i : region)
                    inside[static_cast<size_t>(i)] =
                        OnSurface(i) ? onSurfaceInside(m_triangles[static_cast<size_t>(i)]) : regionIn;
                continue;
            }
            // Inside the other group, a triangle bounds what lies inside only
            // where it bounds its own group's volume. A whole region does not
            // where it is a shell nested in another of its group; only some of
            // it where shells of the group touch face to face (the faces lying
            // on each other bound no volume of the group): those triangles are
            // asked one by one, a sliver across the plane it lies in: the
            // region's widest may lie where another shell of the group
            // overlaps and the sliver where none does (a region of pieces
            // joins across the lines where its shells' faces cross).
            // Outside, no triangle goes inside: the widest is asked nothing.
            const CTriangle* widest = probed.empty() || !regionIn ? nullptr : Widest(probed);
            if (crossing && askEach && regionIn && widest != nullptr) {
                SortCrossing(region, widest, onSurfaceInside, frontOutside, secondLayer, inside);
                continue;
            }
            const bool regionBounds = widest == nullptr || !regionIn || boundsOwn(widest);
            const float widestArea = widest == nullptr ? 0 : Area(widest);
            for (const int i : region) {
                CTriangle* t = m_triangles[static_cast<size_t>(i)];
                if (OnSurface(i)) {
                    inside[static_cast<size_t>(i)] = onSurfaceInside(t);
                    continue;
                }
                bool bounds = regionBounds;
                if (askEach && regionIn && t != widest)
                    bounds = Area(t) > kSliverArea * widestArea ? boundsOwn(t) : sliverBoundsOwn(t, regionBounds);
                inside[static_cast<size_t>(i)] = regionIn && bounds;
            }
        }
        return inside;
    }

    // Whether each triangle lies inside, each asked on its own, for a group
    // only part of which is selected: the cut runs only through its selected
    // triangles, so a region joined across uncut edges may reach from inside
    // the other group to outside it. A triangle goes by where its centroid
    // lies (decide), a piece by the side the cut decided for it (knownSide)
    // where known: its centroid may lie a hair from the other surface. That
    // side holds where the piece meets the cut only: the piece may run on
    // across triangles of the other group that were not selected, and so not
    // cut, to a centroid on their other side. Where the two disagree and
    // the other group's surface lies between the centroid and a corner or
    // the middle of a cut edge of the piece (meetsBetween(centroid, point)),
    // the piece passes through that surface and its centroid decides.
    // One lying on the other surface goes by onSurfaceInside.
    template <class Decide, class OnSurfaceInside, class KnownSide, class MeetsBetween>
    std::vector<char> SortEach(const Decide& decide, const OnSurfaceInside& onSurfaceInside, const KnownSide& knownSide,
                               const MeetsBetween& meetsBetween) const {
        std::vector<char> inside(m_triangles.size(), 0);
        for (size_t i = 0; i < m_triangles.size(); ++i) {
            CTriangle* t = m_triangles[i];
            if (OnSurface(static_cast<int>(i))) {
                inside[i] = onSurfaceInside(t);
                continue;
            }
            const int side = IsPiece(static_cast<int>(i)) ? knownSide(t) : -1;
            if (side < 0) {
                inside[i] = decide(t);
                continue;
            }
            inside[i] = side == 1;
            if (decide(t) == (side == 1)) continue;
            // A piece with no cut edge has its side from other pieces of its
            // triangle's part, which may lie past a triangle of the other
            // group that was not cut: its centroid decides.
            if (!HasCutEdge(t)) {
                inside[i] = side != 1;
                continue;
            }
            const CVector3 centroid = t->GetCentroid();
            for (int k = 0; k < 6; ++k) {
                const CVector3 corner = t->CornerPosition(k % 3), next = t->CornerPosition((k + 1) % 3);
                if (k >= 3 && !m_cutEdges->Contains(t->vertices[k % 3], t->vertices[(k + 1) % 3])) continue;
                if (meetsBetween(centroid, k < 3 ? corner : (corner + next) * 0.5f)) {
                    inside[i] = side != 1;
                    break;
                }
            }
        }
        return inside;
    }

private:
    // Sorts a region inside the other group, of a group whose shells pass
    // through each other, as its triangles bound the group's volume (its
    // winding number is zero just in front of them). The shells are not cut
    // where they cross: a triangle passing into another shell bounds the
    // volume in part (asked at points spread over it) and cannot be divided,
    // nor can its neighbours across an edge that does not lie where the
    // bounding changes. A triangle that bounds the volume all over goes
    // inside, one that bounds none of it (it lies inside another shell, or
    // is a second layer of a face) stays outside, unless it goes with
    // neighbours: those joined across an edge, but where one bounds all
    // over and the other none. A set of them that bounds in part goes inside
    // where it bounds the volume along the other group's cut (a piece with a
    // cut edge that bounds all over), so that the other group's pieces moved
    // there meet it; where the cut runs only inside other shells it stays
    // outside. A set the cut does not reach goes inside where some of it
    // bounds the volume. A sliver (its float corners face anywhere) goes
    // with a neighbour across one of its edges, else with the region's widest.
    template <class OnSurfaceInside, class FrontOutside, class SecondLayer>
    void SortCrossing(const std::vector<int>& region, const CTriangle* widest, const OnSurfaceInside& onSurfaceInside,
                      const FrontOutside& frontOutside, const SecondLayer& secondLayer, std::vector<char>& inside) const {
        const float widestArea = Area(widest);
        const size_t count = region.size();
        std::vector<int> kind(count, kNone);
        for (size_t r = 0; r < count; ++r) {
            const int i = region[r];
            const CTriangle* t = m_triangles[static_cast<size_t>(i)];
            if (OnSurface(i) || !(Area(t) > kSliverArea * widestArea)) continue;
            bool bounds = true, none = true;
            for (int sample = 0; sample < kSpreadSamples; ++sample) {
                const int outside = frontOutside(t, sample);
                if (outside < 0) continue;
                bounds = bounds && outside == 1;
                none = none && outside == 0;
            }
            // A second layer of a face bounds none of the volume: the first does.
            if (!none && secondLayer(t)) bounds = false, none = true;
            kind[r] = bounds ? kBounds : none ? kOut : kPart;
        }
        // Neighbours that go together, joined across edges by their vertex objects.
        std::unordered_map<std::pair<const CVertex*, const CVertex*>, size_t, SVertexPairHash> firstAlong;
        std::vector<size_t> parent(count);
        for (size_t r = 0; r < count; ++r) parent[r] = r;
        auto root = [&](size_t r) {
            while (parent[r] != r) r = parent[r] = parent[parent[r]];
            return r;
        };
        for (size_t r = 0; r < count; ++r) {
            if (kind[r] == kNone) continue;
            const CTriangle* t = m_triangles[static_cast<size_t>(region[r])];
            for (int k = 0; k < 3; ++k) {
                const CVertex* u = t->vertices[k];
                const CVertex* v = t->vertices[(k + 1) % 3];
                const auto [at, added] = firstAlong.try_emplace({std::min(u, v), std::max(u, v)}, r);
                if (added) continue;
                const size_t other = at->second;
                if (kind[other] != kPart && kind[r] != kPart && kind[other] != kind[r]) continue;
                parent[root(r)] = root(other);
            }
        }
        // Per set: whether it holds a triangle that bounds in part (or both
        // kinds), one with a cut edge, one with a cut edge that bounds all
        // over, one anywhere that does.
        struct SSet {
            bool mixed = false, alongCut = false, boundsAlongCut = false, bounds = false;
            int kind = kNone;
        };
        std::unordered_map<size_t, SSet> sets;
        for (size_t r = 0; r < count; ++r) {
            if (kind[r] == kNone) continue;
            SSet& set = sets[root(r)];
            if (set.kind == kNone) set.kind = kind[r];
            set.mixed = set.mixed || kind[r] == kPart || kind[r] != set.kind;
            set.bounds = set.bounds || kind[r] == kBounds;
            const int i = region[r];
            if (IsPiece(i) && HasCutEdge(m_triangles[static_cast<size_t>(i)])) {
                set.alongCut = true;
                set.boundsAlongCut = set.boundsAlongCut || kind[r] == kBounds;
            }
        }
        auto decided = [&](size_t r) {
            const SSet& set = sets[root(r)];
            if (!set.mixed) return set.kind == kBounds;
            return set.alongCut ? set.boundsAlongCut : set.bounds;
        };
        size_t widestAt = count;
        for (size_t r = 0; r < count; ++r)
            if (m_triangles[static_cast<size_t>(region[r])] == widest) widestAt = r;
        const bool widestIn = widestAt < count && kind[widestAt] != kNone ? decided(widestAt) : true;
        auto sliverIn = [&](size_t r) {
            const CTriangle* t = m_triangles[static_cast<size_t>(region[r])];
            for (int k = 0; k < 3; ++k) {
                const CVertex* u = t->vertices[k];
                const CVertex* v = t->vertices[(k + 1) % 3];
                const auto at = firstAlong.find({std::min(u, v), std::max(u, v)});
                if (at != firstAlong.end()) return decided(at->second);
            }
            return widestIn;
        };
        for (size_t r = 0; r < count; ++r) {
            const int i = region[r];
            CTriangle* t = m_triangles[static_cast<size_t>(i)];
            if (OnSurface(i)) inside[static_cast<size_t>(i)] = onSurfaceInside(t);
            else inside[static_cast<size_t>(i)] = kind[r] == kNone ? sliverIn(r) : decided(r);
        }
    }
    // How a triangle bounds its group's volume (SortCrossing): none of it,
    // all over, in part; not asked.
    enum EBounding { kOut = 0, kBounds = 1, kPart = 2, kNone = -1 };
    bool HasCutEdge(const CTriangle* t) const {
        for (int k = 0; k < 3; ++k)
            if (m_cutEdges->Contains(t->vertices[k], t->vertices[(k + 1) % 3])) return true;
        return false;
    }

    // A triangle of less area than this part of its region's widest is a
    // sliver: its float corners may face anywhere.
    static constexpr float kSliverArea = 1e-6f;
    static float Area(const CTriangle* t) {
        return (t->CornerPosition(1) - t->CornerPosition(0)).Cross(t->CornerPosition(2) - t->CornerPosition(0)).Length();
    }
    // The triangle of the most area: the side its float corners face is
    // that of its region (a sliver's cross product can point anywhere).
    static const CTriangle* Widest(const std::vector<CTriangle*>& triangles) {
        const CTriangle* widest = triangles.front();
        float most = -1;
        for (const CTriangle* t : triangles) {
            const float area =
                (t->CornerPosition(1) - t->CornerPosition(0)).Cross(t->CornerPosition(2) - t->CornerPosition(0)).Length();
            if (area > most) most = area, widest = t;
        }
        return widest;
    }
    bool IsPiece(int i) const { return static_cast<size_t>(i) >= m_uncutCount; }
    bool OnSurface(int i) const { return m_onSurface[static_cast<size_t>(i)] != 0; }

    std::vector<CTriangle*> m_triangles;  // the uncut triangles first, then the pieces
    std::vector<char> m_onSurface;
    const CCutEdges* m_cutEdges = nullptr;
    size_t m_uncutCount = 0;
    std::vector<std::vector<int>> m_regions;
};

}  // namespace

namespace {

// Whether the triangles of the group round v make one fan, each edge from v
// shared by two of them, once each way: a closed surface turned one way
// there. Shells welded at v (touching at a corner) make a fan each; an edge
// from v that four triangles share (shells welded along faces lying on each
// other), or that one leaves open (corners split by Unweld), makes none.
// Walks the fan from its first triangle to the next across each edge, the
// triangles sorted by the corner after v (out, the caller's room for them).
using COutOfCorner = std::vector<std::pair<const CVertex*, const CTriangle*>>;
bool OneFanRound(const CVertex* v, const CGroup* group, COutOfCorner& out) {
    auto cornerOf = [v](const CTriangle* w) {
        int k = 0;
        while (k < 3 && w->vertices[k] != v) ++k;
        return k;
    };
    // Most corners have a few triangles: each one's corners after and before
    // v in a small array, the repeats found and the fan walked by comparing
    // all (a sort of a few takes turns hard to foresee). Whether the walk
    // closes over every triangle once does not depend on where it starts,
    // each corner after v being of one triangle only.
    constexpr int kFewTriangles = 12;
    if (v->triangles.GetSize() <= kFewTriangles) {
        const CVertex* after[kFewTriangles];
        const CVertex* before[kFewTriangles];
        int n = 0;
        for (const CTriangle* w : v->triangles) {
            if (w->group != group) continue;
            const int k = cornerOf(w);
            if (k == 3) return false;
            after[n] = w->vertices[(k + 1) % 3];
            before[n] = w->vertices[(k + 2) % 3];
            ++n;
        }
        if (n == 0) return true;
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j)
                if (after[i] == after[j]) return false;
        int at = 0, walked = 0;
        do {
            int next = 0;
            while (next < n && after[next] != before[at]) ++next;
            if (next == n || ++walked > n) return false;
            at = next;
        } while (at != 0);
        return walked == n;
    }
    out.clear();
    for (const CTriangle* w : v->triangles) {
        if (w->group != group) continue;
        const int k = cornerOf(w);
        if (k == 3) return false;
        out.emplace_back(w->vertices[(k + 1) % 3], w);
    }
    if (out.empty()) return true;
    std::sort(out.begin(), out.end());
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].first == out[i - 1].first) return false;
    const CTriangle* first = out.front().second;
    const CTriangle* at = first;
    size_t walked = 0;
    do {
        // The edge into v: the next triangle runs it out of v.
        const CVertex* before = at->vertices[(cornerOf(at) + 2) % 3];
        const auto next = std::lower_bound(out.begin(), out.end(), std::make_pair(before, static_cast<const CTriangle*>(nullptr)));
        if (next == out.end() || next->first != before || ++walked > out.size()) return false;
        at = next->second;
    } while (at != first);
    return walked == out.size();
}

// Whether OneFanRound holds at every vertex, asked in the list's order.
bool AllFansRound(const std::vector<CVertex*>& vertices, const CGroup* group) {
    COutOfCorner out;
    for (const CVertex* v : vertices)
        if (!OneFanRound(v, group, out)) return false;
    return true;
}

// Whether OneFanRound holds at every vertex, from the triangles' corner
// numbers alone (three a triangle, vertices numbered 0 to count - 1): each
// corner's vertex with the corners after and before it, gathered by vertex
// into one array, in place of a walk over each vertex's list of triangles
// (each triangle there a cache miss). The same answer as AllFansRound for
// triangles of one group none of which has a corner twice: a vertex lists
// exactly the triangles having it as a corner, once each, so its triangles
// of the group are those of the numbers here; and the answer at a vertex
// does not depend on the order its triangles are met (OneFanRound).
bool AllFansRoundNumbered(const std::vector<int>& corners, size_t count) {
    // A fan round a vertex closes over two triangles at least (one, with
    // its corners apart, has the corner after the vertex other than the one
    // before): with fewer corners than twice the vertices, some vertex has
    // one triangle (as every vertex of a group whose corners are all split).
    if (corners.size() < 2 * count) return false;
    std::vector<int> start(count + 1, 0);
    for (const int c : corners) ++start[static_cast<size_t>(c) + 1];
    for (size_t n = 1; n <= count; ++n) start[n] += start[n - 1];
    // Per vertex, the corner after it and the one before it in each of its
    // triangles; every entry written before it is read (no need to clear).
    struct SRound {
        int after, before;
    };
    const std::unique_ptr<SRound[]> round(new SRound[corners.size()]);
    {
        std::vector<int> filled(start.begin(), start.end() - 1);
        for (size_t i = 0; i < corners.size(); i += 3)
            for (size_t k = 0; k < 3; ++k)
                round[static_cast<size_t>(filled[static_cast<size_t>(corners[i + k])]++)] = {
                    corners[i + (k + 1) % 3], corners[i + (k + 2) % 3]};
    }
    constexpr int kFewTriangles = 12;
    for (size_t v = 0; v < count; ++v) {
        SRound* fan = round.get() + start[v];
        const int n = start[v + 1] - start[v];
        if (n == 0) continue;
        if (n <= kFewTriangles) {
            for (int i = 1; i < n; ++i)
                for (int j = 0; j < i; ++j)
                    if (fan[i].after == fan[j].after) return false;
            int at = 0, walked = 0;
            do {
                int next = 0;
                while (next < n && fan[next].after != fan[at].before) ++next;
                if (next == n || ++walked > n) return false;
                at = next;
            } while (at != 0);
            if (walked != n) return false;
            continue;
        }
        std::sort(fan, fan + n, [](const SRound& x, const SRound& y) { return x.after < y.after; });
        for (int i = 1; i < n; ++i)
            if (fan[i].after == fan[i - 1].after) return false;
        int at = 0, walked = 0;
        do {
            const int before = fan[at].before;
            const SRound* next =
                std::lower_bound(fan, fan + n, before, [](const SRound& p, int after) { return p.after < after; });
            if (next == fan + n || next->after != before || ++walked > n) return false;
            at = static_cast<int>(next - fan);
        } while (at != 0);
        if (walked != n) return false;
    }
    return true;
}

// The corners of triangles numbered in the vertices' scratch listIndex
// (given back by GiveBack), joined into parts as the triangles join them.
class CCornerParts {
public:
    explicit CCornerParts(size_t triangles) { m_numbered.reserve(triangles); }
    // Numbers the triangle's corners (into n) and joins them into one part.
    void Add(const CTriangle* t, int (&n)[3]) {
        for (int k = 0; k < 3; ++k) {
            CVertex* v = t->vertices[k];
            int32_t number = NumberedPositionIn(m_numbered, v);
            if (number < 0) {
                number = static_cast<int32_t>(m_numbered.size());
                m_numbered.push_back(v);
                m_saved.push_back(v->listIndex);
                m_parent.push_back(number);
                v->listIndex = number;
            }
            n[k] = number;
        }
        for (int k = 1; k < 3; ++k) {
            const int a = Root(n[0]), b = Root(n[k]);
            if (a != b) m_parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    // The part of corner i, as its lowest corner number.
    int Root(int i) {
        while (m_parent[static_cast<size_t>(i)] != i) {
            m_parent[static_cast<size_t>(i)] = m_parent[static_cast<size_t>(m_parent[static_cast<size_t>(i)])];
            i = m_parent[static_cast<size_t>(i)];
        }
        return i;
    }
    void GiveBack() {
        for (size_t i = 0; i < m_numbered.size(); ++i) m_numbered[i]->listIndex = m_saved[i];
    }
    const std::vector<CVertex*>& Numbered() const { return m_numbered; }

private:
    std::vector<CVertex*> m_numbered;
    std::vector<int32_t> m_saved;
    std::vector<int> m_parent;
};

// Whether the group's triangles (the cut ones still among them, the pieces
// not yet) are one part joined by shared vertex objects, a single closed
// surface (OneFanRound at each corner). Then no two of its shells lie face to
// face: shells made apart, or split by Unweld, share no vertices (several
// parts); shells welded where they touch, at a corner or along faces lying
// on each other, make more than one fan round a vertex. Linear in the
// triangles and their corners' lists (each sorted once).
bool OneSimpleSurface(const CGroup* group) {
    const auto& triangles = group->triangles.Items();
    if (triangles.empty()) return true;
    CCornerParts parts(triangles.size());
    ForEachTriangleAndCornersFetchingAhead(triangles, [&](const CTriangle* t) {
        int n[3];
        parts.Add(t, n);
    });
    parts.GiveBack();
    for (size_t i = 0; i < parts.Numbered().size(); ++i)
        if (parts.Root(static_cast<int>(i)) != 0) return false;
    return AllFansRound(parts.Numbered(), group);
}

// A quick pass over the triangles: joined by their vertex objects (numbered
// in the vertices' scratch listIndex, given back), each part's signed
// volume. A closed surface facing outward encloses a positive volume: where
// every part is one (OneFanRound at each corner) and none's volume is
// negative, no shell is turned. A shell whose vertices are split falls into
// open parts, and shells welded where they touch into one part whose volume
// sums theirs (a turned shell welded to a larger one facing outward): for
// those the shells by place are found, whatever the volumes. Linear (each
// corner's list sorted once), without hashing. simple receives whether the
// triangles are OneSimpleSurface, found on the way.
bool MayHoldTurnedShell(const std::vector<CTriangle*>& triangles, bool& simple) {
    CCornerParts parts(triangles.size());
    std::vector<int> corners;  // three numbers a triangle
    corners.reserve(3 * triangles.size());
    bool cornerTwice = false;
    double o[3] = {0, 0, 0};
    bool haveOrigin = false;
    // Six times each triangle's signed volume from the origin o.
    auto volumeOf = [&](const CTriangle* t) {
        double c[3][3];
        for (int k = 0; k < 3; ++k) {
            const CVertex* v = t->vertices[k];
            if (!haveOrigin) o[0] = v->x, o[1] = v->y, o[2] = v->z, haveOrigin = true;
            c[k][0] = v->x - o[0], c[k][1] = v->y - o[1], c[k][2] = v->z - o[2];
        }
        return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) - c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
               c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
    };
    // The sums of the volumes in the triangles' order: those of the one part
    // where the triangles make one.
    double volume = 0, magnitude = 0;
    ForEachTriangleAndCornersFetchingAhead(triangles, [&](const CTriangle* t) {
        int n[3];
        parts.Add(t, n);
        corners.insert(corners.end(), n, n + 3);
        cornerTwice = cornerTwice || n[0] == n[1] || n[1] == n[2] || n[2] == n[0];
        const double det = volumeOf(t);
        volume += det;
        magnitude += std::fabs(det);
    });
    parts.GiveBack();
    const std::vector<CVertex*>& numbered = parts.Numbered();
    const CGroup* group = triangles.empty() ? nullptr : triangles.front()->group;
    simple = false;
    // A triangle with a corner twice is listed twice at that vertex: the
    // lists tell.
    if (cornerTwice ? !AllFansRound(numbered, group) : !AllFansRoundNumbered(corners, numbered.size())) return true;
    simple = true;
    for (size_t i = 0; i < numbered.size() && simple; ++i) simple = parts.Root(static_cast<int>(i)) == 0;
    if (simple) return volume < -1e-9 * magnitude;
    // Several parts: each part's sums, the volumes made again in the same order.
    std::vector<double> volumes(numbered.size(), 0), magnitudes(numbered.size(), 0);
    for (size_t i = 0; i < triangles.size(); ++i) {
        const size_t r = static_cast<size_t>(parts.Root(corners[3 * i]));
        const double det = volumeOf(triangles[i]);
        volumes[r] += det;
        magnitudes[r] += std::fabs(det);
    }
    for (size_t r = 0; r < numbered.size(); ++r)
        if (volumes[r] < -1e-9 * magnitudes[r]) return true;
    return false;
}

}  // namespace

void CTurnedShells::AddGroup(const CGroup* group) {
    const std::vector<CTriangle*>& triangles = group->triangles.Items();
    const size_t count = triangles.size();
    if (count == 0) return;
    bool simple = false;
    const bool mayHold = MayHoldTurnedShell(triangles, simple);
    if (simple) m_simple.push_back(group);
    if (!mayHold) return;
    // Each corner's place: one number per position (-0 is 0), asked once per
    // vertex (numbered in its scratch listIndex, given back), the places in
    // one open-addressed table of their positions.
    std::vector<SCornerPlace> placeKeys;
    std::vector<int> placeSlots(std::bit_ceil(count + 64), -1);  // a closed surface has about half as many places as triangles
    auto placeSlotOf = [&](const SCornerPlace& key) {
        const size_t mask = placeSlots.size() - 1;
        size_t slot = SCornerPlaceHash()(key) & mask;
        while (placeSlots[slot] >= 0 && placeKeys[static_cast<size_t>(placeSlots[slot])] != key) slot = (slot + 1) & mask;
        return slot;
    };
    std::vector<CVertex*> numbered;
    std::vector<int32_t> savedIndex;
    std::vector<int> numberPlace;
    std::vector<const CVertex*> placeVertex;
    std::vector<int> corners(3 * count);
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            CVertex* v = triangles[i]->vertices[k];
            const int32_t known = NumberedPositionIn(numbered, v);
            int place;
            if (known >= 0) {
                place = numberPlace[static_cast<size_t>(known)];
            } else {
                const SCornerPlace key = CornerPlace(v);
                if (2 * (placeKeys.size() + 1) > placeSlots.size()) {
                    placeSlots.assign(2 * placeSlots.size(), -1);
                    for (size_t p = 0; p < placeKeys.size(); ++p) placeSlots[placeSlotOf(placeKeys[p])] = static_cast<int>(p);
                }
                const size_t slot = placeSlotOf(key);
                if (placeSlots[slot] < 0) {
                    placeSlots[slot] = static_cast<int>(placeVertex.size());
                    placeVertex.push_back(v);
                    placeKeys.push_back(key);
                }
                place = placeSlots[slot];
                numbered.push_back(v);
                savedIndex.push_back(v->listIndex);
                v->listIndex = static_cast<int32_t>(numbered.size() - 1);
                numberPlace.push_back(place);
            }
            corners[3 * i + static_cast<size_t>(k)] = place;
        }
    for (size_t n = 0; n < numbered.size(); ++n) numbered[n]->listIndex = savedIndex[n];
    // Each edge by its two places: how often used, the balance of its uses
    // (low place to high counts 1, back -1), and its first two users. A
    // triangle with a place twice (a wall of no area) takes no part.
    struct SEdgeUse {
        int first = -1, second = -1;
        int uses = 0, balance = 0, firstWay = 0;
    };
    // Counts a use by triangle i of the edge between numbers a and b in the
    // table; returns the edge's index.
    auto countUse = [](CEdgeTable& ids, std::vector<SEdgeUse>& list, int a, int b, size_t i) {
        const int way = a < b ? 1 : -1;
        const CEdgeTable::Key key = (static_cast<uint64_t>(std::min(a, b)) << 32) | static_cast<uint32_t>(std::max(a, b));
        int id = ids.Find(key);
        if (id < 0) {
            id = static_cast<int>(list.size());
            ids.Set(key, id);
            list.push_back({static_cast<int>(i), -1, 0, 0, way});
        } else if (list[static_cast<size_t>(id)].uses == 1) {
            list[static_cast<size_t>(id)].second = static_cast<int>(i);
        }
        ++list[static_cast<size_t>(id)].uses;
        list[static_cast<size_t>(id)].balance += way;
        return id;
    };
    std::vector<SEdgeUse> edges;
    edges.reserve(3 * count / 2 + 1);
    CEdgeTable edgeIds;
    edgeIds.Reserve(3 * count / 2 + 1);
    std::vector<int> edgeOf(3 * count, -1);
    auto flat = [&](size_t i) {
        const int* c = &corners[3 * i];
        return c[0] == c[1] || c[1] == c[2] || c[2] == c[0];
    };
    for (size_t i = 0; i < count; ++i) {
        if (flat(i)) continue;
        for (int k = 0; k < 3; ++k) {
            edgeOf[3 * i + static_cast<size_t>(k)] = countUse(edgeIds, edges, corners[3 * i + static_cast<size_t>(k)],
                                                        corners[3 * i + static_cast<size_t>((k + 1) % 3)], i);
        }
    }
    // A group whose corners are split (Unweld, an imported file) that by
    // place is one closed surface, as OneSimpleSurface tells of a welded one:
    // every edge used by two of its triangles, once each way, the triangles
    // all joined so, and one fan round each place. Its split corners change
    // nothing of how it bounds its volume: no faces of it lie on each other.
    auto simpleByPlace = [&] {
        for (size_t i = 0; i < count; ++i)
            if (flat(i)) return false;
        for (const SEdgeUse& e : edges)
            if (e.uses != 2 || e.balance != 0) return false;
        // Triangles joined across edges, and each corner with the corners at
        // its place across the edges leaving it.
        std::vector<int> triangleUp(count), cornerUp(3 * count);
        std::iota(triangleUp.begin(), triangleUp.end(), 0);
        std::iota(cornerUp.begin(), cornerUp.end(), 0);
        auto top = [](std::vector<int>& up, int i) {
            while (up[static_cast<size_t>(i)] != i) i = up[static_cast<size_t>(i)] = up[static_cast<size_t>(up[static_cast<size_t>(i)])];
            return i;
        };
        auto unite = [&](std::vector<int>& up, int a, int b) {
            a = top(up, a), b = top(up, b);
            if (a != b) up[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        };
        for (size_t use = 0; use < 3 * count; ++use) {
            const int i = static_cast<int>(use / 3);
            const SEdgeUse& e = edges[static_cast<size_t>(edgeOf[use])];
            const int j = e.first == i ? e.second : e.first;
            unite(triangleUp, i, j);
            int m = 0;
            while (m < 3 && corners[3 * static_cast<size_t>(j) + static_cast<size_t>(m)] != corners[use]) ++m;
            if (m == 3) return false;
            unite(cornerUp, static_cast<int>(use), 3 * j + m);
        }
        size_t fans = 0;
        for (size_t i = 0; i < count; ++i)
            if (top(triangleUp, static_cast<int>(i)) != 0) return false;
        for (size_t c = 0; c < 3 * count; ++c) fans += top(cornerUp, static_cast<int>(c)) == static_cast<int>(c) ? 1 : 0;
        return fans == placeVertex.size();
    };
    if (simpleByPlace()) m_simple.push_back(group);
    // The shells: triangles joined by edges that two of them use, one each way.
    std::vector<int> parent(count);
    for (size_t i = 0; i < count; ++i) parent[i] = static_cast<int>(i);
    auto root = [&](int i) {
        while (parent[static_cast<size_t>(i)] != i) {
            parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
            i = parent[static_cast<size_t>(i)];
        }
        return i;
    };
    auto inner = [](const SEdgeUse& e) { return e.uses == 2 && e.balance == 0; };
    auto join = [&](int first, int second) {
        const int a = root(first), b = root(second);
        if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    };
    for (const SEdgeUse& e : edges)
        if (inner(e)) join(e.first, e.second);
    // An edge by place used by more than two triangles (shells of the group
    // lying on each other there: faces in one plane, sides meeting along it)
    // joins the two of its uses that share their vertex objects, one each
    // way: shells made apart and put into one group keep their own
    // vertices, and a face lying on another's is no part of the other's shell.
    std::vector<char> innerUse(3 * count, 0);
    {
        CFlatPointerMap<int> vertexNumbers;
        CEdgeTable objectIds;
        std::vector<SEdgeUse> objectEdges;
        std::vector<int> objectEdgeOf(3 * count, -1);
        for (size_t i = 0; i < count; ++i) {
            if (flat(i)) continue;
            for (int k = 0; k < 3; ++k) {
                const size_t at = 3 * i + static_cast<size_t>(k);
                if (edges[static_cast<size_t>(edgeOf[at])].uses <= 2) continue;
                int n[2];
                for (int j = 0; j < 2; ++j) {
                    const CVertex* v = triangles[i]->vertices[(k + j) % 3];
                    const int* known = vertexNumbers.Find(v);
                    n[j] = known != nullptr ? *known : static_cast<int>(vertexNumbers.Size());
                    if (known == nullptr) vertexNumbers.Insert(v, n[j]);
                }
                objectEdgeOf[at] = countUse(objectIds, objectEdges, n[0], n[1], i);
            }
        }
        for (const SEdgeUse& e : objectEdges)
            if (inner(e)) join(e.first, e.second);
        for (size_t use = 0; use < 3 * count; ++use)
            innerUse[use] = objectEdgeOf[use] >= 0 && inner(objectEdges[static_cast<size_t>(objectEdgeOf[use])]);
        // The other uses of such an edge, used as often one way as the other
        // (shells welded where they lie on each other), join each other:
        // those shells are taken as one, enclosing what they enclose together.
        std::vector<int> firstLoose(edges.size(), -1);
        for (size_t use = 0; use < 3 * count; ++use) {
            if (objectEdgeOf[use] < 0 || innerUse[use] != 0) continue;
            const size_t id = static_cast<size_t>(edgeOf[use]);
            if (edges[id].balance != 0) continue;
            const int i = static_cast<int>(use / 3);
            if (firstLoose[id] < 0) firstLoose[id] = i;
            else join(firstLoose[id], i);
            innerUse[use] = 1;
        }
    }
    // Each shell's signed volume (six times it, from a corner of the group)
    // and its bounds; a shell is closed where each other edge it uses is used
    // by its own triangles as often one way as the other.
    struct SShell {
        double volume = 0, magnitude = 0;
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        bool closed = true, any = false;
        int first = -1;  // its first triangle
    };
    std::vector<int> shellOf(count, -1);
    std::vector<SShell> shells;
    const CVertex* origin = triangles[0]->vertices[0];
    const double o[3] = {origin->x, origin->y, origin->z};
    std::vector<std::tuple<int, int, int>> loose;  // (edge, shell, way) of the uses of edges not inner
    bool negative = false;
    for (size_t i = 0; i < count; ++i) {
        if (flat(i)) continue;
        int& shell = shellOf[static_cast<size_t>(root(static_cast<int>(i)))];
        if (shell < 0) {
            shell = static_cast<int>(shells.size());
            shells.emplace_back();
        }
        shellOf[i] = shell;
        SShell& s = shells[static_cast<size_t>(shell)];
        double c[3][3];
        for (int k = 0; k < 3; ++k) {
            const CVertex* v = triangles[i]->vertices[k];
            c[k][0] = v->x - o[0], c[k][1] = v->y - o[1], c[k][2] = v->z - o[2];
            for (int axis = 0; axis < 3; ++axis) {
                if (!s.any || c[k][axis] < s.lo[axis]) s.lo[axis] = c[k][axis];
                if (!s.any || c[k][axis] > s.hi[axis]) s.hi[axis] = c[k][axis];
                s.any = true;
            }
        }
        if (s.first < 0) s.first = static_cast<int>(i);
        const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                           c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                           c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
        s.volume += det;
        s.magnitude += std::fabs(det);
        for (int k = 0; k < 3; ++k) {
            const int id = edgeOf[3 * i + static_cast<size_t>(k)];
            if (inner(edges[static_cast<size_t>(id)]) || innerUse[3 * i + static_cast<size_t>(k)] != 0) continue;
            const int a = corners[3 * i + static_cast<size_t>(k)], b = corners[3 * i + static_cast<size_t>((k + 1) % 3)];
            loose.emplace_back(id, shell, a < b ? 1 : -1);
        }
    }
    std::sort(loose.begin(), loose.end());
    for (size_t at = 0; at < loose.size();) {
        size_t end = at;
        int balance = 0;
        while (end < loose.size() && std::get<0>(loose[end]) == std::get<0>(loose[at]) &&
               std::get<1>(loose[end]) == std::get<1>(loose[at]))
            balance += std::get<2>(loose[end++]);
        if (balance != 0) shells[static_cast<size_t>(std::get<1>(loose[at]))].closed = false;
        at = end;
    }
    // A volume within the rounding of its sum is none.
    constexpr double kNoVolume = 1e-9;
    auto sign = [&](const SShell& s) {
        if (!s.closed || !(std::fabs(s.volume) > kNoVolume * s.magnitude)) return 0;
        return s.volume < 0 ? -1 : 1;
    };
    for (const SShell& s : shells) negative = negative || sign(s) < 0;
    if (!negative) return;
    // The outermost closed shell round each closed shell: of those a probe
    // from it crosses an odd number of times, whose bounds hold its bounds,
    // the one of most volume (each shell round it encloses the next).
    CInsideTester tester(group, shells.size(), nullptr, [] { return true; });
    std::vector<int> crossings(shells.size(), 0);
    std::vector<int> crossed;  // the shells crossed by the probe
    int probed = -1;
    bool grazed = false;
    tester.OnEachTest([&](int i, int crossing) {
        const int shell = shellOf[static_cast<size_t>(i)];
        if (shell < 0 || shell == probed || crossing == 0) return;
        if (crossing < 0) {
            grazed = true;
            return;
        }
        if (crossings[static_cast<size_t>(shell)]++ == 0) crossed.push_back(shell);
    });
    std::vector<int> outermost(shells.size());
    for (size_t s = 0; s < shells.size(); ++s) {
        outermost[s] = static_cast<int>(s);
        if (sign(shells[s]) == 0) continue;
        // A probe from a point of each of a few of its triangles, until one grazes no other shell.
        int tries = 0;
        for (size_t i = static_cast<size_t>(shells[s].first); i < count && tries < 8; ++i) {
            if (shellOf[i] != static_cast<int>(s)) continue;
            ++tries;
            for (int c : crossed) crossings[static_cast<size_t>(c)] = 0;
            crossed.clear();
            probed = static_cast<int>(s);
            grazed = false;
            tester.IsPointInside(SamplePoint(triangles[i], 0));
            if (grazed) continue;
            for (int c : crossed) {
                const SShell& around = shells[static_cast<size_t>(c)];
                if (crossings[static_cast<size_t>(c)] % 2 == 0 || sign(around) == 0) continue;
                bool holds = true;
                for (int axis = 0; axis < 3; ++axis)
                    holds = holds && around.lo[axis] <= shells[s].lo[axis] && around.hi[axis] >= shells[s].hi[axis];
                const SShell& best = shells[static_cast<size_t>(outermost[s])];
                if (holds && std::fabs(around.volume) > std::fabs(best.volume)) outermost[s] = c;
            }
            break;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const int shell = shellOf[i];
        if (shell < 0) continue;
        const int s = outermost[static_cast<size_t>(shell)];
        if (sign(shells[static_cast<size_t>(shell)]) != 0 && sign(shells[static_cast<size_t>(s)]) < 0)
            m_turned.insert(triangles[i]);
    }
}

size_t CCutEdges::SlotOf(const CVertex* low, const CVertex* high) const {
    const size_t mask = m_slots.size() - 1;
    const uint64_t bits = (reinterpret_cast<uintptr_t>(low) * 0x9E3779B97F4A7C15ull) ^
                          (reinterpret_cast<uintptr_t>(high) * 0xC2B2AE3D27D4EB4Full);
    size_t i = static_cast<size_t>(bits >> 32) & mask;
    while (m_slots[i].low != nullptr && (m_slots[i].low != low || m_slots[i].high != high)) i = (i + 1) & mask;
    return i;
}

void CCutEdges::Insert(const CVertex* u, const CVertex* v) {
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<SSlot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : 2 * old.size(), SSlot{});
        for (const SSlot& slot : old)
            if (slot.low != nullptr) m_slots[SlotOf(slot.low, slot.high)] = slot;
    }
    SSlot& slot = m_slots[SlotOf(std::min(u, v), std::max(u, v))];
    if (slot.low == nullptr) ++m_count;
    slot = {std::min(u, v), std::max(u, v)};
}

bool CCutEdges::Contains(const CVertex* u, const CVertex* v) const {
    return m_count != 0 && m_slots[SlotOf(std::min(u, v), std::max(u, v))].low != nullptr;
}

const SOutputGroups* FindOutputGroups(const COutputTable& table, const CGroup* cutGroup) {
    for (const SOutputGroups& entry : table)
        if (entry.cutGroup == cutGroup) return &entry;
    return nullptr;
}

CSmoothingGroup* AssignFallbackSmoothingGroup(CZelkDoc& doc) {
    CSmoothingGroup* fallback = nullptr;
    // Every triangle of the model is read: the list has room for them all
    // (the usual case, a model without smoothing groups) and for the pieces
    // the cut adds next (reserved room is not touched until used), and each
    // triangle is fetched ahead.
    size_t total = 0;
    for (const CGroup* group : doc.workingState->groups) total += group->triangles.Items().size();
    constexpr size_t kLead = 16;
    for (CGroup* group : doc.workingState->groups) {
        const std::vector<CTriangle*>& triangles = group->triangles.Items();
        for (size_t k = 0; k < triangles.size(); ++k) {
            if (k + kLead < triangles.size()) __builtin_prefetch(&triangles[k + kLead]->smoothingGroup);
            CTriangle* t = triangles[k];
            if (t->smoothingGroup != nullptr) continue;
            if (fallback == nullptr) {
                fallback = doc.workingState->smoothingGroups[doc.CreateSmoothingGroup(
                    Numbered("SmoothtingGroup %i", g_nIntersectCount))];
                fallback->triangles.Items().reserve(total + total / 4 + 1024);
            }
            fallback->AddTriangle(t);
        }
    }
    return fallback;
}

int CreateOutputGroups(CZelkDoc& doc, const CGrowArray<CTriangle*>& cutTriangles, COutputTable& table) {
    int firstNewGroup = -1;
    for (int i = 0; i < cutTriangles.GetCount(); ++i) {
        CGroup* cutGroup = cutTriangles.GetAt(i)->group;
        if (FindOutputGroups(table, cutGroup) != nullptr) continue;
        SOutputGroups entry;
        entry.cutGroup = cutGroup;
        entry.modelIndex = doc.GetGroupIndex(cutGroup);
        for (CGroup** made : {&entry.outside, &entry.inside}) {
            const int index = doc.CreateGroup(Numbered("Intersection %i", g_nIntersectCount++));
            if (firstNewGroup < 0) firstNewGroup = index;
            *made = doc.GetGroup(index);
            // The pieces keep their texture.
            (*made)->material = cutGroup->material;
        }
        table.push_back(entry);
    }
    return firstNewGroup;
}

namespace {

// Whether the triangle is a sliver: its width across its longest edge is
// below two millionths of that edge, or below a few of the model's float
// steps (floatStep, in the frame). Its corners were rounded to floats from a
// shape that thin (a crossing a hair from a corner or an edge), so the side
// its float corners face, and the points of it probes start from (on its
// edges as far as the floats tell, or nearer than the probes' offset), say
// nothing of where it lies.
bool IsSliver(const CTriangle* t, double floatStep) {
    constexpr double kStepsWide = 16;
    const CVector3 a = t->CornerPosition(0), b = t->CornerPosition(1), c = t->CornerPosition(2);
    const double longest = std::max({(b - a).Dot(b - a), (c - b).Dot(c - b), (a - c).Dot(a - c)});
    const double area2 = (b - a).Cross(c - a).Length();
    return longest > 0 && (area2 < 2e-6 * longest || area2 < kStepsWide * floatStep * std::sqrt(longest));
}

// A sliver piece lies where its neighbour across an edge that is not part
// of the cut lies (the side of the cut is the same along such an edge, and
// so is whether it bounds its group's volume where the edge is no imprint):
// it takes the decision of the widest such piece of its own triangle (the
// pieces of a face of another shell lying on it may share the edge's
// vertices) that is no sliver itself, using the edge the other way.
// decided: the pieces of own in order, each with whether it goes inside.
void FollowNeighboursOfSlivers(std::vector<std::pair<CTriangle*, bool>>& decided, const CCutEdges& cutEdges,
                               const CSourceOf& sourceOf, double floatStep) {
    std::vector<size_t> slivers;
    for (size_t i = 0; i < decided.size(); ++i)
        if (IsSliver(decided[i].first, floatStep)) slivers.push_back(i);
    if (slivers.empty()) return;
    std::unordered_map<const CTriangle*, bool> known;
    for (const auto& [t, in] : decided) known.emplace(t, in);
    for (const size_t i : slivers) {
        const CTriangle* t = decided[i].first;
        const CTriangle* source = sourceOf(t);
        if (source == nullptr) continue;
        const CTriangle* widest = nullptr;
        float most = 0;
        bool seen[2] = {false, false};
        for (int k = 0; k < 3; ++k) {
            const CVertex* u = t->vertices[k];
            const CVertex* v = t->vertices[(k + 1) % 3];
            if (cutEdges.Contains(u, v) || cutEdges.Imprinted(u, v)) continue;
            for (const CTriangle* w : v->triangles) {
                if (w == t || known.count(w) == 0 || IsSliver(w, floatStep) || sourceOf(w) != source) continue;
                // From v to u in w.
                bool back = false;
                for (int j = 0; j < 3; ++j) back = back || (w->vertices[j] == v && w->vertices[(j + 1) % 3] == u);
                if (!back) continue;
                const float area = (w->CornerPosition(1) - w->CornerPosition(0))
                                       .Cross(w->CornerPosition(2) - w->CornerPosition(0))
                                       .Length();
                seen[known[w] ? 1 : 0] = true;
                if (area > most) most = area, widest = w;
            }
        }
        // Neighbours across two of its edges that go different ways: a line
        // where the group's volume starts or ends (another shell's face
        // crossing its triangle there) runs along one of them; the sliver
        // keeps its own decision.
        if (widest != nullptr && !(seen[0] && seen[1])) decided[i].second = known[widest];
    }
}

}  // namespace

CPendingMoves SortCutPieces(const COutputTable& table, const CFacings& facings,
                            const std::unordered_set<const CTriangle*>& cut, const CCutEdges& cutEdges,
                            CSelectedByGroup* measured, const CSides* sides, double floatStep,
                            const CTurnedShells* turned, const CSourceOf* sourceOf, ESortRule rule,
                            std::vector<const CTriangle*>* oneByOne) {
    const bool wallsInside = rule == ESortRule::WallsInside;
    const bool bounding = rule != ESortRule::InsideOther;
    // Both cut groups are probed as they were before the cut: nothing moves
    // until every test is made. A group's tester is made when first needed.
    std::vector<std::unique_ptr<CInsideTester>> testers(table.size());
    size_t expectedProbes = 0;
    auto tester = [&](size_t e) -> CInsideTester& {
        if (!testers[e]) {
            const size_t index = static_cast<size_t>(table[e].modelIndex);
            SSelectedTriangles* groupMeasured =
                measured != nullptr && index < measured->size() ? &(*measured)[index] : nullptr;
            const CGroup* group = table[e].cutGroup;
            auto closed = [group, known = std::make_shared<int>(-1)] {
                if (*known < 0) *known = GroupIsClosed(group) ? 1 : 0;
                return *known == 1;
            };
            testers[e] = std::make_unique<CInsideTester>(group, expectedProbes, groupMeasured, closed, turned);
        }
        return *testers[e];
    };
    // Whether t, a triangle of entry f lying on entry e's surface, lies
    // inside it. Facing against it, the two volumes lie on either side of
    // the face and do not overlap there: outside (shapes resting on each
    // other). Facing the same way, both volumes lie behind it: one of the
    // two faces bounds what lies inside, the later group's.
    // Facing against a face of a shell nested in another of e's that faces
    // the same way, e's volume lies on both sides of it: behind the piece,
    // where its own volume lies, they overlap, and it bounds what lies inside.
    // Whether a group may hold shells whose faces lie on each other.
    std::vector<char> severalParts(table.size(), 0);
    for (size_t f = 0; f < table.size(); ++f)
        severalParts[f] = (turned != nullptr && turned->KnownSimple(table[f].cutGroup)) || OneSimpleSurface(table[f].cutGroup) ? 0 : 1;
    // The triangle of entry f's group t is (uncut) or was cut from (a piece).
    auto sourceOfOwn = [&](const CTriangle* t, size_t f) -> const CTriangle* {
        if (t->group == table[f].cutGroup) return t;
        return sourceOf != nullptr ? (*sourceOf)(t) : nullptr;
    };
    // Of a group of several shells, a piece lying on the other surface
    // facing its way bounds its group's volume only where that does not lie
    // on both sides of it (shells touching face to face there) and it is the
    // first of its group's faces lying there facing one way (shells
    // overlapping with sides in one plane): the others stay outside with
    // their shells. Where the other group's volume lies on both sides of it
    // (the other's shells touching face to face there), it lies inside.
    auto onSurfaceInside = [&](const CTriangle* t, size_t e, size_t f) {
        const int facing = facings.find(t)->second;
        if (facing == 0) return MostProbesInside(t, t, t, tester(e));
        if (facing < 0) return BehindIsInside(t, tester(e), floatStep);
        if (severalParts[e] != 0 && ProbeOffTriangle(t, 1, tester(e), floatStep) == 1) return true;
        if (table[f].modelIndex < table[e].modelIndex) return false;
        const CTriangle* source = severalParts[f] != 0 ? sourceOfOwn(t, f) : nullptr;
        return source == nullptr || BoundsOwnVolume(t, tester(f), floatStep, source);
    };
    for (const CTriangle* t : cut) const_cast<CTriangle*>(t)->tag = kCutTag;
    for (const SOutputGroups& entry : table)
        for (CTriangle* t : entry.outside->triangles) t->tag = 0;

    // Whether a group is selected only in part: the cut then runs only
    // through its selected triangles and the other group's triangles where
    // those meet them, and leaves both groups' regions open across its ends:
    // both are sorted triangle by triangle. (A triangle not selected may
    // still be among the cut ones, split where the cut put a point on its
    // edge: no cut runs through it.)
    bool partlySelected = false;
    for (const SOutputGroups& entry : table) {
        // The pair search's selection lists the group's selected triangles:
        // as many as the group holds where all are. Nothing since has
        // changed the group's list (the cut adds its pieces to the outside
        // groups) or what is selected.
        const size_t index = static_cast<size_t>(entry.modelIndex);
        if (measured != nullptr && index < measured->size()) {
            partlySelected = partlySelected || (*measured)[index].triangles.size() != entry.cutGroup->triangles.Items().size();
            continue;
        }
        // Each triangle's flags asked for some places ahead: the triangles lie spread over the model.
        constexpr size_t kLead = 16;
        const std::vector<CTriangle*>& triangles = entry.cutGroup->triangles.Items();
        for (size_t k = 0; k < triangles.size() && !partlySelected; ++k) {
            if (k + kLead < triangles.size()) __builtin_prefetch(&triangles[k + kLead]->selected);
            partlySelected = !triangles[k]->selected;
        }
    }

    CMoves moves;
    // The uncut triangles of each entry found inside, sorted against the
    // first other entry only; moved after the pieces.
    std::vector<std::vector<CTriangle*>> uncutInside(table.size());
    for (size_t f = 0; f < table.size(); ++f) {
        bool uncutSorted = false;
        for (size_t e = 0; e < table.size(); ++e) {
            if (e == f) continue;
            const CSortRegions regions(table[f], facings, !uncutSorted, cutEdges);
            uncutSorted = true;
            // Two probes a region, and three from each triangle on the other surface at most.
            expectedProbes = 2 * regions.Count() + 3 * facings.size();
            auto knownSide = [&](const CTriangle* t) {
                if (sides == nullptr || table.size() != 2) return -1;
                return (*sides)(t, [&](const CTriangle* other) { return BoundsOwnVolume(other, tester(e), floatStep, other); });
            };
            if (partlySelected) expectedProbes = regions.Size() + 3 * facings.size();
            const std::vector<char> inside = partlySelected ? regions.SortEach(
                [&](const CTriangle* t) { return ProbeFromSample(t, 0, tester(e)) == 1; },
                [&](const CTriangle* t) { return onSurfaceInside(t, e, f); }, knownSide,
                [&](const CVector3& from, const CVector3& to) { return MeetsBetween(from, to, tester(e), floatStep); })
                                                            : regions.Sort(
                [&](const CTriangle* first, const CTriangle* middle, const CTriangle* last) {
                    return MostProbesInside(first, middle, last, tester(e));
                },
                [&](const CTriangle* t) { return onSurfaceInside(t, e, f); },
                [&](const CTriangle* t) {
                    if (sides == nullptr || table.size() != 2) return -1;
                    return (*sides)(t, [&](const CTriangle* other) {
                        return BoundsOwnVolume(other, tester(e), floatStep, other);
                    });
                },
                [&](const CTriangle* t) {
                    if (!wallsInside) return BoundsOwnVolume(t, tester(f), floatStep, sourceOfOwn(t, f));
                    const CTriangle* source = sourceOfOwn(t, f);
                    return source == nullptr || FirstOfFacesOnIt(t, source, tester(f), floatStep);
                },
                [&](const CTriangle* t, bool regionBounds) {
                    const CTriangle* source = sourceOfOwn(t, f);
                    if (source == nullptr) return regionBounds;
                    if (!wallsInside) {
                        const int bounds = SliverBoundsOwnVolume(t, source, tester(f), floatStep);
                        if (bounds >= 0) return bounds == 1;
                    }
                    return regionBounds && FirstOfFacesOnIt(t, source, tester(f), floatStep);
                },
                severalParts[f] != 0,
                [&](const CTriangle* t, int sample) { return FrontIsOutsideOwn(t, sample, tester(f), floatStep); },
                [&](const CTriangle* t) {
                    const CTriangle* source = sourceOfOwn(t, f);
                    return source != nullptr && !FirstOfFacesOnIt(t, source, tester(f), floatStep);
                },
                rule == ESortRule::CrossingShells, bounding);
            for (size_t i = 0; i < regions.UncutCount(); ++i)
                if (inside[i]) {
                    uncutInside[f].push_back(regions.At(i));
                    if (oneByOne != nullptr && bounding && severalParts[f] != 0) oneByOne->push_back(regions.At(i));
                }
            // The new pieces in their order; those not in the regions lie on the other surface.
            std::vector<std::pair<CTriangle*, bool>> decided;
            size_t next = regions.UncutCount();
            for (CTriangle* t : table[f].outside->triangles) {
                if (CMoves::Contains(t)) continue;
                const bool listed = next < regions.Size() && regions.At(next) == t;
                decided.emplace_back(t, listed ? inside[next++] != 0 : onSurfaceInside(t, e, f));
            }
            if (sourceOf != nullptr) FollowNeighboursOfSlivers(decided, cutEdges, *sourceOf, floatStep);
            for (const auto& [t, in] : decided)
                if (in) moves.Add(t, table[f].inside);
        }
    }
    // Each tagged as it is added: asked for some places ahead (they lie spread over the model).
    constexpr size_t kLead = 16;
    for (size_t f = 0; f < table.size(); ++f)
        for (size_t k = 0; k < uncutInside[f].size(); ++k) {
            if (k + kLead < uncutInside[f].size()) __builtin_prefetch(&uncutInside[f][k + kLead]->tag, 1);
            moves.Add(uncutInside[f][k], table[f].inside);
        }
    for (const CTriangle* t : cut) const_cast<CTriangle*>(t)->tag = 0;
    return moves.Take();
}

void MarkPendingMoves(const CPendingMoves& moves, bool moving) {
    for (const auto& [t, target] : moves) t->tag = moving ? CMoves::kMovedTag : 0;
}

void TidyUpCut(CZelkDoc& doc, int firstNewGroup, CGrowArray<CTriangle*>& cutTriangles, CVertexArray& newVertices,
               const COutputTable& /*table*/, CPendingMoves& moves, const std::vector<CTriangle*>& joined) {
    // Triangles of the new groups with a corner twice are swept, also those
    // only moving there; the cut triangles are deleted whatever their area.
    std::unordered_set<CGroup*> groups;
    const auto& modelGroups = doc.workingState->groups;
    for (int g = firstNewGroup; g >= 0 && g < modelGroups.GetSize(); ++g) {
        groups.insert(modelGroups[g]);
        ForEachTriangleAndCornersFetchingAhead(modelGroups[g]->triangles.Items(), [](CTriangle* t) {
            if (t->HasRepeatedVertex()) t->tag = kDoomedTag;
        });
    }
    for (int i = 0; i < cutTriangles.GetCount(); ++i) {
        cutTriangles.GetAt(i)->tag = kDoomedTag;
        groups.insert(cutTriangles.GetAt(i)->group);
    }
    // Triangles whose corners on one place were joined into one vertex (a
    // wall of no width) have a corner twice: swept, as Weld sweeps them.
    for (CTriangle* t : joined)
        if (t->group != nullptr && t->HasRepeatedVertex()) {
            t->tag = kDoomedTag;
            groups.insert(t->group);
        }
    // The new vertices start unselected; those of the inside groups are
    // selected as the moves are made.
    for (CVertex* v : newVertices)
        if (v->visible) v->selected = false;
    // Every move is into an inside group, a new one, which holds nothing
    // else (the pieces were all made in the outside groups): the moves
    // doom those with a corner twice and select the rest, as selecting
    // the inside groups whole would.
    MoveAndDelete(groups, moves);
    cutTriangles.Clear();
    for (CVertex* v : newVertices) {
        v->tag = 0;
        if (!v->triangles.IsEmpty())
            doc.AddVertex(v);
        else
            delete v;
    }
    newVertices.RemoveAll();
}


bool SetsWillClose(const COutputTable& table, const std::unordered_set<const CTriangle*>& cut,
                   const std::vector<const CTriangle*>& pieces, const CTurnedShells* turned) {
    const bool anyTurned = turned != nullptr && !turned->Empty();
    // The cut triangles are tagged while the edges are counted, as
    // SortCutPieces tags them: a test of the tag in place of a lookup in cut
    // for every triangle round every corner of the pieces. No other triangle
    // of the cut groups and their output groups bears that tag here (the
    // sorting gives it back and tags only its moves), and the others are not
    // counted whatever their tag. The tags are given back as they were.
    std::vector<std::pair<CTriangle*, uint8_t>> tagsBefore;
    tagsBefore.reserve(cut.size());
    for (const CTriangle* t : cut) {
        auto* cutTriangle = const_cast<CTriangle*>(t);
        tagsBefore.emplace_back(cutTriangle, cutTriangle->tag);
        cutTriangle->tag = kCutTag;
    }
    struct SGiveBack {
        const std::vector<std::pair<CTriangle*, uint8_t>>& tags;
        ~SGiveBack() {
            for (const auto& [t, tag] : tags) t->tag = tag;
        }
    } giveBack{tagsBefore};
    auto counts = [&](const CTriangle* t) {
        // CTriangle::HasRepeatedVertex, on the corners just read.
        const CVertex* const* c = t->vertices;
        return t->tag != kCutTag && c[0] != c[1] && c[1] != c[2] && c[2] != c[0];
    };
    auto setOf = [&](const CTriangle* t) {
        if (!counts(t)) return -1;
        if (CMoves::Contains(t)) return 1;
        for (const SOutputGroups& entry : table)
            if (t->group == entry.cutGroup || t->group == entry.outside) return 0;
        return -1;
    };
    // Where the pieces' edges do not pair by vertex objects (the inputs'
    // vertices are split where faces meet, or lie on a neighbour's edge, or
    // two shells of one group keep their own corners on one place), both
    // sets whole are paired by place, a turned shell's edges the other way.
    auto ClosedByPlace = [&] {
        std::vector<SPlaceEdge> edges;
        for (const SOutputGroups& entry : table)
            for (const CGroup* group : {entry.cutGroup, entry.outside})
                for (const CTriangle* t : group->triangles) {
                    const int set = setOf(t);
                    if (set < 0) continue;
                    const int way = anyTurned ? turned->Sign(t) : 1;
                    for (int k = 0; k < 3; ++k)
                        edges.push_back({t->vertices[k], t->vertices[(k + 1) % 3], 0, set, way});
                }
        return CPlaceSeams(edges).Cancel();
    };
    // The balance of each edge of a piece: how often the triangles of each
    // set round its first end use it from that end to the other, less how
    // often back. The triangles that count and have both ends are in either
    // end's list, once (none of them has a corner twice): the two edges of a
    // piece at its first corner a (a-b and c-a) are counted in one walk of
    // a's list, the third in b's.
    for (const CTriangle* t : pieces) {
        if (!counts(t)) continue;
        const CVertex* a = t->vertices[0];
        const CVertex* b = t->vertices[1];
        const CVertex* c = t->vertices[2];
        int fromA[2] = {0, 0}, intoA[2] = {0, 0};  // a-b, and c-a
        for (const CTriangle* w : a->triangles) {
            const int set = setOf(w);
            if (set < 0) continue;
            const int way = anyTurned ? turned->Sign(w) : 1;
            for (int j = 0; j < 3; ++j) {
                if (w->vertices[j] != a) continue;
                const CVertex* next = w->vertices[(j + 1) % 3];
                const CVertex* before = w->vertices[(j + 2) % 3];
                if (next == b) fromA[set] += way;
                if (before == b) fromA[set] -= way;
                if (before == c) intoA[set] += way;
                if (next == c) intoA[set] -= way;
            }
        }
        if (fromA[0] != 0 || fromA[1] != 0 || intoA[0] != 0 || intoA[1] != 0) return ClosedByPlace();
        int balance[2] = {0, 0};  // b-c
        for (const CTriangle* w : b->triangles) {
            const int set = setOf(w);
            if (set < 0) continue;
            const int way = anyTurned ? turned->Sign(w) : 1;
            for (int j = 0; j < 3; ++j) {
                if (w->vertices[j] != b) continue;
                if (w->vertices[(j + 1) % 3] == c) balance[set] += way;
                if (w->vertices[(j + 2) % 3] == c) balance[set] -= way;
            }
        }
        if (balance[0] != 0 || balance[1] != 0) return ClosedByPlace();
    }
    return true;
}

bool InputsWereClosed(const COutputTable& table) {
    for (const SOutputGroups& entry : table)
        if (!GroupIsClosed(entry.cutGroup)) return false;
    return true;
}

void TakeBackCut(CZelkDoc& doc, const COutputTable& table, CPendingMoves& moves,
                 const std::vector<const CTriangle*>& made, const SJoinedCorners& joined, CSmoothingGroup* fallback) {
    for (auto& [t, target] : moves) t->tag = 0;
    moves.clear();
    // The new triangles leave their lists at once (a smoothing group can be long), then go.
    std::unordered_set<const CTriangle*> doomed(made.begin(), made.end());
    std::unordered_set<CSmoothingGroup*> smoothingGroups;
    for (const CTriangle* t : made)
        if (t->smoothingGroup != nullptr) smoothingGroups.insert(t->smoothingGroup);
    for (CSmoothingGroup* group : smoothingGroups)
        EraseTrianglesIf(group->triangles.Items(), [&](CTriangle* t) { return doomed.count(t) != 0; });
    for (const SOutputGroups& entry : table) entry.outside->triangles.Items().clear();
    for (const CTriangle* t : made) {
        auto* piece = const_cast<CTriangle*>(t);
        piece->smoothingGroup = nullptr;
        piece->group = nullptr;
        delete piece;
    }
    for (const auto& [t, corners] : joined.triangles) std::copy(corners.begin(), corners.end(), t->vertices);
    for (const auto& [v, list] : joined.vertexLists) v->triangles = list;
    if (fallback != nullptr) {
        for (CTriangle* t : fallback->triangles) t->smoothingGroup = nullptr;
        fallback->triangles.Items().clear();
        doc.RemoveSmoothingGroup(fallback);
    }
    for (const SOutputGroups& entry : table) {
        doc.RemoveGroup(entry.outside);
        doc.RemoveGroup(entry.inside);
    }
}

void ListTrianglesInModelOrder(CZelkDoc& doc, const COutputTable& table, const std::vector<CVertex*>& extra) {
    // Each triangle's place in the model, in the copies' scratch numbers,
    // each triangle asked for some places ahead.
    int32_t place = 0;
    constexpr size_t kLead = 16;
    for (CGroup* group : doc.workingState->groups) {
        const std::vector<CTriangle*>& triangles = group->triangles.Items();
        for (size_t k = 0; k < triangles.size(); ++k) {
            if (k + kLead < triangles.size()) __builtin_prefetch(&triangles[k + kLead]->cornerIndices[0], 1);
            triangles[k]->cornerIndices[0] = place++;
        }
    }
    std::vector<CVertex*> vertices;
    auto note = [&](CVertex* v) {
        if (v->tag != 0) return;
        v->tag = 1;
        vertices.push_back(v);
    };
    for (const SOutputGroups& entry : table)
        for (const CGroup* group : {entry.outside, entry.inside})
            ForEachTriangleAndCornersFetchingAhead(group->triangles.Items(), [&](const CTriangle* t) {
                for (CVertex* v : t->vertices) note(v);
            });
    for (CVertex* v : extra) note(v);
    std::vector<CTriangle*> list;
    auto byPlace = [](const CTriangle* a, const CTriangle* b) { return a->cornerIndices[0] < b->cornerIndices[0]; };
    for (CVertex* v : vertices) {
        v->tag = 0;
        // Most lists are in order already: read in place, copied only to be sorted.
        if (std::is_sorted(v->triangles.begin(), v->triangles.end(), byPlace)) continue;
        list.assign(v->triangles.begin(), v->triangles.end());
        std::stable_sort(list.begin(), list.end(), [](const CTriangle* a, const CTriangle* b) {
            return a->cornerIndices[0] < b->cornerIndices[0];
        });
        for (int i = 0; i < static_cast<int>(list.size()); ++i) v->triangles.SetAt(i, list[static_cast<size_t>(i)]);
    }
}
