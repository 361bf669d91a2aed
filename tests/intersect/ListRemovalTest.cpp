// Taking many triangles out of group and smoothing-group lists in one pass
// leaves the lists as taking them out one by one does: the rest keep their
// order, which the saved files follow.

#include <gtest/gtest.h>

#include <tuple>
#include <unordered_set>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

TEST(ListRemovalTest, OnePassKeepsTheOrderOfOneByOne) {
    CVertex a(0, 0, 0, false), b(1, 0, 0, false), c(0, 1, 0, false);
    // The groups go first at the end: deleting their triangles unlinks them
    // from the smoothing groups.
    CSmoothingGroup batchSmoothing, singleSmoothing;
    CGroup batch, single;
    std::vector<CTriangle*> batchTriangles, singleTriangles;
    for (int i = 0; i < 12; ++i) {
        for (auto [group, smoothing, list] : {std::tuple{&batch, &batchSmoothing, &batchTriangles},
                                              std::tuple{&single, &singleSmoothing, &singleTriangles}}) {
            auto* t = new CTriangle(&a, &b, &c);
            group->AddTriangle(t);
            smoothing->AddTriangle(t);
            list->push_back(t);
        }
    }
    const int doomed[] = {0, 3, 4, 7, 11};
    std::unordered_set<const CTriangle*> set;
    for (int i : doomed) {
        set.insert(batchTriangles[i]);
        single.RemoveTriangle(singleTriangles[i]);
        singleSmoothing.RemoveTriangle(singleTriangles[i]);
    }
    batch.RemoveTriangles(set);
    batchSmoothing.RemoveTriangles(set);
    auto indices = [](const auto& list, const std::vector<CTriangle*>& all) {
        std::vector<int> result;
        for (const CTriangle* t : list)
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i] == t) result.push_back(static_cast<int>(i));
        return result;
    };
    EXPECT_EQ(indices(batch.triangles, batchTriangles), indices(single.triangles, singleTriangles));
    EXPECT_EQ(indices(batchSmoothing.triangles, batchTriangles), indices(singleSmoothing.triangles, singleTriangles));
    EXPECT_EQ(batch.triangles.GetSize(), 7);
    for (int i : doomed) {
        EXPECT_EQ(batchTriangles[i]->smoothingGroup, nullptr) << "the smoothing-group link is cleared";
        EXPECT_EQ(batchTriangles[i]->group, &batch) << "the group link is left, as RemoveTriangle leaves it";
        batchTriangles[i]->group = nullptr;
        singleTriangles[i]->group = nullptr;
        delete batchTriangles[i];
        delete singleTriangles[i];
    }
}

}  // namespace
