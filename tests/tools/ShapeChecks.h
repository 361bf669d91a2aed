#pragma once
// Checks the primitive tools' tests share: a fingerprint of the model that
// a dropped shape must leave as it was, and the outward-facing test of a
// shape's triangles.

#include <functional>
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
