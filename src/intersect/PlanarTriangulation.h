#pragma once
// A constrained Delaunay triangulation of one flat patch in its projection
// plane, in double precision. It starts from the patch's own triangles, so
// the triangles always cover exactly the patch (no sliver along an edge is
// lost, a concave outline keeps its notches open, a hole stays open), takes
// the inner points
// one by one (a point on an edge splits it, outline edges included), makes
// the constraint edges edges of the result by turning the edges they cross,
// and then turns every free edge until the triangulation is Delaunay.
// Patches are small (a few triangles and the cut points on them), so the
// searches scan the triangles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

struct SPlanarPoint {
    double x = 0;
    double y = 0;
};

// Edge keys to numbers in one open-addressed array: the triangulation looks
// edges up all the time, and a patch makes a new table, so one allocation
// beats a node per edge.
class CEdgeTable {
public:
    using Key = std::uint64_t;

    // The number stored for the key, -1 when there is none.
    int Find(Key key) const;
    // Stores the number (not -1) for the key.
    void Set(Key key, int value);
    // Takes the key out; false when it was not there.
    bool Erase(Key key);
    // Makes room for that many keys without growing (call while empty).
    void Reserve(std::size_t keys);

private:
    static constexpr Key kEmpty = ~Key{0};
    struct SSlot {
        Key key = kEmpty;
        int value = -1;
    };
    std::size_t Home(Key key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }
    // The slot holding the key, or the empty one where it would go.
    std::size_t SlotOf(Key key) const;
    void Grow();
    void Resize(std::size_t slots);

    std::vector<SSlot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

class CPlanarTriangulation {
public:
    explicit CPlanarTriangulation(std::vector<SPlanarPoint> points);

    // Takes the triangles (point indices, either winding; those without area
    // are left out) as they are; their outline edges stay. False when two of
    // them overlap along an edge or none is left.
    bool StartFromTriangles(const std::vector<std::array<int, 3>>& triangles);

    // Adds the point: a corner of its own inside a triangle, or splitting the
    // edge it lies on. Returns the index of the corner that stands for it
    // (another one when a corner is already there), -1 when it lies outside.
    int InsertPoint(int index);

    // Makes a..b an edge that no later turn changes, splitting it at corners
    // on the way; false when it cannot be made (it leaves the outline or
    // crosses another constraint).
    bool InsertConstraint(int a, int b);

    // Turns free edges until every one passes the empty-circle test.
    void MakeDelaunay();

    // Turns free edges of triangles that run clockwise, or have no area, at
    // the given positions of the points (where they lie in fact, when the
    // triangulation's own positions were moved a hair), wherever both
    // triangles made run counter-clockwise there. Fixed edges stay.
    void UnfoldAt(const std::vector<SPlanarPoint>& actual);

    // The triangles, counter-clockwise in the plane.
    std::vector<std::array<int, 3>> Triangles() const;

    // The constraint edges made (parts of one where it was split at corners),
    // each once.
    std::vector<std::array<int, 2>> ConstraintEdges() const;

    // Whether the point index is a corner of some triangle.
    bool IsCorner(int index) const;

private:
    using Key = std::uint64_t;
    static Key EdgeKey(int a, int b) { return (static_cast<Key>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b); }
    static Key Undirected(int a, int b) { return a < b ? EdgeKey(a, b) : EdgeKey(b, a); }

    double Orient(int a, int b, int c) const;
    int AddTriangle(int a, int b, int c);
    void RemoveTriangle(int t);
    // The triangle that has the directed edge a->b, -1 when none.
    int TriangleOn(int a, int b) const;
    // The corners c (left of a->b) and d (right of it) of the two triangles on
    // the edge a-b; false when it has fewer than two.
    bool Opposite(int a, int b, int& c, int& d) const;
    // Turns the edge a-b shared by two triangles when their quadrilateral is
    // strictly convex; false otherwise.
    bool Flip(int a, int b);
    bool IsFlippable(int a, int b) const;
    bool FailsEmptyCircle(int a, int b) const;
    void SplitEdge(int a, int b, int p);

    std::vector<SPlanarPoint> m_points;
    std::vector<std::array<int, 3>> m_triangles;  // corners; {-1, -1, -1} when removed
    CEdgeTable m_edges;                           // directed edge -> triangle
    CEdgeTable m_fixed;                           // outline and constraint edges, undirected -> 1
    std::unordered_set<Key> m_constrained;        // constraint edges, undirected
    std::vector<bool> m_isCorner;
    double m_tolerance = 0;                       // nearness in the plane
};
