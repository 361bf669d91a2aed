#include "intersect/IntersectOutput.h"

#include <algorithm>
#include <cmath>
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

// The inside probe of CGroup::IsPointInside along x.
const CVector3 kProbe(9999.0f, 0.1f, 0.1f);

std::string Numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// CGroup::IsPointInside along x for one group as it stands. The probe runs
// almost along x, so within the group's bounds it keeps nearly the same y and
// z: the triangles are binned by their y-z bounds on a grid of about four a
// cell, and a probe tests only the triangles of the cells its y-z range
// reaches. The count of crossings, and so the answer, is that of testing all.
class CInsideTester {
public:
    explicit CInsideTester(const CGroup* group) {
        for (const CTriangle* t : group->triangles) {
            m_triangles.push_back(t);
            m_boxes.push_back(TriangleBox(t));
        }
        m_stamp.assign(m_triangles.size(), 0);
        if (m_boxes.empty()) return;
        m_bounds = m_boxes[0];
        for (const SBox& b : m_boxes)
            for (int axis = 0; axis < 3; ++axis) {
                m_bounds.min[axis] = std::min(m_bounds.min[axis], b.min[axis]);
                m_bounds.max[axis] = std::max(m_bounds.max[axis], b.max[axis]);
            }
        m_cells = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(m_boxes.size()) / 4.0)), 1, kMaxCells);
        for (int axis = 1; axis < 3; ++axis) {
            const double extent = static_cast<double>(m_bounds.max[axis]) - m_bounds.min[axis];
            m_cellSize[axis - 1] = extent > 0 ? extent / m_cells : 1.0;
        }
        // Each cell's triangles in one array: counted, then placed.
        m_cellStart.assign(static_cast<size_t>(m_cells) * m_cells + 1, 0);
        ForEachCell([&](size_t cell, int) { ++m_cellStart[cell + 1]; });
        for (size_t c = 1; c < m_cellStart.size(); ++c) m_cellStart[c] += m_cellStart[c - 1];
        m_cellItems.resize(static_cast<size_t>(m_cellStart.back()));
        std::vector<int> filled(m_cellStart.begin(), m_cellStart.end() - 1);
        ForEachCell([&](size_t cell, int i) { m_cellItems[static_cast<size_t>(filled[cell]++)] = i; });
        m_boxes.clear();
        m_boxes.shrink_to_fit();
    }

    bool IsPointInside(const CVector3& point) {
        if (m_triangles.empty() || !(point.x <= m_bounds.max.x)) return false;
        const CVector3 end = point + kProbe;
        // The probe's y and z over the x range of the bounds.
        const double from = std::max(0.0, (static_cast<double>(m_bounds.min.x) - point.x) / kProbe.x);
        const double to = std::min(1.0, (static_cast<double>(m_bounds.max.x) - point.x) / kProbe.x);
        const double y0 = point.y + kProbe.y * from, y1 = point.y + kProbe.y * to;
        const double z0 = point.z + kProbe.z * from, z1 = point.z + kProbe.z * to;
        if (y1 < m_bounds.min.y || y0 > m_bounds.max.y || z1 < m_bounds.min.z || z0 > m_bounds.max.z) return false;
        ++m_query;
        int crossings = 0;
        float distance = 0.0f;
        for (int z = Cell(1, z0); z <= Cell(1, z1); ++z)
            for (int y = Cell(0, y0); y <= Cell(0, y1); ++y)
                for (int at = m_cellStart[static_cast<size_t>(z) * m_cells + y];
                     at < m_cellStart[static_cast<size_t>(z) * m_cells + y + 1]; ++at) {
                    const int i = m_cellItems[static_cast<size_t>(at)];
                    if (m_stamp[static_cast<size_t>(i)] == m_query) continue;
                    m_stamp[static_cast<size_t>(i)] = m_query;
                    if (m_triangles[static_cast<size_t>(i)]->SegmentIntersect(point, end, distance, true, nullptr))
                        ++crossings;
                }
        return crossings % 2 == 1;
    }

private:
    static constexpr int kMaxCells = 1024;

    // Calls visit(cell, triangle index) for every cell each triangle's y-z bounds reach.
    template <class Visit>
    void ForEachCell(const Visit& visit) const {
        for (size_t i = 0; i < m_boxes.size(); ++i)
            for (int z = Cell(1, m_boxes[i].min[2]); z <= Cell(1, m_boxes[i].max[2]); ++z)
                for (int y = Cell(0, m_boxes[i].min[1]); y <= Cell(0, m_boxes[i].max[1]); ++y)
                    visit(static_cast<size_t>(z) * m_cells + y, static_cast<int>(i));
    }

    // The grid column (axis 0: y, axis 1: z) of a coordinate, clamped.
    int Cell(int axis, double value) const {
        const double c = std::floor((value - m_bounds.min[axis + 1]) / m_cellSize[axis]);
        if (!(c > 0)) return 0;
        return static_cast<int>(std::min(c, static_cast<double>(m_cells - 1)));
    }

    std::vector<const CTriangle*> m_triangles;
    std::vector<SBox> m_boxes;
    SBox m_bounds;
    int m_cells = 1;
    double m_cellSize[2] = {1, 1};
    std::vector<int> m_cellStart;  // where each cell's triangles start in m_cellItems, and the end
    std::vector<int> m_cellItems;
    std::vector<unsigned> m_stamp;
    unsigned m_query = 0;
};

