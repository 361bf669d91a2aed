// The clustering of Weld By Distance over a uniform grid of cells a little
// more than twice the distance wide: whatever the distance test accepts
// (after float rounding) lies in the cell of the centre or in the neighbour
// on the side of the cell's half the centre is in, along each axis, so a
// cluster looks at the vertices of 8 cells instead of the whole list.
//
// The cells live in a list sorted by cell (z, then y, then x), each cell's
// vertices side by side, found by a radix sort of the cell keys; every row
// of cells (equal y and z) knows its neighbouring rows. A walk over a model
// whose list runs through space in some order then reads these arrays front
// to back instead of jumping through a hash table, which at a hundred
// thousand vertices no longer fits in the cache. A vertex that a cluster
// moves into another cell joins a chain of that cell's newcomers; only when
// no vertex started in that cell does it go to a small hash grid, which a
// look-up visits only while it holds any.
#include "document/WeldClusters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {

struct SCell {
    int64_t c[3];
    bool operator==(const SCell& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
    // The sorted list's order: z, then y, then x.
    bool operator<(const SCell& o) const {
        if (c[2] != o.c[2]) return c[2] < o.c[2];
        if (c[1] != o.c[1]) return c[1] < o.c[1];
        return c[0] < o.c[0];
    }
};

// A NaN coordinate is never within any distance: such a vertex neither
// joins nor gathers a cluster, and has no cell.
bool IsUnkeyed(const CVector3& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

// Which cell a position lies in.
class CCellGeometry {
public:
    explicit CCellGeometry(float distance) : m_cell(static_cast<double>(distance) * 2.02) {}

    // side[axis] is the neighbour (-1 or +1) on the side of the cell's half p lies in.
    SCell CellOf(const CVector3& p, int side[3]) const {
        return SCell{{AxisIndex(p.x, side[0]), AxisIndex(p.y, side[1]), AxisIndex(p.z, side[2])}};
    }
    SCell CellOf(const CVector3& p) const {
        int side[3];
        return CellOf(p, side);
    }

private:
    // The cell index along one axis. Far from the origin, relative to the
    // cell size, neighbouring floats lie many cells apart and only equal
    // coordinates can be within the distance, so the coordinate's own bits
    // serve as the index there (in a range the small indices never reach).
    int64_t AxisIndex(float value, int& side) const {
        const double scaled = static_cast<double>(value) / m_cell;
        const double index = std::floor(scaled);
        side = scaled - index < 0.5 ? -1 : 1;
        if (std::fabs(index) < 4503599627370496.0)  // 2^52
            return static_cast<int64_t>(index);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return (int64_t{1} << 60) + static_cast<int64_t>(bits);
    }

    double m_cell;
};

// The 8 cells around a position: the centre's cell and its neighbours on
// the sides of the halves the position lies in.
struct SNeighbourhood {
    SCell centre;
    int side[3];
};

// A hash grid of the vertices that moved out of their sorted cell: cells in
// one open-addressed table (growing with use), each heading a chain of its
// vertices linked through their indices.
class CMovedGrid {
public:
    // count is the number of vertices; the per-vertex links are made when the first one comes.
    explicit CMovedGrid(int count) : m_count(static_cast<size_t>(count)), m_slots(16) {}

    bool IsEmpty() const { return m_used == 0; }

    // Files the vertex under its new position (nowhere for a NaN position).
    void Place(int index, const SCell& cell, bool hasCell) {
        if (m_slotOf.empty()) {
            if (!hasCell) return;
            m_next.assign(m_count, -1);
            m_slotOf.assign(m_count, -1);
        }
        const int slot = m_slotOf[static_cast<size_t>(index)];
        if (slot >= 0 && hasCell && m_slots[static_cast<size_t>(slot)].key == cell) return;
        if (slot >= 0) Unlink(index, slot);
        if (hasCell) Link(index, SlotFor(cell));
    }

    // Every index filed in the 8 cells around a position.
    void Gather(const SNeighbourhood& around, std::vector<int>& out) const {
        for (int i = 0; i < 8; ++i) {
            const SCell cell{{around.centre.c[0] + ((i & 1) != 0 ? around.side[0] : 0),
                              around.centre.c[1] + ((i & 2) != 0 ? around.side[1] : 0),
                              around.centre.c[2] + ((i & 4) != 0 ? around.side[2] : 0)}};
            const int slot = FindSlot(cell);
            if (slot < 0) continue;
            for (int m = m_slots[static_cast<size_t>(slot)].head; m >= 0; m = m_next[static_cast<size_t>(m)])
                out.push_back(m);
        }
    }

private:
    struct SSlot {
        SCell key{};
        int head = -1;
        bool used = false;
    };

    static size_t Hash(const SCell& cell) {
        uint64_t h = static_cast<uint64_t>(cell.c[0]) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(cell.c[1]) * 0xC2B2AE3D27D4EB4Full ^
                     static_cast<uint64_t>(cell.c[2]) * 0x165667B19E3779F9ull;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }

    // The slot holding cell, or -1.
    int FindSlot(const SCell& cell) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = Hash(cell) & mask;; slot = (slot + 1) & mask) {
            const SSlot& entry = m_slots[slot];
            if (!entry.used) return -1;
            if (entry.key == cell) return static_cast<int>(slot);
        }
    }

