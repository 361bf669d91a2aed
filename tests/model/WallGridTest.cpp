// The node links found through the wall grid, and through the sweep around
// each node, against the walk over every wall for every pair, on random
// levels and on the awkward cases: walls through nodes, touching ends,
// collinear walls, walls along grid lines, walls that do not block, and
// coordinates that are not finite; and the work of levels made to defeat
// the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "model/Node.h"
#include "model/NodeSight.h"
#include "model/Wall.h"
#include "model/WallGrid.h"

namespace {

struct SLevel {
    COwnedObjArray<CNode> nodes;
    COwnedObjArray<CWall> walls;

    CNode* AddNode(float x, float z) {
        auto* node = new CNode;
        node->x = x;
        node->z = z;
        nodes.Add(node);
        return node;
    }
    CWall* AddWall(float x1, float z1, float x2, float z2, int buildPart = -1) {
        auto* wall = new CWall;
        wall->x1 = x1, wall->z1 = z1, wall->x2 = x2, wall->z2 = z2, wall->buildPart = buildPart;
        walls.Add(wall);
        return wall;
    }
};

// The links by the walk over all walls, as index lists.
std::vector<std::vector<int>> AllPairsLinks(const SLevel& level) {
    std::vector<std::vector<int>> links;
    for (const CNode* node : level.nodes) {
        links.emplace_back();
        for (int j = 0; j < level.nodes.GetSize(); ++j)
            if (node->CanSee(*level.nodes.GetAt(j), level.walls)) links.back().push_back(j);
    }
    return links;
}

// The links as rebuilt, by the grid with its usual budget or (budget 0)
// every node by the sweep.
std::vector<std::vector<int>> RebuiltLinks(const SLevel& level, int64_t budget = kAutomaticSightBudget) {
    if (budget == kAutomaticSightBudget)
        CNode::RebuildLinks(level.nodes, level.walls);
    else
        BuildNodeLinks(level.nodes, level.walls, budget);
    std::vector<std::vector<int>> links;
    for (const CNode* node : level.nodes) {
        links.emplace_back();
        for (const CNode* seen : node->links) links.back().push_back(level.nodes.Find(seen));
    }
    return links;
}

// A random level: nodes anywhere, walls of mixed length (short rooms, long
// corridors), a few of them not blocking, some ends snapped onto nodes or
// onto other walls' ends.
void FillRandomLevel(SLevel& level, std::mt19937& random, int nodes, int walls, float size) {
    std::uniform_real_distribution<float> where(-size, size), length(0.0f, size / 4.0f), angle(0.0f, 6.2831853f);
    for (int i = 0; i < nodes; ++i) level.AddNode(where(random), where(random));
    for (int i = 0; i < walls; ++i) {
        float x1 = where(random), z1 = where(random);
        if (i % 17 == 0 && nodes > 0) {
            const CNode* node = level.nodes.GetAt(static_cast<int>(random() % static_cast<unsigned>(nodes)));
            x1 = node->x, z1 = node->z;
        } else if (i % 13 == 0 && i > 0) {
            const CWall* other = level.walls.GetAt(static_cast<int>(random() % static_cast<unsigned>(i)));
            x1 = other->x2, z1 = other->z2;
        }
        const float l = i % 10 == 0 ? length(random) * 4.0f : length(random), a = angle(random);
        level.AddWall(x1, z1, x1 + l * std::cos(a), z1 + l * std::sin(a), i % 29 == 0 ? -2 : -1);
    }
}

TEST(WallGridTest, RandomLevelsGiveTheLinksOfTheAllPairsWalk) {
    struct SCase { int nodes, walls; float size; };
    const SCase cases[] = {{60, 80, 100.0f}, {120, 10, 1000.0f}, {80, 300, 50.0f}, {40, 1, 10.0f}, {50, 0, 10.0f},
                           {100, 200, 0.01f}, {60, 120, 1.0e5f}};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << c.nodes << " nodes, " << c.walls
                                            << " walls, size " << c.size);
            std::mt19937 random(seed);
            SLevel level;
            FillRandomLevel(level, random, c.nodes, c.walls, c.size);
            const auto expected = AllPairsLinks(level);
            ASSERT_EQ(RebuiltLinks(level), expected);
            ASSERT_EQ(RebuiltLinks(level, 0), expected) << "sweep";
        }
    }
}

TEST(WallGridTest, AxisAlignedAndCollinearWallsOnGridLines) {
    // A maze of walls on whole coordinates: segments that run along the grid
    // lines, ends that touch, walls on one line with the segment between nodes.
    SLevel level;
    for (int x = 0; x <= 8; ++x)
        for (int z = 0; z <= 8; ++z) level.AddNode(static_cast<float>(x), static_cast<float>(z));
    for (int k = 0; k <= 8; k += 2) {
        level.AddWall(static_cast<float>(k), 0.0f, static_cast<float>(k), 3.0f);
        level.AddWall(0.0f, static_cast<float>(k), 3.0f, static_cast<float>(k));
        level.AddWall(static_cast<float>(k), 5.0f, static_cast<float>(k), 5.0f);  // zero length
    }
    level.AddWall(4.0f, 4.0f, 8.0f, 8.0f);  // along the diagonal through nodes
    EXPECT_EQ(RebuiltLinks(level), AllPairsLinks(level));
    EXPECT_EQ(RebuiltLinks(level, 0), AllPairsLinks(level)) << "sweep";
}

