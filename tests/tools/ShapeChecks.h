#pragma once
// Checks the primitive tools' tests share: a fingerprint of the model that
// a dropped shape must leave as it was, the outward-facing test of a
// shape's triangles, and its flat triangles and open edges.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

// What a dropped shape must not change.
struct SModelCounts {
    int vertices = 0;
    int triangles = 0;
    int groups = 0;
    int smoothingGroups = 0;
    int history = 0;
    int historyIndex = 0;
    bool operator==(const SModelCounts&) const = default;
};

inline SModelCounts CountModel(const CZelkDoc& doc) {
    SModelCounts counts;
    counts.vertices = doc.workingState->vertices.GetSize();
    counts.triangles = doc.GetTriangleCount(false);
    counts.groups = doc.workingState->groups.GetSize();
    counts.smoothingGroups = doc.workingState->smoothingGroups.GetSize();
    counts.history = doc.history.GetSize();
    counts.historyIndex = doc.historyIndex;
    return counts;
}

inline std::ostream& operator<<(std::ostream& out, const SModelCounts& c) {
    return out << "{vertices " << c.vertices << ", triangles " << c.triangles << ", groups " << c.groups
               << ", smoothing groups " << c.smoothingGroups << ", history " << c.historyIndex << "/" << c.history
               << "}";
}

inline CVector3 TriangleCentre(const CTriangle& t) {
    return (t.vertices[0]->GetPosition() + t.vertices[1]->GetPosition() + t.vertices[2]->GetPosition()) / 3.0f;
}

// The corners turn counter-clockwise seen from outside: (b - a) x (c - a).
inline CVector3 TriangleNormal(const CTriangle& t) {
    const CVector3 a = t.vertices[0]->GetPosition();
    return (t.vertices[1]->GetPosition() - a).Cross(t.vertices[2]->GetPosition() - a);
}

// The triangles of the group whose normal points towards the inside, given
// for each triangle a point inside the solid behind it ("" when none).
inline std::string InwardFaces(const CGroup& group, const std::function<CVector3(const CTriangle&)>& insidePoint) {
    std::string wrong;
    for (int i = 0; i < group.triangles.GetSize(); ++i) {
        const CTriangle& t = *group.triangles.GetAt(i);
        const CVector3 centre = TriangleCentre(t);
        if (TriangleNormal(t).Dot(centre - insidePoint(t)) <= 0.0f) wrong += " " + std::to_string(i);
    }
    return wrong;
}

// The same for a convex shape: the average of its corners lies inside.
inline std::string InwardFacesOfConvex(const CGroup& group) {
    CVector3 sum;
    int count = 0;
    for (const CTriangle* t : group.triangles)
        for (const CVertex* v : t->vertices) {
            sum += v->GetPosition();
            ++count;
        }
    const CVector3 centre = count > 0 ? sum / static_cast<float>(count) : CVector3();
    return InwardFaces(group, [centre](const CTriangle&) { return centre; });
}

// The length of the diagonal of the box around the group's corners.
inline float ShapeSize(const CGroup& group) {
    CVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const CTriangle* t : group.triangles)
        for (const CVertex* v : t->vertices)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], v->GetPosition()[c]);
                hi[c] = std::max(hi[c], v->GetPosition()[c]);
            }
    return group.triangles.IsEmpty() ? 0.0f : (hi - lo).Length();
}

// The triangles of (next to) no area for the group's size: twice the area
// at most a millionth of the size squared ("" when none).
inline std::string ShapeFlatTriangles(const CGroup& group) {
    const float size = ShapeSize(group);
    std::string flat;
    for (int i = 0; i < group.triangles.GetSize(); ++i)
        if (TriangleNormal(*group.triangles.GetAt(i)).Length() <= 1e-6f * size * size) flat += " " + std::to_string(i);
    return flat;
}

// The edges of the group, taken by where their corners lie, that have no
// edge running the other way ("" when the surface is closed): split
// vertices on one place are one corner.
inline std::string ShapeOpenEdgesByPlace(const CGroup& group) {
    auto key = [](const CVertex* a, const CVertex* b) {
        const CVector3 p = a->GetPosition(), q = b->GetPosition();
        return std::array<float, 6>{p.x, p.y, p.z, q.x, q.y, q.z};
    };
    std::map<std::array<float, 6>, int> edges;
    for (const CTriangle* t : group.triangles)
        for (int k = 0; k < 3; ++k) ++edges[key(t->vertices[k], t->vertices[(k + 1) % 3])];
    std::string open;
    for (const auto& [edge, count] : edges) {
        const std::array<float, 6> back{edge[3], edge[4], edge[5], edge[0], edge[1], edge[2]};
        const auto found = edges.find(back);
        if (found == edges.end() || found->second != count) {
            open += " (" + std::to_string(edge[0]) + " " + std::to_string(edge[1]) + " " + std::to_string(edge[2]) +
                    ")-(" + std::to_string(edge[3]) + " " + std::to_string(edge[4]) + " " + std::to_string(edge[5]) + ")";
            if (open.size() > 400) break;
        }
    }
    return open;
}
