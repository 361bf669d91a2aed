// Bounds checks of the pointer arrays and the ownership of COwnedObjArray.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "platform/ObArray.h"

namespace {

// Counts its destructions so that ownership can be checked.
struct Counted {
    // Shared by every test in this file, so each test sets it back to zero before counting.
    static int destroyed;
    int id = 0;
    explicit Counted(int i = 0) : id(i) {}
    ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

class ObArrayTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so zeroing the count here leaves out any
    // destructions from building objects. Only objects 0 to 2 go into the array; object 3 stays
    // out to be inserted in the tests.
    void SetUp() override {
        Counted::destroyed = 0;
        for (int i = 0; i < 3; ++i) array.Add(&objects[i]);
    }
    Counted objects[4] = {Counted(0), Counted(1), Counted(2), Counted(3)};
    CObjArray<Counted> array;  // objects 0, 1, 2
};

TEST_F(ObArrayTest, IndexOutsideTheArrayThrows) {
    struct Case {
        const char* label;
        std::function<void(CObjArray<Counted>&)> call;
    };
    Counted* extra = &objects[3];
    // Each case is the first index or count just outside the valid range. InsertAt accepts the
    // size itself (append), so its first bad index is 4, not 3. RemoveAt(2, 2) would reach index
    // 3, and RemoveAt(1, INT_MAX) has an end index past INT_MAX.
    const std::vector<Case> cases = {
        {"GetAt(-1)", [](auto& a) { a.GetAt(-1); }},
        {"GetAt(size)", [](auto& a) { a.GetAt(3); }},
        {"operator[](size)", [](auto& a) { (void)a[3]; }},
        {"ElementAt(size)", [](auto& a) { a.ElementAt(3); }},
        {"SetAt(-1)", [extra](auto& a) { a.SetAt(-1, extra); }},
        {"SetAt(size)", [extra](auto& a) { a.SetAt(3, extra); }},
        {"InsertAt(-1)", [extra](auto& a) { a.InsertAt(-1, extra); }},
        {"InsertAt(size + 1)", [extra](auto& a) { a.InsertAt(4, extra); }},
        {"RemoveAt(size)", [](auto& a) { a.RemoveAt(3); }},
        {"RemoveAt(-1)", [](auto& a) { a.RemoveAt(-1); }},
        {"RemoveAt past the end", [](auto& a) { a.RemoveAt(2, 2); }},
        {"RemoveAt negative count", [](auto& a) { a.RemoveAt(0, -1); }},
        {"RemoveAt huge count", [](auto& a) { a.RemoveAt(1, INT_MAX); }},
    };
    // A throwing call must leave the array as it was: still three elements, with object 2 last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(c.call(array), CInvalidArgException);
        EXPECT_EQ(array.GetSize(), 3);  // unchanged
        EXPECT_EQ(array[2], &objects[2]);
    }
    // With no elements, index 0 is already outside the array.
    CObjArray<Counted> empty;
    EXPECT_THROW(empty.GetAt(0), CInvalidArgException);
}

// Trace: [0,1,2] becomes [0,1,2,3], then [3,0,1,2,3] (size 5, upper bound 4). Find gives the first
// match, index 0. RemoveAt(3, 2) leaves [3,0,1], and Remove drops the front 3.
TEST_F(ObArrayTest, EditsAtTheBoundsWork) {
    array.InsertAt(3, &objects[3]);  // at the end
    array.InsertAt(0, &objects[3]);  // at the front
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array.GetUpperBound(), 4);
    EXPECT_EQ(array.Find(&objects[3]), 0);
    array.RemoveAt(3, 2);  // objects 2 and the second 3
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[2], &objects[1]);
    EXPECT_TRUE(array.Remove(&objects[3]));
    EXPECT_FALSE(array.Remove(&objects[3]));
    EXPECT_FALSE(array.Contains(&objects[3]));
    // A count of zero removes nothing and does not throw.
    array.RemoveAt(0, 0);
    EXPECT_EQ(array.GetSize(), 2);
    EXPECT_EQ(Counted::destroyed, 0);  // a plain array deletes nothing
}

// Adding 4 and deleting the one at index 1 gives [0,2,3], with one destruction. Detach hands the
// elements to the caller, who must delete them. Move-assigning deletes the three held, bringing
// the count to 5. Move-constructing deletes nothing. The scope's end deletes the one left in
// moved, making 6. DeleteAll adds 2, making 8.
TEST(COwnedObjArrayTest, DeletesItsElements) {
    Counted::destroyed = 0;
    {
        COwnedObjArray<Counted> owned;
        for (int i = 0; i < 4; ++i) owned.Add(new Counted(i));
        owned.DeleteAt(1);
        EXPECT_EQ(Counted::destroyed, 1);
        ASSERT_EQ(owned.GetSize(), 3);
        EXPECT_EQ(owned[1]->id, 2);
        EXPECT_THROW(owned.DeleteAt(3), CInvalidArgException);
        EXPECT_EQ(Counted::destroyed, 1);

        std::vector<Counted*> detached;
        {
            COwnedObjArray<Counted> other;
            other.Add(new Counted(10));
            detached = other.Detach();
            EXPECT_TRUE(other.IsEmpty());
        }
        EXPECT_EQ(Counted::destroyed, 1);  // detached elements live on
        ASSERT_EQ(detached.size(), 1u);
        delete detached[0];
        EXPECT_EQ(Counted::destroyed, 2);

        COwnedObjArray<Counted> replacement;
        replacement.Add(new Counted(20));
        owned = std::move(replacement);  // deletes the three it held
        EXPECT_EQ(Counted::destroyed, 5);
        ASSERT_EQ(owned.GetSize(), 1);
        EXPECT_EQ(owned[0]->id, 20);

        COwnedObjArray<Counted> moved(std::move(owned));
        EXPECT_EQ(moved.GetSize(), 1);
        EXPECT_EQ(Counted::destroyed, 5);
    }
    EXPECT_EQ(Counted::destroyed, 6);  // the last one, with its array

    COwnedObjArray<Counted> cleared;
    cleared.Add(new Counted);
    cleared.Add(new Counted);
    cleared.DeleteAll();
    EXPECT_TRUE(cleared.IsEmpty());
    EXPECT_EQ(Counted::destroyed, 8);
}

}  // namespace