// Moves of triangles between groups, made at once: one pass over each list
// they leave rather than a search per triangle. The result is that of moving
// them one after another in the order recorded: each leaves its group and its
// smoothing group (the others keep their order) and is appended to the target
// group and again to its smoothing group, in that order.
class CMoves {
public:
    void Add(CTriangle* t, CGroup* target) {
        if (m_moved.insert(t).second) m_moves.emplace_back(t, target);
    }
    bool Contains(const CTriangle* t) const { return m_moved.count(t) != 0; }

    void Apply() {
        std::unordered_set<CGroup*> sources;
        std::unordered_set<CSmoothingGroup*> smoothingGroups;
        std::vector<CSmoothingGroup*> smoothingOf;
        for (const auto& [t, target] : m_moves) {
            sources.insert(t->group);
            smoothingOf.push_back(t->smoothingGroup);
            if (t->smoothingGroup != nullptr) smoothingGroups.insert(t->smoothingGroup);
        }
        for (CGroup* group : sources) group->RemoveTriangles(m_moved);
        for (CSmoothingGroup* smoothingGroup : smoothingGroups) smoothingGroup->RemoveTriangles(m_moved);
        for (size_t i = 0; i < m_moves.size(); ++i) {
            m_moves[i].second->AddTriangle(m_moves[i].first);
            if (smoothingOf[i] != nullptr) smoothingOf[i]->AddTriangle(m_moves[i].first);
        }
        m_moves.clear();
        m_moved.clear();
    }

private:
    std::vector<std::pair<CTriangle*, CGroup*>> m_moves;
    std::unordered_set<const CTriangle*> m_moved;
};

// A triangle with a corner twice covers nothing, and taking it away opens no
// edge: its other two edges run between the same two vertices both ways.
bool IsDegenerate(const CTriangle* t) {
    return t->vertices[0] == t->vertices[1] || t->vertices[1] == t->vertices[2] || t->vertices[2] == t->vertices[0];
}

// Takes the triangles out of the group and of their smoothing groups, and deletes them.
void RemoveAndDelete(CGroup* group, const std::unordered_set<const CTriangle*>& doomed) {
    if (doomed.empty()) return;
    std::vector<CTriangle*> list;
    std::unordered_set<CSmoothingGroup*> smoothingGroups;
    for (CTriangle* t : group->triangles)
        if (doomed.count(t) != 0) {
            list.push_back(t);
            if (t->smoothingGroup != nullptr) smoothingGroups.insert(t->smoothingGroup);
        }
    group->RemoveTriangles(doomed);
    for (CSmoothingGroup* smoothingGroup : smoothingGroups) smoothingGroup->RemoveTriangles(doomed);
    // Unlinked first, so that deleting does not search the lists again.
    for (CTriangle* t : list) {
        t->group = nullptr;
        group->DeleteTriangle(t);
    }
}

// Some triangle of the other entry's groups has both u and v as corners: the
// edge u-v lies on the cut.
bool OnTheCut(const CVertex* u, const CVertex* v, const SOutputGroups& other) {
    for (const CTriangle* t : u->triangles)
        if ((t->group == other.cutGroup || t->group == other.outside) && t->HasVertex(v)) return true;
    return false;
}

// Tags of a cut group's triangles while they are sorted.
constexpr int kInsideTag = 1;   // found inside the other surface (moved at the end)
constexpr int kReachedTag = 2;  // in a region, not inside
constexpr int kCutTag = 3;      // cut: replaced by its pieces, not sorted

// The cut group's triangles that were not cut (tagged kCutTag), in regions
// joined by edges; each one reached is tagged kReachedTag. The cut triangles
// part the group along the cut, so a region lies wholly on one side of the
// other surface.
std::vector<std::vector<CTriangle*>> UncutRegions(const CGroup* group) {
    std::vector<std::vector<CTriangle*>> regions;
    for (CTriangle* seed : group->triangles) {
        if (seed->tag != 0) continue;
        seed->tag = kReachedTag;
        regions.push_back({seed});
        std::vector<CTriangle*>& region = regions.back();
        for (size_t i = 0; i < region.size(); ++i) {
            const CTriangle* t = region[i];
            for (int k = 0; k < 3; ++k) {
                const CVertex* v = t->vertices[(k + 1) % 3];
                for (CTriangle* n : t->vertices[k]->triangles)
                    if (n->tag == 0 && n->group == group && n->HasVertex(v)) {
                        n->tag = kReachedTag;
                        region.push_back(n);
                    }
            }
        }
    }
    return regions;
}

