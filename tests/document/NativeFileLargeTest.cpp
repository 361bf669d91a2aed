// A model large enough that the file needs the archive's big forms: more
// than 0xFFFE vertices (u32 count) and object numbers past 0x7FFF (big tags).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "DocFixtures.h"

using namespace doctest;

namespace {

// A grid of columns x rows vertices in the z = 0 plane, two triangles per
// cell, in one group; every tenth row of cells in one smoothing group.
void BuildGrid(CZelkDoc& doc, int columns, int rows) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Grid"));
    group->material = doc.GetMaterial(0);
    CSmoothingGroup* smooth = doc.CreateSmoothingGroupEx("Band", true);
    std::vector<CVertex*> v;
    v.reserve(static_cast<size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) v.push_back(AddVertexAt(doc, c * 0.5f, r * 0.25f, (c % 7) * 0.125f));
    for (int r = 0; r + 1 < rows; r += 2) {
        for (int c = 0; c + 1 < columns; ++c) {
            CVertex* a = v[r * columns + c];
            CVertex* b = v[r * columns + c + 1];
            CVertex* d = v[(r + 1) * columns + c];
            CTriangle* t = AddTriangle(group, a, b, d);
            t->texCoords[1].u = 0.75f;
            if (r % 20 == 0) smooth->AddTriangle(t);
        }
    }
    doc.CalculateNormals();
}

}  // namespace

TEST_F(DocTest, SeventyThousandVerticesRoundTripThroughTheBigForms) {
    BuildGrid(doc, 350, 200);  // 70,000 vertices, 34,825 triangles
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 70000);
    const int triangles = doc.GetTriangleCount(false);
    const std::string path = TempPath("large.zlm");

    ASSERT_TRUE(doc.OnSaveDocument(path));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The vertex list count after the version and four empty viewport records.
    const size_t countAt = 4 + 4 * 33;
    ASSERT_GT(bytes.size(), countAt + 6);
    EXPECT_EQ(bytes[countAt], 0xFF);
    EXPECT_EQ(bytes[countAt + 1], 0xFF);
    uint32_t count = 0;
    std::memcpy(&count, &bytes[countAt + 2], 4);
    EXPECT_EQ(count, 70000u);
    // New objects of a known class once numbers pass 0x7FFF: 7FFF then a u32
    // with the high bit set.
    const uint8_t bigClassTag[] = {0xFF, 0x7F};
    EXPECT_NE(std::search(bytes.begin() + countAt + 6, bytes.end(), std::begin(bigClassTag), std::end(bigClassTag)),
              bytes.end());

    CZelkDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    g_pDoc = &doc;

    ASSERT_EQ(reopened.workingState->vertices.GetSize(), 70000);
    EXPECT_EQ(reopened.GetTriangleCount(false), triangles);
    for (int i : {0, 1, 349, 35000, 69999}) {
        const CVertex* a = doc.workingState->vertices.GetAt(i);
        const CVertex* b = reopened.workingState->vertices.GetAt(i);
        EXPECT_EQ(a->GetPosition(), b->GetPosition()) << i;
    }
    const CGroup* before = doc.GetGroup(0);
    const CGroup* after = reopened.GetGroup(0);
    for (int i : {0, 1000, triangles - 1}) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(doc.GetVertexIndex(before->GetTriangle(i)->vertices[c]),
                      reopened.GetVertexIndex(after->GetTriangle(i)->vertices[c]));
        EXPECT_EQ(after->GetTriangle(i)->texCoords[1].u, 0.75f);
        EXPECT_EQ(after->GetTriangle(i)->smoothingGroup != nullptr, before->GetTriangle(i)->smoothingGroup != nullptr);
    }
}
