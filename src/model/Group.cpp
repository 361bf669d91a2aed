#include "model/Group.h"

#include <unordered_set>
#include <vector>

#include <algorithm>

#include "model/ModelArchiveContext.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/Archive.h"
#include "platform/FlatPointerMap.h"

// Versionable schema 3: schema 1 lacks resource and milestone, schema 2 the milestone.
ZELK_IMPLEMENT_SERIAL(CGroup, 3, true)

namespace {
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool HasCoincidentCorners(const CTriangle* triangle) {
    const CVector3 p0 = triangle->CornerPosition(0);
    const CVector3 p1 = triangle->CornerPosition(1);
    const CVector3 p2 = triangle->CornerPosition(2);
    return p0 == p1 || p0 == p2 || p2 == p1;
}

// Far end of the inside probe along an axis; the small side offsets keep the
// probe off edges and vertices lying in the axis planes through the point.
bool ProbeOffset(int axis, CVector3& offset) {
    switch (axis) {
        case 0: offset = CVector3(9999.0f, 0.1f, 0.1f); return true;
        case 1: offset = CVector3(0.1f, 9999.0f, 0.1f); return true;
        case 2: offset = CVector3(0.1f, 0.1f, 9999.0f); return true;
        default: return false;
    }
}
}  // namespace

CGroup::~CGroup() { DeleteAllTriangles(); }

bool CGroup::IsOverlayGroup() const { return EndsWith(name, "_occupied") || EndsWith(name, "_empty"); }

void CGroup::AddTriangle(CTriangle* triangle) {
    triangles.Add(triangle);
    triangle->group = this;
}

void CGroup::RemoveTriangle(CTriangle* triangle) { triangles.Remove(triangle); }

void CGroup::RemoveTriangles(const std::unordered_set<const CTriangle*>& doomed) {
    if (doomed.empty()) return;
    std::erase_if(triangles.Items(), [&](const CTriangle* t) { return doomed.count(t) != 0; });
}

int CGroup::IndexOfTriangle(const CTriangle* triangle) const { return triangles.Find(triangle); }

CTriangle* CGroup::GetTriangle(int index) const { return triangles.GetAt(index); }

void CGroup::DeleteTriangle(CTriangle* triangle) { delete triangle; }

void CGroup::DeleteAllTriangles() {
    // Take the whole list out first, so the loop ends even for a triangle
    // whose group link does not point here (as while loading), and unlink
    // the triangles from their smoothing groups in one pass per smoothing
    // group: one by one, deleting a large group would take quadratic time.
    std::vector<CTriangle*> doomed;
    doomed.swap(triangles.Items());
    std::unordered_set<CSmoothingGroup*> smoothingGroups;
    for (CTriangle* triangle : doomed)
        if (triangle->smoothingGroup != nullptr) smoothingGroups.insert(triangle->smoothingGroup);
    // The set of the doomed triangles only when a smoothing group needs it:
    // a group of unsmoothed copies (the unwrap dialog's) goes without. One
    // flat table, not a heap node per triangle.
    CFlatPointerMap<char> doomedSet;
    if (!smoothingGroups.empty()) {
        doomedSet.Reserve(doomed.size());
        for (const CTriangle* triangle : doomed) doomedSet.Insert(triangle, 1);
    }
    for (CSmoothingGroup* smoothingGroup : smoothingGroups)
        std::erase_if(smoothingGroup->triangles.Items(),
                      [&](const CTriangle* t) { return t->smoothingGroup == smoothingGroup && doomedSet.Contains(t); });
    for (CTriangle* triangle : doomed) {
        triangle->smoothingGroup = nullptr;
        triangle->group = nullptr;
        delete triangle;
    }
}

void CGroup::ComputeFaceNormals() {
    for (CTriangle* triangle : triangles) triangle->ComputeFaceNormal();
}

void CGroup::RemoveDegenerateTriangles() { DeleteTrianglesWhere(HasCoincidentCorners); }

void CGroup::RemoveTrianglesWithRepeatedVertex() {
    DeleteTrianglesWhere([](const CTriangle* triangle) { return triangle->HasRepeatedVertex(); });
}

