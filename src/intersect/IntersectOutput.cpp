#include "intersect/IntersectOutput.h"

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "document/ZelkDoc.h"
#include "intersect/BoxGrid.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

int g_nIntersectCount = 0;

namespace {

constexpr float kDegenerateArea = 0.001f;
// The inside probe of CGroup::IsPointInside along x.
const CVector3 kProbe(9999.0f, 0.1f, 0.1f);

std::string Numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// CGroup::IsPointInside along x for one group as it stands, testing only the
// triangles whose bounds the probe segment reaches.
class CInsideTester {
public:
    explicit CInsideTester(const CGroup* group) : m_grid(Boxes(group)) {
        for (const CTriangle* t : group->triangles) m_triangles.push_back(t);
    }

    bool IsPointInside(const CVector3& point) {
        const CVector3 end = point + kProbe;
        int crossings = 0;
        float distance = 0.0f;
        for (int i : m_grid.Query(SBox{point, end}))
            if (m_triangles[static_cast<size_t>(i)]->SegmentIntersect(point, end, distance, true, nullptr)) ++crossings;
        return crossings % 2 == 1;
    }

private:
    static std::vector<SBox> Boxes(const CGroup* group) {
        std::vector<SBox> boxes;
        for (const CTriangle* t : group->triangles) boxes.push_back(TriangleBox(t));
        return boxes;
    }

    CBoxGrid m_grid;
    std::vector<const CTriangle*> m_triangles;
};

// Moves the triangle to the target group, at the end of its smoothing group's list.
void MoveToGroup(CTriangle* t, CGroup* target) {
    CSmoothingGroup* smoothingGroup = t->smoothingGroup;
    t->group->RemoveTriangle(t);
    if (smoothingGroup != nullptr) smoothingGroup->RemoveTriangle(t);
    target->AddTriangle(t);
    if (smoothingGroup != nullptr) smoothingGroup->AddTriangle(t);
}

}  // namespace

const SOutputGroups* FindOutputGroups(const COutputTable& table, const CGroup* cutGroup) {
    for (const SOutputGroups& entry : table)
        if (entry.cutGroup == cutGroup) return &entry;
    return nullptr;
}

CSmoothingGroup* AssignFallbackSmoothingGroup(CZelkDoc& doc) {
    CSmoothingGroup* fallback = nullptr;
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* t : group->triangles) {
            if (t->smoothingGroup != nullptr) continue;
            if (fallback == nullptr)
                fallback = doc.workingState->smoothingGroups[doc.CreateSmoothingGroup(
                    Numbered("SmoothtingGroup %i", g_nIntersectCount))];
            fallback->AddTriangle(t);
        }
    return fallback;
}

int CreateOutputGroups(CZelkDoc& doc, const CGrowArray<CTriangle*>& cutTriangles, COutputTable& table) {
    int firstNewGroup = -1;
    for (int i = 0; i < cutTriangles.GetCount(); ++i) {
        CGroup* cutGroup = cutTriangles.GetAt(i)->group;
        if (FindOutputGroups(table, cutGroup) != nullptr) continue;
        SOutputGroups entry;
        entry.cutGroup = cutGroup;
        for (CGroup** made : {&entry.outside, &entry.inside}) {
            const int index = doc.CreateGroup(Numbered("Intersection %i", g_nIntersectCount++));
            if (firstNewGroup < 0) firstNewGroup = index;
            *made = doc.GetGroup(index);
            // The pieces keep their texture.
            (*made)->material = cutGroup->material;
        }
        table.push_back(entry);
    }
    return firstNewGroup;
}

void SortCutPieces(const COutputTable& table) {
    // Both cut groups are probed as they were before the cut: nothing moves
    // until every test is made.
    std::vector<std::unique_ptr<CInsideTester>> testers;
    for (const SOutputGroups& entry : table) testers.push_back(std::make_unique<CInsideTester>(entry.cutGroup));

    for (size_t a = 0; a < table.size(); ++a)
        for (size_t b = 0; b < table.size(); ++b) {
            if (a == b) continue;
            for (CTriangle* t : table[b].cutGroup->triangles)
                if (testers[a]->IsPointInside(t->GetCentroid())) t->tag = 1;
        }
    for (size_t e = 0; e < table.size(); ++e)
        for (size_t f = 0; f < table.size(); ++f) {
            if (e == f) continue;
            CGroup* outside = table[f].outside;
            int i = 0;
            while (i < outside->triangles.GetSize()) {
                CTriangle* t = outside->triangles[i];
                if (testers[e]->IsPointInside(t->GetCentroid()))
                    MoveToGroup(t, table[f].inside);
                else
                    ++i;
            }
        }
    for (size_t a = 0; a < table.size(); ++a)
        for (size_t b = 0; b < table.size(); ++b) {
            if (a == b) continue;
            CGroup* cut = table[b].cutGroup;
            int i = 0;
            while (i < cut->triangles.GetSize()) {
                CTriangle* t = cut->triangles[i];
                if (t->tag != 0) {
                    t->tag = 0;
                    MoveToGroup(t, table[b].inside);
                } else {
                    ++i;
                }
            }
        }
}

void TidyUpCut(CZelkDoc& doc, int firstNewGroup, CGrowArray<CTriangle*>& cutTriangles,
               CGrowArray<CEdge*>& cutSegments, CVertexArray& newVertices, const COutputTable& table) {
    // The cut triangles are deleted below whatever their area, so the sweep
    // leaves them alone rather than deleting one twice.
    std::unordered_set<const CTriangle*> cut;
    for (int i = 0; i < cutTriangles.GetCount(); ++i) cut.insert(cutTriangles.GetAt(i));
    const auto& groups = doc.workingState->groups;
    for (int g = firstNewGroup; g >= 0 && g < groups.GetSize(); ++g) {
        CGroup* group = groups[g];
        int i = 0;
        while (i < group->triangles.GetSize()) {
            CTriangle* t = group->triangles[i];
            if (t->Area() < kDegenerateArea && cut.count(t) == 0) {
                group->RemoveTriangle(t);
                group->DeleteTriangle(t);
            } else {
                ++i;
            }
        }
    }
    for (int i = 0; i < cutTriangles.GetCount(); ++i) {
        CTriangle* t = cutTriangles.GetAt(i);
        if (t->group != nullptr) t->group->RemoveTriangle(t);
        delete t;
    }
    cutTriangles.Clear();
    for (int i = 0; i < cutSegments.GetCount(); ++i) delete cutSegments.GetAt(i);
    cutSegments.Clear();
    for (CVertex* v : newVertices) {
        v->tag = 0;
        if (v->visible) v->selected = false;
        if (!v->triangles.IsEmpty())
            doc.AddVertex(v);
        else
            delete v;
    }
    newVertices.RemoveAll();
    for (const SOutputGroups& entry : table) entry.inside->SelectAll(true);
}
