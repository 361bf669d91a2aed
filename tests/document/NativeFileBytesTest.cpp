// The bytes a save writes for a generated model of some 36,000 objects,
// pinned by their checksum: the writer may get faster, but every file it
// writes stays byte for byte what it wrote before. The model mixes what a
// file holds: vertices listed in another order than the triangles use them,
// selected vertices and triangles, bone bindings, texture coordinates, four
// groups with narrow and wide names, triangles in two smoothing groups, and
// object numbers past the short tags.

#include <cstdint>

#include "DocFixtures.h"

using namespace doctest;

namespace {

constexpr int kColumns = 120;
constexpr int kRows = 100;

// FNV-1a, 64 bits.
uint64_t Checksum(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

void BuildModel(CZelkDoc& doc) {
    // The grid points are created in a scrambled order (7919 is prime to
    // the point count), so list positions and grid positions differ.
    constexpr int kPoints = kColumns * kRows;
    std::vector<CVertex*> grid(kPoints);
    for (int n = 0; n < kPoints; ++n) {
        const int p = static_cast<int>((static_cast<int64_t>(n) * 7919) % kPoints);
        const int c = p % kColumns, r = p / kColumns;
        CVertex* v = AddVertexAt(doc, static_cast<float>(c) * 0.25f, static_cast<float>(r) * 0.5f,
                                 static_cast<float>((c * 3 + r * 5) % 11) * 0.125f);
        v->selected = p % 13 == 0;
        if (p % 17 == 0) v->boneIndex = p % 3;
        grid[static_cast<size_t>(p)] = v;
    }
    const char* const names[4] = {"Hull", "Deck \xE2\x82\xAC", "Mast \xCE\xA9", "Sail"};
    CGroup* groups[4];
    for (int g = 0; g < 4; ++g) {
        groups[g] = doc.GetGroup(doc.CreateGroup(names[g]));
        groups[g]->material = doc.GetMaterial(0);
    }
    CSmoothingGroup* smooth[2] = {doc.CreateSmoothingGroupEx("Round", true), doc.CreateSmoothingGroupEx("Soft", true)};
    auto at = [&](int c, int r) { return grid[static_cast<size_t>(r * kColumns + c)]; };
    int count = 0;
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) {
            CGroup* group = groups[r * 4 / (kRows - 1)];
            CTriangle* pair[2] = {AddTriangle(group, at(c, r), at(c + 1, r), at(c + 1, r + 1)),
                                  AddTriangle(group, at(c, r), at(c + 1, r + 1), at(c, r + 1))};
            for (CTriangle* t : pair) {
                ++count;
                t->selected = count % 7 == 0;
                for (int k = 0; k < 3; ++k) {
                    t->texCoords[k].u = t->vertices[k]->x * 0.125f;
                    t->texCoords[k].v = 1.0f - t->vertices[k]->y * 0.0625f;
                }
                if (r % 5 == 1) smooth[(r / 5) % 2]->AddTriangle(t);
            }
        }
    doc.CalculateNormals();
}

}  // namespace

TEST_F(DocTest, SavedBytesOfAGeneratedModelStayTheSame) {
    BuildModel(doc);
    ASSERT_EQ(doc.GetTriangleCount(false), 2 * (kColumns - 1) * (kRows - 1));
    const std::string path = TempPath("generated.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), 1241505u);
    EXPECT_EQ(Checksum(bytes), 0xAA410164BE3C8E61ull);
    // The save writes the file in blocks while it encodes; the bytes are
    // those of the model encoded whole.
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(doc.SerializeToBytes(encoded));
    EXPECT_TRUE(encoded == bytes);

    // Opened and saved again, the file comes back byte for byte.
    CZelkDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    const std::string again = TempPath("again.zlm");
    ASSERT_TRUE(reopened.OnSaveDocument(again));
    g_pDoc = &doc;
    EXPECT_TRUE(ReadFileBytes(again) == bytes);
}
