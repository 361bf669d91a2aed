#include "model/NodeSight.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "model/Node.h"
#include "model/Wall.h"
#include "model/WallGrid.h"

namespace {

constexpr double kPi = 3.141592653589793;

bool IsFinitePoint(float x, float z) { return std::isfinite(x) && std::isfinite(z); }

bool IsFiniteWall(const CWall& wall) { return IsFinitePoint(wall.x1, wall.z1) && IsFinitePoint(wall.x2, wall.z2); }

// Distance from the origin to the segment a-b.
double DistanceToSegment(double ax, double az, double bx, double bz) {
    const double dx = bx - ax, dz = bz - az;
    const double length2 = dx * dx + dz * dz;
    double t = length2 > 0.0 ? -(ax * dx + az * dz) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(ax + t * dx, az + t * dz);
}

class CNodeSight {
public:
    CNodeSight(const CObjArray<CNode>& nodes, const CObjArray<CWall>& walls, int64_t gridBudget)
        : m_nodes(nodes), m_grid(walls) {
        for (const CWall* wall : walls)
            if (wall->BlocksSight() && IsFiniteWall(*wall)) m_walls.push_back(wall);
        MeasureExtent();
        const int64_t n = nodes.GetSize(), w = static_cast<int64_t>(m_walls.size());
        m_budget = gridBudget >= 0 ? gridBudget : 4 * (n + w) + 64;
        // Beyond this size the crossing test's products overflow, and its
        // answers stop following the geometry the sweep relies on.
        m_sweepUsable = m_largest <= 1e18;
    }

    int64_t Work() const { return m_work + m_grid.WallTests(); }

    // Fills the links of node i.
    void Link(int i) {
        CNode* node = m_nodes.GetAt(i);
        const int n = m_nodes.GetSize();
        m_visible.assign(static_cast<size_t>(n), true);
        if (IsFinitePoint(node->x, node->z) && !m_walls.empty()) {
            const bool byGrid = !(m_sweepUsable && m_budget == 0) && LinkByGrid(*node);
            if (!byGrid) LinkBySweep(*node);
        }
        for (int j = 0; j < n; ++j)
            if (m_visible[static_cast<size_t>(j)]) node->links.Add(m_nodes.GetAt(j));
    }

private:
    // The largest coordinate and the margin, from the nodes and walls.
    void MeasureExtent() {
        double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        bool any = false;
        auto add = [&](float x, float z) {
            if (!IsFinitePoint(x, z)) return;
            minX = any ? std::min<double>(minX, x) : x, maxX = any ? std::max<double>(maxX, x) : x;
            minZ = any ? std::min<double>(minZ, z) : z, maxZ = any ? std::max<double>(maxZ, z) : z;
            m_largest = std::max({m_largest, std::fabs(double(x)), std::fabs(double(z))});
            any = true;
        };
        for (const CNode* node : m_nodes) add(node->x, node->z);
        for (const CWall* wall : m_walls) add(wall->x1, wall->z1), add(wall->x2, wall->z2);
        // Far wider than the crossing test's single-precision rounding.
        m_margin = 1e-4 * std::max(maxX - minX, maxZ - minZ) + 1e-5 * m_largest + 1e-6;
    }

    // The grid's answers for node's pairs, until the budget is spent: true
    // when they are all in m_visible, false when the sweep must decide.
    bool LinkByGrid(const CNode& node) {
        const int64_t start = m_grid.WallTests();
        const CVector2 from(node.x, node.z);
        for (int j = 0; j < m_nodes.GetSize(); ++j) {
            const CNode* other = m_nodes.GetAt(j);
            if (!IsFinitePoint(other->x, other->z)) continue;
            m_visible[static_cast<size_t>(j)] = !m_grid.AnyWallCrosses(from, CVector2(other->x, other->z));
            if (m_sweepUsable && m_grid.WallTests() - start > m_budget) {
                m_visible.assign(m_visible.size(), true);
                return false;
            }
        }
        return true;
    }

    // A wall's place around the node: the angles it covers and its distance.
    struct SEvent {
        double angle;
        int kind;  // 0 a wall comes in, 1 a node is asked about, 2 a wall goes out
        int index;
        bool operator<(const SEvent& o) const { return angle != o.angle ? angle < o.angle : kind < o.kind; }
    };