TEST(WallGridTest, CoordinatesThatAreNotFiniteGiveTheSameAnswer) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    SLevel level;
    std::mt19937 random(7);
    FillRandomLevel(level, random, 30, 40, 20.0f);
    level.AddNode(inf, 0.0f);
    level.AddNode(nan, 1.0f);
    level.AddNode(-inf, inf);
    level.AddWall(-inf, 0.0f, inf, 0.0f);
    level.AddWall(nan, 2.0f, 3.0f, 4.0f);
    level.AddWall(0.0f, -inf, 0.0f, 5.0f);
    level.AddWall(inf, inf, 1.0f, 1.0f);
    level.AddWall(2.0f, 2.0f, 2.0f, nan);
    EXPECT_EQ(RebuiltLinks(level), AllPairsLinks(level));
    EXPECT_EQ(RebuiltLinks(level, 0), AllPairsLinks(level)) << "sweep";
}

TEST(WallGridTest, ASegmentTestsOnlyTheWallsNearIt) {
    // 400 short walls spread over a wide level; a short look tests a handful.
    SLevel level;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            level.AddWall(static_cast<float>(i) * 10.0f, static_cast<float>(j) * 10.0f,
                          static_cast<float>(i) * 10.0f + 1.0f, static_cast<float>(j) * 10.0f);
    CWallGrid grid(level.walls);
    EXPECT_FALSE(grid.AnyWallCrosses(CVector2(55.0f, 55.0f), CVector2(58.0f, 57.0f)));
    EXPECT_LE(grid.WallTests(), 8);
    EXPECT_TRUE(grid.AnyWallCrosses(CVector2(50.5f, 45.0f), CVector2(50.5f, 55.0f)));
}

TEST(WallGridTest, LevelsThatDefeatTheGridTakeWorkOfAboutNodesTimesNodesAndWalls) {
    // Each row a level of 300 nodes and 300 walls whose walls the grid cannot
    // tell apart, so that every pair tested every wall (27 million tests);
    // the links must still be the walk's, for a few wall tests per pair.
    struct SCase {
        const char* what;
        void (*fill)(SLevel&, std::mt19937&);
    };
    const SCase cases[] = {
        {"every wall in one point",
         [](SLevel& level, std::mt19937& random) {
             std::uniform_real_distribution<float> where(0.0f, 1000.0f);
             for (int i = 0; i < 300; ++i) level.AddNode(where(random), where(random));
             for (int i = 0; i < 300; ++i) level.AddWall(500.0f, 500.0f, 500.0f, 500.0f);
         }},
        {"a bunch of walls and one far away",
         [](SLevel& level, std::mt19937& random) {
             std::uniform_real_distribution<float> where(0.0f, 1000.0f), bunch(500.0f, 501.0f);
             for (int i = 0; i < 300; ++i) level.AddNode(where(random), where(random));
             for (int i = 0; i < 299; ++i) {
                 const float x = bunch(random), z = bunch(random);
                 level.AddWall(x, z, x + 0.01f, z);
             }
             level.AddWall(0.0f, 0.0f, 0.0f, 1.0f);
         }},
        {"long walls beside a row of nodes",
         [](SLevel& level, std::mt19937&) {
             for (int i = 0; i < 300; ++i) level.AddNode(static_cast<float>(i) * 3.0f, 10.0f);
             for (int k = 0; k < 300; ++k) level.AddWall(0.0f, -0.01f * static_cast<float>(k), 1000.0f, -0.01f * static_cast<float>(k));
         }},
        {"walls with ends at infinity",
         [](SLevel& level, std::mt19937& random) {
             std::uniform_real_distribution<float> where(0.0f, 1000.0f);
             for (int i = 0; i < 300; ++i) level.AddNode(where(random), where(random));
             const float inf = std::numeric_limits<float>::infinity();
             for (int k = 0; k < 300; ++k) level.AddWall(inf, static_cast<float>(k), 0.0f, static_cast<float>(k));
         }},
        {"nodes that are not numbers",
         [](SLevel& level, std::mt19937& random) {
             std::uniform_real_distribution<float> where(0.0f, 1000.0f);
             const float nan = std::numeric_limits<float>::quiet_NaN();
             for (int i = 0; i < 300; ++i) level.AddNode(nan, where(random));
             for (int k = 0; k < 300; ++k) level.AddWall(where(random), where(random), where(random), where(random));
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(11);
        SLevel level;
        c.fill(level, random);
        const int64_t n = level.nodes.GetSize(), w = level.walls.GetSize();
        const int64_t work = BuildNodeLinks(level.nodes, level.walls);
        EXPECT_LE(work, 16 * n * (n + w)) << "work " << work;
        EXPECT_EQ(RebuiltLinks(level), AllPairsLinks(level));
    }
}

}  // namespace
