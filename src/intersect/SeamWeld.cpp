#include "intersect/SeamWeld.h"

#include <unordered_map>

#include "intersect/CutVertexPool.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

// Union-find over vertices; each root is the first vertex of its set.
class CVertexSets {
public:
    CVertex* Root(CVertex* v) {
        auto it = m_parent.find(v);
        if (it == m_parent.end()) {
            m_parent.emplace(v, v);
            m_order.push_back(v);
            return v;
        }
        if (it->second == v) return v;
        CVertex* root = Root(it->second);
        m_parent[v] = root;
        return root;
    }
    void Join(CVertex* a, CVertex* b) {
        CVertex* ra = Root(a);
        CVertex* rb = Root(b);
        if (ra != rb) m_parent[rb] = ra;
    }
    // Every set of two or more, members in the order first seen.
    std::vector<std::vector<CVertex*>> Sets() {
        std::unordered_map<CVertex*, size_t> indexOf;
        std::vector<std::vector<CVertex*>> sets;
        for (CVertex* v : m_order) {
            CVertex* root = Root(v);
            auto [it, added] = indexOf.emplace(root, sets.size());
            if (added) sets.emplace_back();
            sets[it->second].push_back(v);
        }
        std::vector<std::vector<CVertex*>> shared;
        for (auto& set : sets)
            if (set.size() > 1) shared.push_back(std::move(set));
        return shared;
    }

private:
    std::unordered_map<CVertex*, CVertex*> m_parent;
    std::vector<CVertex*> m_order;
};

bool ShareAGroup(const CVertex* a, const CVertex* b) {
    std::unordered_set<const CGroup*> groups;
    for (const CTriangle* t : a->triangles) groups.insert(t->group);
    for (const CTriangle* t : b->triangles)
        if (groups.count(t->group) != 0) return true;
    return false;
}

}  // namespace

std::vector<CVertex*> WeldCutSeams(const COutputTable& table, const std::vector<std::pair<CVertex*, CVertex*>>& merged,
                                   const std::unordered_set<const CVertex*>& newVertices,
                                   std::unordered_map<const CVertex*, CVertex*>* replaced) {
    CVertexSets sets;
    CCutVertexPool pool;
    std::unordered_set<const CVertex*> seen;
    for (const SOutputGroups& entry : table)
        for (const CTriangle* t : entry.outside->triangles)
            for (CVertex* v : t->vertices) {
                if (!seen.insert(v).second) continue;
                sets.Root(v);
                if (CVertex* near = pool.Find(v->GetPosition()))
                    sets.Join(near, v);
                else
                    pool.Add(v);
            }
    for (const auto& [point, standsFor] : merged) sets.Join(standsFor, point);

    std::vector<CVertex*> unused;
    for (const std::vector<CVertex*>& set : sets.Sets()) {
        CVertex* kept = set.front();
        for (CVertex* v : set)
            if (newVertices.count(v) == 0) {
                kept = v;
                break;
            }
        for (CVertex* v : set) {
            if (v == kept) continue;
            const bool ofModel = newVertices.count(v) == 0;
            if (ofModel && ShareAGroup(v, kept)) continue;
            std::vector<CTriangle*> users(v->triangles.begin(), v->triangles.end());
            for (CTriangle* t : users) t->ReplaceVertex(v, kept);
            if (replaced != nullptr) (*replaced)[v] = kept;
            if (ofModel) unused.push_back(v);
        }
    }
    return unused;
}