    void LinkBySweep(const CNode& node) {
        const double px = node.x, pz = node.z;
        m_events.clear();
        m_near.clear();
        m_distance.assign(m_walls.size(), 0.0);
        for (int w = 0; w < static_cast<int>(m_walls.size()); ++w) PlaceWall(w, px, pz);
        for (int j = 0; j < m_nodes.GetSize(); ++j) {
            const CNode* other = m_nodes.GetAt(j);
            if (!IsFinitePoint(other->x, other->z)) continue;
            // -pi and pi are one direction: the sweep asks at pi.
            double angle = std::atan2(double(other->z) - pz, double(other->x) - px);
            if (angle == -kPi) angle = kPi;
            m_events.push_back({angle, 1, j});
        }
        std::sort(m_events.begin(), m_events.end());
        std::sort(m_near.begin(), m_near.end());
        std::set<std::pair<double, int>> active;  // walls covering the sweep's angle, nearest first
        const CVector2 from(node.x, node.z);
        for (const SEvent& event : m_events) {
            if (event.kind == 0) {
                active.emplace(m_distance[static_cast<size_t>(event.index)], event.index);
            } else if (event.kind == 2) {
                active.erase({m_distance[static_cast<size_t>(event.index)], event.index});
            } else {
                const CNode* other = m_nodes.GetAt(event.index);
                const CVector2 to(other->x, other->z);
                const double reach = std::hypot(double(other->x) - px, double(other->z) - pz) + m_margin;
                m_visible[static_cast<size_t>(event.index)] = !AnyCrosses(m_near, from, to, reach) &&
                                                              !AnyCrosses(active, from, to, reach);
            }
        }
    }

    // Tests the walls of the list, nearest first, up to the reach.
    template <class List>
    bool AnyCrosses(const List& walls, const CVector2& from, const CVector2& to, double reach) {
        for (const auto& [distance, w] : walls) {
            if (distance > reach) return false;
            ++m_work;
            if (m_walls[static_cast<size_t>(w)]->CrossesGroundSegment(from, to)) return true;
        }
        return false;
    }

    // Adds wall w's events as seen from (px, pz), or lists it as near.
    void PlaceWall(int w, double px, double pz) {
        ++m_work;
        const CWall& wall = *m_walls[static_cast<size_t>(w)];
        const double ax = double(wall.x1) - px, az = double(wall.z1) - pz;
        const double bx = double(wall.x2) - px, bz = double(wall.z2) - pz;
        const double distance = DistanceToSegment(ax, az, bx, bz);
        m_distance[static_cast<size_t>(w)] = distance;
        if (distance <= m_margin) {
            // Around the node itself: a candidate in every direction.
            m_near.emplace_back(distance, w);
            return;
        }
        const double ta = std::atan2(az, ax), tb = std::atan2(bz, bx);
        double turn = tb - ta;
        if (turn > kPi) turn -= 2 * kPi;
        if (turn < -kPi) turn += 2 * kPi;
        // Widened by the angle the margin takes at the wall's distance.
        const double pad = std::asin(std::min(1.0, m_margin / distance)) + 1e-9;
        double low = (turn >= 0 ? ta : tb) - pad;
        const double width = std::fabs(turn) + 2 * pad;
        if (width >= 2 * kPi) {
            m_events.push_back({-kPi, 0, w});
            m_events.push_back({kPi, 2, w});
            return;
        }
        if (low < -kPi) low += 2 * kPi;
        const double high = low + width;
        m_events.push_back({low, 0, w});
        if (high <= kPi) {
            m_events.push_back({high, 2, w});
        } else {
            // Across the angle pi: the part from -pi is swept first.
            m_events.push_back({kPi, 2, w});
            m_events.push_back({-kPi, 0, w});
            m_events.push_back({high - 2 * kPi, 2, w});
        }
    }

    const CObjArray<CNode>& m_nodes;
    CWallGrid m_grid;
    std::vector<const CWall*> m_walls;  // sight-blocking, finite
    double m_largest = 0.0;
    double m_margin = 0.0;
    int64_t m_budget = 0;
    bool m_sweepUsable = true;
    int64_t m_work = 0;
    std::vector<bool> m_visible;
    std::vector<SEvent> m_events;
    std::vector<std::pair<double, int>> m_near;
    std::vector<double> m_distance;
};

}  // namespace

int64_t BuildNodeLinks(const CObjArray<CNode>& nodes, const CObjArray<CWall>& walls, int64_t gridBudget) {
    for (CNode* node : nodes) node->links.RemoveAll();
    CNodeSight sight(nodes, walls, gridBudget);
    for (int i = 0; i < nodes.GetSize(); ++i) sight.Link(i);
    return sight.Work();
}
