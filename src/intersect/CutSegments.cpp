#include "intersect/CutSegments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "intersect/PlaceSeams.h"
#include "intersect/BoxGrid.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/TriangleWalk.h"
#include "model/Vertex.h"

SIntersectRun::~SIntersectRun() {
    for (CVertex* v : newVertices)
        if (v->triangles.IsEmpty()) delete v;
}

namespace {

// A triangle thinner than this cannot hold two cut points apart across it:
// in the working frame, where the model is 2 to 4 units large, a few float
// steps at its largest coordinates, well below the thinnest feature that is
// cut (1e-4 of the model's size).
constexpr float kThinnestCut = 4e-5f;

// The triangles of `others` that may meet one of `ones`: those whose box
// reaches into the bounds of `ones`, gridded. Far from where two surfaces
// cross, most boxes of each lie outside the other's bounds.
class COtherGroupBoxes {
public:
    // candidates: the places in `others` of the boxes that may meet one of `ones`.
    COtherGroupBoxes(const SSelectedTriangles& others, const std::vector<int>& candidates, const SBox& onesBounds)
        : m_others(others) {
        std::vector<SBox> boxes;
        boxes.reserve(candidates.size());
        m_index.reserve(candidates.size());
        for (const int i : candidates)
            if (BoxesOverlap(others.boxes[static_cast<size_t>(i)], onesBounds)) {
                const SBox& box = others.boxes[static_cast<size_t>(i)];
                if (boxes.empty()) m_bounds = box;
                else GrowBounds(m_bounds, box);
                m_index.push_back(i);
                boxes.push_back(box);
            }
        m_grid = std::make_unique<CBoxGrid>(std::move(boxes));
    }

    // The places in `others` of the triangles whose box overlaps the box, in list order.
    template <class Visit>
    void ForEachOverlapping(const SBox& box, Visit visit) {
        if (m_index.empty() || !BoxesOverlap(box, m_bounds)) return;
        for (int k : m_grid->Query(box)) visit(m_index[static_cast<size_t>(k)]);
    }

    const CBoxGrid& Grid() const { return *m_grid; }

private:
    const SSelectedTriangles& m_others;
    std::vector<int> m_index;  // the gridded boxes' places in `others`
    SBox m_bounds{};           // the gridded boxes' bounds
    std::unique_ptr<CBoxGrid> m_grid;
};

// The boxes of two groups that can meet one of the other group's: a coarse
// grid over the overlap of the groups' bounds, of cells about twice the
// boxes' mean size, marks which group reaches each cell; a box reaching no
// cell that both groups reach overlaps no box of the other group (two boxes
// that overlap share a point of that overlap, whose cell both reach). Where
// the surfaces cross along a line, that leaves the boxes along it. When the
// boxes are too large for such cells the filter keeps them all.
class CMeetingCells {
public:
    CMeetingCells(const SSelectedTriangles& one, const SSelectedTriangles& other) : m_other(&other) {
        for (int axis = 0; axis < 3; ++axis) {
            m_min[axis] = std::max(one.bounds.min[axis], other.bounds.min[axis]);
            m_max[axis] = std::min(one.bounds.max[axis], other.bounds.max[axis]);
            if (!(m_min[axis] <= m_max[axis])) {
                m_apart = true;
                return;
            }
        }
        double extent = 0;
        for (const SSelectedTriangles* group : {&one, &other})
            for (const SBox& b : group->boxes)
                extent += std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
        const size_t count = one.boxes.size() + other.boxes.size();
        double cell = 2 * extent / static_cast<double>(count);
        // No more cells than kMaxCells, however small the boxes.
        for (;;) {
            double cells = 1;
            for (int axis = 0; axis < 3; ++axis)
                cells *= std::min(static_cast<double>(kMaxPerAxis),
                                  std::floor((static_cast<double>(m_max[axis]) - m_min[axis]) / cell) + 1);
            if (cell > 0 && cells <= kMaxCells) break;
            cell = cell > 0 ? cell * 1.5 : 1.0;
        }
        for (int axis = 0; axis < 3; ++axis) {
            const double span = static_cast<double>(m_max[axis]) - m_min[axis];
            m_cells[axis] = static_cast<int>(std::min(static_cast<double>(kMaxPerAxis), std::floor(span / cell) + 1));
            m_scale[axis] = span > 0 ? m_cells[axis] / span : 0.0;
        }
        m_marks.assign(static_cast<size_t>(m_cells[0]) * m_cells[1] * m_cells[2], 0);
        // Boxes reaching many cells make the filter not worth its work: then it keeps every box.
        const int64_t budget = static_cast<int64_t>(kCellsPerBox * count);
        for (const SSelectedTriangles* group : {&one, &other}) {
            const uint8_t mark = group == &one ? 1 : 2;
            for (size_t i = 0; i < group->boxes.size(); ++i) {
                // The first group's marks are all made when the other's are:
                // a box of the other meets a cell both reach where it finds the
                // first group's mark, so its answer is known as it marks.
                bool meets = false;
                m_marked += ForEachReachedCell(group->boxes[i], [&](size_t c) {
                    meets = meets || (m_marks[c] & 1) != 0;
                    m_marks[c] |= mark;
                });
                if (m_marked > budget) {
                    m_all = true;
                    m_marks.clear();
                    return;
                }
                if (mark == 2 && meets) m_otherMeeting.push_back(static_cast<int>(i));
            }
        }
        m_otherMarked = true;
    }

