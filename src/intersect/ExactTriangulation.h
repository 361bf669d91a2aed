#pragma once
// A constrained triangulation of one crossed triangle of the Intersect
// command, in the coordinate plane it is projected on, with exact in-plane
// tests: where a point lies (inside a triangle, on an edge, on a corner),
// which edges a constraint crosses, and whether a quadrilateral is convex
// enough to turn its diagonal are all decided by exact orientation signs of
// the points, which are held exactly. Only the choice among valid
// triangulations (the empty-circle preference) is made in double precision.
// Triangles are few per crossed triangle, so the searches scan them.

#include <array>
#include <functional>
#include <vector>

#include "intersect/EdgeTable.h"
#include "intersect/ExactPredicates.h"

class CExactTriangulation {
public:
    // The points by local index; sign (+1 or -1) makes the triangle that
    // Start takes counter-clockwise in the projection on axis.
    CExactTriangulation(std::vector<const SExactPoint*> points, int axis, int sign);

    // Starts from the triangle (a, b, c), counter-clockwise after the sign.
    void Start(int a, int b, int c);
    // Splits the edge a-b at p, which lies on it (known, not tested).
    void SplitEdge(int a, int b, int p);
    // Adds the point: a corner of its own inside a triangle, splitting the
    // edge it lies on. Returns the corner that stands for it (another one
    // when a corner already lies there), -1 when it lies outside.
    int InsertPoint(int p);
    // Makes a-b an edge no later turn changes, split at the corners it passes;
    // false when it crosses another constraint (CrossedConstraint() then
    // tells so) or cannot be made.
    bool InsertConstraint(int a, int b);
    // An inserted constraint crossed another one inside the triangle.
    bool CrossedConstraint() const { return m_crossedConstraint; }
    // Turns free edges towards the empty-circle triangulation (a preference,
    // taken in double precision; every turn keeps the triangles valid).
    void MakeDelaunay();
    // Turns free edges of triangles that good rejects, where both triangles
    // made pass it and are valid.
    void Unfold(const std::function<bool(int, int, int)>& good);

    std::vector<std::array<int, 3>> Triangles() const;
    std::vector<std::array<int, 2>> ConstraintEdges() const;
    // The parts between the constraints: triangles joined across edges that
    // are not constraints. Fills each triangle's part (in the order of
    // Triangles()), numbered from 0, and returns how many.
    int Parts(std::vector<int>& partOf) const;

private:
    using Key = std::uint64_t;
    static Key EdgeKey(int a, int b) {
        return (static_cast<Key>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
    }
    static Key Undirected(int a, int b) { return a < b ? EdgeKey(a, b) : EdgeKey(b, a); }

    int Orient(int a, int b, int c) const;
    int AddTriangle(int a, int b, int c);
    void RemoveTriangle(int t);
    int TriangleOn(int a, int b) const { return m_edges.Find(EdgeKey(a, b)); }
    bool Opposite(int a, int b, int& c, int& d) const;
    bool IsFlippable(int a, int b) const;
    void Flip(int a, int b);
    bool Between(int a, int c, int b) const;
    bool IsConstrained(int a, int b) const { return m_constrained.Find(Undirected(a, b)) == 1; }
    void Constrain(int a, int b);

    std::vector<const SExactPoint*> m_points;
    int m_axis;
    int m_sign;
    std::vector<std::array<int, 3>> m_triangles;  // {-1, -1, -1} when removed
    CEdgeTable m_edges;                           // directed edge -> triangle
    // Undirected constraint edges: 1 while one, 0 once split; each key listed
    // once, in the order first made.
    CEdgeTable m_constrained;
    std::vector<Key> m_constrainedKeys;
    std::vector<bool> m_isCorner;
    bool m_crossedConstraint = false;
};
