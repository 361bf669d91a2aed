#include "intersect/CutSegments.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "intersect/BoxGrid.h"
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

// The least height of the triangle: twice its area over its longest edge.
double LeastHeight(const CTriangle* t) {
    const CVector3 p[3] = {t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2)};
    double longest = 0;
    for (int k = 0; k < 3; ++k) longest = std::max(longest, static_cast<double>((p[(k + 1) % 3] - p[k]).Length()));
    if (longest == 0) return 0;
    return static_cast<double>((p[1] - p[0]).Cross(p[2] - p[0]).Length()) / longest;
}

}  // namespace

void GiveTestMargins(CSelectedByGroup& selected) {
    for (SSelectedTriangles& group : selected)
        for (size_t i = 0; i < group.boxes.size(); ++i) {
            SBox& box = group.boxes[i];
            box = WithTestMargin(box);
            if (i == 0) group.bounds = box;
            else GrowBounds(group.bounds, box);
        }
}

// Pairs whose boxes lie apart cannot meet and are skipped; the others are
// visited in list order, so the result is that of visiting every pair. Each
// pair of groups is visited once.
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
