// What Copy and Duplicate ask of the heap, counted: a few tables for the
// whole selection, not a block per vertex. A block per vertex is what made
// Copy of a large model ten times slower in the scattered heap of a long
// session.
#include <gtest/gtest.h>

#include "model/ObjectPool.h"

#include <cstdint>
#include <functional>
#include <string>

#include "../tools/AllocationMeter.h"
#include "DocFixtures.h"

namespace {

// A flat grid of side x side quads (two triangles each) in one new group,
// every triangle selected with its corners.
void AddSelectedGrid(CZelkDoc& doc, int side) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Grid"));
    group->material = doc.GetMaterial(0);
    std::vector<CVertex*> points;
    for (int r = 0; r <= side; ++r)
        for (int c = 0; c <= side; ++c)
            points.push_back(doctest::AddVertexAt(doc, static_cast<float>(c), static_cast<float>(r), 0.0f));
    auto at = [&](int r, int c) { return points[static_cast<size_t>(r * (side + 1) + c)]; };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            doctest::AddTriangle(group, at(r, c), at(r, c + 1), at(r + 1, c + 1));
            doctest::AddTriangle(group, at(r, c), at(r + 1, c + 1), at(r + 1, c));
        }
    doc.CalculateNormals();
    group->SelectAll(true);
    doc.RebuildSelection();
}

class ClipboardCostTest : public DocTest {
protected:
    // Calls of operator new while command runs on a fresh grid of side x side quads.
    uint64_t AllocationsOf(int side, const std::function<void(CZelkDoc&)>& command) {
        doc.OnNewDocument();
        AddSelectedGrid(doc, side);
        CAllocationMeter meter;
        command(doc);
        return meter.Allocations();
    }
};

TEST_F(ClipboardCostTest, CopyAsksForAFewBlocksWhateverTheSelection) {
    // 1,681 and 25,921 vertices: sixteen times the vertices may cost a few
    // more doublings of the growing lists, not a block for each new vertex.
    const uint64_t small = AllocationsOf(40, [](CZelkDoc& d) { d.OnEditCopy(); });
    ASSERT_TRUE(host->clipboard.has_value());
    const uint64_t large = AllocationsOf(160, [](CZelkDoc& d) { d.OnEditCopy(); });
    ASSERT_TRUE(host->clipboard.has_value());
    EXPECT_EQ(host->clipboard->size(), 12u + 16u * 161 * 161 + 72u * 2 * 160 * 160);
    EXPECT_LE(small, 40u);
    EXPECT_LE(large, small + 16);
}

TEST_F(ClipboardCostTest, DuplicateFindsTheCopiesWithoutABlockPerVertex) {
#if !ZELK_MODEL_POOLS
    GTEST_SKIP() << "Without the model's pools every vertex is a heap block of its own";
#endif
    // Duplicate makes a vertex and a triangle for each one copied (from
    // their pools) and records an undo step; what it asks of the heap beyond
    // that grows by far less than one block per vertex.
    const uint64_t small = AllocationsOf(40, [](CZelkDoc& d) { d.OnEditDuplicate(); });
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 2 * 41 * 41);
    const uint64_t large = AllocationsOf(160, [](CZelkDoc& d) { d.OnEditDuplicate(); });
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 2 * 161 * 161);
    const uint64_t addedVertices = 161 * 161 - 41 * 41;
    EXPECT_LT(large - small, addedVertices / 4) << "small " << small << ", large " << large;
}

}  // namespace
