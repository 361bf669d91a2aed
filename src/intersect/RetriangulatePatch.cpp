#include "intersect/RetriangulatePatch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_set>

#include "intersect/CutVertexPool.h"
#include "intersect/PlanarTriangulation.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {

// A point that lies on an edge of the patch's triangles (by the cut's own
// test, which the triangles across that edge share) is put exactly on the
// edge in the plane. Found a hair off it, more so where the cut runs almost
// along the edge, it would otherwise fall outside the patch and be left out,
// or make a sliver beside the edge, while the patch across splits the edge
// there: the surface would open along the cut. An edge of the outline comes
// first: a point near a corner can lie on an inner edge as well, and the
// patch across the outline edge splits that one.
void ClampOntoPatchEdges(std::vector<SPlanarPoint>& planar, const CGrowArray<CVertex*>& points,
                         const CObjArray<CTriangle>& patch) {
    std::vector<bool> isCorner(static_cast<size_t>(points.GetCount()), false);
    std::map<std::pair<const CVertex*, const CVertex*>, int> uses;
    for (const CTriangle* t : patch)
        for (int k = 0; k < 3; ++k) {
            const CVertex* u = t->vertices[k];
            const CVertex* v = t->vertices[(k + 1) % 3];
            isCorner[static_cast<size_t>(NumberedPointIn(points, u))] = true;
            ++uses[{std::min(u, v), std::max(u, v)}];
        }
    auto onOutline = [&](const CVertex* u, const CVertex* v) { return uses[{std::min(u, v), std::max(u, v)}] == 1; };
    for (int i = 0; i < points.GetCount(); ++i) {
        const CVertex* p = points.GetAt(i);
        if (isCorner[static_cast<size_t>(i)]) continue;
        auto liesOn = [&](const CVertex* u, const CVertex* v) {
            return CutPointLiesOnEdge(p->GetPosition(), u->GetPosition(), v->GetPosition());
        };
        bool onOutlineEdge = false;
        for (const CTriangle* t : patch)
            for (int k = 0; k < 3; ++k)
                onOutlineEdge = onOutlineEdge || (onOutline(t->vertices[k], t->vertices[(k + 1) % 3]) &&
                                                  liesOn(t->vertices[k], t->vertices[(k + 1) % 3]));
        bool placed = false;
        for (const CTriangle* t : patch) {
            for (int k = 0; k < 3 && !placed; ++k) {
                const CVertex* u = t->vertices[k];
                const CVertex* v = t->vertices[(k + 1) % 3];
                if ((onOutlineEdge && !onOutline(u, v)) || !liesOn(u, v)) continue;
                const SPlanarPoint& a = planar[static_cast<size_t>(NumberedPointIn(points, u))];
                const SPlanarPoint& b = planar[static_cast<size_t>(NumberedPointIn(points, v))];
                SPlanarPoint& q = planar[static_cast<size_t>(i)];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double lengthSquared = dx * dx + dy * dy;
                if (!(lengthSquared > 0)) continue;
                const double along = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
                q = {a.x + dx * along, a.y + dy * along};
                placed = true;
            }
            if (placed) break;
        }
    }
}

// Appends the edges of the triangles that follow the constraints. Where one
// could not be made, the cut passes along edges that were not asked for: then
// every edge between two ends of constraints counts.
void RecordCutEdges(const CPlanarTriangulation& triangulation, const std::vector<std::array<int, 3>>& triangles,
                    const CGrowArray<CVertex*>& points, const CEdgeList& constraints,
                    const std::function<int(const CVertex*)>& cornerFor, bool allMade,
                    std::vector<std::pair<CVertex*, CVertex*>>& cutEdges) {
    for (const auto& [a, b] : triangulation.ConstraintEdges()) cutEdges.emplace_back(points.GetAt(a), points.GetAt(b));
    if (allMade) return;
    std::unordered_set<int> ends;
    for (int i = 0; i < constraints.GetCount(); ++i)
        for (const CVertex* v : {constraints.GetAt(i)->vertexA, constraints.GetAt(i)->vertexB}) ends.insert(cornerFor(v));
    for (const auto& c : triangles)
        for (int k = 0; k < 3; ++k)
            if (ends.count(c[k]) != 0 && ends.count(c[(k + 1) % 3]) != 0)
                cutEdges.emplace_back(points.GetAt(c[k]), points.GetAt(c[(k + 1) % 3]));
}

void AddToGroups(CTriangle* triangle, CGroup* group, CSmoothingGroup* smoothingGroup) {
    group->AddTriangle(triangle);
    if (smoothingGroup != nullptr) smoothingGroup->AddTriangle(triangle);
}