    // The places in the group's list of the boxes that can meet one of the other group's, in list order.
    std::vector<int> Meeting(const SSelectedTriangles& group) const {
        std::vector<int> kept;
        if (m_apart) return kept;
        if (m_otherMarked && &group == m_other) return m_otherMeeting;
        for (size_t i = 0; i < group.boxes.size(); ++i) {
            bool meets = m_all;
            if (!meets) ForEachReachedCell(group.boxes[i], [&](size_t c) { meets = meets || m_marks[c] == 3; });
            if (meets) kept.push_back(static_cast<int>(i));
        }
        return kept;
    }

    int64_t CellsMarked() const { return m_marked; }

private:
    static constexpr int kMaxPerAxis = 256;
    static constexpr double kMaxCells = 1 << 21;
    static constexpr size_t kCellsPerBox = 16;

    // The box's cell range along the axis, within the grid; false when the box lies outside it.
    bool Range(const SBox& b, int axis, int& first, int& last) const {
        if (b.max[axis] < m_min[axis] || b.min[axis] > m_max[axis]) return false;
        first = Cell(axis, b.min[axis]);
        last = Cell(axis, b.max[axis]);
        return true;
    }
    // Never decreasing, clamped into the grid (truncation is the floor where it is not clamped).
    int Cell(int axis, float value) const {
        const double c = (static_cast<double>(value) - m_min[axis]) * m_scale[axis];
        if (!(c > 0)) return 0;
        return c < m_cells[axis] - 1 ? static_cast<int>(c) : m_cells[axis] - 1;
    }
    // Calls visit(cell) for each cell the box reaches; returns their count.
    template <class Visit>
    int64_t ForEachReachedCell(const SBox& b, const Visit& visit) const {
        int first[3], last[3];
        for (int axis = 0; axis < 3; ++axis)
            if (!Range(b, axis, first[axis], last[axis])) return 0;
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x)
                    visit((static_cast<size_t>(z) * m_cells[1] + y) * m_cells[0] + x);
        return static_cast<int64_t>(last[0] - first[0] + 1) * (last[1] - first[1] + 1) * (last[2] - first[2] + 1);
    }

    float m_min[3] = {0, 0, 0}, m_max[3] = {0, 0, 0};  // the overlap of the groups' bounds
    int m_cells[3] = {1, 1, 1};
    double m_scale[3] = {0, 0, 0};  // cells per unit
    bool m_apart = false;  // the bounds do not overlap: no box meets
    bool m_all = false;    // every box is kept
    std::vector<uint8_t> m_marks;  // bit 1: the first group reaches the cell, bit 2: the other
    int64_t m_marked = 0;
    const SSelectedTriangles* m_other;
    bool m_otherMarked = false;      // the other group's meeting boxes are found
    std::vector<int> m_otherMeeting;
};

// The least height of the triangle: twice its area over its longest edge.
double LeastHeight(const CTriangle* t) {
    const CVector3 p[3] = {t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2)};
    double longest = 0;
    for (int k = 0; k < 3; ++k) longest = std::max(longest, static_cast<double>((p[(k + 1) % 3] - p[k]).Length()));
    if (longest == 0) return 0;
    return static_cast<double>((p[1] - p[0]).Cross(p[2] - p[0]).Length()) / longest;
}