// A point inside the triangle: its centroid (sample 0) or one nearer a corner.
CVector3 SamplePoint(const CTriangle* t, int sample) {
    if (sample == 0) return t->GetCentroid();
    const CVector3 heavy = t->CornerPosition(sample - 1);
    const CVector3 light = t->CornerPosition(0) + t->CornerPosition(1) + t->CornerPosition(2) - heavy;
    return heavy * 0.5f + light * 0.25f;
}

// Two of three probes from the triangles' sample points say inside. The
// probe's path runs at equal slopes in y and z, so from a point with y equal
// to z it can run along a box face's diagonal and miss the face; points
// elsewhere in the triangles do not. The third probe is made only when the
// first two disagree.
bool MostProbesInside(const CTriangle* first, const CTriangle* second, const CTriangle* third,
                      CInsideTester& tester) {
    const bool a = tester.IsPointInside(SamplePoint(first, 0));
    const bool b = tester.IsPointInside(SamplePoint(second, 1));
    return a == b ? a : tester.IsPointInside(SamplePoint(third, 2));
}

// Whether the region lies inside: probes from its first, middle and last triangles.
bool RegionLiesInside(const std::vector<CTriangle*>& region, CInsideTester& tester) {
    return MostProbesInside(region.front(), region[region.size() / 2], region.back(), tester);
}

// Whether the new piece t of own lies inside other's surface: the side of an
// uncut triangle of own that it joins by an edge off the cut (the two cannot
// lie apart: the cut crosses neither), or else what probe says.
template <class Probe>
bool NewPieceInside(const CTriangle* t, const SOutputGroups& own, const SOutputGroups& other,
                    const std::unordered_map<const CTriangle*, int>& facings, const Probe& probe) {
    if (facings.count(t) == 0)
        for (int k = 0; k < 3; ++k) {
            const CVertex* u = t->vertices[k];
            const CVertex* v = t->vertices[(k + 1) % 3];
            for (const CTriangle* n : u->triangles) {
                const bool sorted = n->tag == kInsideTag || n->tag == kReachedTag;
                if (!sorted || n->group != own.cutGroup || !n->HasVertex(v) || facings.count(n) != 0) continue;
                if (OnTheCut(u, v, other)) break;
                return n->tag == kInsideTag;
            }
        }
    return probe();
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
        entry.modelIndex = doc.GetGroupIndex(cutGroup);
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

void SortCutPieces(const COutputTable& table, const std::unordered_map<const CTriangle*, int>& facings,
                   const std::unordered_set<const CTriangle*>& cut) {
    // Both cut groups are probed as they were before the cut: nothing moves
    // until every test is made.
    std::vector<std::unique_ptr<CInsideTester>> testers;
    for (const SOutputGroups& entry : table) testers.push_back(std::make_unique<CInsideTester>(entry.cutGroup));
    // Whether t, a piece of entry f, lies inside entry e's surface.
    auto pieceInside = [&](const CTriangle* t, size_t e, size_t f) {
        auto on = facings.find(t);
        if (on == facings.end() || on->second == 0) return MostProbesInside(t, t, t, *testers[e]);
        return on->second < 0 || table[f].modelIndex > table[e].modelIndex;
    };
    for (const CTriangle* t : cut) const_cast<CTriangle*>(t)->tag = kCutTag;

    CMoves moves;
    for (size_t f = 0; f < table.size(); ++f)
        for (size_t e = 0; e < table.size(); ++e) {
            if (e == f) continue;
            for (const std::vector<CTriangle*>& region : UncutRegions(table[f].cutGroup)) {
                // A face lying on the other surface is sorted by its facing.
                std::vector<CTriangle*> probed;
                for (CTriangle* t : region)
                    if (facings.count(t) == 0)
                        probed.push_back(t);
                    else if (pieceInside(t, e, f))
                        t->tag = kInsideTag;
                if (!probed.empty() && RegionLiesInside(probed, *testers[e]))
                    for (CTriangle* t : probed) t->tag = kInsideTag;
            }
            for (CTriangle* t : table[f].outside->triangles)
                if (!moves.Contains(t) && NewPieceInside(t, table[f], table[e], facings, [&] { return pieceInside(t, e, f); }))
                    moves.Add(t, table[f].inside);
        }
    for (const SOutputGroups& entry : table)
        for (CTriangle* t : entry.cutGroup->triangles) {
            if (t->tag == kInsideTag) moves.Add(t, entry.inside);
            t->tag = 0;
        }
    moves.Apply();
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
        std::unordered_set<const CTriangle*> swept;
        for (CTriangle* t : group->triangles)
            if (IsDegenerate(t) && cut.count(t) == 0) swept.insert(t);
        RemoveAndDelete(group, swept);
    }
    std::unordered_set<CGroup*> cutGroups;
    for (int i = 0; i < cutTriangles.GetCount(); ++i) cutGroups.insert(cutTriangles.GetAt(i)->group);
    for (CGroup* group : cutGroups) {
        std::unordered_set<const CTriangle*> doomed;
        for (CTriangle* t : group->triangles)
            if (cut.count(t) != 0) doomed.insert(t);
        RemoveAndDelete(group, doomed);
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