    // The slot holding cell, made when missing (the table doubles past half full).
    int SlotFor(const SCell& cell) {
        if (const int found = FindSlot(cell); found >= 0) return found;
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        const size_t mask = m_slots.size() - 1;
        size_t slot = Hash(cell) & mask;
        while (m_slots[slot].used) slot = (slot + 1) & mask;
        m_slots[slot].key = cell;
        m_slots[slot].used = true;
        ++m_used;
        return static_cast<int>(slot);
    }

    void Grow() {
        std::vector<SSlot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const SSlot& entry : old) {
            if (!entry.used) continue;
            size_t slot = Hash(entry.key) & mask;
            while (m_slots[slot].used) slot = (slot + 1) & mask;
            m_slots[slot] = entry;
            for (int m = entry.head; m >= 0; m = m_next[static_cast<size_t>(m)])
                m_slotOf[static_cast<size_t>(m)] = static_cast<int>(slot);
        }
    }

    void Link(int index, int slot) {
        SSlot& entry = m_slots[static_cast<size_t>(slot)];
        m_next[static_cast<size_t>(index)] = entry.head;
        entry.head = index;
        m_slotOf[static_cast<size_t>(index)] = slot;
    }

    void Unlink(int index, int slot) {
        int* link = &m_slots[static_cast<size_t>(slot)].head;
        while (*link != index) link = &m_next[static_cast<size_t>(*link)];
        *link = m_next[static_cast<size_t>(index)];
        m_slotOf[static_cast<size_t>(index)] = -1;
    }

    size_t m_count;
    std::vector<int> m_next;    // the next vertex in the same cell, -1 at the end
    std::vector<int> m_slotOf;  // the slot of each vertex's cell, -1 for none
    std::vector<SSlot> m_slots;
    size_t m_used = 0;
};

// The keyed vertices sorted by cell.
struct SCellList {
    std::vector<int> vertexOfSlot;  // list indices, by cell and within a cell by list index
    std::vector<SCell> keys;        // the cells in order
    std::vector<int> start;         // each cell's first place in vertexOfSlot, then its end
};

// Sorts the elements by the bits [low, low + count) of key(element), least
// significant digit first; each pass is stable, so elements with equal bits
// keep their order.
template <class Element, class Key>
void RadixSort(std::vector<Element>& elements, int low, int count, Key key) {
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    std::vector<Element> to(elements.size());
    std::vector<size_t> counts(kBuckets);
    for (int shift = low; shift < low + count; shift += kDigitBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const Element& e : elements) ++counts[(key(e) >> shift) & (kBuckets - 1)];
        size_t sum = 0;
        for (size_t& c : counts) sum += std::exchange(c, sum);
        for (const Element& e : elements) to[counts[(key(e) >> shift) & (kBuckets - 1)]++] = e;
        elements.swap(to);
    }
}

// Appends one sorted vertex to the list, opening a cell when its key differs from the last one's.
void AddToCellList(SCellList& list, int vertex, const SCell& key) {
    if (list.keys.empty() || !(list.keys.back() == key)) {
        list.keys.push_back(key);
        list.start.push_back(static_cast<int>(list.vertexOfSlot.size()));
    }
    list.vertexOfSlot.push_back(vertex);
}

