// The allocator of an undo step's arrays: small arrays on the heap, large
// ones in their own 2 MB-aligned mappings, counted while held.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/LargeBlockAllocator.h"
#include "document/PackedMesh.h"

namespace {

TEST(LargeBlockAllocatorTest, LargeArraysAreAlignedCountedAndReleased) {
    const size_t before = LargeBlockBytesInUse();
    {
        std::vector<SPackedTriangle, CLargeBlockAllocator<SPackedTriangle>> small(100);
        EXPECT_EQ(LargeBlockBytesInUse(), before);
        const size_t count = kLargeBlockBytes / sizeof(SPackedTriangle) + 1;  // just over the limit
        std::vector<SPackedTriangle, CLargeBlockAllocator<SPackedTriangle>> large;
        large.reserve(count);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(large.data()) % (uintptr_t{2} << 20), 0u);
        // The whole block is usable: every record written and read back.
        for (size_t i = 0; i < count; ++i) {
            SPackedTriangle t{};
            t.corners[0] = static_cast<int32_t>(i);
            large.push_back(t);
        }
        EXPECT_EQ(large.front().corners[0], 0);
        EXPECT_EQ(large.back().corners[0], static_cast<int32_t>(count - 1));
        const size_t held = LargeBlockBytesInUse() - before;
        EXPECT_GE(held, count * sizeof(SPackedTriangle));
        EXPECT_EQ(held % (size_t{2} << 20), 0u);
        EXPECT_LT(held, count * sizeof(SPackedTriangle) + (size_t{2} << 20));
        // Copies (an undo step copied) get blocks of their own.
        auto copy = large;
        EXPECT_NE(copy.data(), large.data());
        EXPECT_EQ(LargeBlockBytesInUse() - before, 2 * held);
    }
    EXPECT_EQ(LargeBlockBytesInUse(), before);
}

TEST(LargeBlockAllocatorTest, TheLastBlockGivenBackServesTheNextOfItsSize) {
    CLargeBlockAllocator<char> allocator;
    char* first = allocator.allocate(kLargeBlockBytes);
    first[0] = 1;
    first[kLargeBlockBytes - 1] = 2;
    allocator.deallocate(first, kLargeBlockBytes);
    char* again = allocator.allocate(kLargeBlockBytes);
    EXPECT_EQ(again, first);
    // Another size gets a block of its own, the kept one stays kept.
    char* larger = allocator.allocate(2 * kLargeBlockBytes);
    EXPECT_NE(larger, again);
    larger[2 * kLargeBlockBytes - 1] = 3;
    allocator.deallocate(larger, 2 * kLargeBlockBytes);
    allocator.deallocate(again, kLargeBlockBytes);
}

TEST(LargeBlockAllocatorTest, TheBlocksOfAMillionTriangleStepServeTheNextStep) {
    // The records of an undo step of a million triangles and its half a
    // million vertices: given back (a step dropped), both serve the next step.
    CLargeBlockAllocator<SPackedTriangle> triangles;
    CLargeBlockAllocator<SPackedVertex> vertices;
    constexpr size_t kTriangles = 1000000, kVertices = 500000;
    // A kept block still holds what was written (a new mapping would read
    // back zeros, possibly at the same address).
    SPackedTriangle* triangleBlock = triangles.allocate(kTriangles);
    SPackedVertex* vertexBlock = vertices.allocate(kVertices);
    triangleBlock[kTriangles - 1].corners[0] = 7;
    vertexBlock[kVertices - 1].boneIndex = 9;
    triangles.deallocate(triangleBlock, kTriangles);
    vertices.deallocate(vertexBlock, kVertices);
    SPackedTriangle* nextTriangles = triangles.allocate(kTriangles);
    SPackedVertex* nextVertices = vertices.allocate(kVertices);
    ASSERT_EQ(nextTriangles, triangleBlock);
    ASSERT_EQ(nextVertices, vertexBlock);
    EXPECT_EQ(nextTriangles[kTriangles - 1].corners[0], 7);
    EXPECT_EQ(nextVertices[kVertices - 1].boneIndex, 9);
    triangles.deallocate(nextTriangles, kTriangles);
    vertices.deallocate(nextVertices, kVertices);
}

}  // namespace
