// Edge lists known by their two vertices.
#include <gtest/gtest.h>

#include "document/EdgeList.h"
#include "model/Edge.h"
#include "model/Vertex.h"

// EdgeListContains matches an edge in either orientation. A probe with the same vertex at both
// ends matches nothing, even though b ends both edges, and an empty list never matches.
TEST(EdgeList, ContainsMatchesBothVerticesEitherWayRound) {
    CVertex a(0, 0, 0, false), b(1, 0, 0, false), c(0, 1, 0, false), d(1, 1, 0, false);
    COwnedObjArray<CEdge> edges;
    edges.Add(new CEdge(&a, &b));
    edges.Add(new CEdge(&b, &c));

    const struct {
        const char* name;
        CVertex* from;
        CVertex* to;
        bool contained;
    } cases[] = {
        {"same way", &a, &b, true},
        {"turned round", &b, &a, true},
        {"second edge turned round", &c, &b, true},
        {"shares one end only", &a, &c, false},
        {"shares no end", &c, &d, false},
        {"same vertex twice", &b, &b, false},
    };
    for (const auto& c2 : cases) {
        CEdge probe(c2.from, c2.to);
        EXPECT_EQ(EdgeListContains(probe, edges), c2.contained) << c2.name;
    }
    CEdge probe(&a, &b);
    EXPECT_FALSE(EdgeListContains(probe, COwnedObjArray<CEdge>()));
}
