/*
 * Tests CGroup, a named set of triangles in a model, using cubes and squares built through a
 * CModelFixture: default fields, overlay naming, and the effects of deletion and hiding on shared
 * vertices and smoothing groups. It also covers bounds, point-inside probes and the group's
 * archive record. Most geometry tests end with ExpectLinksConsistent, which checks that triangle,
 * vertex and smoothing-group back-references still agree. The record tests bind a two-entry
 * material table (MaterialList) to the fixture's archive context and pass it to every store and
 * load through a context Scope. They then compare loaded fields or exact byte counts of the
 * schema-3 layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ClassRecordHelpers.h"
#include "ModelFixtures.h"
#include "model/Material.h"
#include "platform/Archive.h"

namespace {

// A new group has an empty name, resource "none", no material and no triangles, and is visible.
// Its class record is at schema 3 and versionable, which the older-schema test below relies on.
TEST(GroupTest, Defaults) {
    CGroup g;
    EXPECT_EQ(g.name, "");
    EXPECT_EQ(g.resource, "none");
    EXPECT_FALSE(g.milestone);
    EXPECT_TRUE(g.visible);
    EXPECT_FALSE(g.underConstruction);
    EXPECT_EQ(g.material, nullptr);
    EXPECT_TRUE(g.triangles.IsEmpty());
    EXPECT_EQ(CGroup::classInfo.schema, 3);
    EXPECT_TRUE(CGroup::classInfo.versionable);
}

TEST(GroupTest, OverlayGroupsAreNamedWithCaseSensitiveSuffixes) {
    struct Case {
        const char* name;
        bool overlay;
    };
    // Only names ending exactly in "_occupied" or "_empty" count. A capitalised suffix, a trailing
    // space or a bare word without the underscore fails, and "_empty" alone qualifies because
    // nothing is needed before the suffix.
    const Case cases[] = {{"Room_occupied", true}, {"Room_empty", true}, {"_empty", true},
                          {"Room_Occupied", false}, {"Room_occupied ", false}, {"empty", false},
                          {"occupied", false}, {"", false}};
    for (const Case& c : cases) {
        CGroup g;
        g.SetName(c.name);
        EXPECT_EQ(g.IsOverlayGroup(), c.overlay) << c.name;
    }
}

TEST(GroupTest, DestructorDeletesTrianglesAndTheirRegistrations) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    CGroup* square = BuildSquare(model);
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    cube->AddTrianglesToSmoothingGroup(smooth);
    square->AddTrianglesToSmoothingGroup(smooth);
    // Removing the cube from the model's group list must also take its 12 triangles out of the
    // shared smoothing group, which keeps only the square's 2, and out of the triangle lists of
    // the cube's vertices 0 to 7.
    model.groups.DeleteAt(model.groups.Find(cube));
    EXPECT_EQ(smooth->triangles.GetSize(), 2);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(model.vertices[i]->triangles.IsEmpty());
    ExpectLinksConsistent(model);

    // Clearing the square without removing it drops the same registrations, leaving the smoothing
    // group empty.
    square->DeleteAllTriangles();
    EXPECT_TRUE(square->triangles.IsEmpty());
    EXPECT_TRUE(smooth->triangles.IsEmpty());
    ExpectLinksConsistent(model);
}

TEST(GroupTest, GetTriangleIsChecked) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    EXPECT_EQ(square->GetTriangle(1), square->triangles[1]);
    // The square has two triangles, so 2 and -1 are both out of range and throw instead of
    // indexing the list.
    EXPECT_THROW(square->GetTriangle(2), CInvalidArgException);
    EXPECT_THROW(square->GetTriangle(-1), CInvalidArgException);
    EXPECT_EQ(square->IndexOfTriangle(square->triangles[1]), 1);
}

TEST(GroupTest, HidingKeepsVerticesSharedWithVisibleGroups) {
    CModelFixture model;
    CGroup* left = BuildSquare(model, "Left");
    CGroup* right = model.AddGroup("Right");
    // Right shares vertices 1 and 2 with Left and adds its own vertices 4 and 5.
    model.AddVertex(2, 0, 0);  // 4
    model.AddVertex(2, 1, 0);  // 5
    model.AddTriangle(right, 1, 4, 5);
    model.AddTriangle(right, 1, 5, 2);
    left->SelectAll(true);

    // Hiding clears the selection of the group's triangles and of every vertex. It hides only
    // Left's vertices 0 and 3, because 1 and 2 still belong to visible triangles of Right.
    left->SetVisible(false);
    EXPECT_FALSE(left->visible);
    for (const CTriangle* t : left->triangles) {
        EXPECT_FALSE(t->selected);
        EXPECT_TRUE(t->visible);  // the group flag hides them
    }
    EXPECT_FALSE(model.vertices[0]->visible);
    EXPECT_FALSE(model.vertices[3]->visible);
    EXPECT_TRUE(model.vertices[1]->visible);  // shared with Right
    EXPECT_TRUE(model.vertices[2]->visible);
    for (CVertex* v : model.vertices) EXPECT_FALSE(v->selected);

    left->SetVisible(true);
    for (CVertex* v : model.vertices) EXPECT_TRUE(v->visible);

    // Hidden groups' triangles are not selected by SelectTrianglesIfVisible.
    left->SetVisible(false);
    left->SelectTrianglesIfVisible(true);
    EXPECT_FALSE(left->GetTriangle(0)->selected);
    // Making the triangles visible also turns the group flag back on, after which SelectAll
    // selects and counts both triangles.
    left->SetTrianglesVisible(true);
    EXPECT_TRUE(left->visible);
    EXPECT_EQ(left->SelectAll(true), 2);
}

TEST(GroupTest, RemoveDegenerateTrianglesDeletesOnlyCoincidentCorners) {
    CModelFixture model;
    CGroup* g = model.AddGroup();
    model.AddVertex(0, 0, 0);
    model.AddVertex(1, 0, 0);
    model.AddVertex(1, 0, 0);       // same position as 1, another vertex
    model.AddVertex(2, 0.001f, 0);  // thin but distinct
    model.AddVertex(0.5f, 0.5f, 0);
    // Triangles 0-1-2 and 2-4-1 each have two corners at one position through the distinct
    // vertices 1 and 2, so they are degenerate. Triangle 0-1-3 is nearly flat but has three
    // distinct positions, so it stays.
    CTriangle* collapsed = model.AddTriangle(g, 0, 1, 2);
    CTriangle* thin = model.AddTriangle(g, 0, 1, 3);
    CTriangle* alsoCollapsed = model.AddTriangle(g, 2, 4, 1);
    CTriangle* fine = model.AddTriangle(g, 0, 1, 4);
    // A smoothing group holding triangles of this group and of another, one
    // of them collapsed too (it stays: only this group's go).
    CGroup* other = model.AddGroup("Other");
    CTriangle* otherCollapsed = model.AddTriangle(other, 0, 1, 2);
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    for (CTriangle* t : {collapsed, otherCollapsed, thin, alsoCollapsed, fine}) smooth->AddTriangle(t);
    g->RemoveDegenerateTriangles();
    // Survivors keep their order. The smoothing group loses only this group's collapsed triangles
    // and keeps the other group's triangle on 0-1-2 in its original place.
    EXPECT_EQ(g->triangles.Items(), (std::vector<CTriangle*>{thin, fine}));
    EXPECT_EQ(smooth->triangles.Items(), (std::vector<CTriangle*>{otherCollapsed, thin, fine}));
    ExpectLinksConsistent(model);
}

TEST(GroupTest, BoundsOfAllOrTaggedTriangles) {
    CModelFixture model;
    CGroup* cube = BuildCube(model, 2.0f);
    // With false every triangle counts, so a cube of edge 2 from the origin spans 0 to 2 on each
    // axis.
    EXPECT_EQ(cube->GetBoundsMax(false), CVector3(2, 2, 2));
    EXPECT_EQ(cube->GetBoundsMin(false), CVector3(0, 0, 0));
    EXPECT_EQ(cube->GetBoundsMax(true), CVector3(0, 0, 0));  // nothing tagged
    // With only the tagged triangle counted, the box lies on that face's x = 0 plane but still
    // reaches its top at y = 2.
    cube->GetTriangle(1)->tag = 1;                            // a triangle of the -x face
    EXPECT_EQ(cube->GetBoundsMax(true).x, 0.0f);
    EXPECT_EQ(cube->GetBoundsMax(true).y, 2.0f);

    // A group with no triangles reports the zero vector for its bounds as well.
    CGroup empty;
    EXPECT_EQ(empty.GetBoundsMin(false), CVector3(0, 0, 0));
}

// The probe's side offsets are equal, so a point whose probe meets a face
// exactly on a triangle's diagonal (here the cube's centre: the builder's
// diagonals lie in the planes y = z, z = x and x = y) is reported outside,
// as edges count as outside. The points below stay off those planes.
TEST(GroupTest, IsPointInsideByRayParity) {
    CModelFixture model;
    CGroup* cube = BuildCube(model, 2.0f);
    struct Case {
        CVector3 point;
        int axis;
        bool inside;
    };
    // The axis picks the probe direction. 0, 1 and 2 are valid, while 3 and -1 give false even for
    // the inside point. Points beyond x = 2, before x = 0 or above z = 2 are outside.
    const Case cases[] = {
        {{0.7f, 1.2f, 0.4f}, 0, true},  {{0.7f, 1.2f, 0.4f}, 1, true},   {{0.7f, 1.2f, 0.4f}, 2, true},
        {{0.7f, 1.2f, 0.4f}, 3, false}, {{0.7f, 1.2f, 0.4f}, -1, false}, {{3, 1.2f, 0.4f}, 0, false},
        {{-1, 1.2f, 0.4f}, 0, false},   {{0.7f, 1.2f, 5}, 2, false},     {{1.9f, 0.1f, 0.3f}, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cube->IsPointInside(c.point, c.axis), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z << " axis " << c.axis;

    // The centre (1,1,1) lies behind every face, while (1,1,3) is in front of the z = 2 face.
    EXPECT_TRUE(cube->IsBehindAllFaces(CVector3(1, 1, 1)));
    EXPECT_FALSE(cube->IsBehindAllFaces(CVector3(1, 1, 3)));
}

TEST(GroupTest, FlipAllTrianglesTurnsTheSurfaceInsideOut) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    cube->FlipAllTriangles();
    // Normals are recomputed from the reversed winding before probing, so the centre is now in
    // front of the faces.
    cube->ComputeFaceNormals();
    EXPECT_FALSE(cube->IsBehindAllFaces(CVector3(0.5f, 0.5f, 0.5f)));
    ExpectLinksConsistent(model);
}

// --- records

struct MaterialList {
    CMaterial defaultMaterial;
    CMaterial wood;
    // The document's answers: index 0 is the default, unknown materials give 0.
    CModelArchiveContext Bind(const CModelFixture& model) {
        CModelArchiveContext context = model.Context();
        // Wood is index 1. Any other pointer, including null and a material not in the table, is
        // written as 0, and any index other than 1 reads back as the default.
        context.materialIndexOf = [this](const CMaterial* m) { return m == &wood ? 1 : 0; };
        context.materialAt = [this](int i) { return i == 1 ? &wood : &defaultMaterial; };
        return context;
    }
};

std::vector<uint8_t> StoreGroup(const CModelArchiveContext& context, const CGroup& group) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    // The scope attaches the context to the archive while it lives, so it must outlive the
    // WriteObject call.
    CModelArchiveContext::Scope scope(ar, context);
    ar.WriteObject(&group);
    return bytes;
}

std::unique_ptr<CGroup> LoadGroup(const CModelArchiveContext& context, const std::vector<uint8_t>& bytes) {
    CArchive ar(bytes.data(), bytes.size());
    CModelArchiveContext::Scope scope(ar, context);
    // The new group is owned by the unique_ptr. The check below fails if any byte of the record is
    // left unread, so a writer and reader that disagree on length are caught.
    std::unique_ptr<CGroup> group(static_cast<CGroup*>(ar.ReadObject(&CGroup::classInfo, true)));
    EXPECT_EQ(ar.BytesLeft(), 0u);
    return group;
}

// The bytes of a group record after its triangle list (an empty group).
std::vector<uint8_t> EmptyGroupRecord(const CModelArchiveContext& context, CGroup& group) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    CModelArchiveContext::Scope scope(ar, context);
    // Serialize is called directly, so unlike WriteObject no class declaration comes before the
    // fields.
    group.Serialize(ar);
    return bytes;
}

TEST(GroupTest, RecordRoundTripsInSchema3Layout) {
    CModelFixture model;
    MaterialList materials;
    const CModelArchiveContext context = materials.Bind(model);
    CGroup* cube = BuildCube(model);
    cube->SetName("Crate");
    cube->resource = "crate_big";
    cube->milestone = true;
    cube->material = &materials.wood;
    cube->visible = false;

    auto loaded = LoadGroup(context, StoreGroup(context, *cube));
    EXPECT_EQ(loaded->name, "Crate");
    EXPECT_EQ(loaded->resource, "crate_big");
    EXPECT_TRUE(loaded->milestone);
    EXPECT_EQ(loaded->material, &materials.wood);
    // The visible flag was set false yet loads as true, so it is not part of the record.
    EXPECT_TRUE(loaded->visible);
    ASSERT_EQ(loaded->triangles.GetSize(), 12);
    // Loaded triangles point at the same vertex objects of the model as the originals.
    for (int i = 0; i < 12; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(loaded->GetTriangle(i)->vertices[c], cube->GetTriangle(i)->vertices[c]);

    // Empty group: count (2) + name "Crate" (1 + 5) + index (4) + "none" (1 + 4) + milestone (1).
    CGroup empty;
    empty.SetName("Crate");
    const std::vector<uint8_t> record = EmptyGroupRecord(context, empty);
    // That is 18 bytes. The offsets used in the next two tests assume this field order.
    EXPECT_EQ(record.size(), 2u + 6u + 4u + 5u + 1u);
}

TEST(GroupTest, NullOrForeignMaterialIsWrittenAsDefault) {
    CModelFixture model;
    MaterialList materials;
    const CModelArchiveContext context = materials.Bind(model);
    CMaterial foreign;
    // A null material and one outside the table are both written as index 0 at byte offset 3. Both
    // therefore load as the table's default, not as null or the foreign object.
    for (CMaterial* m : {static_cast<CMaterial*>(nullptr), &foreign}) {
        CGroup g;
        g.material = m;
        const std::vector<uint8_t> record = EmptyGroupRecord(context, g);
        int32_t index = -99;
        std::memcpy(&index, &record[2 + 1], 4);  // after the count and the empty name
        EXPECT_EQ(index, 0);
        EXPECT_EQ(LoadGroup(context, StoreGroup(context, g))->material, &materials.defaultMaterial);
    }
}

TEST(GroupTest, OlderSchemasLoadWithDefaults) {
    CModelFixture model;
    MaterialList materials;
    const CModelArchiveContext context = materials.Bind(model);
    CGroup g;
    g.SetName("Old");
    g.material = &materials.wood;
    g.resource = "lost";
    g.milestone = true;
    // For "Old", wood, "lost" and a milestone, the full record is 2 + 4 + 4 + 5 + 1 = 16 bytes.
    const std::vector<uint8_t> full = EmptyGroupRecord(context, g);
    struct Case {
        uint16_t schema;
        size_t length;  // the record without the fields the schema lacks
        const char* resource;
        bool milestone;
    };
    // Schema 1 ends after the material index (10 bytes) and schema 2 after the resource (15).
    // Fields a schema lacks keep their defaults, "none" and false.
    const Case cases[] = {
        {1, full.size() - 5 - 1, "none", false},
        {2, full.size() - 1, "lost", false},
        {3, full.size(), "lost", true},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> record(full.begin(), full.begin() + static_cast<long>(c.length));
        // DeclaredObject receives the schema number along with the shortened record, and LoadGroup
        // checks that each shorter length is consumed exactly.
        const std::vector<uint8_t> bytes = DeclaredObject("CGroup", c.schema, record);
        auto loaded = LoadGroup(context, bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->name, "Old") << c.schema;
        EXPECT_EQ(loaded->resource, c.resource) << c.schema;
        EXPECT_EQ(loaded->milestone, c.milestone) << c.schema;
        EXPECT_EQ(loaded->material, &materials.wood) << c.schema;
    }
}

TEST(GroupTest, DamagedRecordAfterTrianglesLeavesTheModelAsItWas) {
    CModelFixture model;
    MaterialList materials;
    const CModelArchiveContext context = materials.Bind(model);
    CGroup* square = BuildSquare(model);
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    square->AddTrianglesToSmoothingGroup(smooth);
    std::vector<uint8_t> bytes = StoreGroup(context, *square);
    // Cutting 3 bytes drops the milestone byte and two characters of "none", so reading fails only
    // after all triangles were read.
    bytes.resize(bytes.size() - 3);  // cut into the resource text

    CArchive ar(bytes.data(), bytes.size());
    CModelArchiveContext::Scope scope(ar, context);
    EXPECT_THROW(ar.ReadObject(&CGroup::classInfo, true), CArchiveException);
    // After the throw, the smoothing group and vertex 0 still list just the square's two
    // triangles: the half-read group left no registrations behind.
    EXPECT_EQ(smooth->triangles.GetSize(), 2);
    EXPECT_EQ(model.vertices[0]->triangles.GetSize(), 2);
    ExpectLinksConsistent(model);
}

}  // namespace
