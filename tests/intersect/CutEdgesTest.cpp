// The table of the cut's own edges that the Intersect command's sorting asks
// about for every edge of the pieces.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "intersect/IntersectOutput.h"
#include "model/Vertex.h"

TEST(CutEdgesTest, HoldsExactlyTheEdgesPutInEitherWayRoundAsItGrows) {
    std::vector<std::unique_ptr<CVertex>> vertices;
    for (int i = 0; i < 400; ++i) vertices.push_back(std::make_unique<CVertex>(static_cast<float>(i), 0.0f, 0.0f, false));
    auto v = [&](int i) { return vertices[static_cast<size_t>(i)].get(); };
    CCutEdges edges;
    EXPECT_FALSE(edges.Contains(v(0), v(1)));
    // Edges i-(i+1) for even i, put in alternately way round and some twice:
    // enough to grow the table several times.
    for (int i = 0; i + 1 < 400; i += 2) {
        if (i % 4 == 0) edges.Insert(v(i), v(i + 1));
        else edges.Insert(v(i + 1), v(i));
        if (i % 6 == 0) edges.Insert(v(i + 1), v(i));
    }
    for (int i = 0; i + 1 < 400; ++i) {
        EXPECT_EQ(edges.Contains(v(i), v(i + 1)), i % 2 == 0) << i;
        EXPECT_EQ(edges.Contains(v(i + 1), v(i)), i % 2 == 0) << i;
    }
    // Edges sharing one end with a listed edge are not listed.
    EXPECT_FALSE(edges.Contains(v(0), v(2)));
    EXPECT_FALSE(edges.Contains(v(1), v(3)));
    EXPECT_FALSE(edges.Contains(v(5), v(5)));
}
