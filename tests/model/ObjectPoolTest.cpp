// The slot pool behind vertices and triangles: slots handed out in address
// order from a block, released slots handed out again first, new blocks only
// when both run out; and the model classes drawing from their pools.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "model/ObjectPool.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ObjectPoolTest, SlotsOfABlockFollowEachOtherAndAreAligned) {
    CObjectPool pool(20, 8);
    EXPECT_GE(pool.SlotSize(), 20u);
    std::vector<void*> slots;
    for (int i = 0; i < 8; ++i) slots.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1u);
    for (size_t i = 1; i < slots.size(); ++i) EXPECT_EQ(Address(slots[i]) - Address(slots[i - 1]), pool.SlotSize());
    for (void* slot : slots) EXPECT_EQ(Address(slot) % 16, 0u);
    for (void* slot : slots) EXPECT_TRUE(pool.Owns(slot));
    EXPECT_EQ(pool.LiveCount(), 8u);
    // The ninth slot opens a second block; it is still writable in full.
    void* ninth = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2u);
    std::memset(ninth, 0xAB, pool.SlotSize());
    for (void* slot : slots) pool.Release(slot);
    pool.Release(ninth);
    EXPECT_EQ(pool.LiveCount(), 0u);
}

TEST(ObjectPoolTest, ReleasedSlotsAreReusedBeforeANewBlock) {
    CObjectPool pool(64, 4);
    std::vector<void*> first;
    for (int i = 0; i < 4; ++i) first.push_back(pool.Allocate());
    pool.Release(first[1]);
    pool.Release(first[3]);
    // Last released first, then the other; no second block.
    EXPECT_EQ(pool.Allocate(), first[3]);
    EXPECT_EQ(pool.Allocate(), first[1]);
    EXPECT_EQ(pool.BlockCount(), 1u);
    // A freed model's slots serve the next model of the same size: a
    // thousand slots released and taken again take no further block.
    std::vector<void*> many;
    for (int i = 0; i < 1000; ++i) many.push_back(pool.Allocate());
    const size_t blocks = pool.BlockCount();
    for (void* slot : many) pool.Release(slot);
    std::set<void*> again;
    for (int i = 0; i < 1000; ++i) again.insert(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), blocks);
    EXPECT_EQ(again, std::set<void*>(many.begin(), many.end()));
    EXPECT_EQ(pool.LiveCount(), 1004u);
    pool.Release(nullptr);  // ignored
    EXPECT_EQ(pool.LiveCount(), 1004u);
}

TEST(ObjectPoolTest, OwnsOnlySlotStartsOfItsBlocks) {
    CObjectPool pool(32, 4);
    auto* slot = static_cast<unsigned char*>(pool.Allocate());
    int outside = 0;
    EXPECT_TRUE(pool.Owns(slot));
    EXPECT_FALSE(pool.Owns(slot + 1));
    EXPECT_FALSE(pool.Owns(&outside));
    EXPECT_FALSE(pool.Owns(slot + pool.SlotSize() * pool.SlotsPerBlock()));
    pool.Release(slot);
}

// Vertices and triangles come from their pools (not under AddressSanitizer,
// which keeps the plain heap to catch a use after free).
TEST(ObjectPoolTest, VerticesAndTrianglesComeFromTheirPools) {
    if (!ZELK_MODEL_POOLS) GTEST_SKIP() << "model pools are off in this build";
    const size_t vertices = VertexPool().LiveCount();
    const size_t triangles = TrianglePool().LiveCount();
    auto a = std::make_unique<CVertex>(0.0f, 0.0f, 0.0f, false);
    auto b = std::make_unique<CVertex>(1.0f, 0.0f, 0.0f, false);
    auto c = std::make_unique<CVertex>(0.0f, 1.0f, 0.0f, false);
    EXPECT_TRUE(VertexPool().Owns(a.get()));
    EXPECT_EQ(VertexPool().LiveCount(), vertices + 3);
    auto* triangle = new CTriangle(a.get(), b.get(), c.get());
    EXPECT_TRUE(TrianglePool().Owns(triangle));
    EXPECT_EQ(TrianglePool().LiveCount(), triangles + 1);
    EXPECT_EQ(a->triangles.GetSize(), 1);
    const void* slot = triangle;
    delete triangle;  // unregisters from its corners and frees its slot
    EXPECT_TRUE(a->triangles.IsEmpty());
    EXPECT_EQ(TrianglePool().LiveCount(), triangles);
    // The next triangle takes the freed slot.
    auto* next = new CTriangle(a.get(), b.get(), c.get());
    EXPECT_EQ(static_cast<const void*>(next), slot);
    delete next;
    // The archive's factory goes through the same pool.
    std::unique_ptr<CObject> made(CVertex::CreateObject());
    EXPECT_TRUE(VertexPool().Owns(made.get()));
    made.reset();
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(VertexPool().LiveCount(), vertices);
}

}  // namespace
