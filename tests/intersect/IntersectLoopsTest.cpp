// Tolerant lookups of cut vertices and segments, chaining of segments into
// intersection loops and their simplification into closed edge lists.

#include "intersect/IntersectLoops.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

#include "model/Edge.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {

// Owns the vertices and segments of one test.
class LoopFixture : public ::testing::Test {
protected:
    // Each vertex is owned by the fixture through a unique_ptr, so the pointer returned stays
    // valid for the whole test even as the vector grows.
    CVertex* V(float x, float y, float z = 0.0f) {
        vertices.push_back(std::make_unique<CVertex>(x, y, z, false));
        return vertices.back().get();
    }
    CEdge* Segment(CVertex* a, CVertex* b) {
        edges.push_back(std::make_unique<CEdge>(a, b));
        return edges.back().get();
    }
    // A segment between two fresh vertices, as the command makes them.
    CEdge* Segment(const CVector3& a, const CVector3& b) { return Segment(V(a.x, a.y, a.z), V(b.x, b.y, b.z)); }

    // Simplifies the loop, taking ownership of what it makes.
    bool Simplify(const CEdgeList& loop, std::vector<CVector3>& corners) {
        // SimplifyLoop puts the vertices it creates in made and the edges of the simplified loop
        // in result. Both are handed to the fixture's vectors so that they live until the test
        // ends.
        CVertexArray made;
        CEdgeList result;
        const bool ok = SimplifyLoop(loop, made, result);
        for (CVertex* v : made) vertices.emplace_back(v);
        // Counts the vertices the last simplification created. The tests expect 0 whenever no
        // midpoint was inserted.
        midpoints = made.GetSize();
        for (int i = 0; i < result.GetCount(); ++i) {
            CEdge* e = result.GetAt(i);
            edges.emplace_back(e);
            // Each edge's start is recorded, so N edges give N corners in loop order. The far end
            // of an edge is the next edge's start, which the check below enforces.
            corners.push_back(e->vertexA->GetPosition());
            // Each edge starts where the previous one ended, the last closing the loop.
            EXPECT_EQ(e->vertexB, result.GetAt((i + 1) % result.GetCount())->vertexA);
        }
        return ok;
    }

    // A chain of segments through the corners, each segment on vertices of its own
    // except that consecutive segments share their meeting vertex.
    CEdgeList Chain(const std::vector<CVector3>& corners, bool closed) {
        // One vertex per corner, shared by the two segments that meet there. A closed chain of
        // four corners gets four segments, with the last one wrapping back to the first corner. An
        // open chain gets three, and its last corner ends a segment without starting one.
        std::vector<CVertex*> vs;
        for (const CVector3& c : corners) vs.push_back(V(c.x, c.y, c.z));
        CEdgeList loop;
        const size_t n = closed ? vs.size() : vs.size() - 1;
        for (size_t i = 0; i < n; ++i) loop.Add(Segment(vs[i], vs[(i + 1) % vs.size()]));
        return loop;
    }

    // The vertices and edges a test makes, including what SimplifyLoop returned, are freed
    // together when the fixture goes.
    std::vector<std::unique_ptr<CVertex>> vertices;
    std::vector<std::unique_ptr<CEdge>> edges;
    int midpoints = 0;
};

using FindTest = LoopFixture;

