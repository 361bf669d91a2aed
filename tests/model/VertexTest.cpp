/*
 * Tests CVertex: its defaults, its 17-byte archive record and the loading of older schema-1
 * records, the range check on bone indices, edge and border queries over its triangles, corner
 * normals averaged per smoothing group, moving along selected face normals, splitting by texture
 * coordinate, filling an open border corner, and selection spread through triangles. The mesh
 * cases build on CModelFixture helpers, and ExpectLinksConsistent checks after each edit that
 * vertices and triangles still name each other. Fan supplies a four-sided pyramid around vertex 0
 * for the normal and split tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ClassRecordHelpers.h"
#include "ModelFixtures.h"
#include "platform/Archive.h"

namespace {

TEST(VertexTest, ConstructorAndFactoryDefaults) {
    CVertex v(1.5f, -2.0f, 3.0f, true);
    EXPECT_EQ(v.GetPosition(), CVector3(1.5f, -2.0f, 3.0f));
    EXPECT_TRUE(v.selected);
    EXPECT_TRUE(v.visible);
    // -1 is the bone index that means no bone.
    EXPECT_EQ(v.boneIndex, -1);
    EXPECT_EQ(v.tag, 0);
    EXPECT_TRUE(v.normal.IsZero());
    EXPECT_TRUE(v.triangles.IsEmpty());

    // The class factory builds a default vertex; the unique_ptr owns it through its CObject base.
    std::unique_ptr<CObject> made(CVertex::classInfo.createObject());
    auto* fromFactory = static_cast<CVertex*>(made.get());
    EXPECT_EQ(fromFactory->GetPosition(), CVector3());
    EXPECT_FALSE(fromFactory->selected);
    EXPECT_EQ(fromFactory->boneIndex, -1);
}

TEST(VertexTest, RecordIs17BytesInSchema2Layout) {
    CVertex v(1.0f, 2.0f, -3.0f, true);
    v.boneIndex = 7;
    // StoreRecord returns only the vertex's own record bytes, which the next line compares against
    // the table.
    const std::vector<uint8_t> record = StoreRecord(v);
    ASSERT_EQ(record.size(), 17u);
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
                                           0x40, 0xC0, 0x01, 0x07, 0x00, 0x00, 0x00};
    EXPECT_EQ(record, expected);
    // Schema 2 is the layout written; versionable lets a reader accept the older schema.
    EXPECT_EQ(CVertex::classInfo.schema, 2);
    EXPECT_TRUE(CVertex::classInfo.versionable);

    auto loaded = RoundTrip(v);
    EXPECT_EQ(loaded->GetPosition(), v.GetPosition());
    EXPECT_TRUE(loaded->selected);
    EXPECT_TRUE(loaded->visible);
    EXPECT_EQ(loaded->boneIndex, 7);
}

TEST(VertexTest, Schema1RecordLoadsWithoutBoneAndIsWrittenBackAsSchema2) {
    CVertex v(4.0f, 5.0f, 6.0f, false);
    std::vector<uint8_t> record = StoreRecord(v);
    record.resize(13);  // a schema-1 record ends after the selected byte
    record[12] = 9;     // any non-zero byte reads as selected
    // DeclaredObject frames the shortened record as a CVertex of schema 1, so the loader reads the
    // old layout.
    auto loaded = LoadObject<CVertex>(DeclaredObject("CVertex", 1, record));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPosition(), CVector3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(loaded->selected);
    EXPECT_TRUE(loaded->visible);
    // With no bone bytes in the record the index keeps its default of -1.
    EXPECT_EQ(loaded->boneIndex, -1);
    // Storing again writes the current schema, so the record is back to 17 bytes.
    EXPECT_EQ(StoreRecord(*loaded).size(), 17u);
}

TEST(VertexTest, ShortRecordRaisesArchiveException) {
    CVertex v(1, 2, 3, false);
    std::vector<uint8_t> record = StoreRecord(v);
    // 15 bytes cut the bone index short, so reading fails with CArchiveException.
    record.resize(15);
    const std::vector<uint8_t> bytes = DeclaredObject("CVertex", 2, record);
    CArchive ar(bytes.data(), bytes.size());
    EXPECT_THROW(ar.ReadObject(&CVertex::classInfo, true), CArchiveException);
}

TEST(VertexTest, BoneIndexFromFileIsCheckedAgainstBoneCount) {
    struct Case {
        int stored;
        int boneCount;
        int expected;
    };
    // Indices from 0 to boneCount - 1 pass through; anything else, including every index when
    // boneCount is 0, becomes -1.
    const Case cases[] = {{-1, 3, -1}, {0, 3, 0}, {2, 3, 2}, {3, 3, -1}, {-7, 3, -1}, {0, 0, -1}, {1000000, 3, -1}};
    for (const Case& c : cases) {
        CVertex v(0, 0, 0, false);
        v.boneIndex = c.stored;
        EXPECT_EQ(v.BoneIndexIn(c.boneCount), c.expected) << c.stored << " of " << c.boneCount;
    }
}

// BuildSquare makes two triangles whose shared diagonal joins vertices 0 and 2.
TEST(VertexTest, BorderEdgeTests) {
    CModelFixture model;
    BuildSquare(model);
    CVertex* v0 = model.vertices[0];
    CVertex* stray = model.AddVertex(5, 5, 5);
    EXPECT_FALSE(v0->IsBorderEdgeTo(v0));
    // Per these cases an edge is a border unless two triangles share it: edge 0-1 lies in one
    // triangle, edge 0-2 in two, and the stray vertex shares none.
    EXPECT_TRUE(v0->IsBorderEdgeTo(stray));
    EXPECT_TRUE(v0->IsBorderEdgeTo(model.vertices[1]));
    EXPECT_FALSE(v0->IsBorderEdgeTo(model.vertices[2]));  // the shared diagonal
    EXPECT_TRUE(v0->SharesTriangleWith(model.vertices[3]));
    EXPECT_FALSE(v0->SharesTriangleWith(stray));

    CTriangle* first = model.groups[0]->GetTriangle(0);
    CTriangle* second = model.groups[0]->GetTriangle(1);
    // OtherTriangleSharing returns the first triangle holding both vertices other than the
    // excluded one; nullptr excludes nothing.
    EXPECT_EQ(v0->OtherTriangleSharing(model.vertices[2], nullptr), first);
    EXPECT_EQ(v0->OtherTriangleSharing(model.vertices[2], first), second);
    // Edge 0-1 lies only in the first triangle, so excluding it leaves nothing.
    EXPECT_EQ(v0->OtherTriangleSharing(model.vertices[1], first), nullptr);
    // Walking the rim: from 0 the first border neighbour is 1, or 3 when 1 is excluded.
    EXPECT_EQ(v0->FindBorderNeighbour(nullptr), model.vertices[1]);
    EXPECT_EQ(v0->FindBorderNeighbour(model.vertices[1]), model.vertices[3]);
}

// A fan of four triangles around a centre vertex, each tilted differently.
struct Fan {
    CModelFixture model;
    CGroup* group;
    CTriangle* t[4];
    Fan() {
        model.AddVertex(0, 0, 1);     // centre, the apex of a pyramid
        model.AddVertex(1, 0, 0);
        model.AddVertex(0, 1, 0);
        model.AddVertex(-1, 0, 0);
        model.AddVertex(0, -1, 0);
        group = model.AddGroup();
        // Triangle i is (centre, 1+i, 1+(i+1)%4), so i = 3 gives (0, 4, 1) and closes the fan.
        for (int i = 0; i < 4; ++i) t[i] = model.AddTriangle(group, 0, 1 + i, 1 + (i + 1) % 4);
    }
    CVertex* Centre() { return model.vertices[0]; }
};

TEST(VertexTest, ComputeNormalsAveragesPerSmoothingGroup) {
    Fan fan;
    CSmoothingGroup* a = fan.model.AddSmoothingGroup("A");
    CSmoothingGroup* b = fan.model.AddSmoothingGroup("B");
    a->AddTriangle(fan.t[0]);
    a->AddTriangle(fan.t[2]);
    b->AddTriangle(fan.t[3]);  // t[1] has none
    // Corner normals at this vertex are averaged within each smoothing group; a triangle in no
    // group, like t[1], keeps its own face normal.
    fan.Centre()->ComputeNormals();

    // t[0] and t[2] share group A; t[3] is alone in B, so its average is its own face normal.
    const CVector3 averageA = (fan.t[0]->faceNormal + fan.t[2]->faceNormal).Normalized();
    EXPECT_TRUE(fan.t[0]->cornerNormals[0].IsNear(averageA, 1e-6f));
    EXPECT_TRUE(fan.t[2]->cornerNormals[0].IsNear(averageA, 1e-6f));
    EXPECT_TRUE(fan.t[1]->cornerNormals[0].IsNear(fan.t[1]->faceNormal, 1e-6f));
    EXPECT_TRUE(fan.t[3]->cornerNormals[0].IsNear(fan.t[3]->faceNormal, 1e-6f));
    // Only the corner at this vertex is touched.
    EXPECT_TRUE(fan.t[0]->cornerNormals[1].IsZero());
}

TEST(VertexTest, ComputeNormalsOnVertexWithoutTrianglesRaisesInvalidArgument) {
    CVertex lonely(0, 0, 0, false);
    // A vertex with no triangles cannot form a normal and throws.
    EXPECT_THROW(lonely.ComputeNormals(), CInvalidArgException);
}

TEST(VertexTest, RecomputeNormalsAroundRefreshesFaceAndCornerNormals) {
    Fan fan;
    CSmoothingGroup* all = fan.model.AddSmoothingGroup();
    all->AddTriangle(fan.t[0]);
    all->AddTriangle(fan.t[1]);
    fan.Centre()->z = 2.0f;  // move the apex; stored face normals are now stale
    fan.Centre()->RecomputeNormalsAround();
    for (CTriangle* t : fan.t) {
        const CVector3 stored = t->faceNormal;
        t->ComputeFaceNormal();
        // Recomputing each face normal must change nothing, which shows the call refreshed them
        // after the apex moved.
        EXPECT_EQ(stored, t->faceNormal);
    }
    // Smoothed triangles share the average at the apex; the others are flat.
    EXPECT_TRUE(fan.t[0]->cornerNormals[0].IsNear(fan.t[1]->cornerNormals[0], 1e-6f));
    // Unlike ComputeNormals, all three corners of the ungrouped triangle are set, each to its face
    // normal.
    for (int corner = 0; corner < 3; ++corner)
        EXPECT_EQ(fan.t[2]->cornerNormals[corner], fan.t[2]->faceNormal);
}

TEST(VertexTest, MoveAlongSelectedNormalsCountsEqualNormalsOnce) {
    // Two coplanar triangles facing +z and one facing +x meet at the origin.
    CModelFixture model;
    model.AddVertex(0, 0, 0);
    model.AddVertex(1, 0, 0);
    model.AddVertex(1, 1, 0);
    model.AddVertex(0, 1, 0);
    model.AddVertex(0, 0, 1);
    CGroup* g = model.AddGroup();
    CTriangle* flat1 = model.AddTriangle(g, 0, 1, 2);
    CTriangle* flat2 = model.AddTriangle(g, 0, 2, 3);
    CTriangle* wall = model.AddTriangle(g, 0, 3, 4);
    // (0,0,0), (0,1,0), (0,0,1) face +x, while flat1 and flat2 both face +z.
    ASSERT_EQ(wall->faceNormal, CVector3(1, 0, 0));
    for (CTriangle* t : {flat1, flat2, wall}) t->selected = true;

    CVertex* origin = model.vertices[0];
    origin->MoveAlongSelectedNormals(2.0f);
    // The distinct normals +z and +x sum to (1,0,1); scaled to length 2 that is (2/√2, 0, 2/√2),
    // whereas counting +z twice would have pointed along (1,0,2).
    const float s = 2.0f / std::sqrt(2.0f);
    EXPECT_TRUE(origin->GetPosition().IsNear(CVector3(s, 0, s), 1e-5f));
    // Tags used while counting are reset to 0.
    for (CTriangle* t : {flat1, flat2, wall}) EXPECT_EQ(t->tag, 0);

    // Without a selected triangle the vertex stays.
    for (CTriangle* t : {flat1, flat2, wall}) t->selected = false;
    const CVector3 before = origin->GetPosition();
    origin->MoveAlongSelectedNormals(5.0f);
    EXPECT_EQ(origin->GetPosition(), before);
}

TEST(VertexTest, SplitByTexCoordsMovesDifferingTrianglesToOneNewVertex) {
    Fan fan;
    // The centre corner gets u = 0 in t[0] and t[3] and u = 1 in t[1] and t[2], so only the u = 1
    // pair differs from t[0].
    const float us[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) fan.t[i]->texCoords[0] = CTexCoord(us[i], 0);
    CVertex* centre = fan.Centre();
    const int before = fan.model.vertices.GetSize();

    EXPECT_TRUE(centre->SplitByTexCoords(fan.model.vertices));
    ASSERT_EQ(fan.model.vertices.GetSize(), before + 1);
    // The new vertex is appended at the end of the array.
    CVertex* twin = fan.model.vertices[before];
    EXPECT_EQ(twin->GetPosition(), centre->GetPosition());
    EXPECT_FALSE(twin->selected);
    EXPECT_EQ(std::vector<CTriangle*>(twin->triangles.begin(), twin->triangles.end()), (std::vector<CTriangle*>{fan.t[1], fan.t[2]}));
    EXPECT_EQ(std::vector<CTriangle*>(centre->triangles.begin(), centre->triangles.end()), (std::vector<CTriangle*>{fan.t[0], fan.t[3]}));
    // Tags used during the split are cleared again.
    for (CTriangle* t : fan.t) EXPECT_EQ(t->tag, 0);
    ExpectLinksConsistent(fan.model);

    // Now every triangle at each vertex agrees: no further split.
    EXPECT_FALSE(centre->SplitByTexCoords(fan.model.vertices));
    EXPECT_FALSE(twin->SplitByTexCoords(fan.model.vertices));
}

TEST(VertexTest, MakeFillTriangleClosesBorderCornerWithOppositeWinding) {
    // Two triangles (v, a, b) and (v, b, c): v's border neighbours are a and c.
    CModelFixture model;
    model.AddVertex(0, 0, 0);   // v
    model.AddVertex(1, 0, 0);   // a
    model.AddVertex(1, 1, 0);   // b
    model.AddVertex(0, 1, 0);   // c
    CGroup* g = model.AddGroup();
    model.AddTriangle(g, 0, 1, 2);
    model.AddTriangle(g, 0, 2, 3);
    CGroup* target = model.AddGroup("Cap");

    // Whichever way round the outline is walked, the fill runs v, c, a: c
    // comes directly before v in (v, b, c), and a directly after v in (v, a, b).
    CVertex* a = model.vertices[1];
    CVertex* c = model.vertices[3];
    // Both orders of the border neighbours must give the same fill.
    for (const auto& [before, after] : {std::pair{a, c}, std::pair{c, a}}) {
        CTriangle* fill = model.vertices[0]->MakeFillTriangle(target, before, after);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->vertices[0], model.vertices[0]);
        EXPECT_EQ(fill->vertices[1], c);
        EXPECT_EQ(fill->vertices[2], a);
        ExpectLinksConsistent(model);
        // Deleting the fill reopens the corner for the next order.
        target->DeleteTriangle(fill);  // the corner is open again for the other way round
    }
}

TEST(VertexTest, MakeFillTriangleNeedsAnOpenEdgeToANeighbour) {
    CModelFixture model;
    BuildCube(model);
    CGroup* target = model.AddGroup("Cap");
    // Closed surface: every edge has two triangles, no corner to close.
    CVertex* v = model.vertices[0];
    std::vector<CVertex*> neighbours;
    for (CTriangle* t : v->triangles)
        for (CVertex* corner : t->vertices)
            if (corner != v && std::find(neighbours.begin(), neighbours.end(), corner) == neighbours.end())
                neighbours.push_back(corner);
    ASSERT_GE(neighbours.size(), 2u);
    // On the closed cube no edge to a neighbour is open, so nothing is made.
    EXPECT_EQ(v->MakeFillTriangle(target, neighbours[0], neighbours[1]), nullptr);
    // No triangle at all, or a neighbour named twice.
    CVertex* lonely = model.AddVertex(9, 9, 9);
    EXPECT_EQ(lonely->MakeFillTriangle(target, neighbours[0], neighbours[1]), nullptr);
    // A neighbour named twice is refused as well.
    EXPECT_EQ(v->MakeFillTriangle(target, neighbours[0], neighbours[0]), nullptr);
    // None of the refused calls left a triangle in the target group.
    EXPECT_TRUE(target->triangles.IsEmpty());
}

TEST(VertexTest, SelectionThroughTriangles) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CGroup* other = BuildSquare(model, "Other");
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    smooth->AddTriangle(other->GetTriangle(1));
    // Join the two squares at vertex 0 by moving square 2's corner there.
    model.vertices[4]->MoveAllTrianglesTo(model.vertices[0]);
    CVertex* joint = model.vertices[0];

    // Every triangle of each group touching joint is selected; with false as the second argument
    // vertices keep their selection, as vertex 2 shows.
    joint->SelectGroupsOfTriangles(true, false);
    for (const CGroup* g : {square, other})
        for (const CTriangle* t : g->triangles) EXPECT_TRUE(t->selected);
    EXPECT_FALSE(model.vertices[2]->selected);  // without vertices

    // Only joint's own triangles are deselected here.
    joint->SetTrianglesSelected(false, true);
    EXPECT_FALSE(joint->AnyTriangleSelected());
    EXPECT_TRUE(joint->AnyTriangleUnselected());

    // Only the second square's triangle 1 has a smoothing group; true as the second argument also
    // selects its corners, such as vertex 6.
    joint->SelectSmoothingGroupsOfTriangles(true, true);
    EXPECT_TRUE(other->GetTriangle(1)->selected);
    EXPECT_FALSE(other->GetTriangle(0)->selected);
    EXPECT_TRUE(model.vertices[6]->selected);
    // joint's triangles still have corners that are not selected.
    EXPECT_TRUE(joint->HasTriangleWithUnselectedCorner());
}

}  // namespace