// The triangles of a triangle's group across each of its edges: those that
// share the edge's two vertex objects; where none does (its corners split
// there, by Unweld Vertices or as mirrored halves are left), those with
// corners at the edge's two places, as the surface runs on by place. The
// places of a group's corners are indexed when first needed.
class CAcrossEdges {
public:
    // The triangles across edge k of t (corner k to k + 1), into across.
    // With thinOnly the caller asks only after thin ones: where the edge's
    // vertex objects find none, a group with no thin triangle at all gives
    // none, found in one pass over its triangles instead of indexing every
    // corner's place (a group after Unweld Vertices).
    void Across(const CTriangle* t, int k, std::vector<const CTriangle*>& across, bool thinOnly = false) {
        across.clear();
        const CVertex* a = t->vertices[k];
        const CVertex* b = t->vertices[(k + 1) % 3];
        for (const CTriangle* n : a->triangles)
            if (n != t && n->group == t->group && n->HasVertex(b)) across.push_back(n);
        if (!across.empty()) return;
        if (thinOnly && !HoldsThin(t->group)) return;
        const CPlaces& places = PlacesOf(t->group);
        for (int at = places.First(PlaceOf(a)); at >= 0; at = places.next[static_cast<size_t>(at)])
            for (const CTriangle* n : places.vertices[static_cast<size_t>(at)]->triangles) {
                if (n == t || n->group != t->group) continue;
                bool onEdge = false;
                for (const CVertex* c : n->vertices) onEdge = onEdge || PlaceOf(c) == PlaceOf(b);
                if (onEdge && std::find(across.begin(), across.end(), n) == across.end()) across.push_back(n);
            }
    }

private:
    // The corners of a group at each place, in flat arrays: each place's
    // corners chained in the order first met, the places in one
    // open-addressed table (a group after Unweld has three corners a triangle).
    struct CPlaces {
        std::vector<const CVertex*> vertices;  // each corner once
        std::vector<int> next;                 // per corner: the next at its place, -1 at the end
        std::vector<int> slots;                // first corner at a place, -1: empty; a power of two long
        std::vector<int> last;                 // per corner heading a place: the last at it
        size_t SlotOf(const SCornerPlace& place) const {
            const size_t mask = slots.size() - 1;
            size_t i = SCornerPlaceHash()(place) & mask;
            while (slots[i] >= 0 && CornerPlace(vertices[static_cast<size_t>(slots[i])]) != place) i = (i + 1) & mask;
            return i;
        }
        // The first corner at the place, -1 for none.
        int First(const SCornerPlace& place) const { return slots.empty() ? -1 : slots[SlotOf(place)]; }
    };
    static SCornerPlace PlaceOf(const CVertex* v) { return CornerPlace(v); }
    // The corners of the group at each place.
    const CPlaces& PlacesOf(const CGroup* group) {
        auto [at, made] = m_places.try_emplace(group);
        if (made) {
            CPlaces& places = at->second;
            const size_t corners = 3 * group->triangles.Items().size();
            size_t size = 64;
            while (size < 2 * corners) size *= 2;
            places.slots.assign(size, -1);
            places.last.assign(corners, -1);
            for (const CTriangle* t : group->triangles)
                for (const CVertex* v : t->vertices) {
                    const int corner = static_cast<int>(places.vertices.size());
                    int& first = places.slots[places.SlotOf(PlaceOf(v))];
                    if (first < 0) {
                        first = corner;
                    } else {
                        // Each vertex once where its place holds few: a
                        // vertex listed twice gives the same triangles twice.
                        bool listed = false;
                        int seen = 0;
                        for (int at = first; at >= 0 && !listed && seen < 16; at = places.next[static_cast<size_t>(at)], ++seen)
                            listed = places.vertices[static_cast<size_t>(at)] == v;
                        if (listed) continue;
                        places.next[static_cast<size_t>(places.last[static_cast<size_t>(first)])] = corner;
                    }
                    places.vertices.push_back(v);
                    places.next.push_back(-1);
                    places.last[static_cast<size_t>(first)] = corner;
                }
        }
        return at->second;
    }

