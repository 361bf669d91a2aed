#pragma once
// The smoothed corner normals of several smoothing groups at once.

#include <cstddef>
#include <vector>

#include "model/Vector3.h"

class CSmoothingGroup;

// The sum of the face normals around a vertex in one group, in the order
// added, each normal that is near (1e-4) one already summed left out.
class CDistinctNormalSum {
public:
    void Clear() {
        m_sum = CVector3();
        m_added.clear();
    }
    void Add(const CVector3& face) {
        for (const CVector3& normal : m_added)
            if (normal.IsNear(face, 0.0001f)) return;
        m_added.push_back(face);
        m_sum = m_sum + face;
    }
    CVector3 Normalized() const { return m_sum.Normalized(); }

private:
    CVector3 m_sum;
    std::vector<CVector3> m_added;
};

// Gives each listed group's triangles, and their corner vertices' normals,
// exactly what averaging the groups one after the other in list order gives:
// a corner vertex's normal in a group is the normalized sum of the face
// normals of its triangles of that group, in the order of the vertex's own
// triangle list, each normal that is near (1e-4) one already summed left
// out; a vertex keeps the normal of the last listed group it is a corner in.
// Each corner vertex's triangle list is walked once for all the groups, not
// once per group around it (a vertex shared by many small groups made that
// quadratic). Face normals must be current. Returns the triangles visited
// around corner vertices: the work done, for tests.
size_t AverageSmoothingGroupsNormals(const std::vector<CSmoothingGroup*>& groups);
