// What an open builds: the normals, the triangle lists and the first undo
// step come out as computing them afresh on the model read gives them.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DocFixtures.h"
#include "document/LargeBlockAllocator.h"

using namespace doctest;

namespace {

bool SameBits(const CVector3& a, const CVector3& b) { return std::memcmp(&a, &b, sizeof(CVector3)) == 0; }

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// A rippled grid in three groups with two smoothing groups that meet and
// overlap at vertices, flat triangles beside smoothed ones, coplanar and
// nearly coplanar neighbours (face normals within the averaging's
// tolerance count once), a triangle with a
// repeated corner, a vertex whose later smoothing group in the list comes
// first among its triangles, and a vertex without triangles.
void BuildModel(CZelkDoc& doc) {
    constexpr int kColumns = 9;
    constexpr int kRows = 7;
    std::vector<CVertex*> v;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            v.push_back(AddVertexAt(doc, c * 1.0f, r * 1.0f, r < 3 ? 0.0f : static_cast<float>((c * 5 + r * 3) % 4) * 0.3f));
    // Raised a little: the face normals around it differ from their flat
    // neighbours' by less than the averaging tells apart.
    v[static_cast<size_t>(1 * kColumns + 5)]->z = 2e-5f;
    AddVertexAt(doc, 50.0f, 50.0f, 50.0f);  // no triangles
    CSmoothingGroup* first = doc.CreateSmoothingGroupEx("First", true);
    CSmoothingGroup* second = doc.CreateSmoothingGroupEx("Second", true);
    CGroup* groups[3];
    for (int g = 0; g < 3; ++g) {
        groups[g] = doc.GetGroup(doc.CreateGroup("Group " + std::to_string(g)));
        groups[g]->material = doc.GetMaterial(0);
    }
    auto at = [&](int r, int c) { return v[static_cast<size_t>(r * kColumns + c)]; };
    for (int r = 0; r + 1 < kRows; ++r) {
        for (int c = 0; c + 1 < kColumns; ++c) {
            // The last group's triangles come first in the file for the
            // bottom rows: vertex lists then run against the list of groups.
            CGroup* group = groups[(r + c) % 3];
            CTriangle* a = AddTriangle(group, at(r, c), at(r, c + 1), at(r + 1, c + 1));
            CTriangle* b = AddTriangle(group, at(r, c), at(r + 1, c + 1), at(r + 1, c));
            a->texCoords[1].u = 0.25f * c;
            b->texCoords[2].v = 0.5f * r;
            b->selected = (r + c) % 4 == 0;
            if (c < 5) {
                second->AddTriangle(a);  // the later group in the list, met first
                if (r % 2 == 0) second->AddTriangle(b);
            }
            if (c >= 3) {
                if (a->smoothingGroup == nullptr) first->AddTriangle(a);
                if (b->smoothingGroup == nullptr && r != 4) first->AddTriangle(b);
            }
        }
    }
    // A triangle on the same vertex twice, smoothed.
    first->AddTriangle(AddTriangle(groups[1], at(3, 3), at(3, 4), at(3, 3)));
    doc.CalculateNormals();
}

struct SNormals {
    std::vector<CVector3> values;
    explicit SNormals(const CZelkDoc& doc) {
        for (const CGroup* group : doc.workingState->groups)
            for (const CTriangle* triangle : group->triangles) {
                values.push_back(triangle->faceNormal);
                for (const CVector3& normal : triangle->cornerNormals) values.push_back(normal);
            }
        for (const CVertex* vertex : doc.workingState->vertices) values.push_back(vertex->normal);
    }
};

// The normals of the opened model are those the whole pass computes on it,
// bit for bit (the vertices' scratch normals too).
void ExpectNormalsOfItsRecomputation(CZelkDoc& opened) {
    const SNormals afterOpen(opened);
    opened.CalculateNormals();
    const SNormals recomputed(opened);
    ASSERT_EQ(afterOpen.values.size(), recomputed.values.size());
    for (size_t i = 0; i < recomputed.values.size(); ++i)
        EXPECT_TRUE(SameBits(afterOpen.values[i], recomputed.values[i])) << i;
}

void ExpectSamePackedMesh(const SPackedMesh& opened, const SPackedMesh& packed) {
    ASSERT_EQ(opened.vertices.size(), packed.vertices.size());
    for (size_t i = 0; i < packed.vertices.size(); ++i) {
        const SPackedVertex& a = opened.vertices[i];
        const SPackedVertex& b = packed.vertices[i];
        EXPECT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z)) << i;
        EXPECT_EQ(a.boneIndex, b.boneIndex) << i;
        EXPECT_EQ(a.selected, b.selected) << i;
        EXPECT_EQ(a.visible, b.visible) << i;
    }
    EXPECT_EQ(opened.groupSizes, packed.groupSizes);
    ASSERT_EQ(opened.triangles.size(), packed.triangles.size());
    for (size_t i = 0; i < packed.triangles.size(); ++i) {
        const SPackedTriangle& a = opened.triangles[i];
        const SPackedTriangle& b = packed.triangles[i];
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a.corners[c], b.corners[c]) << i;
            EXPECT_TRUE(SameBits(a.cornerNormals[c], b.cornerNormals[c])) << i;
        }
        for (int k = 0; k < 6; ++k) EXPECT_TRUE(SameBits(a.texCoords[k], b.texCoords[k])) << i;
        EXPECT_EQ(a.smoothingGroup, b.smoothingGroup) << i;
        EXPECT_TRUE(SameBits(a.faceNormal, b.faceNormal)) << i;
        EXPECT_EQ(a.selected, b.selected) << i;
        EXPECT_EQ(a.visible, b.visible) << i;
    }
}

}  // namespace