// Sorts the keyed vertices by cell. When every coordinate lies in the range
// of small cell indices and the cells' index ranges pack into 64 bits (any
// model of ordinary size and spread), a least-significant-digit radix sort
// of packed keys does it in a few streaming passes; otherwise a comparison
// sort.
SCellList SortIntoCells(const CCellGeometry& geometry, const std::vector<CVector3>& positions) {
    SCellList list;
    float lowest[3] = {}, highest[3] = {};
    size_t keyed = 0;
    for (const CVector3& p : positions) {
        if (IsUnkeyed(p)) continue;
        for (int a = 0; a < 3; ++a) {
            lowest[a] = keyed == 0 ? p[a] : std::min(lowest[a], p[a]);
            highest[a] = keyed == 0 ? p[a] : std::max(highest[a], p[a]);
        }
        ++keyed;
    }
    list.vertexOfSlot.reserve(keyed);
    // Cell indices grow with the coordinate while they stay below 2^52.
    const SCell low = geometry.CellOf(CVector3(lowest[0], lowest[1], lowest[2]));
    const SCell high = geometry.CellOf(CVector3(highest[0], highest[1], highest[2]));
    int bits[3];
    bool small = true;
    for (int a = 0; a < 3; ++a) {
        constexpr int64_t kSmall = int64_t{1} << 52;
        small = small && low.c[a] > -kSmall && low.c[a] < kSmall && high.c[a] > -kSmall && high.c[a] < kSmall;
        const uint64_t span = static_cast<uint64_t>(high.c[a]) - static_cast<uint64_t>(low.c[a]);
        bits[a] = span == 0 ? 0 : 64 - __builtin_clzll(span);
    }
    const int keyBits = bits[0] + bits[1] + bits[2];
    if (keyed == 0) return list;
    if (!small || keyBits > 64) {
        struct SEntry {
            SCell key;
            int vertex;
        };
        std::vector<SEntry> entries;
        entries.reserve(keyed);
        for (size_t i = 0; i < positions.size(); ++i)
            if (!IsUnkeyed(positions[i])) entries.push_back(SEntry{geometry.CellOf(positions[i]), static_cast<int>(i)});
        std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
            return a.key == b.key ? a.vertex < b.vertex : a.key < b.key;
        });
        for (const SEntry& e : entries) AddToCellList(list, e.vertex, e.key);
    } else {
        // z in the high bits, x in the low ones: the packed order is the cells' order.
        auto pack = [&](const SCell& key) {
            uint64_t packed = 0;
            for (int a = 0, shift = 0; a < 3; shift += bits[a], ++a)
                if (shift < 64) packed |= static_cast<uint64_t>(key.c[a] - low.c[a]) << shift;
            return packed;
        };
        auto unpack = [&](uint64_t packed) {
            SCell key{};
            for (int a = 0, shift = 0; a < 3; shift += bits[a], ++a) {
                const uint64_t field = shift < 64 ? packed >> shift : 0;
                key.c[a] = low.c[a] + static_cast<int64_t>(bits[a] < 64 ? field & ((uint64_t{1} << bits[a]) - 1) : field);
            }
            return key;
        };
        // Sorts elements made by make(packed key, list index) on the bits
        // [lowBit, lowBit + keyBits) of key(element); split(element) gives
        // back the list index and the packed key.
        auto sortPacked = [&](auto make, int lowBit, auto key, auto split) {
            std::vector<decltype(make(uint64_t{0}, size_t{0}))> elements;
            elements.reserve(keyed);
            for (size_t i = 0; i < positions.size(); ++i)
                if (!IsUnkeyed(positions[i])) elements.push_back(make(pack(geometry.CellOf(positions[i])), i));
            RadixSort(elements, lowBit, keyBits, key);
            for (const auto& element : elements) {
                const auto [vertex, packed] = split(element);
                AddToCellList(list, vertex, unpack(packed));
            }
        };
        const int vertexBits = 64 - __builtin_clzll(static_cast<uint64_t>(positions.size()) | 1);
        const uint64_t vertexMask = (uint64_t{1} << vertexBits) - 1;
        if (keyBits + vertexBits <= 64) {
            // Key and list index in one word: half the bytes to move per pass.
            sortPacked([&](uint64_t packed, size_t i) { return packed << vertexBits | i; }, vertexBits,
                       [](uint64_t word) { return word; },
                       [&](uint64_t word) { return std::pair(static_cast<int>(word & vertexMask), word >> vertexBits); });
        } else {
            struct SPacked {
                uint64_t key;
                int vertex;
            };
            sortPacked([](uint64_t packed, size_t i) { return SPacked{packed, static_cast<int>(i)}; }, 0,
                       [](const SPacked& p) { return p.key; },
                       [](const SPacked& p) { return std::pair(p.vertex, p.key); });
        }
    }
    list.start.push_back(static_cast<int>(list.vertexOfSlot.size()));
    return list;
}

