// The vertices' triangle lists: order kept through adds, inserts and
// removals, growth keeping the items, exact-size reservation, storage of a
// freed list handed to the next list of the same size, copies and moves
// owning their own storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/ObjectPool.h"
#include "model/PointerList.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

int g_items[64];

std::vector<int*> Contents(const CPointerList<int>& list) { return {list.begin(), list.end()}; }

TEST(PointerListTest, KeepsOrderThroughGrowthInsertAndRemoval) {
    CPointerList<int> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Capacity(), 0u);
    std::vector<int*> expected;
    // Forty adds one at a time: past every pooled size into the heap.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(list.Add(&g_items[i]), i);
        expected.push_back(&g_items[i]);
        ASSERT_EQ(Contents(list), expected) << "after add " << i;
        EXPECT_GE(list.Capacity(), static_cast<size_t>(list.GetSize()));
    }
    list.InsertAt(0, &g_items[50]);
    expected.insert(expected.begin(), &g_items[50]);
    list.InsertAt(list.GetSize(), &g_items[51]);
    expected.push_back(&g_items[51]);
    list.InsertAt(7, &g_items[52]);
    expected.insert(expected.begin() + 7, &g_items[52]);
    EXPECT_EQ(Contents(list), expected);
    list.RemoveAt(3, 4);
    expected.erase(expected.begin() + 3, expected.begin() + 7);
    EXPECT_EQ(Contents(list), expected);
    // Remove takes the first occurrence only.
    list.Add(&g_items[10]);
    expected.push_back(&g_items[10]);
    EXPECT_TRUE(list.Remove(&g_items[10]));
    expected.erase(std::find(expected.begin(), expected.end(), &g_items[10]));  // the earlier one
    EXPECT_EQ(Contents(list), expected);
    EXPECT_EQ(list.Find(&g_items[10]), list.GetUpperBound());
    EXPECT_FALSE(list.Remove(&g_items[60]));
    EXPECT_EQ(list.Find(&g_items[60]), -1);
    EXPECT_TRUE(list.Contains(&g_items[51]));
    list.SetAt(0, &g_items[61]);
    EXPECT_EQ(list[0], &g_items[61]);
    EXPECT_EQ(list.GetAt(list.GetUpperBound()), &g_items[10]);
    const size_t capacity = list.Capacity();
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Capacity(), capacity);  // the storage stays for the next adds
}

TEST(PointerListTest, OutOfRangeIndicesThrowAndLeaveTheListAlone) {
    CPointerList<int> list;
    list.Add(&g_items[0]);
    list.Add(&g_items[1]);
    const struct {
        const char* what;
        void (*call)(CPointerList<int>&);
    } cases[] = {
        {"GetAt -1", [](CPointerList<int>& l) { (void)l.GetAt(-1); }},
        {"GetAt size", [](CPointerList<int>& l) { (void)l.GetAt(2); }},
        {"SetAt size", [](CPointerList<int>& l) { l.SetAt(2, nullptr); }},
        {"InsertAt past end", [](CPointerList<int>& l) { l.InsertAt(3, nullptr); }},
        {"InsertAt -1", [](CPointerList<int>& l) { l.InsertAt(-1, nullptr); }},
        {"RemoveAt past end", [](CPointerList<int>& l) { l.RemoveAt(1, 2); }},
        {"RemoveAt negative count", [](CPointerList<int>& l) { l.RemoveAt(0, -1); }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.call(list), CInvalidArgException) << c.what;
        EXPECT_EQ(Contents(list), (std::vector<int*>{&g_items[0], &g_items[1]})) << c.what;
    }
}

TEST(PointerListTest, ReserveGivesExactEvenSizesAndKeepsItems) {
    CPointerList<int> list;
    list.Add(&g_items[0]);
    list.Reserve(5);
    // Pooled storage comes in even sizes; the heap takes the exact size.
    EXPECT_EQ(list.Capacity(), ZELK_MODEL_POOLS ? 6u : 5u);
    EXPECT_EQ(Contents(list), std::vector<int*>{&g_items[0]});
    list.Reserve(2);  // never shrinks
    EXPECT_EQ(list.Capacity(), ZELK_MODEL_POOLS ? 6u : 5u);
    list.Reserve(33);
    EXPECT_EQ(list.Capacity(), 33u);
    EXPECT_EQ(Contents(list), std::vector<int*>{&g_items[0]});
    for (int i = 1; i < 33; ++i) list.Add(&g_items[i]);
    EXPECT_EQ(list.Capacity(), 33u);  // filled without growing
}

TEST(PointerListTest, CopiesAndMovesOwnTheirStorage) {
    CPointerList<int> a;
    for (int i = 0; i < 5; ++i) a.Add(&g_items[i]);
    CPointerList<int> b(a);
    b.SetAt(0, &g_items[9]);
    EXPECT_EQ(a[0], &g_items[0]);
    EXPECT_EQ(Contents(b), (std::vector<int*>{&g_items[9], &g_items[1], &g_items[2], &g_items[3], &g_items[4]}));
    CPointerList<int> c;
    c.Add(&g_items[7]);
    c = a;
    EXPECT_EQ(Contents(c), Contents(a));
    CPointerList<int> d(std::move(a));
    EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved list is empty
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(Contents(d), Contents(c));
    d = std::move(b);
    EXPECT_EQ(d[0], &g_items[9]);
    c = c;  // self-assignment keeps the items
    EXPECT_EQ(c.GetSize(), 5);
}

// A freed list's storage serves the next list of the same size, so a model
// made again after one was freed takes no new memory for its lists.
TEST(PointerListTest, FreedStorageIsReusedBeforeANewBlock) {
    if (!ZELK_MODEL_POOLS) GTEST_SKIP() << "model pools are off in this build";
    CObjectPool& sixes = PointerListStorage::PoolFor(6);
    const size_t live = sixes.LiveCount();
    std::vector<CPointerList<int>> lists(500);
    for (auto& list : lists) list.Reserve(6);
    EXPECT_EQ(sixes.LiveCount(), live + 500);
    const size_t blocks = sixes.BlockCount();
    std::vector<const void*> storage;
    for (auto& list : lists) {
        list.Add(&g_items[0]);
        storage.push_back(&*list.begin());
    }
    // Released last to first, the storage comes back first to last.
    while (!lists.empty()) lists.pop_back();
    EXPECT_EQ(sixes.LiveCount(), live);
    std::vector<CPointerList<int>> again(500);
    for (size_t i = 0; i < again.size(); ++i) {
        again[i].Reserve(5);
        again[i].Add(&g_items[1]);
        EXPECT_EQ(static_cast<const void*>(&*again[i].begin()), storage[i]) << i;
    }
    EXPECT_EQ(sixes.BlockCount(), blocks);
}

// A vertex with its list fills one 64-byte slot; a triangle takes 144 bytes.
TEST(PointerListTest, VertexAndTriangleSizes) {
    EXPECT_EQ(sizeof(CPointerList<CTriangle>), 16u);
    EXPECT_EQ(sizeof(CVertex), 64u);
    EXPECT_EQ(sizeof(CTriangle), 144u);
}

}  // namespace
