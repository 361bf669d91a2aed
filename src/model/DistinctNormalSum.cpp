#include "model/DistinctNormalSum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint64_t kEmptyKey = std::numeric_limits<uint64_t>::max();
// Cell numbers per axis stay within this, so a neighbour's fits 21 bits
// once offset; points beyond share the outermost cells (still correct,
// since IsNear decides).
constexpr int kCellReach = (1 << 20) - 2;
constexpr size_t kSmallestTable = 64;

}  // namespace

CDistinctNormalSum::CDistinctNormalSum(float tolerance)
    // A normal IsNear a counted one differs from it by at most the tolerance
    // (and a rounding) in each axis, less than half a cell: their cells are
    // neighbours at most.
    : m_tolerance(tolerance), m_cellWidth(2.0 * static_cast<double>(tolerance)) {}

void CDistinctNormalSum::Resolve() const {
    m_summed = true;
    m_sum = CVector3();
    const size_t count = m_added.size();
    if (count == 1) m_sum = m_sum + m_added[0];
    if (count <= 1) return;
    if (count <= kLinearLimit) {
        ResolveFew();
        return;
    }
    m_places.clear();
    for (size_t i = 0; i < count; ++i) m_places.push_back(PlaceOf(m_added[i], i));
    std::sort(m_places.begin(), m_places.end());
    ClearCounted();
    for (const SPlace& place : m_places) Count(m_added[place.index]);
}

void CDistinctNormalSum::ResolveFew() const {
    const size_t count = m_added.size();
    SPlace places[kLinearLimit];
    for (size_t i = 0; i < count; ++i) {
        const SPlace place = PlaceOf(m_added[i], i);
        size_t j = i;
        for (; j > 0 && place < places[j - 1]; --j) places[j] = places[j - 1];
        places[j] = place;
    }
    // A normal that is not finite is near nothing, and nothing is near it:
    // the checks say so by themselves. Taken by ascending x, a normal is
    // checked against the counted ones from the latest back, while x alone
    // does not already keep them apart: a near one differs in x by at most
    // the tolerance (a sum of non-negative floats rounds to no less than
    // each of them), and the difference only grows further back.
    const CVector3* counted[kLinearLimit];
    size_t counting = 0;
    for (size_t i = 0; i < count; ++i) {
        const CVector3& normal = m_added[places[i].index];
        bool near = false;
        for (size_t k = counting; k > 0 && !near; --k) {
            if (normal.x - counted[k - 1]->x > m_tolerance) break;
            ++m_checks;
            near = counted[k - 1]->IsNear(normal, m_tolerance);
        }
        if (near) continue;
        counted[counting++] = &normal;
        m_sum = m_sum + normal;
    }
}

void CDistinctNormalSum::ClearCounted() const {
    m_counted.clear();
    if (!m_gridded) return;
    for (const size_t slot : m_filledSlots) m_slots[slot].key = kEmptyKey;
    m_filledSlots.clear();
    m_gridded = false;
}

void CDistinctNormalSum::Count(const CVector3& normal) const {
    // Nothing is near a normal that is not finite (IsNear's distance is
    // never within the tolerance then), nor is it near anything later.
    if (!IsFinite(normal)) {
        m_sum = m_sum + normal;
        return;
    }
    if (NearCounted(normal)) return;
    m_sum = m_sum + normal;
    m_counted.push_back(normal);
    const size_t index = m_counted.size() - 1;
    if (!m_gridded) {
        if (m_counted.size() > kLinearLimit) {
            m_gridded = true;
            Rebuild(kSmallestTable);
        }
    } else if ((m_filledSlots.size() + 1) * 2 > m_slots.size()) {
        Rebuild(2 * m_slots.size());
    } else {
        m_previousInCell.push_back(-1);
        Place(index);
    }
}

bool CDistinctNormalSum::NearCounted(const CVector3& normal) const {
    if (!m_gridded) {
        for (const CVector3& counted : m_counted) {
            ++m_checks;
            if (counted.IsNear(normal, m_tolerance)) return true;
        }
        return false;
    }
    // Per axis the cell and the neighbour on the side the point is nearer
    // to: a near normal is at most about half a cell away. Points close to
    // the cell's middle take both neighbours.
    int cell[3], from[3], to[3];
    CellOf(normal, cell);
    const float values[3] = {normal.x, normal.y, normal.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double place = static_cast<double>(values[axis]) / m_cellWidth - static_cast<double>(cell[axis]);
        from[axis] = place <= 0.5005 ? -1 : 0;
        to[axis] = place >= 0.4995 ? 1 : 0;
    }
    for (int dx = from[0]; dx <= to[0]; ++dx)
        for (int dy = from[1]; dy <= to[1]; ++dy)
            for (int dz = from[2]; dz <= to[2]; ++dz) {
                const uint64_t key = KeyOf(cell[0] + dx, cell[1] + dy, cell[2] + dz);
                const SCellSlot& slot = m_slots[SlotOf(key)];
                if (slot.key != key) continue;
                for (int i = slot.last; i >= 0; i = m_previousInCell[static_cast<size_t>(i)]) {
                    ++m_checks;
                    if (m_counted[static_cast<size_t>(i)].IsNear(normal, m_tolerance)) return true;
                }
            }
    return false;
}

void CDistinctNormalSum::CellOf(const CVector3& point, int cell[3]) const {
    const float values[3] = {point.x, point.y, point.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double number = std::floor(static_cast<double>(values[axis]) / m_cellWidth);
        cell[axis] = static_cast<int>(std::clamp(number, -static_cast<double>(kCellReach), static_cast<double>(kCellReach)));
    }
}

uint64_t CDistinctNormalSum::KeyOf(int x, int y, int z) {
    constexpr int kOffset = 1 << 20;
    return (static_cast<uint64_t>(x + kOffset) << 42) | (static_cast<uint64_t>(y + kOffset) << 21) |
           static_cast<uint64_t>(z + kOffset);
}

size_t CDistinctNormalSum::SlotOf(uint64_t key) const {
    const size_t mask = m_slots.size() - 1;
    uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask)
        if (m_slots[i].key == key || m_slots[i].key == kEmptyKey) return i;
}

void CDistinctNormalSum::Place(size_t index) const {
    int cell[3];
    CellOf(m_counted[index], cell);
    const uint64_t key = KeyOf(cell[0], cell[1], cell[2]);
    const size_t found = SlotOf(key);
    SCellSlot& slot = m_slots[found];
    if (slot.key == kEmptyKey) {
        slot = {key, -1};
        m_filledSlots.push_back(found);
    }
    m_previousInCell[index] = slot.last;
    slot.last = static_cast<int>(index);
}

void CDistinctNormalSum::Rebuild(size_t capacity) const {
    for (const size_t slot : m_filledSlots) m_slots[slot].key = kEmptyKey;
    m_filledSlots.clear();
    // At most half full: one cell per counted normal at the most.
    size_t size = kSmallestTable;
    while (size < capacity || size < 2 * (m_counted.size() + 1)) size *= 2;
    if (m_slots.size() < size) m_slots.assign(size, SCellSlot{kEmptyKey, -1});
    m_previousInCell.assign(m_counted.size(), -1);
    for (size_t i = 0; i < m_counted.size(); ++i) Place(i);
}