// A member of a cluster: list index and position.
struct SMember {
    int vertex;
    CVector3 position;
};

// The vertices filed by cell as described at the top, with the positions
// of the clustering's walk.
class CClusterIndex {
public:
    CClusterIndex(float distance, std::vector<CVector3> start)
        : m_geometry(distance),
          m_positions(std::move(start)),
          m_cellOf(m_positions.size(), -1),
          m_slotOf(m_positions.size(), -1),
          m_moved(static_cast<int>(m_positions.size())) {
        const std::vector<CVector3>& positions = m_positions;
        SCellList sorted = SortIntoCells(m_geometry, positions);
        m_vertexOfSlot = std::move(sorted.vertexOfSlot);
        m_keys = std::move(sorted.keys);
        m_start = std::move(sorted.start);
        m_slotPosition.resize(m_vertexOfSlot.size());
        for (size_t c = 0; c < m_keys.size(); ++c)
            for (int s = m_start[c]; s < m_start[c + 1]; ++s) {
                const int v = m_vertexOfSlot[static_cast<size_t>(s)];
                m_slotPosition[static_cast<size_t>(s)] = positions[static_cast<size_t>(v)];
                m_slotOf[static_cast<size_t>(v)] = s;
                m_cellOf[static_cast<size_t>(v)] = static_cast<int>(c);
            }
        m_joinedHead.assign(m_keys.size(), -1);
        m_joinedNext.assign(positions.size(), -1);

        // The cells in rows of equal y and z, and each row's neighbouring
        // rows (y + dy, z + dz). Shifting every row by one offset keeps
        // their order, so one merge-like pass per offset finds them.
        m_rowOfCell.resize(m_keys.size());
        for (size_t c = 0; c < m_keys.size(); ++c) {
            if (c == 0 || !SameRow(m_keys[c], m_keys[c - 1])) m_rowStart.push_back(static_cast<int>(c));
            m_rowOfCell[c] = static_cast<int>(m_rowStart.size()) - 1;
        }
        const size_t rows = m_rowStart.size();
        m_rowStart.push_back(static_cast<int>(m_keys.size()));
        m_rowNeighbour.resize(rows * 9);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy) {
                size_t found = 0;
                for (size_t r = 0; r < rows; ++r) {
                    const SCell target = RowTarget(RowKey(r), dy, dz);
                    while (found < rows && RowBefore(RowKey(found), target)) ++found;
                    m_rowNeighbour[r * 9 + RowNumber(dy, dz)] =
                        found < rows && SameRow(RowKey(found), target) ? static_cast<int>(found) : -1;
                }
            }
    }

    const CVector3& Position(int vertex) const { return m_positions[static_cast<size_t>(vertex)]; }
    const std::vector<CVector3>& Positions() const { return m_positions; }

    // Every other vertex strictly closer than distance to the position of
    // centre, in list order.
    void Gather(int centre, float distance, std::vector<SMember>& out, std::vector<int>& scratch) {
        out.clear();
        m_aroundCount = 0;
        const CVector3 p = Position(centre);
        if (IsUnkeyed(p)) return;
        SNeighbourhood around;
        around.centre = m_geometry.CellOf(p, around.side);
        const int cell = m_cellOf[static_cast<size_t>(centre)];
        const int row = cell >= 0 ? m_rowOfCell[static_cast<size_t>(cell)] : -1;
        const int64_t x = around.centre.c[0];
        for (int dz : {0, around.side[2]})
            for (int dy : {0, around.side[1]}) {
                const int other = row >= 0 ? m_rowNeighbour[static_cast<size_t>(row) * 9 + RowNumber(dy, dz)]
                                           : FindRow(RowTarget(around.centre, dy, dz));
                if (other < 0) continue;
                // The row's cells from x - 1 on: in the centre's own row its
                // cell or the one before, elsewhere a binary search.
                const size_t begin = static_cast<size_t>(m_rowStart[static_cast<size_t>(other)]);
                const size_t end = static_cast<size_t>(m_rowStart[static_cast<size_t>(other) + 1]);
                size_t k = static_cast<size_t>(cell);
                if (other != row)
                    k = static_cast<size_t>(std::partition_point(m_keys.begin() + static_cast<ptrdiff_t>(begin),
                                                                 m_keys.begin() + static_cast<ptrdiff_t>(end),
                                                                 [x](const SCell& key) { return key.c[0] < x - 1; }) -
                                            m_keys.begin());
                else if (k > begin && m_keys[k - 1].c[0] == x - 1)
                    --k;
                for (; k < end && m_keys[k].c[0] <= x + 1; ++k) {
                    if (m_keys[k].c[0] != x && m_keys[k].c[0] != x + around.side[0]) continue;
                    m_around[m_aroundCount++] = static_cast<int>(k);
                    for (int s = m_start[k]; s < m_start[k + 1]; ++s) {
                        // A vertex that left its place holds NaN here and fails the test.
                        const CVector3& q = m_slotPosition[static_cast<size_t>(s)];
                        const int v = m_vertexOfSlot[static_cast<size_t>(s)];
                        if (v != centre && distance > Distance(q, p)) out.push_back(SMember{v, q});
                    }
                    for (int v = m_joinedHead[k]; v >= 0; v = m_joinedNext[static_cast<size_t>(v)]) {
                        const CVector3& q = Position(v);
                        if (v != centre && distance > Distance(q, p)) out.push_back(SMember{v, q});
                    }
                }
            }
        if (!m_moved.IsEmpty()) {
            scratch.clear();
            m_moved.Gather(around, scratch);
            for (int v : scratch) {
                const CVector3& q = Position(v);
                if (v != centre && distance > Distance(q, p)) out.push_back(SMember{v, q});
            }
        }
        std::sort(out.begin(), out.end(), [](const SMember& a, const SMember& b) { return a.vertex < b.vertex; });
    }

    // Moves the centre and the members of its cluster to their mean,
    // refiling those that this takes into another cell.
    void MoveCluster(int centre, const std::vector<SMember>& members, const CVector3& mean) {
        const bool hasCell = !IsUnkeyed(mean);
        const SCell cell = hasCell ? m_geometry.CellOf(mean) : SCell{};
        int found = -2;  // the sorted cell of the mean, looked up when first needed
        auto move = [&](int vertex) {
            m_positions[static_cast<size_t>(vertex)] = mean;
            int& filed = m_cellOf[static_cast<size_t>(vertex)];
            if (filed >= 0) {
                const bool same = hasCell && m_keys[static_cast<size_t>(filed)] == cell;
                int& slot = m_slotOf[static_cast<size_t>(vertex)];
                if (slot >= 0) {
                    if (same) {
                        m_slotPosition[static_cast<size_t>(slot)] = mean;
                        return;
                    }
                    const float nan = std::numeric_limits<float>::quiet_NaN();
                    m_slotPosition[static_cast<size_t>(slot)] = CVector3(nan, nan, nan);
                    slot = -1;
                } else {
                    if (same) return;
                    Unjoin(vertex, filed);
                }
                filed = -1;
            }
            if (found == -2) found = hasCell ? FindCell(cell) : -1;
            if (found < 0) {
                m_moved.Place(vertex, cell, hasCell);
                return;
            }
            m_moved.Place(vertex, cell, false);
            m_joinedNext[static_cast<size_t>(vertex)] = m_joinedHead[static_cast<size_t>(found)];
            m_joinedHead[static_cast<size_t>(found)] = vertex;
            filed = found;
        };
        move(centre);
        for (const SMember& m : members) move(m.vertex);
    }

    // The distance between two points as the clustering measures it: squared
    // differences summed in single precision, square root rounded to single.
    static float Distance(const CVector3& a, const CVector3& b) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        const float sum = dx * dx + dy * dy + dz * dz;
        return std::sqrt(sum);
    }

