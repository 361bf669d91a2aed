#include "intersect/CutSegments.h"

#include <memory>
#include <vector>

#include "document/ZelkDoc.h"
#include "intersect/BoxGrid.h"
#include "intersect/TriTriIntersect3D.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

SIntersectRun::~SIntersectRun() {
    for (int i = 0; i < cutSegments.GetCount(); ++i) delete cutSegments.GetAt(i);
    for (int l = 0; l < loopEdgeLists.GetCount(); ++l) {
        CEdgeList& edges = loopEdgeLists.GetAt(l);
        for (int i = 0; i < edges.GetCount(); ++i) delete edges.GetAt(i);
    }
    for (CVertex* v : newVertices)
        if (v->triangles.IsEmpty()) delete v;
}

namespace {

constexpr float kShortestSegment = 0.001f;

// Takes the vertex made for an end of a segment on the first triangle, or the
// one an earlier segment on the same triangle put within 0.001 of it.
CVertex* ShareEnd(CVertex* made, CGrowArray<CVertex*>& reuse, CVertexArray& newVertices) {
    if (CVertex* found = FindVertex(reuse, made, nullptr)) {
        delete made;
        return found;
    }
    newVertices.Add(made);
    reuse.Add(made);
    return made;
}

void AddOnce(CGrowArray<CTriangle*>& list, CTriangle* t) {
    if (list.Find(t) < 0) list.Add(t);
}

// Records the segment from start to end found for the pair (first, second).
void RecordSegment(SIntersectRun& run, CGrowArray<CVertex*>& reuse, CTriangle* first, CTriangle* second,
                   const CVector3& start, const CVector3& end) {
    // A crossing too short to keep still marks both triangles as cut: the
    // cut points on their edges, from the segments of their neighbours, must
    // become corners of both, or the surface would open there.
    if (start.IsNear(end, kShortestSegment)) {
        AddOnce(run.cutTriangles, second);
        AddOnce(run.cutTriangles, first);
        return;
    }
    CVertex* a = ShareEnd(new CVertex(start.x, start.y, start.z, false), reuse, run.newVertices);
    CVertex* b = ShareEnd(new CVertex(end.x, end.y, end.z, false), reuse, run.newVertices);
    auto segment = std::make_unique<CEdge>(a, b);
    // The same segment comes again from the pair's other order.
    if (FindEdge(run.cutSegments, segment.get()) == nullptr) run.cutSegments.Add(segment.release());
    AddOnce(run.cutTriangles, second);
    AddOnce(run.cutTriangles, first);
}

// The selected triangles of a group, with their bounds for skipping pairs that lie apart.
struct SSelectedTriangles {
    std::vector<CTriangle*> triangles;
    std::unique_ptr<CBoxGrid> grid;
};

SSelectedTriangles CollectSelected(const CGroup* group) {
    SSelectedTriangles selected;
    std::vector<SBox> boxes;
    for (CTriangle* t : group->triangles)
        if (t->selected) {
            selected.triangles.push_back(t);
            boxes.push_back(TriangleBox(t));
        }
    selected.grid = std::make_unique<CBoxGrid>(std::move(boxes));
    return selected;
}

}  // namespace

// Pairs whose bounds lie apart cannot meet and are skipped; the others are
// tested in list order, so the result is that of testing every pair.
void CollectCutSegments(CZelkDoc& doc, SIntersectRun& run) {
    const auto& groups = doc.workingState->groups;
    std::vector<SSelectedTriangles> selected;
    for (const CGroup* group : groups) selected.push_back(CollectSelected(group));
    CGrowArray<CVertex*> reuse;
    for (int a = 0; a < groups.GetSize(); ++a)
        for (int b = 0; b < groups.GetSize(); ++b) {
            if (a == b || selected[static_cast<size_t>(b)].triangles.empty()) continue;
            SSelectedTriangles& others = selected[static_cast<size_t>(b)];
            for (CTriangle* t1 : selected[static_cast<size_t>(a)].triangles) {
                reuse.Clear();
                for (int index : others.grid->Query(TriangleBox(t1))) {
                    CTriangle* t2 = others.triangles[static_cast<size_t>(index)];
                    int coplanar = 0;
                    CVector3 start, end;
                    if (TriTriIntersect3D(t1->CornerPosition(0), t1->CornerPosition(1), t1->CornerPosition(2),
                                          t2->CornerPosition(0), t2->CornerPosition(1), t2->CornerPosition(2),
                                          &coplanar, &start, &end) != 0 &&
                        coplanar == 0)
                        RecordSegment(run, reuse, t1, t2, start, end);
                }
            }
        }
}