TEST_F(FindTest, VertexWithinTheSumOfAxisDifferences) {
    CGrowArray<CVertex*> list;
    list.Add(V(5, 5, 5));
    list.Add(V(0, 0, 0));
    list.Add(V(0.0002f, 0, 0));
    const struct {
        CVector3 at;
        int index;
    } cases[] = {
        {{0.0005f, 0, 0}, 1},                 // the first of two near ones
        {{0.0003f, 0.0003f, 0.0003f}, 1},     // 0.0009 summed
        {{0.0004f, 0.0004f, 0.0004f}, 2},     // 0.0012 from the origin, 0.001 from the third
        {{0.0008f, 0.0008f, 0.0008f}, -1},
        {{1, 0, 0}, -1},
    };
    for (const auto& c : cases) {
        CVertex probe(c.at.x, c.at.y, c.at.z, false);
        // The 99 sentinel shows that FindVertex writes the index even on a miss, where it must
        // become -1.
        int index = 99;
        CVertex* found = FindVertex(list, &probe, &index);
        EXPECT_EQ(index, c.index) << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_EQ(found, c.index < 0 ? nullptr : list.GetAt(c.index));
        // A null index pointer is accepted and gives the same vertex.
        EXPECT_EQ(FindVertex(list, &probe, nullptr), found);
    }
    CVertex lone(0.0004f, 0.0004f, 0.0004f, false);
    CGrowArray<CVertex*> origin;
    origin.Add(V(0, 0, 0));
    EXPECT_EQ(FindVertex(origin, &lone, nullptr), nullptr) << "0.0012 summed is not within 0.001";
}

