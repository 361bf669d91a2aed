#include "intersect/IntersectLoops.h"

#include <cmath>

#include "model/Edge.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {

constexpr int kLoopRetries = 3;
constexpr int kMinLoopSegments = 3;
// Sine of the largest bend that still counts as straight.
constexpr double kCollinearSine = 1e-4;
constexpr int kMinRunForMidpoint = 3;
constexpr float kLongRun = 20.0f;

bool Near(const CVertex* a, const CVertex* b, float tolerance) {
    return a->GetPosition().IsNear(b->GetPosition(), tolerance);
}

// Takes the first unmarked segment of the work list that continues the chain
// (reversing it when it links by its second end); false when none does.
bool ExtendChain(CEdgeList& work, CEdgeList& chain) {
    const CVertex* end = (*chain.GetLast())->vertexB;
    for (int i = 0; i < work.GetCount(); ++i) {
        CEdge* s = work.GetAt(i);
        if (s->chained) continue;
        if (Near(s->vertexA, end, kLoopVertexTolerance)) {
            s->chained = true;
        } else if (Near(s->vertexB, end, kLoopVertexTolerance)) {
            s->chained = true;
            std::swap(s->vertexA, s->vertexB);
        } else {
            continue;
        }
        chain.Add(s);
        work.RemoveAt(i, 1);
        return true;
    }
    return false;
}

// Grows the chain until no segment continues it or it meets its start exactly.
void GrowChain(CEdgeList& work, CEdgeList& chain) {
    const CVector3 start = chain.GetAt(0)->vertexA->GetPosition();
    while (ExtendChain(work, chain))
        if ((*chain.GetLast())->vertexB->GetPosition() == start) return;
}

// The index of the vertex with the largest x, then y, then z; the first of equals.
int FindStartVertex(const CVertexArray& vertices) {
    int best = 0;
    for (int i = 1; i < vertices.GetSize(); ++i) {
        const CVertex* v = vertices[i];
        const CVertex* b = vertices[best];
        if (v->x > b->x || (v->x == b->x && (v->y > b->y || (v->y == b->y && v->z > b->z)))) best = i;
    }
    return best;
}

// u lies on the straight line from t to w: the cross product of w - t and
// u - t is at most 1e-4 of the product of their lengths (a bend of under
// 0.006 degrees), whatever the model's size.
bool IsStraight(const CVertex* t, const CVertex* u, const CVertex* w) {
    const CVector3 toW = w->GetPosition() - t->GetPosition();
    const CVector3 toU = u->GetPosition() - t->GetPosition();
    const double cross = std::sqrt(static_cast<double>(toW.Cross(toU).LengthSquared()));
    return cross <= kCollinearSine * std::sqrt(static_cast<double>(toW.LengthSquared())) *
                         std::sqrt(static_cast<double>(toU.LengthSquared()));
}

// Walks once around the loop, tagging every vertex that lies on a straight
// line between its neighbours and inserting midpoints into long straight runs.
void TagStraightRuns(CVertexArray& vertices, CVertexArray& newVertices) {
    const int start = FindStartVertex(vertices);
    int t = start;
    bool inRun = false;
    CVector3 runStart;
    int runLength = 0;
    do {
        const int u = (t + 1) % vertices.GetSize();
        const int w = (u + 1) % vertices.GetSize();
        if (!inRun) {
            runStart = vertices[t]->GetPosition();
            runLength = 0;
        }
        if (IsStraight(vertices[t], vertices[u], vertices[w])) {
            inRun = true;
            vertices[u]->tag = 1;
            ++runLength;
        } else {
            inRun = false;
            const CVector3 end = vertices[u]->GetPosition();
            if (runLength >= kMinRunForMidpoint && (end - runStart).Length() > kLongRun) {
                const CVector3 mid = (end + runStart) * 0.5f;
                auto* midpoint = new CVertex(mid.x, mid.y, mid.z, false);
                vertices.InsertAt(t, midpoint);
                newVertices.Add(midpoint);
            }
        }
        t = u;
    } while (t != start);
}

}  // namespace

CVertex* FindVertex(const CGrowArray<CVertex*>& list, const CVertex* vertex, int* index) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (Near(list.GetAt(i), vertex, kLoopVertexTolerance)) {
            if (index != nullptr) *index = i;
            return list.GetAt(i);
        }
    }
    if (index != nullptr) *index = -1;
    return nullptr;
}

CEdge* FindEdge(const CEdgeList& list, const CEdge* edge) {
    for (int i = 0; i < list.GetCount(); ++i) {
        CEdge* e = list.GetAt(i);
        const bool same = Near(e->vertexA, edge->vertexA, kLoopEdgeTolerance) &&
                          Near(e->vertexB, edge->vertexB, kLoopEdgeTolerance);
        const bool reversed = Near(e->vertexB, edge->vertexA, kLoopEdgeTolerance) &&
                              Near(e->vertexA, edge->vertexB, kLoopEdgeTolerance);
        if (same || reversed) return e;
    }
    return nullptr;
}

bool SplitIntoLoops(CEdgeList& segments, CLoopList& loops) {
    CEdgeList work(segments);
    int retries = kLoopRetries;
    while (work.GetCount() > 0) {
        CEdgeList chain;
        chain.Add(work.GetAt(0));
        work.RemoveAt(0, 1);
        GrowChain(work, chain);
        if (chain.GetCount() >= kMinLoopSegments) {
            loops.Add(chain);
            continue;
        }
        if (work.GetCount() <= 2) return true;
        // Marks stay: a segment once appended to a chain may start one later
        // but is never appended again.
        work.Append(chain);
        if (--retries < 0) return false;
    }
    return true;
}

bool SimplifyLoop(const CEdgeList& loop, CVertexArray& newVertices, CEdgeList& edges) {
    CVertexArray vertices;
    for (int i = 0; i < loop.GetCount(); ++i) vertices.Add(loop.GetAt(i)->vertexA);
    if (vertices.IsEmpty()) return false;
    TagStraightRuns(vertices, newVertices);

    CVertexArray kept;
    for (CVertex* v : vertices)
        if (v->tag == 0) kept.Add(v);
    if (kept.IsEmpty()) return false;
    for (int i = 0; i < kept.GetSize(); ++i) edges.Add(new CEdge(kept[i], kept[(i + 1) % kept.GetSize()]));
    return true;
}