private:
    // The sorted cell with that key, or -1: usually one the last Gather
    // visited, as a cluster's mean lies near its centre.
    int FindCell(const SCell& key) const {
        for (int i = 0; i < m_aroundCount; ++i)
            if (m_keys[static_cast<size_t>(m_around[i])] == key) return m_around[i];
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        return at != m_keys.end() && *at == key ? static_cast<int>(at - m_keys.begin()) : -1;
    }

    void Unjoin(int vertex, int cell) {
        int* link = &m_joinedHead[static_cast<size_t>(cell)];
        while (*link != vertex) link = &m_joinedNext[static_cast<size_t>(*link)];
        *link = m_joinedNext[static_cast<size_t>(vertex)];
    }

    static int RowNumber(int dy, int dz) { return (dz + 1) * 3 + (dy + 1); }
    static bool SameRow(const SCell& a, const SCell& b) { return a.c[1] == b.c[1] && a.c[2] == b.c[2]; }
    // Whether a's row comes before b's.
    static bool RowBefore(const SCell& a, const SCell& b) { return a.c[2] != b.c[2] ? a.c[2] < b.c[2] : a.c[1] < b.c[1]; }
    // The key of a row's first cell.
    const SCell& RowKey(size_t row) const { return m_keys[static_cast<size_t>(m_rowStart[row])]; }
    // The row holding key's y and z, or -1.
    int FindRow(const SCell& key) const {
        const size_t rows = m_rowStart.size() - 1;
        size_t first = 0, count = rows;
        while (count > 0) {
            const size_t half = count / 2;
            if (RowBefore(RowKey(first + half), key)) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first < rows && SameRow(RowKey(first), key) ? static_cast<int>(first) : -1;
    }
    static SCell RowTarget(const SCell& key, int dy, int dz) {
        return SCell{{key.c[0] - 1, key.c[1] + dy, key.c[2] + dz}};
    }

    CCellGeometry m_geometry;
    std::vector<CVector3> m_positions;  // every vertex's current position, by list index
    std::vector<int> m_cellOf;          // each vertex's sorted cell, -1 for none (NaN, or in m_moved)
    std::vector<int> m_slotOf;          // its place in the sorted list, -1 once it left that place
    std::vector<int> m_joinedHead;      // per sorted cell: the first vertex that moved into it, -1 for none
    std::vector<int> m_joinedNext;      // the next vertex that moved into the same cell, -1 at the end
    int m_around[8] = {};               // the sorted cells the last Gather visited
    int m_aroundCount = 0;
    std::vector<SCell> m_keys;          // the sorted cells
    std::vector<int> m_start;           // each cell's first place in the sorted list, then the list's end
    std::vector<int> m_rowOfCell;       // the row of each cell
    std::vector<int> m_rowStart;        // each row's first cell, then the end
    std::vector<int> m_rowNeighbour;    // per row and offset (dy, dz): that row, -1 for none
    std::vector<int> m_vertexOfSlot;    // the sorted list: list indices
    std::vector<CVector3> m_slotPosition;  // and their positions, NaN once moved out of the cell
    CMovedGrid m_moved;
};

}  // namespace