TEST_F(FindTest, EdgeInEitherDirection) {
    CEdgeList list;
    list.Add(Segment({0, 0, 0}, {1, 0, 0}));
    list.Add(Segment({1, 0, 0}, {1, 1, 0}));
    CEdge* reversed = Segment({1.00005f, 1, 0}, {1, 0.00004f, 0});
    CEdge* same = Segment({1, 0, 0}, {1, 1, 0});
    CEdge* tooFar = Segment({1, 0, 0}, {1, 1.0002f, 0});
    CEdge* sharesOneEnd = Segment({1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(FindEdge(list, reversed), list.GetAt(1));
    EXPECT_EQ(FindEdge(list, same), list.GetAt(1));
    EXPECT_EQ(FindEdge(list, tooFar), nullptr);
    EXPECT_EQ(FindEdge(list, sharesOneEnd), nullptr);
    EXPECT_EQ(FindEdge(CEdgeList(), same), nullptr);
}

using SplitTest = LoopFixture;

// The gap is applied on both x and y. 0.00025 on each axis sums to 0.0005 and links into one loop;
// 0.001 on each sums to 0.002 and leaves none. Either way the split reports success and leaves the
// input list at three segments.
TEST_F(SplitTest, EndsLinkWithinTheTolerance) {
    const struct {
        float gap;  // per axis, twice: summed 2 * gap
        int loops;
    } cases[] = {{0.00025f, 1}, {0.001f, 0}};
    for (const auto& c : cases) {
        // A triangle path whose segments have their own end vertices.
        CEdgeList segments;
        segments.Add(Segment({0, 0, 0}, {1, 0, 0}));
        segments.Add(Segment({1 + c.gap, c.gap, 0}, {0, 1, 0}));
        segments.Add(Segment({0, 1, 0}, {0, 0, 0}));
        CLoopList loops;
        EXPECT_TRUE(SplitIntoLoops(segments, loops));
        EXPECT_EQ(loops.GetCount(), c.loops) << "summed gap " << 2 * c.gap;
        EXPECT_EQ(segments.GetCount(), 3);
    }
}

// c-b meets a-b only at its second end, so SplitIntoLoops swaps its ends in place to b-c. The loop
// then runs a-b, b-c, c-a, and the segment is marked chained.
TEST_F(SplitTest, SegmentLinkingBySecondEndIsReversedForTheCaller) {
    CVertex* a = V(0, 0, 0);
    CVertex* b = V(1, 0, 0);
    CVertex* c = V(0, 1, 0);
    CEdgeList segments;
    segments.Add(Segment(a, b));
    segments.Add(Segment(c, b));  // links to a-b by its second end
    segments.Add(Segment(c, a));
    CLoopList loops;
    ASSERT_TRUE(SplitIntoLoops(segments, loops));
    ASSERT_EQ(loops.GetCount(), 1);
    const CEdgeList& loop = loops.GetAt(0);
    ASSERT_EQ(loop.GetCount(), 3);
    EXPECT_EQ(loop.GetAt(1), segments.GetAt(1));
    EXPECT_EQ(segments.GetAt(1)->vertexA, b);
    EXPECT_EQ(segments.GetAt(1)->vertexB, c);
    EXPECT_EQ(segments.GetAt(2)->vertexA, c) << "c-a linked by its first end";
    EXPECT_TRUE(segments.GetAt(1)->chained);
}

// The two-segment chain at z = 5 cannot close. Since three segments are still left after it, the
// split tries again and finds the triangle, whose first segment is segments[2].
TEST_F(SplitTest, ShortChainRetriesWhileMoreThanTwoRemain) {
    CEdgeList segments;
    segments.Add(Segment({0, 0, 5}, {1, 0, 5}));  // a chain of two
    segments.Add(Segment({1, 0, 5}, {2, 0, 5}));
    const CEdgeList triangle = Chain({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    segments.Append(triangle);
    CLoopList loops;
    EXPECT_TRUE(SplitIntoLoops(segments, loops));
    ASSERT_EQ(loops.GetCount(), 1);
    EXPECT_EQ(loops.GetAt(0).GetAt(0), segments.GetAt(2));
}

// After the failed two-segment chain only two unrelated segments remain, so the split stops there.
// It still returns true, with no loops and the input untouched.
TEST_F(SplitTest, ShortChainWithTwoOrFewerLeftEndsTheSplit) {
    CEdgeList segments;
    segments.Add(Segment({0, 0, 5}, {1, 0, 5}));
    segments.Add(Segment({1, 0, 5}, {2, 0, 5}));
    segments.Add(Segment({7, 7, 7}, {8, 8, 8}));
    segments.Add(Segment({-7, 7, 7}, {-8, 8, 8}));
    CLoopList loops;
    EXPECT_TRUE(SplitIntoLoops(segments, loops));
    EXPECT_EQ(loops.GetCount(), 0);
    EXPECT_EQ(segments.GetCount(), 4);
}

// The triangle closes first. The six separate segments then each fail, and the false result still
// keeps the loop already found.
TEST_F(SplitTest, GivesUpWhenTheRetriesRunOutKeepingEarlierLoops) {
    CEdgeList segments = Chain({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    for (int i = 0; i < 6; ++i)
        segments.Add(Segment({10.0f * static_cast<float>(i), 50, 0}, {10.0f * static_cast<float>(i), 51, 0}));
    CLoopList loops;
    EXPECT_FALSE(SplitIntoLoops(segments, loops));
    EXPECT_EQ(loops.GetCount(), 1);
    EXPECT_EQ(segments.GetCount(), 9);
}

// Three chained segments count as a loop even though the chain's ends, (0,0,0) and (0,1,0), lie 1
// apart.
TEST_F(SplitTest, OpenChainOfThreeIsALoop) {
    CEdgeList segments = Chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false);
    CLoopList loops;
    EXPECT_TRUE(SplitIntoLoops(segments, loops));
    ASSERT_EQ(loops.GetCount(), 1);
    EXPECT_EQ(loops.GetAt(0).GetCount(), 3);
}

using SimplifyTest = LoopFixture;

// vertices[1] is the (1,0,0) vertex, since Chain made its vertices in corner order. Its tag is set
// to 1 although the vertex is dropped from the result.
TEST_F(SimplifyTest, MiddleOfThreePointsOnALineIsDropped) {
    std::vector<CVector3> corners;
    ASSERT_TRUE(Simplify(Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true), corners));
    const std::vector<CVector3> expected = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    EXPECT_EQ(corners, expected);
    EXPECT_EQ(midpoints, 0);
    EXPECT_EQ(vertices[1]->tag, 1) << "a dropped vertex keeps its mark for the caller";
}

// A midpoint is added in the first case only: three dropped points with ends 25 apart give a
// vertex at 12.5. Ends only 15 apart, or only two dropped points, give none.
TEST_F(SimplifyTest, LongStraightRunKeepsAMidpoint) {
    const struct {
        std::vector<CVector3> run;  // the dropped points between (0, 0, 0) and the run's end
        float end;
        bool midpoint;
    } cases[] = {
        {{{5, 0, 0}, {10, 0, 0}, {15, 0, 0}}, 25, true},
        {{{4, 0, 0}, {8, 0, 0}, {12, 0, 0}}, 15, false},
        {{{8, 0, 0}, {16, 0, 0}}, 25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.run.size() << " dropped, ends " << c.end << " apart");
        std::vector<CVector3> corners = {{0, 0, 0}};
        corners.insert(corners.end(), c.run.begin(), c.run.end());
        corners.push_back({c.end, 0, 0});
        corners.push_back({c.end, 10, 0});
        corners.push_back({0, 10, 0});
        std::vector<CVector3> kept;
        ASSERT_TRUE(Simplify(Chain(corners, true), kept));
        std::vector<CVector3> expected = {{0, 0, 0}};
        if (c.midpoint) expected.push_back({c.end / 2, 0, 0});
        expected.insert(expected.end(), {{c.end, 0, 0}, {c.end, 10, 0}, {0, 10, 0}});
        EXPECT_EQ(kept, expected);
        // The midpoint count is checked only where no midpoint is expected.
        if (!c.midpoint) {
            EXPECT_EQ(midpoints, 0);
        }
    }
}

// Each turn of 0.9 degrees is kept at radii 0.01, 1 and 100 alike, so no point of the circle is
// dropped at any of these sizes.
TEST_F(SimplifyTest, FineCurveKeepsItsVerticesAtAnySize) {
    for (const float radius : {0.01f, 1.0f, 100.0f}) {
        SCOPED_TRACE(radius);
        // 400 points round a circle: each bends the loop by 0.9 degrees.
        std::vector<CVector3> circle;
        for (int i = 0; i < 400; ++i) {
            const double angle = 2 * 3.14159265358979 * i / 400;
            circle.push_back({radius * static_cast<float>(std::cos(angle)), radius * static_cast<float>(std::sin(angle)), 0});
        }
        std::vector<CVector3> corners;
        ASSERT_TRUE(Simplify(Chain(circle, true), corners));
        EXPECT_EQ(corners.size(), circle.size());
    }
}

// Three points on a line leave no corners, so the call returns false and the result holds no
// edges.
TEST_F(SimplifyTest, AllCollinearLoopGivesNoList) {
    std::vector<CVector3> corners;
    EXPECT_FALSE(Simplify(Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true), corners));
    EXPECT_TRUE(corners.empty());
}

// The corners are the first ends of the three segments. The closing edge runs from (4, 3, 0)
// straight back to (0, 0, 0), as the wrap-around check in Simplify requires.
TEST_F(SimplifyTest, OpenChainIsClosedByOneEdge) {
    std::vector<CVector3> corners;
    // The first ends of three segments: the last segment's far end is not a corner.
    ASSERT_TRUE(Simplify(Chain({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, false), corners));
    const std::vector<CVector3> expected = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}};
    EXPECT_EQ(corners, expected);
}

// Appending 65 items gives a capacity of 128, 64 items give 64, and none give 0. Removing the only
// item keeps the capacity at 64, and Find returns -1 for a missing value.
TEST(GrowArrayForLoops, AppendAndRemoveCapacities) {
    const struct {
        int appended;
        int capacity;
    } cases[] = {{65, 128}, {64, 64}, {0, 0}};
    for (const auto& c : cases) {
        CGrowArray<int> other;
        for (int i = 0; i < c.appended; ++i) other.Add(i);
        CGrowArray<int> target;
        target.Append(other);
        EXPECT_EQ(target.GetCapacity(), c.capacity) << c.appended;
        ASSERT_EQ(target.GetCount(), c.appended);
        if (c.appended > 0) {
            EXPECT_EQ(target.Find(c.appended - 1), c.appended - 1);
        }
    }
    CGrowArray<int> single;
    single.Add(7);
    single.RemoveAt(0, 1);
    EXPECT_EQ(single.GetCount(), 0);
    EXPECT_EQ(single.GetCapacity(), 64);
    EXPECT_EQ(single.Find(7), -1);
}

}  // namespace
