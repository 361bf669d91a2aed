#pragma once
// Vertices found again by position: the Intersect command finds each point of
// a cut once for every triangle pair that meets there, and both surfaces must
// use one vertex object for it. Positions are compared by the sum of the
// absolute coordinate differences, in the working frame's units.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/Vector3.h"

class CVertex;

// Two cut points this near (summed over the axes, in the working frame, where
// the model is 2 to 4 units large) are one point: a few float steps at the
// frame's largest coordinates, and well below the thinnest feature that is
// cut (1e-4 of the model's size).
constexpr float kCutVertexTolerance = 2e-5f;

// The cut point p lies on the edge u-v, short of its ends, within the
// tolerance. Either order of the ends gives the same answer, so that the two
// triangles along an edge agree on it.
bool CutPointLiesOnEdge(const CVector3& p, CVector3 u, CVector3 v);

class CCutVertexPool {
public:
    explicit CCutVertexPool(float tolerance = kCutVertexTolerance)
        : m_tolerance(tolerance), m_cellSize(2.0 * static_cast<double>(tolerance)) {}

    // The vertex added first among those within the tolerance of the
    // position, null when there is none.
    CVertex* Find(const CVector3& position) const;
    // Registers the vertex at its present position.
    void Add(CVertex* vertex);

private:
    struct SCell {
        int64_t x, y, z;
        bool operator==(const SCell& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct SCellHash {
        size_t operator()(const SCell& c) const {
            return static_cast<size_t>((c.x * 73856093) ^ (c.y * 19349663) ^ (c.z * 83492791));
        }
    };
    // A registered vertex and the next one of its cell (-1 at the end).
    struct SEntry {
        CVertex* vertex;
        int next;
    };
    int64_t CellCoordinate(double value) const;

    float m_tolerance;
    // Cells twice the tolerance wide: the points within the tolerance of a
    // position lie in two cells per axis at most, eight in all.
    double m_cellSize;
    std::unordered_map<SCell, int, SCellHash> m_lastInCell;  // entry added last to the cell
    std::vector<SEntry> m_entries;                            // in the order of adding
};
