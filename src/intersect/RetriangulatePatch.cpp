#include "intersect/RetriangulatePatch.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/TurnSharedEdge.h"
#include "model/Edge.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/Triangle2D.h"

namespace {

constexpr float kHoleEdgeTolerance = 1e-4f;
constexpr float kConstraintEndTolerance = 0.001f;
constexpr double kSuperTriangleScale = 20.0;
constexpr float kSameFacing = 1e-4f;

CVector2 Planar(const CEdgeVertex2D* p) {
    return CVector2(p->x, p->y);
}

CEdgeVertex2D* NewPlanarVertex(CVertex* source, const CVector2& at) {
    auto* p = new CEdgeVertex2D(source);
    p->x = at.x;
    p->y = at.y;
    return p;
}

// The planar objects of one call, destroyed together: every edge is gone by
// then, so the points can go in any order.
struct SPlanarWork {
    std::vector<CEdgeVertex2D*> points;
    CEdgeVertex2D* super[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<CVertex> superSources[3];
    std::vector<CTriangle2D*> triangles;

    ~SPlanarWork() {
        for (CTriangle2D* t : triangles) delete t;
        for (CEdgeVertex2D* p : super) delete p;
        for (CEdgeVertex2D* p : points) delete p;
    }
};

// A super triangle twenty times the points' extent around their centre,
// corners clockwise: lower left, top, lower right.
void MakeSuperTriangle(SPlanarWork& work, int axis) {
    double minX = work.points[0]->x, maxX = minX;
    double minY = work.points[0]->y, maxY = minY;
    for (const CEdgeVertex2D* p : work.points) {
        minX = std::min(minX, static_cast<double>(p->x));
        maxX = std::max(maxX, static_cast<double>(p->x));
        minY = std::min(minY, static_cast<double>(p->y));
        maxY = std::max(maxY, static_cast<double>(p->y));
    }
    const double size = std::max(maxX - minX, maxY - minY);
    const double mx = (maxX + minX) * 0.5;
    const double my = (maxY + minY) * 0.5;
    const CVector2 corners[3] = {
        CVector2(static_cast<float>(mx - kSuperTriangleScale * size), static_cast<float>(my - size)),
        CVector2(static_cast<float>(mx), static_cast<float>(my + kSuperTriangleScale * size)),
        CVector2(static_cast<float>(mx + kSuperTriangleScale * size), static_cast<float>(my - size)),
    };
    for (int k = 0; k < 3; ++k) {
        const CVector3 at = corners[k].LiftFromAxisPlane(axis);
        work.superSources[k] = std::make_unique<CVertex>(at.x, at.y, at.z, false);
        work.super[k] = NewPlanarVertex(work.superSources[k].get(), corners[k]);
    }
}

// Both hole edges join the same two places, in either direction.
bool AreDoubled(const CEdge2D* a, const CEdge2D* b) {
    const CVector2 a0 = Planar(a->first), a1 = Planar(a->second);
    const CVector2 b0 = Planar(b->first), b1 = Planar(b->second);
    return (a0.IsNear(b0, kHoleEdgeTolerance) && a1.IsNear(b1, kHoleEdgeTolerance)) ||
           (a0.IsNear(b1, kHoleEdgeTolerance) && a1.IsNear(b0, kHoleEdgeTolerance));
}

// Destroys the flagged elements of the list, keeping the others in order.
template <class T>
void DestroyMarked(std::vector<T*>& list) {
    std::erase_if(list, [](T* element) {
        if (element->marked == 0) return false;
        delete element;
        return true;
    });
}

void InsertPoint(CEdgeVertex2D* p, std::vector<CTriangle2D*>& triangles) {
    std::vector<CEdge2D*> hole;
    for (CTriangle2D* t : triangles) {
        if (!t->IsInCircumcircle(p)) continue;
        t->marked = 1;
        for (int k = 0; k < 3; ++k) hole.push_back(t->GetEdge(k).release());
    }
    DestroyMarked(triangles);
    // Edges shared by two removed triangles are inside the hole; the rest bound it.
    for (size_t i = 0; i < hole.size(); ++i)
        for (size_t j = i + 1; j < hole.size(); ++j)
            if (AreDoubled(hole[i], hole[j])) hole[i]->marked = hole[j]->marked = 1;
    DestroyMarked(hole);
    for (CEdge2D* edge : hole) {
        triangles.push_back(new CTriangle2D(edge->first, edge->second, p));
        delete edge;
    }
}

// A planar triangle with a corner on a segment end, or a crossing edge.
bool CrossesConstraint(const CTriangle2D* t, const CVector2& p, const CVector2& q) {
    for (int k = 0; k < 3; ++k) {
        const CVector2 a = Planar(t->corners[k]);
        const CVector2 b = Planar(t->corners[(k + 1) % 3]);
        // An edge ending at an end of the constraint cannot be crossed by it.
        if (a.IsNear(p, kConstraintEndTolerance) || a.IsNear(q, kConstraintEndTolerance) ||
            b.IsNear(p, kConstraintEndTolerance) || b.IsNear(q, kConstraintEndTolerance))
            continue;
        if (IntersectSegments2D(p.x, p.y, q.x, q.y, a.x, a.y, b.x, b.y) ||
            ClassifySegments2D(p.x, p.y, q.x, q.y, a.x, a.y, b.x, b.y) == 1)
            return true;
    }
    return false;
}

// One constraint edge with the planar triangles it crosses, in the order found.
struct SCrossing {
    const CEdge* constraint;
    std::vector<CTriangle2D*> triangles;
};

std::vector<SCrossing> FindCrossings(const CEdgeList& constraints, const std::vector<CTriangle2D*>& triangles,
                                     int axis) {
    std::vector<SCrossing> crossings;
    for (int i = 0; i < constraints.GetCount(); ++i) {
        const CEdge* e = constraints.GetAt(i);
        const CVector2 p = e->vertexA->GetPosition().ProjectToAxisPlane(axis);
        const CVector2 q = e->vertexB->GetPosition().ProjectToAxisPlane(axis);
        SCrossing crossing{e, {}};
        for (CTriangle2D* t : triangles) {
            if (!CrossesConstraint(t, p, q)) continue;
            crossing.triangles.push_back(t);
            t->marked = 1;
        }
        if (!crossing.triangles.empty()) crossings.push_back(std::move(crossing));
    }
    return crossings;
}

// A new model triangle on the planar triangle's sources, facing the normal.
CTriangle* NewFacingTriangle(const CTriangle2D* t, const CVector3& normal) {
    auto* triangle = new CTriangle(t->corners[0]->vertex, t->corners[1]->vertex, t->corners[2]->vertex);
    triangle->ComputeFaceNormal();
    if (!(std::fabs(triangle->faceNormal.Dot(normal) - 1.0f) < kSameFacing)) {
        triangle->FlipWinding();
        triangle->ComputeFaceNormal();
    }
    return triangle;
}

void AddToGroups(CTriangle* triangle, CGroup* group, CSmoothingGroup* smoothingGroup) {
    group->AddTriangle(triangle);
    if (smoothingGroup != nullptr) smoothingGroup->AddTriangle(triangle);
}

// The crossed triangles, one model triangle per planar triangle however many
// constraints cross it; within each constraint's triangles the shared edges
// are turned where the two triangles form a convex quadrilateral.
void MakeCrossedTriangles(const std::vector<SCrossing>& crossings, CGroup* group, CSmoothingGroup* smoothingGroup,
                          const CVector3& normal, int axis) {
    std::vector<std::pair<const CTriangle2D*, CTriangle*>> made;
    auto modelTriangleOf = [&](const CTriangle2D* planar) {
        for (const auto& [p, triangle] : made)
            if (p == planar) return std::make_pair(triangle, false);
        CTriangle* triangle = NewFacingTriangle(planar, normal);
        made.emplace_back(planar, triangle);
        return std::make_pair(triangle, true);
    };
    for (const SCrossing& crossing : crossings) {
        std::vector<CTriangle*> entry;
        std::vector<CTriangle*> fresh;
        for (const CTriangle2D* planar : crossing.triangles) {
            auto [triangle, isNew] = modelTriangleOf(planar);
            entry.push_back(triangle);
            if (isNew) fresh.push_back(triangle);
        }
        for (size_t i = 0; i < entry.size(); ++i)
            for (size_t j = i + 1; j < entry.size(); ++j)
                if (entry[i]->SharesEdgeWith(entry[j])) TryTurnSharedEdge(entry[i], entry[j], axis);
        for (CTriangle* triangle : fresh) AddToGroups(triangle, group, smoothingGroup);
    }
    // Turning keeps each triangle's winding; the stored normals follow the new corners.
    for (const auto& entry : made) entry.second->ComputeFaceNormal();
}

}  // namespace

void DelaunayInsert(const std::vector<CEdgeVertex2D*>& points, std::vector<CTriangle2D*>& triangles,
                    const CEdgeVertex2D* a, const CEdgeVertex2D* b, const CEdgeVertex2D* c) {
    for (CEdgeVertex2D* p : points) InsertPoint(p, triangles);
    for (CTriangle2D* t : triangles)
        if (t->HasVertex(a) || t->HasVertex(b) || t->HasVertex(c)) t->marked = 1;
    DestroyMarked(triangles);
}

bool CBorderFilter::IsOutsideBorder(CTriangle2D* triangle) const {
    const float cx = (triangle->corners[0]->x + triangle->corners[1]->x + triangle->corners[2]->x) / 3.0f;
    const float cy = (triangle->corners[0]->y + triangle->corners[1]->y + triangle->corners[2]->y) / 3.0f;
    if (m_border.PointInPolygon(cx, cy, m_axis)) return false;
    delete triangle;
    return true;
}

void RetriangulatePatch(CGroup* group, CSmoothingGroup* smoothingGroup, const CGrowArray<CVertex*>& points,
                        const CEdgeList& constraints, const CVector3& normal, int axis,
                        const CVertexArray& border) {
    if (points.GetCount() < 3) return;
    SPlanarWork work;
    for (int i = 0; i < points.GetCount(); ++i) {
        CVertex* source = points.GetAt(i);
        work.points.push_back(NewPlanarVertex(source, source->GetPosition().ProjectToAxisPlane(axis)));
    }
    MakeSuperTriangle(work, axis);
    work.triangles.push_back(new CTriangle2D(work.super[0], work.super[1], work.super[2]));
    DelaunayInsert(work.points, work.triangles, work.super[0], work.super[1], work.super[2]);

    const CBorderFilter filter(border, axis);
    std::erase_if(work.triangles, [&](CTriangle2D* t) { return filter.IsOutsideBorder(t); });

    const std::vector<SCrossing> crossings = FindCrossings(constraints, work.triangles, axis);
    for (const CTriangle2D* t : work.triangles)
        if (t->marked == 0) AddToGroups(NewFacingTriangle(t, normal), group, smoothingGroup);
    MakeCrossedTriangles(crossings, group, smoothingGroup, normal, axis);
}
