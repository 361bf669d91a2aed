// The flat address map behind the archive's table of written objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/FlatPointerMap.h"

namespace {

const void* Address(uintptr_t value) { return reinterpret_cast<const void*>(value); }

// Addresses in the layouts a heap produces: dense runs of one object size,
// widely spaced blocks, and sizes that are multiples of large powers of two
// (which collide under a plain modulo of the address).
std::vector<const void*> Addresses() {
    std::vector<const void*> keys;
    for (uintptr_t i = 0; i < 3000; ++i) keys.push_back(Address(0x10000 + i * 16));
    for (uintptr_t i = 0; i < 3000; ++i) keys.push_back(Address(0x7f0000000000 + i * 96));
    for (uintptr_t i = 0; i < 3000; ++i) keys.push_back(Address(0x5500000000 + i * 4096));
    for (uintptr_t i = 0; i < 3000; ++i) keys.push_back(Address(0x600000000000 + i * (uintptr_t{1} << 20)));
    return keys;
}

TEST(FlatPointerMapTest, InsertedKeysAreFoundAndOthersAreNot) {
    const std::vector<const void*> keys = Addresses();
    CFlatPointerMap<uint32_t> map;
    for (uint32_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(map.Insert(keys[i], i));
    EXPECT_EQ(map.Size(), keys.size());
    for (uint32_t i = 0; i < keys.size(); ++i) {
        const uint32_t* value = map.Find(keys[i]);
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i);
    }
    // Neighbours of the stored addresses are not in the map.
    for (const void* key : {Address(0x10008), Address(0x7f0000000010), Address(0x5500000800), Address(0x8)})
        EXPECT_FALSE(map.Contains(key));
}

TEST(FlatPointerMapTest, InsertKeepsTheFirstValueAndSetReplacesIt) {
    CFlatPointerMap<int> map;
    map.Reserve(4);
    EXPECT_TRUE(map.Insert(Address(0x1000), 1));
    EXPECT_FALSE(map.Insert(Address(0x1000), 2));
    EXPECT_EQ(*map.Find(Address(0x1000)), 1);
    EXPECT_EQ(map.Size(), 1u);
    map.Set(Address(0x1000), 3);
    EXPECT_EQ(*map.Find(Address(0x1000)), 3);
    EXPECT_EQ(map.Size(), 1u);
}

TEST(FlatPointerMapTest, EmptyMapFindsNothingAndPrefetchesSafely) {
    CFlatPointerMap<int> map;
    map.Prefetch(Address(0x1234));
    EXPECT_EQ(map.Find(Address(0x1234)), nullptr);
    EXPECT_EQ(map.Size(), 0u);
}

}  // namespace
