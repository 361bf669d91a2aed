#include "document/ElementSplitter.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "document/State.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

// Some corner of the triangle holds the vertex with exactly this normal (a
// triangle can hold one vertex at two corners).
bool HasCornerWithNormal(const CTriangle* triangle, const CVertex* vertex, const CVector3& normal) {
    for (int c = 0; c < 3; ++c)
        if (triangle->vertices[c] == vertex && triangle->cornerNormals[c] == normal) return true;
    return false;
}

// One pass of the splitter over a group: the triangles not yet given a
// smoothing group, and the flood that fills the current one. Both are kept
// in the objects' scratch tags: a triangle of the group not yet taken has
// tag 1, and so has a vertex already on the current flood's work list. The
// pass sets the tags of the group's triangles and their corners itself and
// takes only triangles of this group, so tags another algorithm left on
// other objects change nothing.
class CSplitPass {
public:
    explicit CSplitPass(CGroup& group) : m_group(&group) {
        m_order.assign(group.triangles.begin(), group.triangles.end());
        for (CTriangle* triangle : m_order) {
            triangle->tag = 1;
            for (CVertex* corner : triangle->vertices)
                if (corner != nullptr) corner->tag = 0;
        }
    }
    CSplitPass(const CSplitPass&) = delete;
    CSplitPass& operator=(const CSplitPass&) = delete;
    // Every triangle of the group ends taken; what a failure left marked is
    // cleared.
    ~CSplitPass() {
        for (CTriangle* triangle : m_order) triangle->tag = 0;
        ClearWork();
    }

    // The first unassigned triangle in group order, null when all are taken.
    CTriangle* NextSeed() {
        while (m_next < m_order.size() && m_order[m_next]->tag == 0) ++m_next;
        return m_next < m_order.size() ? m_order[m_next] : nullptr;
    }

    // Fills target with the seed and every unassigned triangle reached from it
    // through a shared vertex whose corner normal there is exactly the one
    // recorded for that vertex.
    void Flood(CTriangle* seed, CSmoothingGroup* target) {
        ClearWork();
        Take(seed, nullptr, target);
        // The work list grows while it is walked: index, not iterator. Taking
        // a triangle never changes a vertex's triangle list.
        for (size_t i = 0; i < m_work.size(); ++i) {
            CVertex* vertex = m_work[i].first;
            const CVector3 normal = m_work[i].second;
            const CPointerList<CTriangle>& around = vertex->triangles;
            for (int t = 0; t < around.GetSize(); ++t) {
                CTriangle* triangle = around.GetAt(t);
                if (triangle->tag == 0 || triangle->group != m_group) continue;
                if (!HasCornerWithNormal(triangle, vertex, normal)) continue;
                Take(triangle, vertex, target);
            }
        }
    }

private:
    // Moves the triangle into target and records its corners (except the one
    // it was reached through) unless the work list already has that vertex.
    void Take(CTriangle* triangle, const CVertex* reachedThrough, CSmoothingGroup* target) {
        triangle->tag = 0;
        target->AddTriangle(triangle);
        for (int c = 0; c < 3; ++c) {
            CVertex* corner = triangle->vertices[c];
            if (corner == nullptr || corner == reachedThrough || corner->tag != 0) continue;
            corner->tag = 1;
            m_work.emplace_back(corner, triangle->cornerNormals[c]);
        }
    }

    void ClearWork() {
        for (auto& [vertex, normal] : m_work) vertex->tag = 0;
        m_work.clear();
    }

    CGroup* m_group;
    std::vector<CTriangle*> m_order;
    size_t m_next = 0;
    std::vector<std::pair<CVertex*, CVector3>> m_work;  // at most one pair per vertex
};

}  // namespace

std::string FormatIndex3(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%03d", value);
    return text;
}

CElementSplitter::CElementSplitter(CGroup* group, CState& state) {
    if (group == nullptr || group->triangles.IsEmpty()) return;
    CSplitPass pass(*group);
    int k = 0;
    while (CTriangle* seed = pass.NextSeed()) {
        auto* smoothingGroup = new CSmoothingGroup();
        smoothingGroup->name = group->name + "." + FormatIndex3(k++);
        pass.Flood(seed, smoothingGroup);
        state.smoothingGroups.Add(smoothingGroup);
    }
}
