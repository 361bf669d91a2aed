#pragma once
// Helpers of the mesh-editing command tests (weld, edge edits, cap holes,
// convex hull): selecting vertices, reading the last undo label, and
// comparing normals and positions.

#include <string>
#include <vector>

#include "DocFixtures.h"

namespace meshtest {

// Selects exactly the given vertices (and no triangle), then rebuilds the list.
inline void SelectOnly(CZelkDoc& doc, const std::vector<CVertex*>& vertices) {
    doc.SelectNone();
    for (CVertex* v : vertices) v->selected = true;
    doc.RebuildSelection();
}

inline const std::string& LastLabel(const CZelkDoc& doc) { return doc.history.GetAt(doc.historyIndex)->name; }

inline CVertex* VertexAt(const CZelkDoc& doc, int index) { return doc.workingState->vertices.GetAt(index); }

inline CGroup* LastGroup(const CZelkDoc& doc) {
    return doc.GetGroup(doc.workingState->groups.GetSize() - 1);
}

inline CVector3 Centroid(const CTriangle* t) {
    return (t->CornerPosition(0) + t->CornerPosition(1) + t->CornerPosition(2)) / 3.0f;
}

// The unit normal of the triangle's corners as they stand.
inline CVector3 FacingOf(const CTriangle* t) {
    const CVector3 p0 = t->CornerPosition(0);
    return (t->CornerPosition(1) - p0).Cross(t->CornerPosition(2) - p0).Normalized();
}

// The first triangle of any group, hidden or not, that holds one vertex at
// two corners, as text; "" when none does.
inline std::string TriangleOnOneVertexTwice(const CZelkDoc& doc) {
    for (const CGroup* group : doc.workingState->groups)
        for (int i = 0; i < group->triangles.GetSize(); ++i)
            if (group->GetTriangle(i)->HasRepeatedVertex())
                return "triangle " + std::to_string(i) + " of group " + group->name +
                       (group->visible ? "" : " (hidden)");
    return "";
}

// The first vertex breaking the visibility rule (a vertex with triangles is
// visible exactly when a visible group uses it, and the selection list holds
// no hidden vertex), as text; "" when none does.
inline std::string RuleBreach(const CZelkDoc& doc) {
    const CVertexArray& vertices = doc.workingState->vertices;
    for (int i = 0; i < vertices.GetSize(); ++i) {
        const CVertex* vertex = vertices.GetAt(i);
        if (vertex->triangles.IsEmpty()) continue;
        bool used = false;
        for (const CTriangle* t : vertex->triangles) used = used || t->group->visible;
        if (vertex->visible != used)
            return "vertex " + std::to_string(i) + (used ? " hidden but used by a visible group"
                                                          : " visible but used by hidden groups only");
        if (!vertex->visible && vertex->selected) return "vertex " + std::to_string(i) + " hidden but selected";
    }
    for (const CVertex* vertex : doc.selectedVertices)
        if (!vertex->visible) return "a hidden vertex in the selection list";
    return "";
}

}  // namespace meshtest