void PullClustersTogether(const CVertexArray& list, float distance) {
    // No distance is below 0 (or below a NaN): nothing would move.
    if (!(distance > 0.0f)) return;
    const int count = list.GetSize();
    std::vector<CVector3> start(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) start[static_cast<size_t>(i)] = list.GetAt(i)->GetPosition();
    CClusterIndex index(distance, std::move(start));

    std::vector<char> moved(static_cast<size_t>(count), 0);
    std::vector<SMember> members;
    std::vector<int> scratch;
    for (int e = 0; e < count; ++e) {
        index.Gather(e, distance, members, scratch);
        // A cluster of one would move its vertex onto itself.
        if (members.empty()) continue;
        CVector3 sum = index.Position(e);
        for (const SMember& m : members) sum += m.position;
        const CVector3 mean = sum / static_cast<float>(members.size() + 1);
        index.MoveCluster(e, members, mean);
        moved[static_cast<size_t>(e)] = 1;
        for (const SMember& m : members) moved[static_cast<size_t>(m.vertex)] = 1;
    }
    const std::vector<CVector3>& positions = index.Positions();
    for (int i = 0; i < count; ++i)
        if (moved[static_cast<size_t>(i)] != 0) list.GetAt(i)->SetPosition(positions[static_cast<size_t>(i)]);
}
