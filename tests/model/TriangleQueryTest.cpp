#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModelFixtures.h"

namespace {

// The triangle (0,0,0), (1,0,0), (0,1,0) facing +z.
struct Unit {
    CModelFixture model;
    CTriangle* t;
    Unit() {
        model.AddVertex(0, 0, 0);
        model.AddVertex(1, 0, 0);
        model.AddVertex(0, 1, 0);
        t = model.AddTriangle(model.AddGroup(), 0, 1, 2);
    }
};

TEST(TriangleQueryTest, SegmentIntersect) {
    struct Case {
        const char* what;
        CVector3 start, end;
        bool allowBackside;
        bool hits;
        float distance;
    };
    const Case cases[] = {
        {"down through the inside", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, false, true, 1.0f},
        {"up from behind, backside allowed", {0.25f, 0.25f, -2}, {0.25f, 0.25f, 1}, true, true, 2.0001f},
        {"up from behind, backside refused", {0.25f, 0.25f, -2}, {0.25f, 0.25f, 1}, false, false, 0},
        {"stops short of the plane", {0.25f, 0.25f, 2}, {0.25f, 0.25f, 1}, true, false, 0},
        {"through a corner", {0, 0, 1}, {0, 0, -1}, true, false, 0},
        {"through an edge", {0.5f, 0, 1}, {0.5f, 0, -1}, true, false, 0},
        {"beside the triangle", {1, 1, 1}, {1, 1, -1}, true, false, 0},
        // In the plane the angle to the normal is pi/2 in double precision,
        // just below the single-precision limit: the start counts as in front.
        {"start in the plane, end behind", {0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}, false, true, 0.0f},
        {"start in the plane, end in front", {0.25f, 0.25f, 0}, {0.25f, 0.25f, 1}, true, false, 0},
        {"end in the plane counts as front", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, true, false, 0},
    };
    Unit u;
    for (const Case& c : cases) {
        float distance = -1;
        CVector3 hit(9, 9, 9);
        EXPECT_EQ(u.t->SegmentIntersect(c.start, c.end, distance, c.allowBackside, &hit), c.hits) << c.what;
        if (!c.hits) continue;
        EXPECT_NEAR(distance, c.distance, 1e-6f) << c.what;
        EXPECT_TRUE(hit.IsNear(CVector3(0.25f, 0.25f, 0), 1e-6f)) << c.what;
        EXPECT_TRUE(u.t->SegmentIntersect(c.start, c.end, distance, c.allowBackside, nullptr));
    }
}

TEST(TriangleQueryTest, PlaneCut) {
    struct Case {
        const char* what;
        CVector3 p, q, r;
        bool cuts;
        CVector3 first, second;
    };
    const Case cases[] = {
        // The plane x = 0.5 crosses edges 0-1 and 1-2.
        {"x = 0.5", {0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 1}, true, {0.5f, 0, 0}, {0.5f, 0.5f, 0}},
        // y = 0.5: corners 0 and 1 on one side, 2 on the other.
        {"y = 0.5", {0, 0.5f, 0}, {1, 0.5f, 0}, {0, 0.5f, 1}, true, {0, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"x = 2 misses", {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, false, {}, {}},
        // Through corner 0 along the diagonal: corner 0 counts as positive,
        // so the crossing on its edge is the corner itself.
        {"x = y through corner 0", {0, 0, 0}, {0, 0, 1}, {1, 1, 0}, true, {0, 0, 0}, {0.5f, 0.5f, 0}},
    };
    Unit u;
    for (const Case& c : cases) {
        CVector3 first(9, 9, 9), second(9, 9, 9);
        EXPECT_EQ(u.t->PlaneCut(c.p, c.q, c.r, &first, &second), c.cuts) << c.what;
        if (!c.cuts) continue;
        EXPECT_TRUE(first.IsNear(c.first, 1e-6f)) << c.what << ": " << first.x << " " << first.y << " " << first.z;
        EXPECT_TRUE(second.IsNear(c.second, 1e-6f)) << c.what << ": " << second.x << " " << second.y << " " << second.z;
        EXPECT_TRUE(u.t->PlaneCut(c.p, c.q, c.r, nullptr, nullptr));
    }
}

TEST(TriangleQueryTest, Barycentric) {
    struct Case {
        CVector3 point;
        CVector3 weights;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{1.0f / 3, 1.0f / 3, 0}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {{0.5f, 0.25f, 0}, {0.25f, 0.5f, 0.25f}},
        {{1, 1, 0}, {-1, 1, 1}},  // outside: the weight of corner 0 turns negative
    };
    Unit u;
    for (const Case& c : cases) {
        const CVector3 w = u.t->Barycentric(c.point);
        EXPECT_TRUE(w.IsNear(c.weights, 1e-6f)) << w.x << " " << w.y << " " << w.z;
    }
}

TEST(TriangleQueryTest, AreaAndSideTests) {
    Unit u;
    EXPECT_FLOAT_EQ(u.t->Area(), 0.5f);

    CVertex onPlane(0.3f, 0.9f, 0.0f, false);
    CVertex justAbove(0.3f, 0.9f, std::nextafter(0.0f, 1.0f), false);
    CVertex below(0.3f, 0.3f, -1.0f, false);
    EXPECT_TRUE(u.t->IsPointInPlane(onPlane));
    EXPECT_FALSE(u.t->IsPointInPlane(justAbove));

    EXPECT_TRUE(u.t->IsPointInFront(justAbove, 0.0f));
    EXPECT_FALSE(u.t->IsPointInFront(onPlane, 0.0f));
    EXPECT_FALSE(u.t->IsPointInFront(below, 0.0f));
    // The unnormalized normal (length 1 here) scales the threshold test.
    EXPECT_TRUE(u.t->IsPointInFront(CVector3(0, 0, 1), 0.99f));
    EXPECT_FALSE(u.t->IsPointInFront(CVector3(10, 0, 1), 0.5f));
}

TEST(TriangleQueryTest, MakeCounterClockwiseInAxisPlane) {
    Unit u;
    // Turn of -135 degrees in the x-y plane: not positive, so it flips.
    EXPECT_FALSE(u.t->TurnsPositiveInAxisPlane(2));
    u.t->MakeCounterClockwise(2);
    EXPECT_EQ(u.t->vertices[1], u.model.vertices[2]);
    EXPECT_TRUE(u.t->TurnsPositiveInAxisPlane(2));
    u.t->MakeCounterClockwise(2);  // already turning positive: unchanged
    EXPECT_EQ(u.t->vertices[1], u.model.vertices[2]);
    ExpectLinksConsistent(u.model);
}

TEST(TriangleQueryTest, BestProjectionAxis) {
    Unit u;
    EXPECT_EQ(u.t->GetBestProjectionAxis(), 2);
    u.model.vertices[1]->SetPosition(CVector3(0, 0, 4));  // now in the y-z plane
    EXPECT_EQ(u.t->GetBestProjectionAxis(), 0);
}

}  // namespace
