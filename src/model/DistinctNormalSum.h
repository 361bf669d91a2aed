#pragma once
// The sum of a vertex's face normals with near repeats left out, as the
// smoothed vertex normals are made: a normal counts unless it is near
// (CVector3::IsNear, Manhattan distance within the tolerance) a normal
// counted before, and the counted ones are summed in the order they came.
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
    void Clear();

    // Adds normal to the sum unless it is near one added since the last
    // Clear; true when it was added. A normal with a component that is not
    // finite is near nothing and is always added. Inline for the usual few
    // normals around a vertex, checked one by one: the whole model's
    // normals add one per triangle corner.
    bool Add(const CVector3& normal) {
        if (m_gridded || m_counted.size() >= kLinearLimit || !IsFinite(normal)) return AddToMany(normal);
        for (const CVector3& counted : m_counted) {
            ++m_checks;
            if (counted.IsNear(normal, m_tolerance)) return false;
        }
        m_sum = m_sum + normal;
        m_counted.push_back(normal);
        return true;
    }

    const CVector3& Sum() const { return m_sum; }

    // The IsNear checks made since construction: the work done, for tests.
    size_t Checks() const { return m_checks; }

private:
    // Counted normals checked one by one, at most: below this the grid costs
    // more than it saves.
    static constexpr size_t kLinearLimit = 16;

    struct SCellSlot {
        uint64_t key;
        int last;  // the latest counted normal in the cell
    };

    static bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
    // Add past the first few counted normals, or for a normal that is not finite.
    bool AddToMany(const CVector3& normal);
    // True when normal is near a counted one.
    bool NearCounted(const CVector3& normal);
    // The cell numbers of a finite point, clamped to the grid's range.
    void CellOf(const CVector3& point, int cell[3]) const;
    // The cell's numbers packed into one key.
    static uint64_t KeyOf(int x, int y, int z);
    // The slot of key: its own or the empty one where it would go.
    size_t SlotOf(uint64_t key) const;
    // Puts counted normal index into its cell's chain; the table has room.
    void Place(size_t index);
    // Empties the grid and puts every counted normal into it, in a table of
    // at least the given capacity.
    void Rebuild(size_t capacity);

    float m_tolerance;
    double m_cellWidth;
    CVector3 m_sum;
    std::vector<CVector3> m_counted;  // the finite counted normals, in order
    bool m_gridded = false;
    std::vector<int> m_previousInCell;  // per counted normal, the one before it in its cell, or -1
    std::vector<SCellSlot> m_slots;     // open addressing, a power of two in size
    std::vector<size_t> m_filledSlots;  // to empty them again without a walk over the table
    size_t m_checks = 0;
};