TEST_F(DocTest, AnOpenedModelHasTheNormalsListsAndUndoStepOfItsOwnRecomputation) {
    BuildModel(doc);
    const std::string path = TempPath("opened.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));

    CZelkDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    const CState& state = *opened.workingState;

    // Each vertex lists its triangles, and each smoothing group its members,
    // in the order of the groups' lists.
    for (const CVertex* vertex : state.vertices) {
        std::vector<const CTriangle*> expected;
        for (const CGroup* group : state.groups)
            for (const CTriangle* triangle : group->triangles)
                for (const CVertex* corner : triangle->vertices)
                    if (corner == vertex) expected.push_back(triangle);
        EXPECT_EQ(std::vector<const CTriangle*>(vertex->triangles.begin(), vertex->triangles.end()), expected);
    }
    for (const CSmoothingGroup* smoothingGroup : state.smoothingGroups) {
        std::vector<CTriangle*> expected;
        for (const CGroup* group : state.groups)
            for (CTriangle* triangle : group->triangles)
                if (triangle->smoothingGroup == smoothingGroup) expected.push_back(triangle);
        EXPECT_EQ(smoothingGroup->triangles.Items(), expected);
    }
    for (const CGroup* group : state.groups)
        for (const CTriangle* triangle : group->triangles) EXPECT_EQ(triangle->group, group);

    // The first undo step is what packing the opened model gives.
    ASSERT_EQ(opened.history.GetSize(), 1);
    ASSERT_NE(opened.history.GetAt(0)->packedMesh, nullptr);
    std::unique_ptr<CState> packed(opened.CreateUndoState());
    ExpectSamePackedMesh(*opened.history.GetAt(0)->packedMesh, *packed->packedMesh);

    ExpectNormalsOfItsRecomputation(opened);

    // And the file it saves is the one it was opened from.
    const std::string again = TempPath("again.zlm");
    ASSERT_TRUE(opened.OnSaveDocument(again));
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(path));
    g_pDoc = &doc;
}

// A nearly flat fan of many triangles around one vertex, in one smoothing
// group: its face normals are near repeats of each other or just apart,
// and the open averages them as the recomputation does, bit for bit.
TEST_F(DocTest, AFanOfNearlyEqualFaceNormalsOpensWithTheNormalsOfItsRecomputation) {
    constexpr int kTriangles = 3000;
    CGroup* group = doc.GetGroup(doc.CreateGroup("Fan"));
    group->material = doc.GetMaterial(0);
    CSmoothingGroup* smoothing = doc.CreateSmoothingGroupEx("Fan", true);
    CVertex* hub = AddVertexAt(doc, 0, 0, 0);
    std::vector<CVertex*> rim;
    for (int i = 0; i < kTriangles; ++i) {
        const double angle = 2 * M_PI * i / kTriangles;
        // Raised by up to 1e-5: the faces tilt by up to some fifty times the
        // averaging's tolerance.
        rim.push_back(AddVertexAt(doc, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)),
                                  static_cast<float>((i * 7919) % 1001) * 1e-8f));
    }
    for (int i = 0; i < kTriangles; ++i)
        smoothing->AddTriangle(AddTriangle(group, hub, rim[static_cast<size_t>(i)], rim[static_cast<size_t>((i + 1) % kTriangles)]));
    doc.CalculateNormals();
    // Both near repeats and normals apart around the hub, many of each.
    std::vector<CVector3> counted;
    for (const CTriangle* triangle : group->triangles) {
        bool repeat = false;
        for (const CVector3& normal : counted) repeat = repeat || normal.IsNear(triangle->faceNormal, 0.0001f);
        if (!repeat) counted.push_back(triangle->faceNormal);
    }
    EXPECT_GT(counted.size(), 100u);
    EXPECT_LT(counted.size(), static_cast<size_t>(kTriangles) - 100);

    const std::string path = TempPath("fan.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CZelkDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    ExpectNormalsOfItsRecomputation(opened);
    g_pDoc = &doc;
}

// A file past the size from which the open reads into a block of the large
// arrays' allocator (many vertices, few triangles) opens as any other, also
// when it is opened again into the block the first open gave back.
TEST_F(DocTest, AFileOfSeveralMegabytesOpensTheSameEachTime) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Few"));
    group->material = doc.GetMaterial(0);
    std::vector<CVertex*> v;
    for (int i = 0; i < 260000; ++i) v.push_back(AddVertexAt(doc, i * 0.5f, (i % 97) * 0.25f, (i % 7) * 0.125f));
    for (int i = 0; i + 2 < 30; i += 3) AddTriangle(group, v[i], v[i + 1], v[i + 2]);
    doc.CalculateNormals();
    const std::string path = TempPath("big.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    ASSERT_GE(ReadFileBytes(path).size(), kLargeBlockBytes);

    CZelkDoc opened;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(opened.OnOpenDocument(path)) << round;
        ASSERT_EQ(opened.workingState->vertices.GetSize(), 260000) << round;
        EXPECT_EQ(opened.GetTriangleCount(false), 10) << round;
        const std::string again = TempPath("big-again.zlm");
        ASSERT_TRUE(opened.OnSaveDocument(again)) << round;
        EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(path)) << round;
    }
    g_pDoc = &doc;
}