    // Whether some triangle of the group is thinner than a cut can hold:
    // each triangle and its corners fetched ahead (a group after Unweld
    // Vertices has its corners spread over memory).
    bool HoldsThin(const CGroup* group) {
        auto [at, made] = m_holdsThin.try_emplace(group, false);
        if (made) {
            bool thin = false;
            ForEachTriangleAndCornersFetchingAhead(group->triangles.Items(), [&](const CTriangle* t) {
                thin = thin || LeastHeight(t) < kThinnestCut;
            });
            at->second = thin;
        }
        return at->second;
    }

    std::unordered_map<const CGroup*, CPlaces> m_places;
    std::unordered_map<const CGroup*, bool> m_holdsThin;
};

// Whether a thin triangle belongs to a part of its group thinner than a cut
// can hold: the thin triangles joined to it along edges (a thin face of
// several, a strip of slivers) either are a shape on their own (no wider
// triangle borders them: a shape smaller than the thin-part size) or join
// two wider faces of the group that face against each other (turned more
// than 120 degrees apart) and run side by side closer than that size: the
// two sides of a thin slab or fin. A strip of slivers a float step wide in a
// face, or along an edge between faces (as rounding a cut leaves them, also
// along a sharp edge), holds no thin part: the faces beside it lie in one
// plane, or part from each other as the model widens, and hold the cut
// points apart.
// Each strip is walked once; its triangles keep the answer. Triangles join
// across their edges as CAcrossEdges finds them.
class CThinParts {
public:
    explicit CThinParts(CAcrossEdges& across) : m_across(across) {}

    bool InThinPart(const CTriangle* t) {
        if (const auto known = m_known.find(t); known != m_known.end()) return known->second;
        std::vector<const CTriangle*> strip = {t};
        std::vector<SBorder> border;
        m_known[t] = false;
        for (size_t at = 0; at < strip.size(); ++at) {
            const CTriangle* x = strip[at];
            for (int k = 0; k < 3; ++k) {
                m_across.Across(x, k, m_neighbours);
                for (const CTriangle* n : m_neighbours) {
                    if (LeastHeight(n) >= kThinnestCut) {
                        border.push_back(BorderOf(n));
                    } else if (m_known.emplace(n, false).second) {
                        strip.push_back(n);
                    }
                }
            }
        }
        bool thin = border.empty();
        for (size_t i = 0; i < border.size() && !thin; ++i)
            for (size_t j = i + 1; j < border.size() && !thin; ++j)
                thin = Dot(border[i].normal, border[j].normal) < kFacingAgainst &&
                       (WithinOfPlane(border[i], border[j]) || WithinOfPlane(border[j], border[i]));
        for (const CTriangle* x : strip) m_known[x] = thin;
        return thin;
    }

private:
    // cos 120 degrees.
    static constexpr double kFacingAgainst = -0.5;

    using SVec = std::array<double, 3>;
    // A wider triangle beside the strip: its facing and its corners.
    struct SBorder {
        SVec normal;
        SVec corners[3];
    };

    static double Dot(const SVec& p, const SVec& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
    static SVec Minus(const SVec& p, const SVec& q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }

    static SBorder BorderOf(const CTriangle* t) {
        SBorder border;
        for (int k = 0; k < 3; ++k) {
            const CVector3 p = t->CornerPosition(k);
            border.corners[k] = {p.x, p.y, p.z};
        }
        const SVec u = Minus(border.corners[1], border.corners[0]), w = Minus(border.corners[2], border.corners[0]);
        const SVec n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double length = std::sqrt(Dot(n, n));
        border.normal = length > 0 ? SVec{n[0] / length, n[1] / length, n[2] / length} : SVec{0, 0, 0};
        return border;
    }

    // Whether every corner of e lies within the thin-part size of f's plane:
    // the two run side by side that close (two faces meeting at an edge,
    // however sharp, part from each other away from it).
    static bool WithinOfPlane(const SBorder& e, const SBorder& f) {
        for (const SVec& corner : e.corners)
            if (std::fabs(Dot(Minus(corner, f.corners[0]), f.normal)) >= kThinnestCut) return false;
        return true;
    }

    CAcrossEdges& m_across;
    std::vector<const CTriangle*> m_neighbours;
    std::unordered_map<const CTriangle*, bool> m_known;
};

}  // namespace

void GiveTestMargins(CSelectedByGroup& selected) {
    for (SSelectedTriangles& group : selected)
        for (size_t i = 0; i < group.boxes.size(); ++i) {
            SBox& box = group.boxes[i];
            box = WithCutMargin(box);
            if (i == 0) group.bounds = box;
            else GrowBounds(group.bounds, box);
        }
}

