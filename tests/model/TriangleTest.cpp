/*
 * Exercises CTriangle inside a CModelFixture: each test builds vertices and groups, adds
 * triangles, then checks both the triangle's own fields and the back links held by vertices,
 * groups and smoothing groups, often closing with ExpectLinksConsistent. The archive tests write
 * under a CModelArchiveContext::Scope, which supplies the model's lists so that corners and
 * smoothing groups are stored as list indices. StoreGroup and LoadGroup wrap a whole group record,
 * since triangle records are read inside one. A bad index on load, or a corner missing from the
 * list on save, must throw CArchiveException and leave no registration behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ClassRecordHelpers.h"
#include "ModelFixtures.h"
#include "platform/Archive.h"

namespace {

TEST(TriangleTest, ConstructorsRegisterOnceWithEachCorner) {
    CModelFixture model;
    CVertex* a = model.AddVertex(0, 0, 0);
    CVertex* b = model.AddVertex(1, 0, 0);
    CVertex* c = model.AddVertex(0, 1, 0);
    CGroup* g = model.AddGroup();

    // With the last argument true, b and c are stored swapped, giving the corner order a, c, b.
    auto* swapped = new CTriangle(a, b, c, true);
    g->AddTriangle(swapped);
    EXPECT_EQ(swapped->vertices[0], a);
    EXPECT_EQ(swapped->vertices[1], c);
    EXPECT_EQ(swapped->vertices[2], b);
    // The whole list is compared, not just membership, so a second registration of the same
    // triangle would fail here.
    for (CVertex* v : {a, b, c}) EXPECT_EQ(std::vector<CTriangle*>(v->triangles.begin(), v->triangles.end()), std::vector<CTriangle*>{swapped});
    EXPECT_TRUE(swapped->visible);
    EXPECT_FALSE(swapped->selected);
    EXPECT_EQ(swapped->smoothingGroup, nullptr);
    EXPECT_EQ(swapped->group, g);

    const CVector3 n0(1, 0, 0), n1(0, 1, 0), n2(0, 0, 1);
    // The constructor that takes normals stores them per corner but leaves faceNormal zero until
    // ComputeFaceNormal runs.
    auto* withNormals = new CTriangle(a, b, c, n0, n1, n2);
    g->AddTriangle(withNormals);
    EXPECT_EQ(withNormals->cornerNormals[2], n2);
    EXPECT_TRUE(withNormals->faceNormal.IsZero());
    ExpectLinksConsistent(model);
}

TEST(TriangleTest, FaceNormalFollowsCounterClockwiseCorners) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    // The square's first triangle runs counter-clockwise seen from +z, so its normal is +z.
    EXPECT_EQ(square->GetTriangle(0)->faceNormal, CVector3(0, 0, 1));
    square->GetTriangle(0)->FlipWinding();
    // The normal is recomputed explicitly, so the check does not depend on whether FlipWinding
    // refreshes it.
    square->GetTriangle(0)->ComputeFaceNormal();
    EXPECT_EQ(square->GetTriangle(0)->faceNormal, CVector3(0, 0, -1));

    // Coincident corners give the zero normal.
    model.vertices[3]->SetPosition(model.vertices[0]->GetPosition());
    // With vertex 3 on vertex 0, two corners of the second triangle coincide and the edge cross
    // product is zero.
    square->GetTriangle(1)->ComputeFaceNormal();
    EXPECT_TRUE(square->GetTriangle(1)->faceNormal.IsZero());
}

TEST(TriangleTest, FlipWindingKeepsEachVertexsTexCoord) {
    CModelFixture model;
    CTriangle* t = BuildSquare(model)->GetTriangle(0);
    // Slot i gets (0.1i, 0.2i), so all three slots differ and any coordinate left in the wrong
    // slot after the flip shows up.
    for (int i = 0; i < 3; ++i) t->texCoords[i] = CTexCoord(0.1f * i, 0.2f * i);
    std::vector<CTexCoord> before;
    // Coordinates are captured by vertex, not by slot, because the flip reorders the slots.
    for (CVertex* v : {model.vertices[0], model.vertices[1], model.vertices[2]}) before.push_back(*t->GetTexCoord(v));
    t->FlipWinding();
    // The flip swaps the last two corners, moving vertex 2 into slot 1.
    EXPECT_EQ(t->vertices[1], model.vertices[2]);
    int i = 0;
    for (CVertex* v : {model.vertices[0], model.vertices[1], model.vertices[2]})
        EXPECT_EQ(*t->GetTexCoord(v), before[static_cast<size_t>(i++)]);
    ExpectLinksConsistent(model);
}

TEST(TriangleTest, EdgeAndTexCoordSharing) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CTriangle* first = square->GetTriangle(0);
    CTriangle* second = square->GetTriangle(1);
    model.AddVertex(2, 0, 0);
    // The new triangle (1, 2, 4) shares the edge 1-2 with the first triangle.
    CTriangle* apart = model.AddTriangle(square, 1, 2, 4);
    // A triangle counts as sharing an edge with itself.
    EXPECT_TRUE(first->SharesEdgeWith(first));
    EXPECT_TRUE(first->SharesEdgeWith(second));
    EXPECT_FALSE(second->SharesEdgeWith(apart));  // only vertex 2 in common
    EXPECT_TRUE(first->HasVertices(model.vertices[0], model.vertices[2]));
    // Vertex 3 is no corner of the first triangle, so there is no coordinate to return.
    EXPECT_EQ(first->GetTexCoord(model.vertices[3]), nullptr);

    // The UV edge is shared only while both ends carry the same coordinates.
    first->SetTexCoord(model.vertices[0], CTexCoord(0, 0));
    first->SetTexCoord(model.vertices[1], CTexCoord(1, 0));
    first->SetTexCoord(model.vertices[2], CTexCoord(1, 1));
    second->SetTexCoord(model.vertices[3], CTexCoord(0, 1));
    // Copying vertices 0 and 2 from the first triangle gives both triangles the same coordinates
    // along their common edge 0-2.
    second->CopyTexCoordFrom(first, model.vertices[0], model.vertices[0]);
    second->CopyTexCoordFrom(first, model.vertices[2], model.vertices[2]);
    EXPECT_TRUE(first->SharesTexCoordEdgeWith(second));
    // The spatial edge is still shared, but one end now has a different coordinate.
    second->SetTexCoord(model.vertices[2], CTexCoord(1, 0.5f));
    EXPECT_FALSE(first->SharesTexCoordEdgeWith(second));

    // Copying from a vertex the other triangle does not have changes nothing.
    second->CopyTexCoordFrom(apart, model.vertices[0], model.vertices[0]);
    // apart has no vertex 0, so slot 0 of second keeps (0, 0).
    EXPECT_EQ(second->texCoords[0], CTexCoord(0, 0));
}

TEST(TriangleTest, ReplaceVertexMovesTheRegistration) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CVertex* fresh = model.AddVertex(0, 0, 1);
    CTriangle* first = square->GetTriangle(0);
    // The corner pointer changes, and the registration moves from the old vertex's list to the new
    // one's.
    first->ReplaceVertex(model.vertices[0], fresh);
    EXPECT_EQ(first->vertices[0], fresh);
    EXPECT_FALSE(model.vertices[0]->HasTriangle(first));
    EXPECT_TRUE(fresh->HasTriangle(first));
    ExpectLinksConsistent(model);

    // A vertex that is no corner changes nothing.
    first->ReplaceVertex(model.vertices[3], model.vertices[0]);
    // Vertex 3 is no corner of the first triangle, so every slot keeps its vertex.
    EXPECT_EQ(first->vertices[2], model.vertices[2]);
    ExpectLinksConsistent(model);

    // With no new vertex the corner is cleared and the old list left as it is.
    first->ReplaceVertex(fresh, nullptr);
    EXPECT_EQ(first->vertices[0], nullptr);
    EXPECT_TRUE(fresh->HasTriangle(first));
    fresh->RemoveTriangle(first);  // detach by hand, as a state teardown would
}

TEST(TriangleTest, DeletingLeavesNoTrace) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    // Both triangles join the smoothing group, so the deletion must also take the triangle out of
    // it.
    square->AddTrianglesToSmoothingGroup(smooth);
    CTriangle* doomed = square->GetTriangle(0);
    // Triangle 0 has corners 0, 1 and 2, so after deletion vertex 1 lists nothing, and vertices 0
    // and 2 list only the second triangle.
    square->DeleteTriangle(doomed);
    EXPECT_EQ(square->triangles.GetSize(), 1);
    EXPECT_EQ(smooth->triangles.GetSize(), 1);
    EXPECT_TRUE(model.vertices[1]->triangles.IsEmpty());
    EXPECT_EQ(model.vertices[0]->triangles.GetSize(), 1);
    ExpectLinksConsistent(model);
    // A null triangle is ignored, and the count stays at one.
    square->DeleteTriangle(nullptr);
    EXPECT_EQ(square->triangles.GetSize(), 1);
}

TEST(TriangleTest, DeselectingKeepsVerticesSharedWithSelectedTriangles) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    // Selecting every triangle with propagation also selects every corner vertex.
    square->SelectAll(true);
    for (CVertex* v : model.vertices) EXPECT_TRUE(v->selected);
    // Vertices 0 and 2 stay selected because triangle 0 still uses them; vertex 3 belongs only to
    // triangle 1 and is cleared.
    square->GetTriangle(1)->SetSelected(false, true);
    EXPECT_TRUE(model.vertices[0]->selected);
    EXPECT_TRUE(model.vertices[2]->selected);
    EXPECT_FALSE(model.vertices[3]->selected);

    // A hidden vertex keeps its flag either way.
    model.vertices[1]->visible = false;
    // Vertex 0 is now in no selected triangle and is cleared, while the hidden vertex 1 keeps its
    // flag.
    square->GetTriangle(0)->SetSelected(false, true);
    EXPECT_TRUE(model.vertices[1]->selected);
    EXPECT_FALSE(model.vertices[0]->selected);
    // Showing the triangle with propagation makes its hidden corner visible again.
    square->GetTriangle(0)->SetVisible(true, true);
    EXPECT_TRUE(model.vertices[1]->visible);
}

// Records of triangles are read inside their group's record.
std::vector<uint8_t> StoreGroup(const CModelFixture& model, const CGroup& group) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    const CModelArchiveContext context = model.Context();
    CModelArchiveContext::Scope scope(ar, context);
    // The group is written with its class declaration, which LoadGroup's ReadObject expects.
    ar.WriteObject(&group);
    return bytes;
}

std::unique_ptr<CGroup> LoadGroup(const CModelFixture& model, const std::vector<uint8_t>& bytes) {
    CArchive ar(bytes.data(), bytes.size());
    const CModelArchiveContext context = model.Context();
    CModelArchiveContext::Scope scope(ar, context);
    // The cast relies on ReadObject being asked for CGroup::classInfo; the later BytesLeft check
    // shows the read used the whole record.
    std::unique_ptr<CGroup> group(static_cast<CGroup*>(ar.ReadObject(&CGroup::classInfo, true)));
    EXPECT_EQ(ar.BytesLeft(), 0u);
    return group;
}

TEST(TriangleTest, RecordIs41Bytes) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    // The triangle joins the second smoothing group, so its stored index is 1, not 0.
    model.AddSmoothingGroup("second")->AddTriangle(square->GetTriangle(0));
    (void)smooth;
    CTriangle* t = square->GetTriangle(0);
    t->selected = true;
    t->texCoords[2] = CTexCoord(0.5f, 0.25f);

    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    const CModelArchiveContext context = model.Context();
    CModelArchiveContext::Scope scope(ar, context);
    // Calling Serialize directly writes the bare record: 3 corner indices (12 bytes), 1 selection
    // byte, a 4-byte smoothing-group index and six 4-byte floats, 41 bytes in all.
    t->Serialize(ar);
    ASSERT_EQ(bytes.size(), 41u);
    CArchive in(bytes.data(), bytes.size());
    int32_t i0, i1, i2, sg;
    uint8_t sel;
    float u0, v0, u1, v1, u2, v2;
    in >> i0 >> i1 >> i2 >> sel >> sg >> u0 >> v0 >> u1 >> v1 >> u2 >> v2;
    // The first square triangle has corners 0, 1, 2 and sits in smoothing group 1.
    EXPECT_EQ(std::vector<int32_t>({i0, i1, i2, sg}), std::vector<int32_t>({0, 1, 2, 1}));
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(u2, 0.5f);
    EXPECT_EQ(v2, 0.25f);
}

TEST(TriangleTest, RoundTripRestoresCornersSelectionSmoothingGroupAndTexCoords) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CSmoothingGroup* smooth = model.AddSmoothingGroup();
    smooth->AddTriangle(square->GetTriangle(1));
    square->GetTriangle(1)->selected = true;
    square->GetTriangle(1)->texCoords[1] = CTexCoord(0.75f, 1.0f);
    const std::vector<uint8_t> bytes = StoreGroup(model, *square);

    auto loaded = LoadGroup(model, bytes);
    ASSERT_EQ(loaded->triangles.GetSize(), 2);
    CTriangle* first = loaded->GetTriangle(0);
    CTriangle* second = loaded->GetTriangle(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(second->vertices[i], square->GetTriangle(1)->vertices[i]);
    // Only the second triangle was put into a smoothing group, so the first must load back with
    // none.
    EXPECT_EQ(first->smoothingGroup, nullptr);
    EXPECT_EQ(second->smoothingGroup, smooth);
    // Loading registers the triangle in the group's own list, not only in its pointer.
    EXPECT_TRUE(smooth->IndexOfTriangle(second) >= 0);
    EXPECT_TRUE(second->selected);
    EXPECT_FALSE(first->selected);
    EXPECT_EQ(second->texCoords[1], CTexCoord(0.75f, 1.0f));
    EXPECT_EQ(second->group, loaded.get());
    EXPECT_TRUE(model.vertices[0]->HasTriangle(first));

    // The loaded group goes away cleanly, taking its registrations with it.
    loaded.reset();
    ExpectLinksConsistent(model);
    // The loaded copies had registered with the shared vertices; once the copy is destroyed,
    // vertex 0 lists only the square's two triangles again.
    EXPECT_EQ(model.vertices[0]->triangles.GetSize(), 2);
    EXPECT_EQ(smooth->triangles.GetSize(), 1);
}

TEST(TriangleTest, IndexOutsideItsListFailsTheLoadWithoutLeavingRegistrations) {
    struct Case {
        const char* what;
        size_t offset;   // within the triangle record
        int32_t value;
    };
    // Offset 0 is the first corner index, 8 the third, and 13 the smoothing index, after 12 bytes
    // of corners and 1 selection byte; 4 is the square's vertex count and 1 is the length of the
    // one-entry smoothing list.
    const Case cases[] = {
        {"corner index = vertex count", 8, 4},
        {"negative corner index", 0, -1},
        {"smoothing-group index = list length", 13, 1},
    };
    for (const Case& c : cases) {
        CModelFixture model;
        CGroup* square = BuildSquare(model);
        model.AddSmoothingGroup();
        std::vector<uint8_t> bytes = StoreGroup(model, *square);
        // The group record starts with the class declaration (2 + 2 + 2 +
        // "CGroup"), the triangle count (2), then the first triangle's class
        // declaration (2 + 2 + 2 + "CTriangle").
        const size_t recordStart = 6 + 6 + 2 + 6 + 9;
        // The bytes are patched in place within the first triangle's record.
        std::memcpy(&bytes[recordStart + c.offset], &c.value, 4);

        CArchive ar(bytes.data(), bytes.size());
        const CModelArchiveContext context = model.Context();
        CModelArchiveContext::Scope scope(ar, context);
        EXPECT_THROW(ar.ReadObject(&CGroup::classInfo, true), CArchiveException) << c.what;
        // Vertices 1 and 3 each belong to one square triangle, and vertices 0 and 2 to both; any
        // extra entry would come from a partly loaded triangle.
        for (CVertex* v : model.vertices) EXPECT_EQ(v->triangles.GetSize(), v == model.vertices[1] || v == model.vertices[3] ? 1 : 2) << c.what;
        EXPECT_TRUE(model.smoothingGroups[0]->triangles.IsEmpty()) << c.what;
    }
}

TEST(TriangleTest, RecordNeedsAModelHoldingItsCorners) {
    CModelFixture model;
    CTriangle* t = BuildSquare(model)->GetTriangle(0);
    {
        std::vector<uint8_t> bytes;
        CArchive ar(bytes);
        // With no context in scope there are no lists to index into, so the save throws.
        EXPECT_THROW(t->Serialize(ar), CArchiveException);
    }
    // A corner outside the vertex list would make an unloadable file.
    CVertex* unlisted = model.vertices[1];
    model.vertices.Remove(unlisted);
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    const CModelArchiveContext context = model.Context();
    CModelArchiveContext::Scope scope(ar, context);
    EXPECT_THROW(t->Serialize(ar), CArchiveException);
    model.vertices.Add(unlisted);
}

// Corners find their list positions through the number each listed vertex
// carries; an unlisted corner may carry any number from an earlier pass, and
// one that names a listed position of another vertex must not pass for it.
TEST(TriangleTest, AnUnlistedCornerIsRefusedWhateverNumberItCarries) {
    CModelFixture model;
    CTriangle* t = BuildSquare(model)->GetTriangle(0);
    CVertex* unlisted = t->vertices[1];
    model.vertices.Remove(unlisted);
    const int listed = model.vertices.GetSize();
    // The stale numbers cover negative, listed positions of other vertices, one past the end, and
    // far out of range.
    for (int32_t stale : {-1, 0, 1, listed - 1, listed, 1 << 30}) {
        SCOPED_TRACE(stale);
        unlisted->listIndex = stale;
        std::vector<uint8_t> bytes;
        CArchive ar(bytes);
        const CModelArchiveContext context = model.Context();
        CModelArchiveContext::Scope scope(ar, context);
        EXPECT_THROW(t->Serialize(ar), CArchiveException);
    }
    model.vertices.Add(unlisted);
    // Listed again at the end, it is found there, whatever it carried.
    unlisted->listIndex = 0;
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    const CModelArchiveContext context = model.Context();
    CModelArchiveContext::Scope scope(ar, context);
    t->Serialize(ar);
    int32_t index = -1;
    // The unlisted vertex was corner 1, so its index fills bytes 4 to 7, and should be its new
    // place at the end of the list.
    std::memcpy(&index, bytes.data() + 4, 4);
    EXPECT_EQ(index, listed);
}

TEST(TriangleTest, TexCoordRecordIsTwoFloats) {
    CTexCoord coord(0.5f, -2.0f);
    std::vector<uint8_t> record;
    {
        CArchive ar(record);
        coord.Serialize(ar);
    }
    // The record is just two 4-byte floats, u then v, with no header.
    ASSERT_EQ(record.size(), 8u);
    float u = 0, v = 0;
    std::memcpy(&u, record.data(), 4);
    std::memcpy(&v, record.data() + 4, 4);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, -2.0f);
    CTexCoord loaded;
    CArchive in(record.data(), record.size());
    loaded.Serialize(in);
    EXPECT_EQ(loaded, coord);
    // Loading uses exactly the eight bytes written.
    EXPECT_EQ(in.BytesLeft(), 0u);
}

}  // namespace
