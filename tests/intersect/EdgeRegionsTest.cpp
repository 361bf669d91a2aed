// Regions of triangles joined by shared edges, as the Intersect command's
// sorting gathers them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "intersect/EdgeRegions.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

using CRegions = std::vector<std::vector<int>>;
using CPairs = std::set<std::pair<int, int>>;

struct SCase {
    const char* name;
    std::vector<std::array<int, 3>> corners;  // vertex numbers per triangle
    CPairs refused;                           // pairs join says no to
    CRegions regions;
    CPairs asked;  // every pair join must be asked about, each once
    size_t joinedBelow = 0;  // pairs of triangles below this are joined unasked
};

class EdgeRegionsTest : public ::testing::TestWithParam<SCase> {};

TEST_P(EdgeRegionsTest, JoinsTrianglesAcrossSharedEdgesOnly) {
    const SCase& c = GetParam();
    int vertexCount = 8;
    for (const auto& corners : c.corners)
        for (const int n : corners) vertexCount = std::max(vertexCount, n + 1);
    std::vector<std::unique_ptr<CVertex>> vertices;
    for (int i = 0; i < vertexCount; ++i) {
        vertices.push_back(std::make_unique<CVertex>(static_cast<float>(i), 0.0f, 0.0f, false));
        vertices.back()->listIndex = 70 + i;  // another pass's numbers, kept
    }
    std::vector<std::unique_ptr<CTriangle>> owned;
    std::vector<CTriangle*> triangles;
    for (const auto& [a, b, d] : c.corners) {
        // Corners set directly: no vertex keeps a link to these test triangles.
        owned.push_back(std::make_unique<CTriangle>());
        owned.back()->vertices[0] = vertices[static_cast<size_t>(a)].get();
        owned.back()->vertices[1] = vertices[static_cast<size_t>(b)].get();
        owned.back()->vertices[2] = vertices[static_cast<size_t>(d)].get();
        triangles.push_back(owned.back().get());
    }
    std::vector<std::pair<int, int>> asked;
    const CRegions regions = EdgeRegions(triangles, [&](int a, int b, const CVertex* u, const CVertex* v) {
        EXPECT_LT(a, b);
        EXPECT_TRUE(triangles[static_cast<size_t>(a)]->HasVertex(u) && triangles[static_cast<size_t>(a)]->HasVertex(v));
        EXPECT_TRUE(triangles[static_cast<size_t>(b)]->HasVertex(u) && triangles[static_cast<size_t>(b)]->HasVertex(v));
        asked.emplace_back(a, b);
        return c.refused.count({a, b}) == 0;
    }, c.joinedBelow);
    EXPECT_EQ(regions, c.regions);
    EXPECT_EQ(CPairs(asked.begin(), asked.end()), c.asked);
    EXPECT_EQ(asked.size(), c.asked.size()) << "a pair was asked twice";
    for (int i = 0; i < vertexCount; ++i) EXPECT_EQ(vertices[static_cast<size_t>(i)]->listIndex, 70 + i);
    for (auto& t : owned) t->vertices[0] = t->vertices[1] = t->vertices[2] = nullptr;
}

// A strip of four triangles over vertices 0..5: 0-1-2, 1-3-2, 2-3-4, 3-5-4.
const std::vector<std::array<int, 3>> kStrip = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};

// A closed fan of 20 triangles around vertex 0 (a pole), rim 1..20:
// triangle t is 0-(t+1)-(t+2), the last wrapping to 1; t and t+1 share 0-(t+2).
constexpr int kPoleFan = 20;
std::vector<std::array<int, 3>> PoleFan(int count = kPoleFan) {
    std::vector<std::array<int, 3>> corners;
    for (int t = 0; t < count; ++t) corners.push_back({0, t + 1, (t + 1) % count + 1});
    return corners;
}
CPairs PoleFanNeighbours(int count = kPoleFan) {
    CPairs pairs{{0, count - 1}};
    for (int t = 0; t + 1 < count; ++t) pairs.insert({t, t + 1});
    return pairs;
}
// The triangles with their corners turned round by steps places (the same faces).
std::vector<std::array<int, 3>> Rotated(std::vector<std::array<int, 3>> corners, int steps) {
    for (auto& c : corners) std::rotate(c.begin(), c.begin() + steps, c.end());
    return corners;
}
// The regions of a pole fan of count triangles parted at edges 4-5 and 14-15.
CRegions PoleFanParted(int count) {
    CRegions regions(2);
    for (int t = 0; t < count; ++t) regions[t >= 5 && t <= 14 ? 1 : 0].push_back(t);
    return regions;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeRegionsTest,
    ::testing::Values(
        SCase{"StripIsOneRegion", kStrip, {}, {{0, 1, 2, 3}}, {{0, 1}, {1, 2}, {2, 3}}},
        SCase{"RefusedEdgeParts", kStrip, {{1, 2}}, {{0, 1}, {2, 3}}, {{0, 1}, {1, 2}, {2, 3}}},
        // Triangles meeting at one corner only (a bow tie) are not joined.
        SCase{"CornerIsNoEdge", {{0, 1, 2}, {0, 3, 4}, {5, 6, 7}}, {}, {{0}, {1}, {2}}, {}},
        // Three triangles on one edge: each pair is asked.
        SCase{"ThreeOnOneEdge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, {{0, 1}}, {{0, 1, 2}}, {{0, 1}, {0, 2}, {1, 2}}},
        // A triangle with a corner twice shares its one real edge.
        SCase{"RepeatedCorner", {{0, 1, 2}, {1, 0, 0}, {5, 5, 5}}, {}, {{0, 1}, {2}}, {{0, 1}}},
        // Pairs both below joinedBelow are joined without asking, even where join would refuse.
        SCase{"JoinedBelowAreNotAsked", kStrip, {{1, 2}, {2, 3}}, {{0, 1, 2}, {3}}, {{2, 3}}, 3},
        SCase{"JoinedBelowOnOneEdge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, {{0, 1}, {0, 2}, {1, 2}}, {{0, 1}, {2}},
              {{0, 2}, {1, 2}}, 2},
        // Around a pole of many triangles each neighbour pair is found once, and refusals part the fan.
        SCase{"PoleOfManyTriangles", PoleFan(), {{4, 5}, {14, 15}},
              {{0, 1, 2, 3, 4, 15, 16, 17, 18, 19}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}, PoleFanNeighbours()},
        // So too where the pole's list is long (a corner of many triangles), and with
        // the fan's triangles starting at the rim, the pole their second or third corner.
        SCase{"PoleOfSeventyTriangles", PoleFan(70), {{4, 5}, {14, 15}}, PoleFanParted(70), PoleFanNeighbours(70)},
        SCase{"PoleSecondOfSeventy", Rotated(PoleFan(70), 1), {{4, 5}, {14, 15}}, PoleFanParted(70), PoleFanNeighbours(70)},
        SCase{"PoleThirdOfSeventy", Rotated(PoleFan(70), 2), {{4, 5}, {14, 15}}, PoleFanParted(70), PoleFanNeighbours(70)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