void CGroup::DeleteTrianglesWhere(bool (*doomed)(const CTriangle*)) {
    // Deleting a triangle moves no corner, so one pass finds exactly the
    // triangles that deleting the first one again and again would. The list
    // is compacted once, and each smoothing group of the doomed triangles is
    // compacted once too: the triangles no longer look for themselves in
    // either list (one by one, that takes quadratic time on a large group).
    std::vector<CTriangle*> found;
    std::unordered_set<CSmoothingGroup*> smoothingGroups;
    std::erase_if(triangles.Items(), [&](CTriangle* triangle) {
        if (!doomed(triangle)) return false;
        found.push_back(triangle);
        if (triangle->smoothingGroup != nullptr) smoothingGroups.insert(triangle->smoothingGroup);
        return true;
    });
    if (!smoothingGroups.empty()) {
        CFlatPointerMap<char> foundSet;
        foundSet.Reserve(found.size());
        for (const CTriangle* triangle : found) foundSet.Insert(triangle, 1);
        for (CSmoothingGroup* smoothingGroup : smoothingGroups)
            std::erase_if(smoothingGroup->triangles.Items(), [&](const CTriangle* t) {
                return t->smoothingGroup == smoothingGroup && foundSet.Contains(t);
            });
    }
    for (CTriangle* triangle : found) {
        triangle->smoothingGroup = nullptr;
        triangle->group = nullptr;
        delete triangle;
    }
}

void CGroup::FlipAllTriangles() {
    for (CTriangle* triangle : triangles) triangle->FlipWinding();
}

void CGroup::AddTrianglesToSmoothingGroup(CSmoothingGroup* smoothingGroup) {
    for (CTriangle* triangle : triangles) smoothingGroup->AddTriangle(triangle);
}

int CGroup::SelectAll(bool select) {
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, true);
    return triangles.GetSize();
}

void CGroup::SelectTrianglesIfVisible(bool select) {
    if (!visible) return;
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, false);
}

void CGroup::SetVisible(bool show) {
    visible = show;
    if (show) {
        for (CTriangle* triangle : triangles) triangle->SetVisible(true, true);
        return;
    }
    SelectAll(false);
    // A vertex stays visible while some visible group still uses it.
    for (CTriangle* triangle : triangles) {
        for (CVertex* corner : triangle->vertices) {
            if (corner == nullptr || !corner->visible) continue;
            bool usedByVisibleGroup = false;
            for (const CTriangle* user : corner->triangles)
                if (user->group != nullptr && user->group->visible) {
                    usedByVisibleGroup = true;
                    break;
                }
            if (!usedByVisibleGroup) corner->visible = false;
        }
    }
}

void CGroup::SetTrianglesVisible(bool show) {
    if (show) visible = true;
    for (CTriangle* triangle : triangles) triangle->SetVisible(show, false);
}

CVector3 CGroup::GetBounds(bool onlyTagged, bool maximum) const {
    CVector3 bounds;
    bool any = false;
    for (const CTriangle* triangle : triangles) {
        if (onlyTagged && triangle->tag == 0) continue;
        for (int corner = 0; corner < 3; ++corner) {
            const CVector3 p = triangle->CornerPosition(corner);
            if (!any) {
                bounds = p;
                any = true;
                continue;
            }
            for (int axis = 0; axis < 3; ++axis)
                bounds[axis] = maximum ? std::max(bounds[axis], p[axis]) : std::min(bounds[axis], p[axis]);
        }
    }
    return bounds;
}

CVector3 CGroup::GetBoundsMax(bool onlyTagged) const { return GetBounds(onlyTagged, true); }

CVector3 CGroup::GetBoundsMin(bool onlyTagged) const { return GetBounds(onlyTagged, false); }

bool CGroup::IsPointInside(const CVector3& point, int axis) const {
    CVector3 offset;
    if (!ProbeOffset(axis, offset)) return false;
    const CVector3 end = point + offset;
    int crossings = 0;
    float distance = 0.0f;
    for (const CTriangle* triangle : triangles)
        if (triangle->SegmentIntersect(point, end, distance, true, nullptr)) ++crossings;
    return crossings % 2 == 1;
}

bool CGroup::IsBehindAllFaces(const CVector3& point) const {
    for (const CTriangle* triangle : triangles)
        if (triangle->IsPointInFront(point, 0.0f)) return false;
    return true;
}

void CGroup::Serialize(CArchive& ar) {
    const CModelArchiveContext* context = CModelArchiveContext::For(ar);
    if (ar.IsStoring()) {
        ar.WriteObjectList(triangles);
        ar << name;
        int32_t index = 0;
        if (context != nullptr && context->materialIndexOf && material != nullptr)
            index = context->materialIndexOf(material);
        ar << index << resource;
        ar.WriteBool(milestone);
        return;
    }

    const uint16_t schema = ar.GetObjectSchema();
    if (context != nullptr && context->readTriangleList) context->readTriangleList(ar, *this);
    else ar.ReadObjectList(triangles);
    visible = true;
    for (CTriangle* triangle : triangles) triangle->group = this;
    ar >> name;
    int32_t index = 0;
    ar >> index;
    if (schema != 1) ar >> resource;
    if (schema != 1 && schema != 2) milestone = ar.ReadBool();
    material = context != nullptr && context->materialAt ? context->materialAt(index) : nullptr;
}
