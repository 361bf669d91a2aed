// The set of object addresses behind the archive's record of written
// objects: one bit per 8-byte slot of each page that holds any of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ObjectAddressSet.h"

namespace {

const void* ObjectAddressSetAddress(uintptr_t value) { return reinterpret_cast<const void*>(value); }

// Addresses in the layouts a heap and the pools produce: objects 8 bytes
// apart (the closest two objects with a virtual table can be), runs of one
// object size across page edges, one object per page, and blocks far apart.
std::vector<const void*> ObjectAddressSetAddresses() {
    std::vector<const void*> keys;
    for (uintptr_t i = 0; i < 2000; ++i) keys.push_back(ObjectAddressSetAddress(0x10000 + i * 8));
    for (uintptr_t i = 0; i < 2000; ++i) keys.push_back(ObjectAddressSetAddress(0x7f0000000ff0 + i * 144));
    for (uintptr_t i = 0; i < 2000; ++i) keys.push_back(ObjectAddressSetAddress(0x5500000000 + i * 4096 + 4088));
    for (uintptr_t i = 0; i < 2000; ++i) keys.push_back(ObjectAddressSetAddress(0x600000000000 + i * (uintptr_t{1} << 20)));
    return keys;
}

TEST(ObjectAddressSetTest, EachAddressGoesInOnceAndIsFoundAfterwards) {
    const std::vector<const void*> keys = ObjectAddressSetAddresses();
    CObjectAddressSet set;
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_FALSE(set.Contains(keys[i])) << i;
        ASSERT_TRUE(set.Insert(keys[i])) << i;
    }
    EXPECT_EQ(set.Size(), keys.size());
    // Asked again in another order (the last page looked up changes all the
    // time): every one is there, and a second insert is refused.
    for (size_t i = keys.size(); i-- > 0;) {
        EXPECT_TRUE(set.Contains(keys[i])) << i;
        EXPECT_FALSE(set.Insert(keys[i])) << i;
    }
    EXPECT_EQ(set.Size(), keys.size());
    // Neighbouring slots, other pages and the null page are not in the set.
    for (const void* key : {ObjectAddressSetAddress(0x10000 - 8), ObjectAddressSetAddress(0x10000 + 2000 * 8), ObjectAddressSetAddress(0x7f0000000ff8),
                            ObjectAddressSetAddress(0x5500000000 + 4080), ObjectAddressSetAddress(0x600000000000 + 8), ObjectAddressSetAddress(0x8), ObjectAddressSetAddress(0)})
        EXPECT_FALSE(set.Contains(key)) << key;
}

// Real objects, as the archive sees them: separately allocated ones of
// several sizes, and neighbours inside one array.
TEST(ObjectAddressSetTest, LiveObjectsAreToldApart) {
    struct SSmall {
        virtual ~SSmall() = default;
    };
    struct SLarge : SSmall {
        char payload[200] = {};
    };
    std::vector<std::unique_ptr<SSmall>> objects;
    for (int i = 0; i < 500; ++i) {
        objects.push_back(std::make_unique<SSmall>());
        objects.push_back(std::make_unique<SLarge>());
    }
    std::vector<SSmall> neighbours(300);
    CObjectAddressSet set;
    for (const auto& object : objects) EXPECT_TRUE(set.Insert(object.get()));
    for (const SSmall& object : neighbours) EXPECT_TRUE(set.Insert(&object));
    for (const auto& object : objects) EXPECT_FALSE(set.Insert(object.get()));
    for (const SSmall& object : neighbours) EXPECT_TRUE(set.Contains(&object));
    EXPECT_EQ(set.Size(), objects.size() + neighbours.size());
}

}  // namespace
