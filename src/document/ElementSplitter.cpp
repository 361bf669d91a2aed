#include "document/ElementSplitter.h"

#include <cstdio>
#include <unordered_set>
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
// smoothing group, and the flood that fills the current one.
class CSplitPass {
public:
    explicit CSplitPass(CGroup& group) {
        m_order.assign(group.triangles.begin(), group.triangles.end());
        m_unassigned.insert(m_order.begin(), m_order.end());
    }

    // The first unassigned triangle in group order, null when all are taken.
    CTriangle* NextSeed() {
        while (m_next < m_order.size() && m_unassigned.count(m_order[m_next]) == 0) ++m_next;
        return m_next < m_order.size() ? m_order[m_next] : nullptr;
    }

    // Fills target with the seed and every unassigned triangle reached from it
    // through a shared vertex whose corner normal there is exactly the one
    // recorded for that vertex.
    void Flood(CTriangle* seed, CSmoothingGroup* target) {
        m_work.clear();
        m_inWork.clear();
        Take(seed, nullptr, target);
        // The work list grows while it is walked: index, not iterator.
        for (size_t i = 0; i < m_work.size(); ++i) {
            CVertex* vertex = m_work[i].first;
            const CVector3 normal = m_work[i].second;
            // Taking a triangle never changes this vertex's triangle list, but
            // copy it so the walk does not depend on that.
            const std::vector<CTriangle*> around(vertex->triangles.begin(), vertex->triangles.end());
            for (CTriangle* triangle : around) {
                if (m_unassigned.count(triangle) == 0) continue;
                if (!HasCornerWithNormal(triangle, vertex, normal)) continue;
                Take(triangle, vertex, target);
            }
        }
    }

private:
    // Moves the triangle into target and records its corners (except the one
    // it was reached through) unless the work list already has that vertex.
    void Take(CTriangle* triangle, const CVertex* reachedThrough, CSmoothingGroup* target) {
        m_unassigned.erase(triangle);
        target->AddTriangle(triangle);
        for (int c = 0; c < 3; ++c) {
            CVertex* corner = triangle->vertices[c];
            if (corner == nullptr || corner == reachedThrough) continue;
            if (!m_inWork.insert(corner).second) continue;
            m_work.emplace_back(corner, triangle->cornerNormals[c]);
        }
    }

    std::vector<CTriangle*> m_order;
    std::unordered_set<const CTriangle*> m_unassigned;
    size_t m_next = 0;
    std::vector<std::pair<CVertex*, CVector3>> m_work;  // at most one pair per vertex
    std::unordered_set<const CVertex*> m_inWork;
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
