/*
 * Welds the corners of the cut's new triangles that lie at one place, or that a patch merged, into
 * one vertex each. A tolerance pool and the merged pairs feed a union-find over vertices; each
 * resulting set then collapses onto one kept vertex, and every triangle using another member takes
 * the kept one. The union-find numbers vertices in their scratch listIndex, overwriting numbers
 * left there by re-triangulation.
 */
#include "intersect/SeamWeld.h"

#include <vector>

#include "intersect/CutVertexPool.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

// Union-find over vertices; each root is the first vertex of its set. The
// vertices are numbered in the order first seen, in their scratch listIndex.
class CVertexSets {
public:
    // The vertex's number, adding it as a set of its own when new.
    int Number(CVertex* v) {
        // A listIndex left by another list fails this check unless m_vertices really holds the
        // vertex at that number.
        const int32_t known = NumberedPositionIn(m_vertices, v);
        if (known >= 0) return known;
        const int number = static_cast<int>(m_vertices.size());
        v->listIndex = number;
        m_vertices.push_back(v);
        m_parent.push_back(number);
        return number;
    }
    bool IsNumbered(const CVertex* v) const { return NumberedPositionIn(m_vertices, v) >= 0; }
    void Join(CVertex* a, CVertex* b) {
        const int ra = RootOf(Number(a));
        const int rb = RootOf(Number(b));
        // The root of b's set is hung under a's root; no rank is kept, so only RootOf's path
        // compression limits depth.
        if (ra != rb) m_parent[static_cast<size_t>(rb)] = ra;
    }
    // Every set of two or more, members in the order first seen.
    std::vector<std::vector<CVertex*>> Sets() {
        // Walking numbers in order lists each set's members, and the sets themselves, in
        // first-seen order.
        std::vector<int> setOfRoot(m_vertices.size(), -1);
        std::vector<std::vector<CVertex*>> sets;
        for (size_t v = 0; v < m_vertices.size(); ++v) {
            int& set = setOfRoot[static_cast<size_t>(RootOf(static_cast<int>(v)))];
            if (set < 0) {
                set = static_cast<int>(sets.size());
                sets.emplace_back();
            }
            sets[static_cast<size_t>(set)].push_back(m_vertices[v]);
        }
        std::vector<std::vector<CVertex*>> shared;
        for (auto& set : sets)
            if (set.size() > 1) shared.push_back(std::move(set));
        return shared;
    }

private:
    // First pass finds the root, second points every vertex on the path straight at it: with
    // parents 3→1→0→0, both 3 and 1 end pointing at 0.
    int RootOf(int v) {
        int root = v;
        while (m_parent[static_cast<size_t>(root)] != root) root = m_parent[static_cast<size_t>(root)];
        while (m_parent[static_cast<size_t>(v)] != root) {
            const int next = m_parent[static_cast<size_t>(v)];
            m_parent[static_cast<size_t>(v)] = root;
            v = next;
        }
        return root;
    }

    std::vector<CVertex*> m_vertices;  // by number
    std::vector<int> m_parent;
};

// True when some triangle of b lies in a group that a triangle of a lies in.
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
    for (const SOutputGroups& entry : table)
        for (const CTriangle* t : entry.outside->triangles)
            for (CVertex* v : t->vertices) {
                // A vertex used by several triangles is handled once.
                if (sets.IsNumbered(v)) continue;
                sets.Number(v);
                // Only the first vertex met at a place enters the pool; later ones found near it
                // join its set.
                if (CVertex* near = pool.Find(v->GetPosition()))
                    sets.Join(near, v);
                else
                    pool.Add(v);
            }
    // Merged pairs join even where positions differ, since the patch moved the point onto the one
    // standing for it.
    for (const auto& [point, standsFor] : merged) sets.Join(standsFor, point);

    std::vector<CVertex*> unused;
    for (const std::vector<CVertex*>& set : sets.Sets()) {
        // Sets list members first-seen, so kept is the first vertex of the model, else the first
        // new one.
        CVertex* kept = set.front();
        for (CVertex* v : set)
            if (newVertices.count(v) == 0) {
                kept = v;
                break;
            }
        for (CVertex* v : set) {
            if (v == kept) continue;
            const bool ofModel = newVertices.count(v) == 0;
            // v keeps its triangles and is not reported unused.
            if (ofModel && ShareAGroup(v, kept)) continue;
            // A snapshot, so the loop does not walk a list that each replacement may change.
            std::vector<CTriangle*> users(v->triangles.begin(), v->triangles.end());
            for (CTriangle* t : users) t->ReplaceVertex(v, kept);
            if (replaced != nullptr) (*replaced)[v] = kept;
            // Only vertices of the model are returned; new ones left unused remain the caller's.
            if (ofModel) unused.push_back(v);
        }
    }
    return unused;
}