// Points, constraints and the start of the triangulation, then the new
// triangles into the groups. start fills the triangulation from the point
// indices; false leaves the patch without triangles.
bool Retriangulate(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                   const CEdgeList& constraints, const CVector3& normal, int axis,
                   const CObjArray<CTriangle>& patch,
                   const std::function<bool(CPlanarTriangulation&)>& start,
                   std::vector<std::pair<CVertex*, CVertex*>>* merged,
                   std::vector<std::pair<CVertex*, CVertex*>>* cutEdges) {
    if (points.GetCount() < 3) return false;
    std::vector<SPlanarPoint> planar;
    planar.reserve(static_cast<size_t>(points.GetCount()));
    for (int i = 0; i < points.GetCount(); ++i) {
        const CVector2 p = points.GetAt(i)->GetPosition().ProjectToAxisPlane(axis);
        planar.push_back({p.x, p.y});
    }
    // Numbered last to first: a vertex listed twice keeps its first place.
    for (int i = points.GetCount() - 1; i >= 0; --i) points.GetAt(i)->listIndex = i;
    // The start below fails when a corner of the patch is no point.
    bool cornersArePoints = true;
    for (const CTriangle* t : patch)
        for (const CVertex* v : t->vertices) cornersArePoints = cornersArePoints && NumberedPointIn(points, v) >= 0;
    // Where the points lie in fact, before some are put on the patch's edges.
    const std::vector<SPlanarPoint> actual = planar;
    if (cornersArePoints) ClampOntoPatchEdges(planar, points, patch);
    CPlanarTriangulation triangulation(std::move(planar));
    if (!start(triangulation)) return false;
    // Each point's corner in the triangulation, -1 when it lies outside.
    std::vector<int> cornerOf(static_cast<size_t>(points.GetCount()), -1);
    for (int i = 0; i < points.GetCount(); ++i) {
        const int corner = triangulation.InsertPoint(i);
        cornerOf[static_cast<size_t>(i)] = corner;
        if (merged != nullptr && corner >= 0 && corner != i) merged->emplace_back(points.GetAt(i), points.GetAt(corner));
    }
    auto cornerFor = [&](const CVertex* v) {
        const int index = NumberedPointIn(points, v);
        return index < 0 ? -1 : cornerOf[static_cast<size_t>(index)];
    };
    bool allMade = true;
    for (int i = 0; i < constraints.GetCount(); ++i) {
        const CEdge* e = constraints.GetAt(i);
        allMade = triangulation.InsertConstraint(cornerFor(e->vertexA), cornerFor(e->vertexB)) && allMade;
    }
    triangulation.MakeDelaunay();
    // A point put on an edge lies a hair beside it in fact: a thin triangle
    // between it and a point of the cut running on can then face backwards
    // in space (its texture, its side of the cut would follow that facing).
    triangulation.UnfoldAt(actual);
    const std::vector<std::array<int, 3>> triangles = triangulation.Triangles();
    if (triangles.empty()) return false;
    if (cutEdges != nullptr) RecordCutEdges(triangulation, triangles, points, constraints, cornerFor, allMade, *cutEdges);
    // All triangles run counter-clockwise in the plane, so one decision turns
    // them all to the normal: the one of the largest, whose normal is surest.
    size_t largest = 0;
    double largestArea = -1;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const CVector3 a = points.GetAt(triangles[i][0])->GetPosition();
        const double area = (points.GetAt(triangles[i][1])->GetPosition() - a)
                                .Cross(points.GetAt(triangles[i][2])->GetPosition() - a)
                                .Length();
        if (area > largestArea) largestArea = area, largest = i;
    }
    const auto& t = triangles[largest];
    const CVector3 a = points.GetAt(t[0])->GetPosition();
    const bool flip =
        (points.GetAt(t[1])->GetPosition() - a).Cross(points.GetAt(t[2])->GetPosition() - a).Dot(normal) < 0;
    for (const auto& c : triangles) {
        auto* triangle = flip ? new CTriangle(points.GetAt(c[0]), points.GetAt(c[2]), points.GetAt(c[1]))
                              : new CTriangle(points.GetAt(c[0]), points.GetAt(c[1]), points.GetAt(c[2]));
        triangle->ComputeFaceNormal();
        AddToGroups(triangle, group, smoothingGroup);
    }
    return true;
}

}  // namespace

bool RetriangulatePatchTriangles(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                                 const CEdgeList& constraints, const CVector3& normal, int axis,
                                 const CObjArray<CTriangle>& patch,
                                 std::vector<std::pair<CVertex*, CVertex*>>* merged,
                                 std::vector<std::pair<CVertex*, CVertex*>>* cutEdges) {
    return Retriangulate(group, smoothingGroup, points, constraints, normal, axis, patch,
                  [&](CPlanarTriangulation& triangulation) {
                      std::vector<std::array<int, 3>> start;
                      for (const CTriangle* t : patch) {
                          std::array<int, 3> corners;
                          for (int k = 0; k < 3; ++k) {
                              const int index = NumberedPointIn(points, t->vertices[k]);
                              if (index < 0) return false;
                              corners[static_cast<size_t>(k)] = index;
                          }
                          start.push_back(corners);
                      }
                      return triangulation.StartFromTriangles(start);
                  },
                  merged, cutEdges);
}