void ForEachCandidatePair(const CSelectedByGroup& selected, const std::function<void(CTriangle*, CTriangle*)>& visit,
                          SCutSearchWork* work) {
    ForEachCandidatePairAt(
        selected,
        [&](size_t a, int i, size_t b, int j) {
            visit(selected[a].triangles[static_cast<size_t>(i)], selected[b].triangles[static_cast<size_t>(j)]);
        },
        work);
}

// Pairs whose boxes lie apart cannot meet and are skipped; the others are
// visited in list order, so the result is that of visiting every pair. Each
// pair of groups is visited once.
void ForEachCandidatePairAt(const CSelectedByGroup& selected,
                            const std::function<void(size_t a, int i, size_t b, int j)>& visit,
                            SCutSearchWork* work) {
    for (size_t a = 0; a < selected.size(); ++a)
        for (size_t b = a + 1; b < selected.size(); ++b) {
            if (selected[a].triangles.empty() || selected[b].triangles.empty()) continue;
            const CMeetingCells meeting(selected[a], selected[b]);
            COtherGroupBoxes others(selected[b], meeting.Meeting(selected[b]), selected[a].bounds);
            const std::vector<int> ones = meeting.Meeting(selected[a]);
            // The visitor reads each triangle and its corners: those of the
            // first group are asked for some places ahead.
            constexpr size_t kTriangleLead = 8, kCornerLead = 4;
            const std::vector<CTriangle*>& triangles = selected[a].triangles;
            for (size_t at = 0; at < ones.size(); ++at) {
                if (at + kTriangleLead < ones.size())
                    __builtin_prefetch(triangles[static_cast<size_t>(ones[at + kTriangleLead])]);
                if (at + kCornerLead < ones.size())
                    for (const CVertex* corner : triangles[static_cast<size_t>(ones[at + kCornerLead])]->vertices)
                        __builtin_prefetch(corner);
                const int i = ones[at];
                others.ForEachOverlapping(selected[a].boxes[static_cast<size_t>(i)], [&](int j) {
                    if (work != nullptr) ++work->pairsTested;
                    visit(a, i, b, j);
                });
            }
            if (work != nullptr) {
                work->boxesGridded += others.Grid().GetCount();
                work->gridEntriesVisited += others.Grid().GetEntriesVisited();
                work->cellsMarked += meeting.CellsMarked();
            }
        }
}

bool HasTooThinCutTriangle(const SIntersectRun& run) {
    CAcrossEdges across;
    CThinParts thinParts(across);
    std::vector<const CTriangle*> neighbours;
    auto tooThin = [&thinParts](const CTriangle* t) {
        const double height = LeastHeight(t);
        return height > 0 && height < kThinnestCut && thinParts.InThinPart(t);
    };
    // The cut triangles, their corners, the corners' lists and the triangles
    // in those lie spread over the model: each is asked for some triangles
    // ahead, a step nearer than what it is reached through.
    const int count = run.cutTriangles.GetCount();
    constexpr int kTriangleLead = 16, kCornerLead = 12, kListLead = 8, kAroundLead = 4;
    for (int i = 0; i < count; ++i) {
        if (i + kTriangleLead < count) __builtin_prefetch(run.cutTriangles.GetAt(i + kTriangleLead));
        if (i + kCornerLead < count)
            for (const CVertex* v : run.cutTriangles.GetAt(i + kCornerLead)->vertices) __builtin_prefetch(v);
        if (i + kListLead < count)
            for (const CVertex* v : run.cutTriangles.GetAt(i + kListLead)->vertices)
                if (!v->triangles.IsEmpty()) __builtin_prefetch(&*v->triangles.begin());
        if (i + kAroundLead < count)
            for (const CVertex* v : run.cutTriangles.GetAt(i + kAroundLead)->vertices)
                for (const CTriangle* n : v->triangles) __builtin_prefetch(n);
        const CTriangle* t = run.cutTriangles.GetAt(i);
        if (tooThin(t)) return true;
        // A thin part shows in the face joining two cut faces (the side of a
        // thin slab), which itself may cross nothing.
        for (int k = 0; k < 3; ++k) {
            across.Across(t, k, neighbours, true);
            for (const CTriangle* n : neighbours)
                if (tooThin(n)) return true;
        }
    }
    return false;
}
