#pragma once
// The distinct corner vertices of some triangles, for computing each one's
// corner normals once.

#include <cstdint>
#include <vector>

#include "model/Triangle.h"
#include "model/Vertex.h"

// Numbers distinct vertices as they are met through their scratch
// listIndex, not in a table keyed by address: a number is believed only
// where the list holds that vertex at that number (NumberedPositionIn), so
// whatever the field held cannot mislead. The destructor gives every
// vertex its field back.
class CCornerList {
public:
    explicit CCornerList(size_t expected) {
        m_corners.reserve(expected);
        m_savedNumbers.reserve(expected);
    }
    CCornerList(const CCornerList&) = delete;
    CCornerList& operator=(const CCornerList&) = delete;
    ~CCornerList() {
        for (size_t number = 0; number < m_corners.size(); ++number)
            m_corners[number]->listIndex = m_savedNumbers[number];
    }

    // Lists the corner vertices of the triangle not listed yet; a vertex
    // with no triangle (a link out of step) has no normals to compute.
    void AddCornersOf(const CTriangle* triangle) {
        for (CVertex* corner : triangle->vertices) {
            if (corner == nullptr || corner->triangles.IsEmpty() || NumberedPositionIn(m_corners, corner) >= 0)
                continue;
            m_savedNumbers.push_back(corner->listIndex);
            corner->listIndex = static_cast<int32_t>(m_corners.size());
            m_corners.push_back(corner);
        }
    }

    // CVertex::ComputeNormals on each listed vertex, in the order listed.
    void ComputeNormals() const {
        for (CVertex* corner : m_corners) corner->ComputeNormals();
    }

private:
    std::vector<CVertex*> m_corners;
    std::vector<int32_t> m_savedNumbers;  // by number: the vertex's listIndex before
};
