/*
 * Tests CGrowArray, a dynamic array whose storage block is allocated lazily in multiples of 64
 * elements. It covers growth steps, the cost in element copies, default-filled spare slots, empty
 * arrays that hold no block, and element order under insert, remove, append, find and
 * de-duplication. MakeSequence and ExpectSequence build and check runs of consecutive integers, so
 * a test states expected content by length and first value. SCountedCopy counts every copy in a
 * static counter, which tests reset after setup so that only the operations under test are
 * measured.
 */
#include "model/GrowArray.h"
#include "model/Matrix4.h"
#include "model/Quaternion.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds first, first + 1, ..., first + n - 1. With n = 0 it returns an array that has never
// allocated.
CGrowArray<int> MakeSequence(int n, int first = 0)
{
    CGrowArray<int> array;
    for (int i = 0; i < n; ++i)
        array.Add(first + i);
    return array;
}

void ExpectSequence(const CGrowArray<int>& array, int n, int first = 0)
{
    // ASSERT stops this helper at a wrong count, so no index past the end is read.
    ASSERT_EQ(array.GetCount(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(array.GetAt(i), first + i) << "index " << i;
}
} // namespace

TEST(GrowArrayTest, GrowsGeometricallyFrom64AndKeepsElements)
{
    CGrowArray<int> array;
    EXPECT_EQ(array.GetCount(), 0);
    // No block until the first insertion.
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);

    struct Step { int adds; int capacity; };
    // The block appears at the first Add with 64 slots and doubles only when an Add finds it full:
    // 65 adds give 128, 129 give 256 and 257 give 512.
    const Step steps[] = {{1, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}, {257, 512}};
    int added = 0;
    for (const Step& step : steps)
    {
        while (added < step.adds)
            array.Add(added++);
        EXPECT_EQ(array.GetCapacity(), step.capacity) << "after " << step.adds << " adds";
        ExpectSequence(array, added);
    }
}

// An element that counts the copies made of it.
struct SCountedCopy
{
    // Counts every copy construction and copy assignment across all instances, while building from
    // an int is not counted. Because the copy operations are user-declared, no implicit move
    // exists, so relocations during growth are counted too.
    static inline long long copies = 0;
    int value = 0;
    SCountedCopy() = default;
    SCountedCopy(int v) : value(v) {}
    SCountedCopy(const SCountedCopy& other) : value(other.value) { ++copies; }
    SCountedCopy& operator=(const SCountedCopy& other)
    {
        value = other.value;
        ++copies;
        return *this;
    }
};

