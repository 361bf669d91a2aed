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
// vertex its field back. A vertex with no triangle (a link out of step)
// has no normals and is never listed.
class CCornerList {
public:
    explicit CCornerList(size_t expected) {
        m_corners.reserve(expected);
        m_savedNumbers.reserve(expected);
        m_smoothed.reserve(expected);
    }
    CCornerList(const CCornerList&) = delete;
    CCornerList& operator=(const CCornerList&) = delete;
    ~CCornerList() {
        for (size_t number = 0; number < m_corners.size(); ++number)
            m_corners[number]->listIndex = m_savedNumbers[number];
    }

    // The vertex's number, -1 when it is not listed.
    int32_t NumberOf(const CVertex* vertex) const { return NumberedPositionIn(m_corners, vertex); }
    size_t Size() const { return m_corners.size(); }

    // Lists the vertex when it is not listed yet; its number.
    int32_t Add(CVertex* vertex) {
        const int32_t known = NumberOf(vertex);
        if (known >= 0) return known;
        const auto number = static_cast<int32_t>(m_corners.size());
        m_savedNumbers.push_back(vertex->listIndex);
        vertex->listIndex = number;
        m_corners.push_back(vertex);
        m_smoothed.push_back(0);
        return number;
    }

    // Lists the corner vertices of a smoothed triangle, to be computed.
    void AddCornersOf(const CTriangle* triangle) {
        for (CVertex* corner : triangle->vertices)
            if (corner != nullptr && !corner->triangles.IsEmpty()) m_smoothed[static_cast<size_t>(Add(corner))] = 1;
    }

    // CVertex::ComputeNormals on each vertex listed as a corner of a
    // smoothed triangle, in the order listed.
    void ComputeNormals() const {
        for (size_t number = 0; number < m_corners.size(); ++number)
            if (m_smoothed[number] != 0) m_corners[number]->ComputeNormals();
    }

private:
    std::vector<CVertex*> m_corners;
    std::vector<int32_t> m_savedNumbers;  // by number: the vertex's listIndex before
    std::vector<uint8_t> m_smoothed;      // by number: a corner of a smoothed triangle
};
