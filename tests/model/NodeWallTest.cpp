/*
 * Tests for nodes and walls: their archive records and schemas, whether a wall blocks a ground
 * segment, which nodes see each other past walls, how links are rebuilt, and the wall pick test.
 * NewWall and NewNode return heap objects. Each test hands them to a unique_ptr or a
 * COwnedObjArray, which deletes them. Sight uses only x and z, while the pick test also uses the
 * wall's end heights.
 */
#include <gtest/gtest.h>

#include "ClassRecordHelpers.h"
#include "model/Node.h"
#include "model/Wall.h"

namespace {

// The caller owns the returned wall. The default buildPart of -1 still blocks sight; only the
// values -2 and -100 tried below let sight through.
CWall* NewWall(float x1, float z1, float x2, float z2, int buildPart = -1)
{
    auto* wall = new CWall;
    wall->x1 = x1;
    wall->z1 = z1;
    wall->x2 = x2;
    wall->z2 = z2;
    wall->buildPart = buildPart;
    return wall;
}

CNode* NewNode(float x, float z)
{
    auto* node = new CNode;
    node->x = x;
    node->y = 5.0f;  // height plays no part in sight
    node->z = z;
    return node;
}

// --- records -------------------------------------------------------------------------

TEST(NodeWallTest, NodeRecordIsTwelveBytesAndRoundTrips)
{
    CNode node;
    node.x = 1.0f;
    node.y = -2.5f;
    node.z = 1e6f;
    // Twelve bytes hold the three coordinates and nothing else, so links are not stored and the
    // loaded node starts with an empty list.
    EXPECT_EQ(StoreRecord(node).size(), 12u);
    const std::unique_ptr<CNode> loaded = RoundTrip(node);
    EXPECT_EQ(loaded->x, 1.0f);
    EXPECT_EQ(loaded->y, -2.5f);
    EXPECT_EQ(loaded->z, 1e6f);
    EXPECT_TRUE(loaded->links.IsEmpty());
}

TEST(NodeWallTest, NodeWithAnotherSchemaIsAFormatError)
{
    CNode node;
    // The node's own record, declared under schema 2, makes ReadObject throw.
    const std::vector<uint8_t> bytes = DeclaredObject("CNode", 2, StoreRecord(node));
    CArchive ar(bytes.data(), bytes.size());
    // The delete only runs if ReadObject returns instead of throwing, so a passing test leaks
    // nothing.
    EXPECT_THROW(delete ar.ReadObject(&CNode::classInfo, true), CArchiveException);
}

TEST(NodeWallTest, WallRecordIsTwentyEightBytesAndRoundTrips)
{
    std::unique_ptr<CWall> wall(NewWall(1, 2, 3, 4, 7));
    wall->y1 = 0.5f;
    wall->y2 = 1.5f;
    // 28 bytes are the six end coordinates plus the 4-byte buildPart, stored last.
    EXPECT_EQ(StoreRecord(*wall).size(), 28u);
    const std::unique_ptr<CWall> loaded = RoundTrip(*wall);
    EXPECT_EQ(loaded->x1, 1.0f);
    EXPECT_EQ(loaded->y1, 0.5f);
    EXPECT_EQ(loaded->z1, 2.0f);
    EXPECT_EQ(loaded->x2, 3.0f);
    EXPECT_EQ(loaded->y2, 1.5f);
    EXPECT_EQ(loaded->z2, 4.0f);
    EXPECT_EQ(loaded->buildPart, 7);
}

TEST(NodeWallTest, SchemaOneWallHasNoBuildPartAndKeepsMinusOne)
{
    std::unique_ptr<CWall> wall(NewWall(1, 2, 3, 4, 9));
    std::vector<uint8_t> record = StoreRecord(*wall);
    // Cutting the record to 24 bytes drops buildPart, giving a schema-1 layout; the loaded wall
    // keeps -1, and storing it again writes the full 28 bytes.
    record.resize(24);
    const std::unique_ptr<CWall> loaded = LoadObject<CWall>(DeclaredObject("CWall", 1, record));
    EXPECT_EQ(loaded->z2, 4.0f);
    EXPECT_EQ(loaded->buildPart, -1);
    EXPECT_EQ(StoreRecord(*loaded).size(), 28u);
}

// --- ground-plane crossing -----------------------------------------------------------

TEST(NodeWallTest, CrossesGroundSegmentCases)
{
    struct Case {
        const char* what;
        float px, pz, qx, qz;
        bool crosses;
    };
    // The wall runs from (0, 0) to (10, 0) on the ground.
    const Case cases[] = {
        {"crossing in the middle", 5, -1, 5, 1, true},
        {"stopping short of the wall", 5, -2, 5, -1, false},
        {"through the wall's end", 10, -1, 10, 1, true},
        {"touching the wall with its end", 5, 0, 5, 3, true},
        {"passing beyond the end", 11, -1, 11, 1, false},
        {"parallel and apart", 0, 1, 10, 1, false},
        {"collinear and overlapping", 8, 0, 15, 0, true},
        {"collinear inside the wall", 2, 0, 3, 0, true},
        {"collinear around the wall", -5, 0, 15, 0, true},
        {"a point on the wall", 2, 0, 2, 0, true},
        {"a point on the wall's line beyond it", 12, 0, 12, 0, false},
        {"a point off the wall", 2, 1, 2, 1, false},
        {"collinear sharing an end point", 10, 0, 15, 0, true},
        {"collinear and apart", 11, 0, 15, 0, false},
        {"collinear and apart, reversed", 15, 0, 11, 0, false},
    };
    std::unique_ptr<CWall> wall(NewWall(0, 0, 10, 0));
    // Both ends count as on the wall: (10,-1)-(10,1) through the end, (5,0)-(5,3) touching it, and
    // the collinear (10,0)-(15,0) all cross, while x = 11 does not.
    for (const Case& c : cases) {
        EXPECT_EQ(wall->CrossesGroundSegment(CVector2(c.px, c.pz), CVector2(c.qx, c.qz)), c.crosses) << c.what;
    }
}

TEST(NodeWallTest, CollinearOverlapOnAVerticalWallUsesTheSecondCoordinate)
{
    // Both x values are 3, so overlap is judged on z: 5..20 meets 0..10, but 11..20 does not.
    std::unique_ptr<CWall> wall(NewWall(3, 0, 3, 10));
    EXPECT_TRUE(wall->CrossesGroundSegment(CVector2(3, 5), CVector2(3, 20)));
    EXPECT_FALSE(wall->CrossesGroundSegment(CVector2(3, 11), CVector2(3, 20)));
}

TEST(NodeWallTest, ZeroLengthWallMeetsOnlySegmentsThroughIt)
{
    // The wall is the point (5,0). The third segment reaches x = 5 at z = -1 + 2.5 * 0.5 = 0.25,
    // which misses it.
    std::unique_ptr<CWall> wall(NewWall(5, 0, 5, 0));
    EXPECT_TRUE(wall->CrossesGroundSegment(CVector2(5, -1), CVector2(5, 1)));
    EXPECT_TRUE(wall->CrossesGroundSegment(CVector2(0, 0), CVector2(10, 0)));
    EXPECT_FALSE(wall->CrossesGroundSegment(CVector2(0, -1), CVector2(10, 1.5f)));
    EXPECT_FALSE(wall->CrossesGroundSegment(CVector2(6, 0), CVector2(10, 0)));
}

TEST(NodeWallTest, HeightIsIgnoredOnTheGround)
{
    std::unique_ptr<CWall> wall(NewWall(0, 0, 10, 0));
    // Raising both ends to 100 leaves the crossing unchanged.
    wall->y1 = wall->y2 = 100.0f;
    EXPECT_TRUE(wall->CrossesGroundSegment(CVector2(5, -1), CVector2(5, 1)));
}

// --- node sight ----------------------------------------------------------------------

TEST(NodeWallTest, WallBetweenNodesBlocksSightUnlessExcludedByBuildPart)
{
    struct Case {
        int buildPart;
        bool blocks;
    };
    // -1, 0 and 3 block; -2 and -100 do not.
    const Case cases[] = {{-1, true}, {0, true}, {3, true}, {-2, false}, {-100, false}};
    std::unique_ptr<CNode> a(NewNode(5, -1)), b(NewNode(5, 1));
    for (const Case& c : cases) {
        COwnedObjArray<CWall> walls;
        walls.Add(NewWall(0, 0, 10, 0, c.buildPart));
        // Sight is checked both ways and must give the same answer.
        EXPECT_EQ(a->CanSee(*b, walls), !c.blocks) << "build part " << c.buildPart;
        EXPECT_EQ(b->CanSee(*a, walls), !c.blocks) << "build part " << c.buildPart;
    }
}

TEST(NodeWallTest, SightThroughAWallEndIsBlockedAndPastItIsFree)
{
    COwnedObjArray<CWall> walls;
    walls.Add(NewWall(0, 0, 10, 0));
    std::unique_ptr<CNode> a(NewNode(10, -1)), b(NewNode(10, 1)), c(NewNode(12, 1));
    // The line of sight passes exactly through the wall's end at (10, 0).
    EXPECT_FALSE(a->CanSee(*b, walls));
    EXPECT_TRUE(a->CanSee(*c, walls));  // crosses the wall's line at x = 11
}

TEST(NodeWallTest, RebuildLinksListsVisibleNodesInOrderAndSelfUnlessOnAWall)
{
    COwnedObjArray<CWall> walls;
    walls.Add(NewWall(0, 0, 10, 0));
    COwnedObjArray<CNode> nodes;
    // Add returns the new index, which is used to fetch the stored pointer.
    CNode* below = nodes[nodes.Add(NewNode(5, -1))];
    CNode* onWall = nodes[nodes.Add(NewNode(2, 0))];
    CNode* above = nodes[nodes.Add(NewNode(5, 1))];
    CNode* alsoBelow = nodes[nodes.Add(NewNode(8, -3))];
    below->links.Add(above);  // stale links are replaced

    // Each node gets the visible nodes in array order, itself included. below (5,-1) sees
    // alsoBelow (8,-3) on the same side but not above across the wall.
    CNode::RebuildLinks(nodes, walls);

    EXPECT_EQ(below->links.Items(), (std::vector<CNode*>{below, alsoBelow}));
    EXPECT_TRUE(onWall->links.IsEmpty());  // every segment from it starts on the wall
    EXPECT_EQ(above->links.Items(), (std::vector<CNode*>{above}));
    EXPECT_EQ(alsoBelow->links.Items(), (std::vector<CNode*>{below, alsoBelow}));
}

TEST(NodeWallTest, WithoutWallsEveryNodeSeesEveryNode)
{
    COwnedObjArray<CWall> noWalls;
    COwnedObjArray<CNode> nodes;
    // Nodes at (0,0), (1,1) and (2,4).
    for (int i = 0; i < 3; ++i) nodes.Add(NewNode(float(i), float(i * i)));
    CNode::RebuildLinks(nodes, noWalls);
    // With no walls, each list is the whole array in order, including the node itself.
    for (CNode* node : nodes) EXPECT_EQ(node->links.Items(), nodes.Items());
}

TEST(NodeWallTest, CopiedNodeKeepsPositionButNotLinks)
{
    std::unique_ptr<CNode> source(NewNode(3, 4));
    source->links.Add(source.get());
    // Copying a node keeps x, y and z but gives the copy an empty links list.
    const CNode copy(*source);
    EXPECT_EQ(copy.x, 3.0f);
    EXPECT_EQ(copy.y, 5.0f);
    EXPECT_EQ(copy.z, 4.0f);
    EXPECT_TRUE(copy.links.IsEmpty());
}

// --- pick test -----------------------------------------------------------------------

TEST(NodeWallTest, IsNearMeasuresToTheGroundFootOrToTheNearerEnd)
{
    struct Case {
        const char* what;
        CVector3 point;
        float distance;
        bool near;
    };
    // Wall from (0, 2, 0) to (10, 4, 0): ends raised, foot measured at height 0.
    const Case cases[] = {
        {"above the middle, foot at height 0", CVector3(5, 0.5f, 0.5f), 0.8f, true},
        {"above the middle, too far", CVector3(5, 0.5f, 0.5f), 0.7f, false},
        {"beyond the end: distance to the end, height included", CVector3(13, 4, 0), 3.1f, true},
        {"beyond the end, just outside", CVector3(13, 4, 0), 3.0f, false},
        {"beyond the end, height counts", CVector3(13, 0, 0), 4.9f, false},
        {"beyond the first end", CVector3(-1, 2, 0), 1.5f, true},
    };
    std::unique_ptr<CWall> wall(NewWall(0, 0, 10, 0));
    wall->y1 = 2.0f;
    wall->y2 = 4.0f;
    // Above the middle, the distance to the foot (5,0,0) is √0.5 ≈ 0.707, within 0.8 but not 0.7.
    // (13,4,0) is exactly 3 from the end (10,4,0), and 3.0 fails, so the test is strict. (13,0,0)
    // is 5 from that end, beyond 4.9. (-1,2,0) is 1 from (0,2,0).
    for (const Case& c : cases) EXPECT_EQ(wall->IsNear(c.point, c.distance), c.near) << c.what;
}

TEST(NodeWallTest, ZeroLengthWallIsMeasuredToItsEnd)
{
    // With y set to 1, the wall is the point (2,1,2). (2,1,3) lies 1 away, within 1.5 but not 0.5.
    std::unique_ptr<CWall> wall(NewWall(2, 2, 2, 2));
    wall->y1 = wall->y2 = 1.0f;
    EXPECT_TRUE(wall->IsNear(CVector3(2, 1, 3), 1.5f));
    EXPECT_FALSE(wall->IsNear(CVector3(2, 1, 3), 0.5f));
}

}  // namespace
