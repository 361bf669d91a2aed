#pragma once
// The sum of a vertex's face normals with near repeats left out, as the
// smoothed vertex normals are made.
//
// The sum does not depend on the order in which the normals are added, so
// a vertex shows the same normal whatever order its triangle list is in
// (commands append, move and regroup triangles; a saved model opened again
// lists them in model order). The normals are taken in an order of their
// own: by x, then y, then z, each compared as its bit pattern read as sign
// and magnitude (so -0 sorts just below +0 and equal bits are equal
// normals). In that order a normal counts unless it is near
// (CVector3::IsNear, Manhattan distance within the tolerance) a normal
// counted before it, and the counted ones are summed in that order. Which
// near repeats drop out matters where nearly equal normals form a chain
// (a near b, b near c, c not near a); the fixed order decides it.
//
// Checking each normal against every counted one is quadratic in the
// triangles around a vertex, which a fan or a cone's apex makes thousands.
// Past a few counted normals they are therefore kept in a grid of cubic
// cells twice the tolerance wide: a normal near a counted one lies in the
// same cell or, along each axis, in the neighbouring one on the side it is
// nearer to, so only the counted normals of those (usually 8) cells are
// checked, with IsNear itself: the answers are the same. Counted normals are
// never near each other, so few fit in those cells, and the checks per
// normal stay bounded however many there are.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Vector3.h"

class CDistinctNormalSum {
public:
    explicit CDistinctNormalSum(float tolerance);

    // Starts a new sum; the storage is kept for the next one.
    void Clear() {
        m_added.clear();
        m_summed = false;
    }

    // Adds normal to the normals of this sum (since the last Clear). A
    // normal with a component that is not finite is near nothing and
    // always counts.
    void Add(const CVector3& normal) {
        m_added.push_back(normal);
        m_summed = false;
    }

    // The sum of the counted normals (see above); (0, 0, 0) for none.
    const CVector3& Sum() const {
        if (!m_summed) Resolve();
        return m_sum;
    }

    // The IsNear checks made since construction: the work done, for tests.
    size_t Checks() const { return m_checks; }

    // True when a comes before b in the order the normals are taken in.
    static bool TakenBefore(const CVector3& a, const CVector3& b) {
        const uint32_t ax = OrderKey(a.x), bx = OrderKey(b.x);
        if (ax != bx) return ax < bx;
        const uint32_t ay = OrderKey(a.y), by = OrderKey(b.y);
        if (ay != by) return ay < by;
        return OrderKey(a.z) < OrderKey(b.z);
    }

private:
    // Counted normals checked one by one, at most: below this the grid costs
    // more than it saves.
    static constexpr size_t kLinearLimit = 16;

    // An added normal's place in the order taken (x and y packed into one
    // key, then z) and its index among the added ones.
    struct SPlace {
        uint64_t xy;
        uint32_t z;
        uint32_t index;
        bool operator<(const SPlace& other) const { return xy != other.xy ? xy < other.xy : z < other.z; }
    };
    static SPlace PlaceOf(const CVector3& normal, size_t index) {
        return {(static_cast<uint64_t>(OrderKey(normal.x)) << 32) | OrderKey(normal.y), OrderKey(normal.z),
                static_cast<uint32_t>(index)};
    }

    struct SCellSlot {
        uint64_t key;
        int last;  // the latest counted normal in the cell
    };

    // The float's bits as an unsigned number that sorts as the sign and
    // magnitude do: negative values below positive ones.
    static uint32_t OrderKey(float value) {
        uint32_t bits = 0;
        __builtin_memcpy(&bits, &value, sizeof bits);
        return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    }
    static bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
    // Sorts the added normals into the order they are taken in and sums
    // those that count.
    void Resolve() const;
    // Resolve for at most kLinearLimit normals, each checked against the
    // counted ones one by one.
    void ResolveFew() const;
    // Counts normal unless it is near one counted before.
    void Count(const CVector3& normal) const;
    // Empties the counted normals and the grid.
    void ClearCounted() const;
    // True when normal is near a counted one.
    bool NearCounted(const CVector3& normal) const;
    // The cell numbers of a finite point, clamped to the grid's range.
    void CellOf(const CVector3& point, int cell[3]) const;
    // The cell's numbers packed into one key.
    static uint64_t KeyOf(int x, int y, int z);
    // The slot of key: its own or the empty one where it would go.
    size_t SlotOf(uint64_t key) const;
    // Puts counted normal index into its cell's chain; the table has room.
    void Place(size_t index) const;
    // Empties the grid and puts every counted normal into it, in a table of
    // at least the given capacity.
    void Rebuild(size_t capacity) const;

    float m_tolerance;
    double m_cellWidth;
    std::vector<CVector3> m_added;  // since the last Clear, in the order added
    // Worked out from m_added when the sum is asked for.
    mutable bool m_summed = false;
    mutable CVector3 m_sum;
    mutable std::vector<CVector3> m_counted;  // the finite counted normals, in order
    mutable bool m_gridded = false;
    mutable std::vector<int> m_previousInCell;  // per counted normal, the one before it in its cell, or -1
    mutable std::vector<SCellSlot> m_slots;     // open addressing, a power of two in size
    mutable std::vector<size_t> m_filledSlots;  // to empty them again without a walk over the table
    mutable std::vector<SPlace> m_places;       // the added normals' places, sorted (past the first few)
    mutable size_t m_checks = 0;
};
