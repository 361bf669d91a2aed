#include "intersect/CutSegments.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/ZelkDoc.h"
#include "intersect/BoxGrid.h"
#include "intersect/CutVertexPool.h"
#include "intersect/TriTriIntersect3D.h"
#include "intersect/WorkingFrame.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

SIntersectRun::~SIntersectRun() {
    for (int i = 0; i < cutSegments.GetCount(); ++i) delete cutSegments.GetAt(i);
    for (CVertex* v : newVertices)
        if (v->triangles.IsEmpty()) delete v;
}

namespace {

// A triangle thinner than this cannot hold two cut points apart across it.
constexpr float kThinnestCut = 2 * kCutVertexTolerance;

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

struct SPairHash {
    size_t operator()(const std::pair<const CVertex*, const CVertex*>& p) const {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

// The bookkeeping of one collection: the vertices by position, the segments
// by their ends, the cut triangles as a set.
class CCutCollector {
public:
    explicit CCutCollector(SIntersectRun& run) : m_run(run) {}

    // Records the segment from start to end found for the pair (first, second).
    void RecordSegment(CTriangle* first, CTriangle* second, const CVector3& start, const CVector3& end) {
        // A cut point at a corner is that corner, on both surfaces.
        AddCorners(first);
        AddCorners(second);
        CVertex* a = CutVertex(start);
        CVertex* b = CutVertex(end);
        RecordCut(second);
        RecordCut(first);
        if (a == b) {
            // Too short to keep: the touching point still becomes a corner
            // on both triangles, or a neighbour cut there would open them.
            AddOnce(m_run.cuts[first].points, a);
            AddOnce(m_run.cuts[second].points, a);
            return;
        }
        CEdge*& segment = m_segments[{std::min(a, b), std::max(a, b)}];
        if (segment == nullptr) {
            segment = new CEdge(a, b);
            m_run.cutSegments.Add(segment);
        }
        AddOnce(m_run.cuts[first].segments, segment);
        AddOnce(m_run.cuts[second].segments, segment);
    }

    // A cut point on an edge of a cut triangle must be a corner of every
    // triangle of its group along that edge, or the group opens there: those
    // neighbours are cut as well (also when they met nothing themselves, as a
    // face lying on the other surface does), until no point is left over.
    void SpreadEdgePoints() {
        for (int i = 0; i < m_run.cutTriangles.GetCount(); ++i) {
            CTriangle* t = m_run.cutTriangles.GetAt(i);
            const STriangleCut cut = m_run.cuts[t];
            std::vector<CVertex*> points = cut.points;
            for (const CEdge* e : cut.segments) points.insert(points.end(), {e->vertexA, e->vertexB});
            for (CVertex* p : points)
                for (int k = 0; k < 3; ++k) {
                    CVertex* u = t->vertices[k];
                    CVertex* v = t->vertices[(k + 1) % 3];
                    if (p == u || p == v || !CutPointLiesOnEdge(p->GetPosition(), u->GetPosition(), v->GetPosition())) continue;
                    for (CTriangle* n : u->triangles)
                        if (n != t && n->group == t->group && n->HasVertex(v)) {
                            AddOnce(m_run.cuts[n].points, p);
                            RecordCut(n);
                        }
                }
        }
    }

private:
    void AddCorners(const CTriangle* t) {
        for (CVertex* v : t->vertices)
            if (m_corners.insert(v).second && m_pool.Find(v->GetPosition()) == nullptr) m_pool.Add(v);
    }

    CVertex* CutVertex(const CVector3& p) {
        if (CVertex* found = m_pool.Find(p)) return found;
        auto* made = new CVertex(p.x, p.y, p.z, false);
        m_run.newVertices.Add(made);
        m_pool.Add(made);
        return made;
    }

    void RecordCut(CTriangle* t) {
        if (m_cut.insert(t).second) m_run.cutTriangles.Add(t);
    }

    SIntersectRun& m_run;
    CCutVertexPool m_pool;
    std::unordered_set<const CVertex*> m_corners;
    std::unordered_set<const CTriangle*> m_cut;
    std::unordered_map<std::pair<const CVertex*, const CVertex*>, CEdge*, SPairHash> m_segments;
};

// The triangles of `others` that may meet one of `ones`: those whose box
// reaches into the bounds of `ones`, gridded. Far from where two surfaces
// cross, most boxes of each lie outside the other's bounds.
class COtherGroupBoxes {
public:
    COtherGroupBoxes(const SSelectedTriangles& others, const SBox& onesBounds) : m_others(others) {
        std::vector<SBox> boxes;
        boxes.reserve(others.boxes.size());
        m_index.reserve(others.boxes.size());
        for (size_t i = 0; i < others.boxes.size(); ++i)
            if (BoxesOverlap(others.boxes[i], onesBounds)) {
                if (boxes.empty()) m_bounds = others.boxes[i];
                else GrowBounds(m_bounds, others.boxes[i]);
                m_index.push_back(static_cast<int>(i));
                boxes.push_back(others.boxes[i]);
            }
        m_grid = std::make_unique<CBoxGrid>(std::move(boxes));
    }

    // The triangles of `others` whose box overlaps the box, in list order.
    template <class Visit>
    void ForEachOverlapping(const SBox& box, Visit visit) {
        if (m_index.empty() || !BoxesOverlap(box, m_bounds)) return;
        for (int k : m_grid->Query(box)) visit(m_others.triangles[static_cast<size_t>(m_index[static_cast<size_t>(k)])]);
    }

    const CBoxGrid& Grid() const { return *m_grid; }

private:
    const SSelectedTriangles& m_others;
    std::vector<int> m_index;  // the gridded boxes' places in `others`
    SBox m_bounds{};           // the gridded boxes' bounds
    std::unique_ptr<CBoxGrid> m_grid;
};

// CTriangle::CornerPosition, inline for the pair tests.
CVector3 Corner(const CTriangle* t, int corner) { return t->vertices[corner]->GetPosition(); }

// The least height of the triangle: twice its area over its longest edge.
double LeastHeight(const CTriangle* t) {
    const CVector3 p[3] = {t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2)};
    double longest = 0;
    for (int k = 0; k < 3; ++k) longest = std::max(longest, static_cast<double>((p[(k + 1) % 3] - p[k]).Length()));
    if (longest == 0) return 0;
    return static_cast<double>((p[1] - p[0]).Cross(p[2] - p[0]).Length()) / longest;
}

}  // namespace

// Pairs whose boxes lie apart cannot meet and are skipped; the others are
// tested in list order, so the result is that of testing every pair. Each
// pair of groups is visited once: the pair's other order finds the same
// segments and cut triangles, and the partners are recorded both ways.
void GiveTestMargins(CSelectedByGroup& selected) {
    for (SSelectedTriangles& group : selected)
        for (size_t i = 0; i < group.boxes.size(); ++i) {
            SBox& box = group.boxes[i];
            box = WithTestMargin(box);
            if (i == 0) group.bounds = box;
            else GrowBounds(group.bounds, box);
        }
}

void CollectCutSegments(CZelkDoc& doc, SIntersectRun& run, SCutSearchWork* work) {
    CSelectedByGroup selected = MeasureTakingPartCorners(doc).selected;
    GiveTestMargins(selected);
    CollectCutSegments(std::move(selected), run, work);
}

void CollectCutSegments(CSelectedByGroup selected, SIntersectRun& run, SCutSearchWork* work) {
    CCutCollector collector(run);
    ForEachCandidatePair(
        selected,
        [&](CTriangle* t1, CTriangle* t2) {
            int coplanar = 0;
            CVector3 start, end;
            const int met = TriTriIntersect3D(Corner(t1, 0), Corner(t1, 1), Corner(t1, 2), Corner(t2, 0),
                                              Corner(t2, 1), Corner(t2, 2), &coplanar, &start, &end);
            if (met == 0) return;
            if (coplanar == 0) {
                collector.RecordSegment(t1, t2, start, end);
            } else {
                run.coplanarPartners[t1].push_back(t2);
                run.coplanarPartners[t2].push_back(t1);
            }
        },
        work);
    collector.SpreadEdgePoints();
}

void ForEachCandidatePair(const CSelectedByGroup& selected, const std::function<void(CTriangle*, CTriangle*)>& visit,
                          SCutSearchWork* work) {
    for (size_t a = 0; a < selected.size(); ++a)
        for (size_t b = a + 1; b < selected.size(); ++b) {
            if (selected[a].triangles.empty() || selected[b].triangles.empty()) continue;
            COtherGroupBoxes others(selected[b], selected[a].bounds);
            for (size_t i = 0; i < selected[a].triangles.size(); ++i) {
                CTriangle* t1 = selected[a].triangles[i];
                others.ForEachOverlapping(selected[a].boxes[i], [&](CTriangle* t2) {
                    if (work != nullptr) ++work->pairsTested;
                    visit(t1, t2);
                });
            }
            if (work != nullptr) {
                work->boxesGridded += others.Grid().GetCount();
                work->gridEntriesVisited += others.Grid().GetEntriesVisited();
            }
        }
}

bool HasTooThinCutTriangle(const SIntersectRun& run) {
    auto tooThin = [](const CTriangle* t) {
        const double height = LeastHeight(t);
        return height > 0 && height < kThinnestCut;
    };
    for (int i = 0; i < run.cutTriangles.GetCount(); ++i) {
        const CTriangle* t = run.cutTriangles.GetAt(i);
        if (tooThin(t)) return true;
        // A thin part shows in the face joining two cut faces (the side of a
        // thin slab), which itself may cross nothing.
        for (int k = 0; k < 3; ++k)
            for (const CTriangle* n : t->vertices[k]->triangles)
                if (n != t && n->group == t->group && n->HasVertex(t->vertices[(k + 1) % 3]) && tooThin(n)) return true;
    }
    return false;
}
