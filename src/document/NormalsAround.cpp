#include "document/NormalsAround.h"

#include <algorithm>
#include <unordered_set>

#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

namespace {

// The smoothing groups a vertex has averaged so far: a few inline, the rest
// (a vertex in many smoothing groups) on the heap.
class CDoneGroups {
public:
    bool Contains(const CSmoothingGroup* group) const {
        if (std::find(m_inline, m_inline + m_count, group) != m_inline + m_count) return true;
        return std::find(m_more.begin(), m_more.end(), group) != m_more.end();
    }
    void Add(CSmoothingGroup* group) {
        if (m_count < kInline) m_inline[m_count++] = group;
        else m_more.push_back(group);
    }

private:
    static constexpr size_t kInline = 8;
    CSmoothingGroup* m_inline[kInline] = {};
    size_t m_count = 0;
    std::vector<CSmoothingGroup*> m_more;
};

void SetCornerNormalAt(CTriangle* triangle, const CVertex* vertex, const CVector3& normal) {
    for (int i = 0; i < 3; ++i)
        if (triangle->vertices[i] == vertex) triangle->cornerNormals[i] = normal;
}

}  // namespace

void ComputeVertexNormals(CVertex* vertex) {
    // One pass per distinct smoothing group of the list (no group counts as
    // one value too), starting with the first triangle's and going on with
    // the last group not yet averaged that the previous pass met.
    const CPointerList<CTriangle>& triangles = vertex->triangles;
    CSmoothingGroup* current = triangles.GetAt(0)->smoothingGroup;
    CDoneGroups done;
    for (;;) {
        vertex->normal = CVector3();
        CSmoothingGroup* next = nullptr;
        bool more = false;
        for (const CTriangle* triangle : triangles) {
            if (triangle->smoothingGroup == current) {
                vertex->normal += triangle->faceNormal;
            } else if (!done.Contains(triangle->smoothingGroup)) {
                next = triangle->smoothingGroup;
                more = true;
            }
        }
        vertex->normal.Normalize();
        for (CTriangle* triangle : triangles)
            if (triangle->smoothingGroup == current) SetCornerNormalAt(triangle, vertex, vertex->normal);
        if (!more) return;
        done.Add(current);
        current = next;
    }
}

void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices) {
    for (const CVertex* vertex : vertices)
        for (const CTriangle* triangle : vertex->triangles)
            if (triangle->smoothingGroup == nullptr) {
                for (CVertex* each : vertices) each->RecomputeNormalsAround();
                return;
            }
    // Face normals depend on positions only, and a vertex's corner normals
    // on its triangles' face normals and smoothing groups: once all face
    // normals are current, one pass per corner vertex gives what the last
    // of its many passes one by one would.
    for (const CVertex* vertex : vertices)
        for (CTriangle* triangle : vertex->triangles) triangle->ComputeFaceNormal();
    CFlatPointerMap<bool> done;
    done.Reserve(vertices.size() * 2);
    for (const CVertex* vertex : vertices)
        for (const CTriangle* triangle : vertex->triangles)
            for (CVertex* corner : triangle->vertices)
                if (corner != nullptr && !corner->triangles.IsEmpty() && done.Insert(corner, true))
                    ComputeVertexNormals(corner);
}