TEST(GrowArrayTest, AddsAndAppendsCopyLinearly)
{
    // Each row: the work of n operations, in element copies, against a bound linear in n
    // (growing by 64 at a time copies about n * n / 128 elements: 78 million for 100,000).
    struct Case { const char* what; int n; long long mostCopiesPerElement; };
    // Add may cost up to 4 copies per element and Append of a one-element array up to 5. Capacity
    // may exceed n by at most a factor of two plus one block.
    const Case cases[] = {{"add", 100000, 4}, {"append one", 100000, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGrowArray<SCountedCopy> array;
        CGrowArray<SCountedCopy> one;
        one.Add(SCountedCopy(7));
        // Reset after building the one-element source, so only the loop is measured.
        SCountedCopy::copies = 0;
        for (int i = 0; i < c.n; ++i)
        {
            if (std::string(c.what) == "append one")
                array.Append(one);
            else
                array.Add(SCountedCopy(i));
        }
        EXPECT_LE(SCountedCopy::copies, c.mostCopiesPerElement * c.n);
        EXPECT_LE(array.GetCapacity(), 2 * c.n + 64);
    }
    // The shape of an animation file of 20,000 frames read for 100 bones: each frame
    // holds 100 keys, and every copy of a frame copies its keys.
    CGrowArray<SCountedCopy> keys;
    for (int k = 0; k < 100; ++k)
        keys.Add(SCountedCopy(k));
    CGrowArray<CGrowArray<SCountedCopy>> frames;
    // Each frame Add copies its 100 keys once, so 2,000,000 key copies is the minimum. The bound
    // allows 4 per key, leaving room for frames copied again when the outer block grows.
    SCountedCopy::copies = 0;
    for (int f = 0; f < 20000; ++f)
        frames.Add(keys);
    EXPECT_LE(SCountedCopy::copies, 4LL * 100 * 20000);
}

TEST(GrowArrayTest, FreshSlotsHoldTheElementDefault)
{
    CGrowArray<CMatrix4> matrices;
    matrices.Add(CMatrix4());
    // Spare slots past the count hold default-constructed values; index 63 is the last slot of the
    // first 64-element block.
    EXPECT_EQ(matrices.GetData()[63], CMatrix4());
    CGrowArray<CQuaternion> rotations;
    rotations.Add(CQuaternion(1, 0, 0, 0));
    // The slot equals the default-constructed quaternion, not the value added, so slot 10 was
    // never written.
    EXPECT_EQ(rotations.GetData()[10], CQuaternion(0, 0, 0, 1));
    CGrowArray<CVector3> points;
    points.InsertAt(0, CVector3(1, 2, 3));
    EXPECT_EQ(points.GetData()[1], CVector3());
    CGrowArray<CGrowArray<int>> nested;
    nested.Add(CGrowArray<int>());
    // Spare inner arrays own no block of their own.
    EXPECT_EQ(nested.GetData()[5].GetCapacity(), 0);
}

TEST(GrowArrayTest, EmptyArraysAndTheirCopiesHoldNoBlock)
{
    // An animation with no frame keeps several empty arrays: they must cost nothing.
    CGrowArray<CGrowArray<CMatrix4>> outer;
    // Copying, assigning or appending an empty array allocates nothing, and RemoveLast on an empty
    // array leaves the count at 0.
    CGrowArray<CGrowArray<CMatrix4>> copy(outer);
    EXPECT_EQ(copy.GetCapacity(), 0);
    EXPECT_EQ(copy.GetData(), nullptr);
    copy = outer;
    EXPECT_EQ(copy.GetCapacity(), 0);
    copy.Append(outer);
    EXPECT_EQ(copy.GetCapacity(), 0);
    copy.RemoveLast();
    EXPECT_EQ(copy.GetCount(), 0);
    // The first Add allocates 64 outer slots, but the empty inner array added still has capacity
    // 0.
    copy.Add(CGrowArray<CMatrix4>());
    EXPECT_EQ(copy.GetCapacity(), 64);
    EXPECT_EQ(copy.GetAt(0).GetCapacity(), 0);
}

TEST(GrowArrayTest, ClearKeepsTheBlock)
{
    CGrowArray<int> array = MakeSequence(130);
    ASSERT_EQ(array.GetCapacity(), 256);
    // 130 elements grew the block to 256. Clear resets only the count, so the next Add reuses that
    // block.
    array.Clear();
    EXPECT_EQ(array.GetCount(), 0);
    array.Add(7);
    EXPECT_EQ(array.GetCapacity(), 256);
    EXPECT_EQ(array.GetAt(0), 7);
}

TEST(GrowArrayTest, AppendRoundsCapacityUpToMultipleOf64)
{
    struct Case { int count; int appended; int expectedCapacity; };
    // Worked cases: 60 + 10 = 70 needs 128, and 60 + 4 = 64 fits the first block. 200 + 400 = 600
    // becomes 640, the next multiple of 64, not 512. 130 + 0 and 130 + 100 fit 256 unchanged.
    const Case cases[] = {
        {60, 10, 128}, {60, 4, 64}, {0, 0, 0}, {0, 1, 64}, {64, 64, 128}, {130, 0, 256}, {100, 100, 256},
        {130, 100, 256}, {200, 400, 640},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " + " << c.appended);
        CGrowArray<int> array = MakeSequence(c.count);
        // The appended run starts at count, so the result must be one unbroken sequence from 0.
        array.Append(MakeSequence(c.appended, c.count));
        EXPECT_EQ(array.GetCapacity(), c.expectedCapacity);
        ExpectSequence(array, c.count + c.appended);
    }
}

TEST(GrowArrayTest, EmptyAppendResultStillGrowsOnAdd)
{
    CGrowArray<int> array;
    // Appending nothing to an array with no block allocates none, yet the next Add still creates
    // the 64-slot block.
    array.Append(CGrowArray<int>());
    ASSERT_EQ(array.GetCapacity(), 0);
    array.Add(5);
    EXPECT_EQ(array.GetCapacity(), 64);
    ExpectSequence(array, 1, 5);
}

TEST(GrowArrayTest, AppendToItselfDoublesTheContent)
{
    CGrowArray<int> array = MakeSequence(40);
    // The array is its own source, so the appended half must be the 40 original values 0 to 39 as
    // they were before the append.
    array.Append(array);
    ASSERT_EQ(array.GetCount(), 80);
    EXPECT_EQ(array.GetCapacity(), 128);
    EXPECT_EQ(array.GetAt(40), 0);
    EXPECT_EQ(array.GetAt(79), 39);
}

