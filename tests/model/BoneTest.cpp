/*
 * Tests CBone's stored record through the helpers: StoreRecord gives the record bytes without a
 * class tag, DeclaredObject puts a class declaration with a chosen schema before hand-built bytes,
 * and LoadObject reads one object and checks that nothing is left. The current record is 26 bytes,
 * and hand-built schema-1 and schema-2 records check that older files load with defaults for the
 * missing fields.
 */
#include "model/Bone.h"

#include <gtest/gtest.h>

#include <climits>

#include "ClassRecordHelpers.h"

namespace {

CBone MakeDoor()
{
    // Every field is set away from its default, so a round trip that drops one shows up, and
    // selected is true so the test can see that it is not stored.
    CBone door;
    door.x = 1.5f;
    door.y = -2.0f;
    door.z = 3.25f;
    door.parentIndex = 4;
    door.selected = true;
    door.angle = 90.0f;
    door.reversed = true;
    door.reserved = 0;
    door.paired = true;
    return door;
}

// The fields of a schema-1 record (16 bytes): position and parent.
std::vector<uint8_t> Schema1Record()
{
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    ar << 1.0f << 2.0f << 3.0f << int32_t{-1};
    return bytes;
}

// Schema 2 adds angle, reversed and the reserved integer (25 bytes).
std::vector<uint8_t> Schema2Record()
{
    std::vector<uint8_t> bytes = Schema1Record();
    // Appends to the schema-1 bytes: 4 bytes for the angle, 1 for the bool and 4 for the integer,
    // 16 + 9 = 25.
    CArchive ar(bytes);
    ar << 45.0f;
    ar.WriteBool(true);
    ar << int32_t{7};
    return bytes;
}

TEST(BoneTest, ConstructorClearsDoorFields)
{
    const CBone bone;
    EXPECT_EQ(bone.x, 0.0f);
    EXPECT_EQ(bone.y, 0.0f);
    EXPECT_EQ(bone.z, 0.0f);
    EXPECT_EQ(bone.angle, 0.0f);
    EXPECT_FALSE(bone.selected);
    EXPECT_FALSE(bone.reversed);
    EXPECT_FALSE(bone.paired);
    EXPECT_EQ(bone.reserved, 0);
}

TEST(BoneTest, StoresTwentySixBytesInFieldOrder)
{
    CBone door = MakeDoor();
    const std::vector<uint8_t> record = StoreRecord(door);
    // 26 = the 25 schema-2 bytes plus one byte for paired, which index 25 confirms.
    ASSERT_EQ(record.size(), 26u);
    // Parent index after the three floats, the reversed byte at 20, paired last.
    EXPECT_EQ(record[12], 4);
    EXPECT_EQ(record[20], 1);
    EXPECT_EQ(record[25], 1);
}

TEST(BoneTest, RoundTripKeepsStoredFieldsButNotSelection)
{
    const std::unique_ptr<CBone> loaded = RoundTrip(MakeDoor());
    const CBone door = MakeDoor();
    EXPECT_EQ(loaded->x, door.x);
    EXPECT_EQ(loaded->y, door.y);
    EXPECT_EQ(loaded->z, door.z);
    EXPECT_EQ(loaded->parentIndex, door.parentIndex);
    EXPECT_EQ(loaded->angle, door.angle);
    EXPECT_TRUE(loaded->reversed);
    EXPECT_TRUE(loaded->paired);
    EXPECT_FALSE(loaded->selected);
}

TEST(BoneTest, OlderSchemasLoadWithDefaultsAndAreWrittenBackAtFullSize)
{
    struct Case {
        uint16_t schema;
        std::vector<uint8_t> record;
        float angle;
        bool reversed;
        int32_t reserved;
    };
    const Case cases[] = {
        {1, Schema1Record(), 0.0f, false, 0},
        {2, Schema2Record(), 45.0f, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema);
        // LoadObject also requires the short record to be read exactly to its end.
        std::unique_ptr<CBone> bone = LoadObject<CBone>(DeclaredObject("CBone", c.schema, c.record));
        EXPECT_EQ(bone->z, 3.0f);
        EXPECT_EQ(bone->parentIndex, -1);
        EXPECT_EQ(bone->angle, c.angle);
        EXPECT_EQ(bone->reversed, c.reversed);
        EXPECT_EQ(bone->reserved, c.reserved);
        EXPECT_FALSE(bone->paired);
        // Whatever schema it came from, the bone is written back in the current 26-byte layout.
        EXPECT_EQ(StoreRecord(*bone).size(), 26u);
    }
}

TEST(BoneTest, TruncatedRecordRaisesArchiveException)
{
    CBone door = MakeDoor();
    std::vector<uint8_t> record = StoreRecord(door);
    record.pop_back();
    // Schema 3 makes the loader expect the full record, which is one byte short here, so reading
    // throws; delete runs only if no exception is raised.
    const std::vector<uint8_t> bytes = DeclaredObject("CBone", 3, record);
    CArchive ar(bytes.data(), bytes.size());
    EXPECT_THROW(delete ar.ReadObject(&CBone::classInfo, true), CArchiveException);
}

TEST(BoneTest, ParentIndexFromAFileIsUsableOnlyInsideTheList)
{
    struct Case {
        int32_t parentIndex;
        int listSize;
        bool usable;
    };
    // Usable only when 0 ≤ parentIndex < listSize, including the extreme int values and an empty
    // list.
    const Case cases[] = {
        {-1, 3, false},  {0, 3, true},      {2, 3, true},         {3, 3, false},
        {0, 0, false},   {-7, 3, false},    {INT_MAX, 3, false},  {INT_MIN, 3, false},
    };
    for (const Case& c : cases) {
        CBone bone;
        bone.parentIndex = c.parentIndex;
        EXPECT_EQ(bone.HasParentIn(c.listSize), c.usable) << c.parentIndex << " in " << c.listSize;
    }
}

}  // namespace