TEST(GrowArrayTest, InsertAndRemoveKeepOrderAndCapacity)
{
    CGrowArray<int> array = MakeSequence(5);
    array.InsertAt(2, 100);
    array.InsertAt(0, 200);
    // Position 7 equals the count at this point, so this insert appends at the end.
    array.InsertAt(7, 300);
    const int expected[] = {200, 0, 1, 100, 2, 3, 4, 300};
    ASSERT_EQ(array.GetCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(array.GetAt(i), expected[i]);

    // Removes 3 elements from index 1: the 0, 1 and 100 that follow 200.
    array.RemoveAt(1, 3);
    const int afterRemove[] = {200, 2, 3, 4, 300};
    ASSERT_EQ(array.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array.GetAt(i), afterRemove[i]);

    array.RemoveLast();
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_EQ(*array.GetLast(), 4);
    // GetEnd points one past the last element, so its distance from GetData equals the count.
    EXPECT_EQ(array.GetEnd() - array.GetData(), 4);

    // Removing every element keeps the 64-slot block.
    array.RemoveAt(0, array.GetCount());
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 64);
    array.RemoveLast();
    EXPECT_EQ(array.GetCount(), 0) << "removing from an empty array leaves it empty";
}

TEST(GrowArrayTest, InsertIntoFullArrayGrows)
{
    CGrowArray<int> array = MakeSequence(64);
    // Inserting into a full 64-slot block doubles it to 128 and shifts 0 to 63 behind -1.
    array.InsertAt(0, -1);
    EXPECT_EQ(array.GetCapacity(), 128);
    ExpectSequence(array, 65, -1);
}

TEST(GrowArrayTest, AddOfOwnElementSurvivesGrowth)
{
    CGrowArray<std::string> array;
    for (int i = 0; i < 64; ++i)
        array.Add(std::to_string(i));
    // The argument refers into the block that this Add outgrows and replaces; the added copy must
    // still read "3".
    array.Add(array.GetAt(3));
    EXPECT_EQ(array.GetAt(64), "3");
}

TEST(GrowArrayTest, CopiesAreIndependent)
{
    CGrowArray<std::string> original;
    for (int i = 0; i < 70; ++i)
        original.Add(std::to_string(i));
    CGrowArray<std::string> copy(original);
    // The copy of 70 elements gets its own 128-slot block and its own strings.
    EXPECT_EQ(copy.GetCapacity(), 128);
    EXPECT_EQ(copy.GetCount(), 70);
    copy.GetAt(0) = "changed";
    EXPECT_EQ(original.GetAt(0), "0");

    CGrowArray<std::string> assigned;
    assigned.Add("old");
    assigned = original;
    EXPECT_EQ(assigned.GetCount(), 70);
    EXPECT_EQ(assigned.GetAt(69), "69");

    // Assigning through a reference to itself must keep all 70 strings.
    CGrowArray<std::string>& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 70);
    EXPECT_EQ(assigned.GetAt(5), "5");
}

TEST(GrowArrayTest, FindReturnsFirstMatchOrMinusOne)
{
    CGrowArray<CVector3> points;
    points.Add(CVector3(1, 2, 3));
    points.Add(CVector3(4, 5, 6));
    points.Add(CVector3(4, 5, 6));
    // Find returns the first of the equal elements at 1 and 2 and uses exact equality, so a z off
    // by 0.0001 is not found.
    EXPECT_EQ(points.Find(CVector3(4, 5, 6)), 1);
    EXPECT_EQ(points.Find(CVector3(4, 5, 6.0001f)), -1);

    int a = 0, b = 0;
    CGrowArray<int*> pointers;
    pointers.Add(&a);
    // Pointers match by address, not by the value pointed to, since a and b both hold 0.
    EXPECT_EQ(pointers.Find(&a), 0);
    EXPECT_EQ(pointers.Find(&b), -1);
}

TEST(GrowArrayTest, RemoveDuplicatesKeepsFirstOccurrences)
{
    CGrowArray<CVector3> points;
    for (const CVector3& p : {CVector3(1, 2, 3), CVector3(4, 5, 6), CVector3(1, 2, 3), CVector3(1, 2, 3),
                              CVector3(7, 8, 9), CVector3(4, 5, 6)})
        points.Add(p);
    // Later repeats are removed and the survivors keep their first-seen order.
    points.RemoveDuplicates();
    ASSERT_EQ(points.GetCount(), 3);
    EXPECT_EQ(points.GetAt(0), CVector3(1, 2, 3));
    EXPECT_EQ(points.GetAt(1), CVector3(4, 5, 6));
    EXPECT_EQ(points.GetAt(2), CVector3(7, 8, 9));
}
